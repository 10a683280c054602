/*
 * Declares two design items that are drawn from a few stored values: one from a type, an opacity,
 * an angle and two colours, the other from a count across and a count down. Both hand their own
 * class to DesignObject as a template argument, and reach it and Design through friendship. Each
 * keeps its state in plain members, which the getters, setters, drawing and stored form share.
 */
#pragma once
// The fill item and the item grid (imaging/include/hvz/fillgrid.h).
#include "imaging/include/hvz/fillgrid.h"
#include "imaging/src/designs/designitem.h"

namespace imaging {

class FillItem final : public DesignObject<FillItem, IFillItem> {
public:
    static constexpr const CLSID &kClassId = CLSID_FillItem;
    static constexpr char16_t kSource[] = u"hvzImage.FillItem";
    uint16_t storedClass() const override { return kStoredFillItem; }

    HRESULT GetType(LONG *type) override;
    HRESULT SetType(LONG type) override;
    HRESULT GetOpacity(float *opacity) override;
    HRESULT SetOpacity(float opacity) override;
    HRESULT GetAngle(float *turns) override;
    HRESULT SetAngle(float turns) override;
    HRESULT SetColors(COLORREF colour1, COLORREF colour2) override;
    HRESULT GetColor1(COLORREF *colour) override;
    HRESULT GetColor2(COLORREF *colour) override;
    HRESULT Draw(HDC hdc, const DrawingRecord *record, const hvzImage::THvzFrame *target,
                 const hvzImage::THvzRegion *region, LONG flags) override;

private:
    // The constructors below are private, so new items and clones come only from these friends or
    // the class itself.
    friend Base;
    friend Design;
    FillItem() = default;
    FillItem(const FillItem &original, CloneMemo &memo);

    // Stored: int32 type, float32 opacity, float32 angle, uint32 colour 1, uint32 colour 2.
    void saveOwn(StoredBodyWriter &out) const override;
    // Has to read the fields in the order and widths that saveOwn writes, since the values carry
    // no names in the stored form described above.
    void loadOwn(StoredBodyReader &in) override;

    // An item nobody has set up starts from these values; a COLORREF of 0 is black.
    int32_t m_type = FILL_TYPE_NORMAL;
    float m_opacity = 1;
    float m_angle = 0;
    COLORREF m_colour1 = 0;
    COLORREF m_colour2 = 0;
};

class GridItem final : public DesignObject<GridItem, IGridItem> {
public:
    static constexpr const CLSID &kClassId = CLSID_GridItem;
    static constexpr char16_t kSource[] = u"hvzImage.GridItem";
    uint16_t storedClass() const override { return kStoredGridItem; }

    HRESULT GetAcross(SHORT *across) override;
    HRESULT SetAcross(SHORT across) override;
    HRESULT GetDown(SHORT *down) override;
    HRESULT SetDown(SHORT down) override;
    HRESULT Draw(HDC hdc, const DrawingRecord *record, const hvzImage::THvzFrame *target,
                 const hvzImage::THvzRegion *region, LONG flags) override;

private:
    friend Base;
    friend Design;
    GridItem() = default;
    GridItem(const GridItem &original, CloneMemo &memo);

    // Stored: int16 across, int16 down.
    void saveOwn(StoredBodyWriter &out) const override;
    void loadOwn(StoredBodyReader &in) override;

    // A new grid is a single cell, 1 by 1. The 16-bit width matches both the SHORT of the
    // interface and the stored int16.
    int16_t m_across = 1;
    int16_t m_down = 1;
};

} // namespace imaging
