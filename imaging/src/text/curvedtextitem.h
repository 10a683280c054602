#pragma once
// The curved text item (CLSID_CurvedTextItem, imaging/include/hvz/curvedtext.h): a design item over
// a TextBody whose final mark stands outside its text, with a kerning and an alignment. It keeps the
// layout it last made (curvedlayout.h) until its next change.
#include "imaging/include/hvz/curvedtext.h"
#include "imaging/src/text/curvedlayout.h"
#include "imaging/src/designs/designitem.h"
#include "imaging/src/text/textbody.h"

#include <memory>

namespace imaging {

class CurvedTextItem final
    : public DesignObject<CurvedTextItem, ICurvedTextItem, ICurvedTextContent, ICurvedTextLabels> {
public:
    static constexpr const CLSID &kClassId = CLSID_CurvedTextItem;
    static constexpr char16_t kSource[] = u"hvzImage.CurvedTextItem";
    uint16_t storedClass() const override { return kStoredCurvedTextItem; }

    // ICurvedTextItem
    HRESULT GetKerning(double *kerning) override;
    HRESULT SetKerning(double kerning) override;
    HRESULT GetSizeReference(SizeMeasure *reference) override;
    HRESULT SetSizeReference(const SizeMeasure *reference) override;
    HRESULT GetScale(double *scale) override;
    HRESULT SetScale(double scale) override;
    HRESULT GetAlignment(LONG *alignment) override;
    HRESULT SetAlignment(LONG alignment) override;
    // ICurvedTextContent
    HRESULT GetCount(LONG *count) override;
    HRESULT GetText(LONG start, LONG count, BSTR *text) override;
    HRESULT Clear() override;
    HRESULT SetText(LPCWSTR text, LONG length) override;
    HRESULT GetCharFormat(LONG start, LONG count, CharFormat96 *format) override;
    HRESULT SetCharFormat(LONG start, LONG count, const CharFormat96 *format) override;
    HRESULT SetInsertionFormat(const CharFormat96 *format) override;
    HRESULT EnumRuns(LONG start, LONG count, LONG kind, IRichTextRunEnum **runs) override;
    // ICurvedTextLabels
    HRESULT EnumLabels(LONG start, LONG count, IEnumString **labels) override;
    HRESULT EnumLabelRanges(LPCWSTR label, IRichTextRunEnum **ranges) override;
    HRESULT GetLabel(LONG start, LONG count, BSTR *label) override;
    HRESULT SetLabel(LONG start, LONG count, LPCWSTR label) override;
    // IImage
    HRESULT Draw(HDC hdc, const DrawingRecord *record, const hvzImage::THvzFrame *target,
                 const hvzImage::THvzRegion *region, LONG flags) override;

private:
    friend Base;
    friend Design;
    CurvedTextItem() = default;
    CurvedTextItem(const CurvedTextItem &original, CloneMemo &memo);

    void raiseChanged(LONG hint) override;
    // Stored: uint32 n and the n bytes of the text's stored form (textitem.h's IPersistStream record:
    // the text with its final mark, runs, labels, size reference and scale), then double kerning and
    // int32 alignment.
    void saveOwn(StoredBodyWriter &out) const override;
    void loadOwn(StoredBodyReader &in) override;

    // The range [start, end) of (start, count) within the characters (the final mark left out); fails
    // with E_INVALIDARG for a start outside 0 .. count.
    std::pair<int, int> range(LONG start, LONG count) const;
    int count() const { return m_body.text.length() - 1; }
    void replaceText(const QString &text);

    TextBody m_body;
    double m_kerning = 0;
    int32_t m_alignment = CURVED_ALIGN_CENTRE;
    std::unique_ptr<CurvedLayout> m_layout; // dropped by every change
};

} // namespace imaging
