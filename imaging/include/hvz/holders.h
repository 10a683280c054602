#pragma once
// Holders: design items around one picture. CLSID_ImageHolder holds a raster picture with how it is
// shown (HolderPlacement: offsets, zoom, trim, alignment; its fill mode is IImage's), a mask picture
// and a background picture; it answers IImageHolder, IHolderPlacement, IHolderTrim, IHolderMask,
// IHolderBackground, IHolderFilter, IItemFilter, IItemMask, ILayerEffects, IImageIdentity and
// IRenderIcm (rendericm.h).
// CLSID_GraphicHolder holds a vector graphic; it answers IGraphicHolder, IItemMask and ILayerEffects.
// Both answer IImage.
//
// Pictures and graphics are held by reference, not copied; they must be objects of this component
// (E_INVALIDARG for another implementation). Clone gives the copy its own picture, mask, background
// and graphic objects, whose pixels and bytes are shared until one side changes.
//
// Size (IImage::GetSize): an image holder gives its picture's size in pixels after trim, {0, w, h, 0};
// a graphic holder its graphic's natural size; without a picture (or with an empty graphic) the size
// last set (new: {2, 1, 1, 0}).
#include "imaging/include/hvz/graphic.h"
#include "imaging/include/hvz/image.h"
#include "imaging/include/hvz/itemlayers.h"

struct IImageHolder : IUnknown {
    static const IID &iid() { return IID_IImageHolder; }

    // Holds picture; null empties the holder (placement, mask, background and identity stay).
    virtual HRESULT SetPicture(IBitmap *picture) = 0;
    HRESULT SetImage(IBitmap *picture) { return SetPicture(picture); }
    // The picture itself with a reference; null and S_FALSE when the holder is empty.
    virtual HRESULT GetImage(IBitmap **picture) = 0;
    // A new copy of the picture for editing its transparency; null and S_FALSE when the holder is
    // empty. The holder's picture does not change when the copy does.
    virtual HRESULT GetBitmapMask(IBitmap **copy) = 0;
    // Takes the mask plane of edited (no mask: none) back: the holder then holds a new copy of its
    // picture with that mask, stretched to the picture's size. The picture object held before is left
    // as it was. E_POINTER for null; E_UNEXPECTED when the holder is empty.
    virtual HRESULT SetBitmapMask(IBitmap *edited) = 0;
};

// Where the picture sits in the holder; kept exactly as given. New: offsets 0, zoom 1.
struct IHolderPlacement : IUnknown {
    static const IID &iid() { return IID_IHolderPlacement; }
    // Shift by a fraction of the picture's width or height.
    virtual HRESULT SetOffsetX(double offset) = 0;
    virtual HRESULT SetOffsetY(double offset) = 0;
    // Magnification: zoom z shows the centre 1/z of the picture.
    virtual HRESULT SetZoom(double zoom) = 0;
};

// The proportion x : y the picture is trimmed to, its larger side along the picture's longer side
// (a square picture counts as upright); applied while on and both sides are above 0. New: off, 0 : 0.
struct IHolderTrim : IUnknown {
    static const IID &iid() { return IID_IHolderTrim; }
    virtual HRESULT SetTrimX(double x) = 0;
    virtual HRESULT SetTrimY(double y) = 0;
    // Non-zero: on.
    virtual HRESULT SetTrimOn(LONG on) = 0;
};

// The picture's own mask (0 opaque to 255 transparent), stretched over the picture.
struct IHolderMask : IUnknown {
    static const IID &iid() { return IID_IHolderMask; }
    // null removes it.
    virtual HRESULT SetMask(IBitmap *mask) = 0;
};

// The picture shown where the mask lets the background through, filling the same area.
struct IHolderBackground : IUnknown {
    static const IID &iid() { return IID_IHolderBackground; }
    // null removes it.
    virtual HRESULT SetBackground(IBitmap *background) = 0;
};

struct IGraphicHolder : IUnknown {
    static const IID &iid() { return IID_IGraphicHolder; }
    // Holds graphic; null empties the holder.
    virtual HRESULT SetGraphic(IGraphic *graphic) = 0;
    // The graphic itself with a reference; null and S_FALSE when the holder is empty.
    virtual HRESULT GetGraphic(IGraphic **graphic) = 0;
};
