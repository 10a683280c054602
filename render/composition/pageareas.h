#pragma once
// The page areas of a design: the items that show another page inside it (a pack page shows its
// pages so), each with which page it names, its properties and where it sits.
#include "imaging/include/hvz/image.h"
#include "platform/text/cstring.h"
#include "render/composition/itemproperties.h"

#include <vector>

struct PageArea {
    INT32 kind = 0;            // the item's kind value as an integer
    CString name;              // the item's name value as text
    ItemProperties properties; // the item's named properties
    hvzImage::THvzFrame frame; // the frame its container stores for it
    HolderPlacement placement; // how it shows its page
};

// A page area that links a composite or group page into a layout.
struct PageLink {
    static constexpr INT32 kComposite = 1;
    static constexpr INT32 kGroup = 2;
    INT32 kind = 0;            // kComposite or kGroup
    CString subtype;           // the area's name value
    ItemProperties options;    // the area's properties
    hvzImage::THvzFrame frame; // as PageArea::frame
    INT32 fitMode = 0;         // 1 fit, 2 fill, any other as placed
};

// The page areas anywhere in the design, nested compositions included, in parse order. Empty for a
// null design. A renderer that cannot be made raises CMyException E_NOINTERFACE; a kind that does
// not convert to an integer and any failing call raise the COM error.
std::vector<PageArea> GetPageAreas(IImage *design);

// The page areas of the layout that link a composite or group page, in parse order; failures as
// GetPageAreas.
std::vector<PageLink> CollectPageLinks(IImage *layout);
