#pragma once
// Holes: design items that show a picture set into them (an image holder, a design document, another
// hole...). CLSID_HoleItem is the plain hole, CLSID_LabeledImageItem a hole whose picture a label
// names, CLSID_PageAreaItem a hole that shows another page. Each answers IHoleItem, IPictureHolder,
// IImageArea, IItemFilter, IHolderFilter (the same filter), IItemMask, ILayerEffects, IRenderIcm
// (rendericm.h) and a connection point for IImageAccessEvents. A hole, in the callers' sense, answers IPictureHolder
// but not ILabeledImageItem.
//
// A hole's size (IImage::GetSize) is its picture's size; without a picture, the size last set (new:
// {2, 1, 1, 0}). A chain of holes showing holes deeper than kMaxHoleDepth, which is how a chain that
// loops back on itself ends, gives E_UNEXPECTED. Clone copies the picture with the hole. A hole keeps
// the properties "fill", "item", "poses", "views", "index", "no-background", "^label" and "image" for
// its callers without reading them.
#include "imaging/include/hvz/image.h"
#include "imaging/include/hvz/itemlayers.h"

// The deepest chain of holes showing holes that is followed.
constexpr int kMaxHoleDepth = 16;

// What the hole test asks for; no methods of its own.
struct IPictureHolder : IUnknown {
    static const IID &iid() { return IID_IPictureHolder; }
};

struct IHoleItem : IUnknown {
    static const IID &iid() { return IID_IHoleItem; }

    // The picture with a reference; null and S_FALSE when the hole is empty.
    virtual HRESULT GetPicture(IImage **picture) = 0;
    // Shows picture, held by reference (not copied); null empties the hole. The identity stays.
    virtual HRESULT SetPicture(IImage *picture) = 0;
    HRESULT GetImage(IImage **picture) { return GetPicture(picture); }
    HRESULT SetImage(IImage *picture) { return SetPicture(picture); }
    // The hole's fill record, as IImageArea::GetFill gives it.
    virtual HRESULT GetPlacement(HolderPlacement *placement) = 0;
};

// The fill record of a hole: how it shows its picture. A new hole has {fill mode 0, offsets 0, zoom 1,
// no trim, alignment 0.5, 0.5}. The record's fill mode is the item's fill mode (IImage::GetFillMode).
struct IImageArea : IUnknown {
    static const IID &iid() { return IID_IImageArea; }
    virtual HRESULT GetFill(HolderPlacement *fill) = 0;
    // Keeps every field exactly as given; E_INVALIDARG, changing nothing, for a fill mode other than 0
    // to 3.
    virtual HRESULT SetFill(const HolderPlacement *fill) = 0;
};

// The outgoing interface of a hole: raised, synchronously, while the hole is drawn. hole is the hole
// that raises the event. Answers: −1 handled, 0 not handled. A hole with no picture, or showing an
// image holder without one, asks before it is drawn unless the holder's drawing is in the rendition
// cache; when the outermost IImage::Draw returns, every hole that asked during it is released. A sink's
// failure counts as not handled and the hole then draws empty. Render and structural draws (0x8) raise
// nothing.
struct IImageAccessEvents : IUnknown {
    static const IID &iid() { return IID_IImageAccessEvents; }
    // The hole is about to be drawn without a picture: the sink may set one.
    virtual HRESULT OnRequestPicture(IHoleItem *hole, LONG *answer) = 0;
    // The drawing that requested the picture has ended: the sink may empty the hole again.
    virtual HRESULT OnReleasePicture(IHoleItem *hole) = 0;
    // Reserved: never raised.
    virtual HRESULT OnQueryAccess(IHoleItem *hole, LONG *answer) = 0;
    virtual HRESULT OnAccessNotify(IHoleItem *hole) = 0;
    virtual HRESULT OnRequestFullPicture(IHoleItem *hole, LONG *answer) = 0;
    virtual HRESULT OnDiscardPicture(IHoleItem *hole) = 0;
};

// The label of a labeled image: a value naming the picture to show (any VARIANT; SetLabelText stores
// the text as VT_BSTR). A new item's label is VT_EMPTY.
struct ILabeledImageItem : IUnknown {
    static const IID &iid() { return IID_ILabeledImageItem; }
    // A copy of the label.
    virtual HRESULT GetLabel(VARIANT *label) = 0;
    virtual HRESULT SetLabel(const VARIANT *label) = 0;
    virtual HRESULT SetLabelText(LPCWSTR text) = 0;
};

// Which page a page area shows: copies of the item's properties "kind" and "name" (VT_EMPTY when
// missing), set with IImage::SetProperty.
struct IPageAreaItem : IUnknown {
    static const IID &iid() { return IID_IPageAreaItem; }
    virtual HRESULT GetKind(VARIANT *kind) = 0;
    virtual HRESULT GetName(VARIANT *name) = 0;
};
