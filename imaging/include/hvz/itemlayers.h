#pragma once
// What a design item may carry on top of its content: a colour filter (IItemFilter; image holders and
// holes also give it through IHolderFilter), a mask picture for the whole item (IItemMask) and a list
// of layer effects (ILayerEffects). Items hold them by reference; the filter and effect objects are
// the caller's to choose. A change raises the change event of the documents holding the item. Clone
// gives the copy its own filter, mask and effects: filter and effect objects that are design items
// (IImage) are copied with it, other objects are shared; the mask picture is copied, its pixels shared
// until one of the two changes.
#include "imaging/include/hvz/bitmap.h"

struct IItemFilter : IUnknown {
    static const IID &iid() { return IID_IItemFilter; }
    // The filter with a reference; null and S_FALSE when the item has none.
    virtual HRESULT GetFilter(IUnknown **filter) = 0;
    // Replaces the filter; null removes it.
    virtual HRESULT SetFilter(IUnknown *filter) = 0;
};

// The filter of a holder or hole, as IItemFilter::GetFilter gives it.
struct IHolderFilter : IUnknown {
    static const IID &iid() { return IID_IHolderFilter; }
    virtual HRESULT GetFilter(IUnknown **filter) = 0;
};

struct IItemMask : IUnknown {
    static const IID &iid() { return IID_IItemMask; }
    // The mask picture itself (not a copy) with a reference; null and S_FALSE when the item has none.
    virtual HRESULT GetMask(IBitmap **mask) = 0;
    // Holds mask (a picture of this component: E_INVALIDARG for another IBitmap); null removes it.
    virtual HRESULT SetMask(IBitmap *mask) = 0;
};

// The item's effects in the order they were added.
struct ILayerEffects : IUnknown {
    static const IID &iid() { return IID_ILayerEffects; }
    // Appends an effect object; E_POINTER for null.
    virtual HRESULT Add(IUnknown *effect) = 0;
    virtual HRESULT Clear() = 0;
    virtual HRESULT GetCount(LONG *count) = 0;
    // The effect at index 0 to count − 1, with a reference; E_INVALIDARG for another index.
    virtual HRESULT GetItem(LONG index, IUnknown **effect) = 0;
};
