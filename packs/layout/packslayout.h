#pragma once
// Questions about a pack layout by its key, and the layout made into a page picture ready to be
// filled. They work on the pack-layout template set of the designs the catalogue refers to and keep
// no state. Variants: 0 the main picture, 1 the preview, 2 the customer picture; the orientation
// argument (true horizontal) matters only for an oriented variant, and the load flag goes unchanged
// to the template set's picture getters.
//
// A prepared page picture holds two shared holes under the keys "default" and "bitmap": every plain
// hole of the layout shows "bitmap" when its "fill" property is 1 (an image without an item design)
// and "default" otherwise.
#include "imaging/include/hvz/image.h"
#include "model/cutmarks.h"
#include "model/packs/packs.h"
#include "platform/com/unknown.h"

// A size in inches: x and y are always 0.
struct PackSize {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

// Variant 1: whether the layout has a preview picture; 2: a customer picture; any other value true
// without asking the template. A key the set lacks raises the template set's error.
bool HasLayoutKind(CPacks &packs, const CString &key, int variant);
bool IsLayoutOriented(CPacks &packs, const CString &key, int variant);
// The layout's cut marks; for a key that names no pack layout, one shared empty record.
const CCutMarks &GetLayoutCutMarks(CPacks &packs, const CString &key);

// The variant's picture as a fresh copy, not prepared for filling: for reading its items. It falls
// back to the main picture as the prepared forms do; null when the key names no pack layout.
ComPtr<IImage> GetLayoutVariantImage(CPacks &packs, const CString &key, int variant, bool horizontal, bool load);
// Prepared page pictures (fresh copies); null when the key names no pack layout. The preview and
// customer forms fall back to the main picture when the layout lacks that variant.
ComPtr<IImage> GetLayoutImage(CPacks &packs, const CString &key, bool horizontal, bool load);
ComPtr<IImage> GetPreviewLayoutImage(CPacks &packs, const CString &key, bool horizontal, bool load);
ComPtr<IImage> GetCustomerLayoutImage(CPacks &packs, const CString &key, bool horizontal, bool load);

// Sizes with the load flag false; `size` is left as the caller set it when the key names no pack
// layout. GetLayoutSize measures the main picture in its single form whatever `horizontal` says;
// a layout whose main picture is oriented has no single form, and the picture of the orientation
// is measured.
void GetLayoutSize(CPacks &packs, const CString &key, bool horizontal, PackSize &size);
void GetPreviewLayoutSize(CPacks &packs, const CString &key, bool horizontal, PackSize &size);
void GetCustomerLayoutSize(CPacks &packs, const CString &key, bool horizontal, PackSize &size);

// The picture's size in inches at single precision: inches as stored, millimetres rounded to single
// precision, divided by 25.4 and rounded again; other units give 0 x 0.
PackSize GetImageSize(IImage *picture);
// The same for a size record.
PackSize GetSizeInInches(const PageSize &size);

// Adds the shared holes "default" and "bitmap" to the picture and links every plain hole to one of
// them; answers the picture. The holes cannot be made: CMyException E_NOINTERFACE.
ComPtr<IImage> PrepareLayoutImage(IImage *picture);
