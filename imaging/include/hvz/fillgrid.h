#pragma once
// The fill item (CLSID_FillItem: IFillItem) and the item grid (CLSID_GridItem: IGridItem), design
// items (IImage) that draw themselves in their frame (IImage::Draw).
//
// A fill covers its frame with colour 1 (type 0, normal) or with a linear gradient from colour 1 to
// colour 2 (type 1, fountain) along its angle: 0 runs from the left edge to the right, and the angle
// turns it counter-clockwise (a quarter turn runs from the bottom up), the two colours at the
// frame's farthest points along it. The whole fill is drawn with its opacity over what lies below, its
// colours through the device context's colour management.
//
// A grid shows its cells as dotted lines in design view (kDesignView, render.h) only; it draws nothing
// otherwise (the system lays out what goes into the cells).
#include "imaging/include/hvz/image.h"

constexpr LONG FILL_TYPE_NORMAL = 0;
constexpr LONG FILL_TYPE_FOUNTAIN = 1;

struct IFillItem : IUnknown {
    static const IID &iid() { return IID_IFillItem; }
    // FILL_TYPE_NORMAL (at first) or FILL_TYPE_FOUNTAIN; E_INVALIDARG otherwise.
    virtual HRESULT GetType(LONG *type) = 0;
    virtual HRESULT SetType(LONG type) = 0;
    // 0 (clear) to 1 (opaque, at first); E_INVALIDARG outside.
    virtual HRESULT GetOpacity(float *opacity) = 0;
    virtual HRESULT SetOpacity(float opacity) = 0;
    // In turns (0 at first); E_INVALIDARG unless finite.
    virtual HRESULT GetAngle(float *turns) = 0;
    virtual HRESULT SetAngle(float turns) = 0;
    // Both colours at once (black at first), and each alone.
    virtual HRESULT SetColors(COLORREF colour1, COLORREF colour2) = 0;
    virtual HRESULT GetColor1(COLORREF *colour) = 0;
    virtual HRESULT GetColor2(COLORREF *colour) = 0;
};

struct IGridItem : IUnknown {
    static const IID &iid() { return IID_IGridItem; }
    // Cells across and down, 1 at first; E_INVALIDARG below 1.
    virtual HRESULT GetAcross(SHORT *across) = 0;
    virtual HRESULT SetAcross(SHORT across) = 0;
    virtual HRESULT GetDown(SHORT *down) = 0;
    virtual HRESULT SetDown(SHORT down) = 0;
};
