#pragma once
// Interfaces that tell kinds of design items apart, answered according to the item's properties:
// IDesignOnlyItem by any item whose "design-only" property is true (a boolean, or a value that converts
// to one), ISourcedItem/ISourcedItem2 by every item, and the four composite-area interfaces by a
// CLSID_CompositeArea object whose "area-kind" property is the text "block", "main-block", "featured"
// or "unfeatured" respectively (an area of another or no kind answers none of them). Changing the
// property changes what QueryInterface answers from then on.
#include "imaging/include/hvz/identifiers.h"
#include "platform/unknown.h"

// An item shown in the design only, never in output.
struct IDesignOnlyItem : IUnknown {
    static const IID &iid() { return IID_IDesignOnlyItem; }
};

// The source an item was made from: the "source-id" property holding a GUID as text
// ("{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", braces optional). E_FAIL when the item has no such property
// or it holds anything else. Both interfaces answer the same.
struct ISourcedItem : IUnknown {
    static const IID &iid() { return IID_ISourcedItem; }
    virtual HRESULT GetSourceId(GUID *id) = 0;
};

struct ISourcedItem2 : IUnknown {
    static const IID &iid() { return IID_ISourcedItem2; }
    virtual HRESULT GetSourceId(GUID *id) = 0;
};

// The areas of a composite page design; their options are the item's properties.
struct ICompositeBlockArea : IUnknown {
    static const IID &iid() { return IID_ICompositeBlockArea; }
};

struct ICompositeMainBlockArea : IUnknown {
    static const IID &iid() { return IID_ICompositeMainBlockArea; }
};

struct ICompositeFeaturedArea : IUnknown {
    static const IID &iid() { return IID_ICompositeFeaturedArea; }
};

struct ICompositeUnfeaturedArea : IUnknown {
    static const IID &iid() { return IID_ICompositeUnfeaturedArea; }
};
