#pragma once
// Interfaces that tell kinds of design items apart, answered according to the item's properties:
// IDesignOnlyItem by any item whose "design-only" property is true (a boolean, or a value that converts
// to one), ISourcedItem/ISourcedItem2 by every item, and the four composite-area interfaces by a
// CLSID_CompositeArea object whose "area-kind" property is the text "block", "main-block", "featured"
// or "unfeatured" respectively (an area of another or no kind answers none of them). Changing the
// property changes what QueryInterface answers from then on.
#include "imaging/include/hvz/identifiers.h"
#include "platform/com/unknown.h"

#include <cstddef>
#include <optional>

struct IImage;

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

// For an item of this component, the index in ids[0 .. count) of the first interface its QueryInterface
// answers now (hidden interfaces and the answers that follow its properties included), count when it
// answers none; one call where a walk over a design's items would query each item once per interface.
// Nothing for a null item or an object of another component, which only its own queries can tell.
std::optional<size_t> FirstAnsweredInterface(IImage *item, const IID *const *ids, size_t count);
