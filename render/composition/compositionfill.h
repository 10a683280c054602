#pragma once
// Filling a design for a page before it is drawn: holders get the pictures the page chooses from
// their properties, labeled holders the picture their label names, page areas the picture of the
// page they show, text items their field values, barcodes their data and fill items the colours
// their colour fields name. Every item filled inside a container is first replaced by a private copy
// that keeps its identity, so the designs the job holds never change; each filled item then gets a
// new identity computed from what it now shows, so the caches keyed on identities see the change.
// The page is the info source. Errors of the component and the source pass to the caller.
#include "imaging/include/hvz/barcodes.h"
#include "imaging/include/hvz/fillgrid.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/image.h"
#include "platform/text/cstring.h"
#include "platform/com/unknown.h"
#include "render/composition/itemproperties.h"

#include <map>

class CInfoSource;

// Bits of the flags of RenderComposition.
constexpr INT32 kFillFitOrientation = 0x1; // holders turn to the orientation of their picture
constexpr INT32 kFillSkipPageAreas = 0x2;  // page areas are left untouched
constexpr INT32 kFillSkipHolders = 0x4;    // holders (not labeled ones) are left untouched
// The design is the caller's own fresh copy, which nothing else holds: its parts are filled where
// they are instead of being replaced by filled copies.
constexpr INT32 kFillOwnCopy = 0x8;

// Which page a page area shows: by kind, then name (case-sensitive), then the properties as
// ItemPropertiesToText writes them (case-sensitive).
struct PageAreaKey {
    INT32 kind = 0;
    CString name;
    ItemProperties properties;
};
bool operator<(const PageAreaKey &a, const PageAreaKey &b);

struct LabelLess {
    bool operator()(const CString &a, const CString &b) const { return a.CompareNoCase(b) < 0; }
};

// What one RenderComposition call has found, so that the page is asked once per label and once per
// page area; a null picture records that nothing was found.
struct CompositionFillContext {
    std::map<CString, ComPtr<IImage>, LabelLess> labelPictures;
    std::map<PageAreaKey, ComPtr<IImage>> pagePictures;
};

// Fills the design (or single item) in place for the source. finalMode asks the page for its final
// pictures. A page that is already being filled further up (a design that shows its own page again)
// gives the page areas showing it no picture.
void RenderComposition(IImage *design, CInfoSource *source, bool finalMode, INT32 flags);

// The item by the first of its kinds: rich text, barcode, 2-D barcode, labeled holder, page area,
// holder, fill; any other item is a composition whose parts of those kinds, at any depth, are
// replaced by filled copies.
void FillCompositionItem(CompositionFillContext &context, IImage *item, CInfoSource *source, bool finalMode,
                         INT32 flags);

// The holder shows the picture the page chooses from its properties (none: emptied). With a
// container and fitOrientation its frame, sizes rounded first, turns a quarter when its long side
// does not follow the picture's.
void FillHolderItem(CompositionFillContext &context, IImageItems *container, IHoleItem *holder, CInfoSource *source,
                    bool finalMode, bool fitOrientation);
// The picture the label names (labels compared without regard to case), asked as written and then
// expanded.
void FillLabeledImageItem(CompositionFillContext &context, IImageItems *container, ILabeledImageItem *item,
                          CInfoSource *source, bool finalMode);
// The picture of the page the area names (by name, then by the name expanded), in mode 2 when final,
// else 0. The area's identity stays.
void FillPageAreaItem(CompositionFillContext &context, IImageItems *container, IPageAreaItem *item, CInfoSource *source,
                      bool finalMode);
// The barcode's data with its field references expanded.
void FillBarcodeItem(IBarcodeItem *item, CInfoSource *source);
void FillBarcode2DItem(IBarcode2DItem *item, CInfoSource *source);
// The colours that the item's "color1field" and "color2field" properties name ("object:field" or
// "field"), read as style texts; an item without IImageIdentity keeps its colours.
void FillColourItem(IFillItem *item, CInfoSource *source);
