#pragma once
// The rich text item (CLSID_TextItem, imaging/include/hvz/textitem.h): a design item over a TextBody,
// with its own connection point for IImageEvents. It answers ITextItem and IRichTextItem through
// IRichText, and IDispatch with its IUnknown. It keeps the layout it last made (textlayout.h) until its
// next change.
#include "imaging/include/hvz/textitem.h"
#include "imaging/src/designs/designitem.h"
#include "imaging/src/text/textbody.h"
#include "imaging/src/text/textlayout.h"
#include "platform/com/connectionpoints.h"

#include <memory>
#include <optional>

namespace imaging {

class TextSpace;

class TextItem final
    : public DesignObject<TextItem, IRichText, ITextItemLines, IRichTextParagraphs, ITextItem2, ITextItem3, ITextLayout,
                          ITextFit, ITextItemOptions, IPersistStream, IConnectionPointContainer> {
public:
    static constexpr const CLSID &kClassId = CLSID_TextItem;
    static constexpr char16_t kSource[] = u"hvzImage.TextItem";
    uint16_t storedClass() const override { return kStoredTextItem; }

    HRESULT QueryInterface(REFIID riid, void **ppv) override;

    // ITextItem
    HRESULT SetFont(const FontRecord *font) override;
    HRESULT GetFont(FontRecord *font) override;
    HRESULT SetText(LPCWSTR text, LONG length) override;
    HRESULT GetText(LONG start, LONG count, BSTR *text) override;
    HRESULT GetTextLength(LONG *length) override;
    HRESULT SetCaret(LONG position) override;
    HRESULT GetCaret(LONG *position) override;
    HRESULT SetSelStart(LONG position) override;
    HRESULT GetSelStart(LONG *position) override;
    HRESULT SetSelEnd(LONG position) override;
    HRESULT GetSelEnd(LONG *position) override;
    HRESULT SetInsertionFormat(const CharFormat96 *format) override;
    HRESULT GetInsertionFormat(CharFormat96 *format) override;
    HRESULT InsertText(LPCWSTR text, LONG count) override;
    HRESULT DeleteRange(LONG start, LONG count) override;
    HRESULT GetCharFormat(LONG start, LONG count, CharFormat96 *format) override;
    HRESULT SetCharFormat(LONG start, LONG count, const CharFormat96 *format) override;
    HRESULT GetLineCount(HDC hdc, const RenderContext *context, const hvzImage::THvzFrame *frame, LONG flags,
                         LONG *count) override;
    HRESULT GetLineFromPosition(HDC hdc, const RenderContext *context, const hvzImage::THvzFrame *frame, LONG flags,
                                LONG position, LONG *line, LONG *height) override;
    HRESULT GetCharRect(HDC hdc, const RenderContext *context, const hvzImage::THvzFrame *frame, LONG flags,
                        LONG position, RECT *box) override;
    HRESULT HitTest(HDC hdc, const RenderContext *context, const hvzImage::THvzFrame *frame, LONG flags, LONG x, LONG y,
                    LONG *position, RECT *box) override;
    // ITextItemLines
    HRESULT GetLineRect(HDC hdc, const RenderContext *context, const hvzImage::THvzFrame *frame, LONG flags,
                        LONG position, LONG *line, RECT *rect) override;
    // IRichText, ITextItem2::EnumRuns
    HRESULT EnumRuns(LONG start, LONG count, LONG kind, IRichTextRunEnum **runs) override;
    HRESULT GetFormatChanges(LONG start, LONG count, LONG kind, IEnumTextPositions **positions) override;
    HRESULT GetLayoutFlag(BOOL *fixed) override;
    HRESULT SetLayoutFlag(BOOL fixed) override;
    HRESULT GetSizeMeasure(SizeMeasure *measure) override;
    HRESULT PutSizeMeasure(const SizeMeasure *measure) override;
    HRESULT GetLayoutRect(HDC hdc, const RenderContext *context, const hvzImage::THvzFrame *frame, LONG flags,
                          RECT *rect) override;
    // IRichTextParagraphs
    HRESULT GetFormat(LONG start, LONG count, ParagraphFormat16 *format) override;
    HRESULT SetFormat(LONG start, LONG count, const ParagraphFormat16 *format) override;
    // ITextItem2
    HRESULT GetFitToFrame(BOOL *fit) override;
    HRESULT SetFitToFrame(BOOL fit) override;
    HRESULT GetSizeReference(SizeMeasure *reference) override;
    HRESULT SetSizeReference(const SizeMeasure *reference) override;
    HRESULT GetScale(double *scale) override;
    HRESULT SetScale(double scale) override;
    HRESULT EnumLabels(LONG start, LONG count, IEnumString **labels) override;
    HRESULT EnumLabelRanges(LPCWSTR label, IRichTextRunEnum **ranges) override;
    HRESULT GetLabel(LONG start, LONG count, BSTR *label) override;
    HRESULT SetLabel(LONG start, LONG count, LPCWSTR label) override;
    // ITextLayout
    HRESULT SetHeight(const SizeMeasure *reference) override;
    HRESULT SetParameterA(double scale) override;
    HRESULT SetAutoHeight(BOOL automatic) override;
    // ITextFit
    HRESULT SetTextSize(const SizeMeasure *size) override;
    HRESULT SetParameterA(LONG mode) override;
    HRESULT SetParameterB(double minimumScale) override;
    HRESULT MeasureFit(HDC hdc, const hvzImage::THvzFrameMapping *mapping, const hvzImage::THvzFrame *frame,
                       const RECT *rect, LONG flags, double *size) override;
    // ITextItem3
    HRESULT GetVerticalAlignment(LONG *alignment) override;
    HRESULT SetVerticalAlignment(LONG alignment) override;
    HRESULT GetWrapMode(LONG *mode) override;
    HRESULT SetWrapMode(LONG mode) override;
    // ITextItemOptions
    HRESULT SetMultipleSourceOption(LONG option) override;
    HRESULT GetMultipleSourceOption(LONG *option) override;
    // IPersistStream
    HRESULT GetClassID(CLSID *pClassID) override;
    HRESULT IsDirty() override;
    HRESULT Load(IStream *pStm) override;
    HRESULT Save(IStream *pStm, BOOL fClearDirty) override;
    HRESULT GetSizeMax(ULARGE_INTEGER *pcbSize) override;
    // IConnectionPointContainer
    HRESULT EnumConnectionPoints(IEnumConnectionPoints **ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint **ppCP) override;
    // IImage
    HRESULT Draw(HDC hdc, const DrawingRecord *record, const hvzImage::THvzFrame *target,
                 const hvzImage::THvzRegion *region, LONG flags) override;

private:
    friend Base;
    friend Design;
    TextItem();
    TextItem(const TextItem &original, CloneMemo &memo);
    ~TextItem() override;

    // ITextItem and IDispatch, unless hidden (see DesignObject).
    static bool answeredOutsideList(REFIID riid);
    void raiseChanged(LONG hint) override;
    bool listened() const override { return m_changes.connected(); }
    // Stored: uint32 n and the n bytes of the item's IPersistStream form.
    void saveOwn(StoredBodyWriter &out) const override;
    void loadOwn(StoredBodyReader &in) override;
    // Marks the item changed and raises the change event.
    void edited();
    // The size reference and the scale, through whichever interface sets them.
    void putSizeReference(const SizeMeasure *reference);
    void putScale(double scale);

    // The layout in the frame of the space, made anew unless the one kept was made for it.
    const TextLayout &laidOut(const TextSpace &space, HDC hdc);
    // Runs a layout query of interface I: the space of frame under context (E_INVALIDARG without an
    // area), the layout in it, then answer(layout, space).
    template <class I, class Answer>
    HRESULT measured(HDC hdc, const RenderContext *context, const hvzImage::THvzFrame *frame, Answer &&answer);
    // A position of the text (0 to length - 1), else fails with E_INVALIDARG.
    int checkedPosition(LONG position) const;

    template <class I, class Body> static HRESULT guardedText(Body &&body)
    {
        return Base::template guarded<I>(std::forward<Body>(body));
    }
    // The range [start, end) of (start, count), clamped to the text; fails with E_INVALIDARG for a
    // start outside 0 .. length.
    std::pair<int, int> range(LONG start, LONG count) const;
    // A position clamped to 0 .. length - 1.
    int32_t clamped(LONG position) const;
    // The positions where the fields of `kind` change over the range.
    std::vector<int> changes(LONG start, LONG count, LONG kind) const;

    TextBody m_body;
    std::unique_ptr<TextLayout> m_layout; // dropped by every change
    // The unit length last drawn at for a frame width and the size reference's unit length; dropped
    // by every change.
    struct Fitted {
        double width, declared, unit;
    };
    std::optional<Fitted> m_fitted;
    bool m_dirty = false;
    ConnectionPoints m_points;
    ConnectionPoint &m_changes; // the IImageEvents point of m_points, found once: every edit raises it
};

} // namespace imaging
