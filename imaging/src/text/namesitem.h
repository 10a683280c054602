#pragma once
// The names items (imaging/include/hvz/names.h): NamesItem and VerticalNamesItem, over one
// implementation of their shared settings and rows (NamesObject) and the block's layout
// (namesblock.h).
#include "imaging/include/hvz/names.h"
#include "imaging/src/designs/designitem.h"
#include "imaging/src/text/namesblock.h"

namespace imaging {

// Stores: the labels' font, colour, names' font, colour (a font as text face, double points, uint8
// effects 1 bold, 2 italic, 4 underline; a colour as uint32), int16 scale labels, first gap, second
// gap, overall alignment used, int32 overall horizontal, overall vertical, labels' and names'
// alignments, then uint32 rows, each its text label, uint32 names and the names as texts.
template <class Class, class Interface> class NamesObject : public DesignObject<Class, Interface> {
public:
    HRESULT GetLabelsFont(NamesFont *font) override;
    HRESULT SetLabelsFont(const NamesFont *font) override;
    HRESULT GetLabelsColor(COLORREF *colour) override;
    HRESULT SetLabelsColor(COLORREF colour) override;
    HRESULT GetNamesFont(NamesFont *font) override;
    HRESULT SetNamesFont(const NamesFont *font) override;
    HRESULT GetNamesColor(COLORREF *colour) override;
    HRESULT SetNamesColor(COLORREF colour) override;
    HRESULT GetScaleLabels(SHORT *scale) override;
    HRESULT SetScaleLabels(SHORT scale) override;
    HRESULT GetFirstGap(SHORT *percent) override;
    HRESULT SetFirstGap(SHORT percent) override;
    HRESULT GetSecondGap(SHORT *percent) override;
    HRESULT SetSecondGap(SHORT percent) override;
    HRESULT GetOverallAlignmentUsed(SHORT *used) override;
    HRESULT SetOverallAlignmentUsed(SHORT used) override;
    HRESULT GetOverallHorizontalAlignment(LONG *alignment) override;
    HRESULT SetOverallHorizontalAlignment(LONG alignment) override;
    HRESULT GetOverallVerticalAlignment(LONG *alignment) override;
    HRESULT SetOverallVerticalAlignment(LONG alignment) override;
    HRESULT GetLabelsAlignment(LONG *alignment) override;
    HRESULT SetLabelsAlignment(LONG alignment) override;
    HRESULT AddRow(LPCWSTR label, LONG *row) override;
    HRESULT AddName(LONG row, LPCWSTR name) override;
    HRESULT Clear() override;
    HRESULT Draw(HDC hdc, const DrawingRecord *record, const hvzImage::THvzFrame *target,
                 const hvzImage::THvzRegion *region, LONG flags) override;

protected:
    using Names = DesignObject<Class, Interface>;
    NamesObject();
    NamesObject(const NamesObject &original, CloneMemo &memo);

    void saveOwn(StoredBodyWriter &out) const override;
    void loadOwn(StoredBodyReader &in) override;

    // Reads or writes one field of the settings as a call of Interface.
    template <class T> HRESULT get(T NamesSettings::*field, T *value);
    template <class T, class Check> HRESULT set(T NamesSettings::*field, T value, Check &&valid);

    NamesContent m_content;
};

class NamesItem final : public NamesObject<NamesItem, INamesItem> {
public:
    static constexpr const CLSID &kClassId = CLSID_NamesItem;
    static constexpr char16_t kSource[] = u"hvzImage.NamesItem";
    static constexpr bool kVertical = false;
    uint16_t storedClass() const override { return kStoredNamesItem; }

    HRESULT GetNamesAlignment(LONG *alignment) override;
    HRESULT SetNamesAlignment(LONG alignment) override;

private:
    friend Base;
    friend Design;
    friend NamesObject;
    NamesItem() = default;
    NamesItem(const NamesItem &original, CloneMemo &memo) : NamesObject(original, memo) {}
};

class VerticalNamesItem final : public NamesObject<VerticalNamesItem, IVerticalNamesItem> {
public:
    static constexpr const CLSID &kClassId = CLSID_VerticalNamesItem;
    static constexpr char16_t kSource[] = u"hvzImage.VerticalNamesItem";
    static constexpr bool kVertical = true;
    uint16_t storedClass() const override { return kStoredVerticalNamesItem; }

private:
    friend Base;
    friend Design;
    friend NamesObject;
    VerticalNamesItem() = default;
    VerticalNamesItem(const VerticalNamesItem &original, CloneMemo &memo) : NamesObject(original, memo) {}
};

} // namespace imaging
