/*
 * Finds pack-layout pictures by key in the template set of the catalogue's designs, measures them
 * in inches and turns them into page pictures ready for filling. GetLayoutVariantImage is the
 * common way in: it chooses the variant and falls back to the main picture, and the prepared
 * getters as well as the preview and customer sizes go through it. GetLayoutSize takes its own
 * path because it prefers the unoriented main picture. Preparing comes last and links the plain
 * holes of a picture to two shared holes.
 */
#include "packs/layout/packslayout.h"

#include "composite/lengthunits.h"
#include "imaging/include/hvz/holes.h"
#include "packs/layout/pagecodes.h"
#include "packs/layout/sharedholes.h"
#include "platform/com/comerror.h"
#include "render/devices/componentcalls.h"
#include "templates/designs.h"

using rendercalls::QueryOptional;
using rendercalls::Required;

namespace {

// Where a shared hole that cannot be made is reported.
constexpr const char *kHoleErrorSource = "packslayout";
constexpr int kHoleErrorLine = 131;

// The hole setting of an image without an item design: such holes show "bitmap".
constexpr short kBitmapFill = 1;

// Raises E_POINTER when the catalogue refers to no designs, so the callers can use the reference
// without a test of their own.
CTemplateSet &layouts(CPacks &packs)
{
    if (!packs.GetDesigns())
        RaiseComError(E_POINTER);
    return packs.GetDesigns()->GetPackLayouts();
}

ComPtr<IImage> asImage(const ComPtr<IImageItems> &picture)
{
    return QueryOptional<IImage>(picture);
}

ComPtr<IImage> preparedVariant(CPacks &packs, const CString &key, int variant, bool horizontal, bool load)
{
    const ComPtr<IImage> picture = GetLayoutVariantImage(packs, key, variant, horizontal, load);
    return picture ? PrepareLayoutImage(picture.get()) : nullptr;
}

// Leaves `size` alone when there is no picture; a caller's preset therefore survives an unknown
// key.
void variantSize(CPacks &packs, const CString &key, int variant, bool horizontal, PackSize &size)
{
    if (const ComPtr<IImage> picture = GetLayoutVariantImage(packs, key, variant, horizontal, false))
        size = GetImageSize(picture.get());
}

bool showsBitmap(IImage *hole)
{
    Variant fill;
    ComCheck(hole->GetProperty(u"fill", &fill));
    if (fill.isEmpty())
        return false;
    // The property is converted rather than compared as stored, so a text "1" counts as 1 too. A
    // value that cannot become a 16-bit integer is treated like any other fill and gets the
    // default hole.
    Variant asShort;
    if (FAILED(VariantChangeType(&asShort, &fill, 0, VT_I2)))
        return false;
    return asShort.iVal == kBitmapFill;
}

} // namespace

ComPtr<IImage> GetLayoutVariantImage(CPacks &packs, const CString &key, int variant, bool horizontal, bool load)
{
    CTemplateSet &set = layouts(packs);
    if (!set.Contains(key))
        return nullptr;
    ComPtr<IImageItems> picture;
    // A variant is used only when the template has it; a missing preview or customer picture and
    // variant 0 all end at the oriented main picture.
    if (variant == kPreviewVariant && set.HasPreviewVersion(key))
        picture = set.GetPreviewImage(key, horizontal, load);
    else if (variant == kCustomerVariant && set.HasCustomerVersion(key))
        picture = set.GetCustomerImage(key, horizontal, load);
    else
        picture = set.GetOrientedImage(key, horizontal, load);
    return &Required(asImage(picture));
}

bool HasLayoutKind(CPacks &packs, const CString &key, int variant)
{
    if (variant == kPreviewVariant)
        return layouts(packs).HasPreviewVersion(key);
    if (variant == kCustomerVariant)
        return layouts(packs).HasCustomerVersion(key);
    return true;
}

bool IsLayoutOriented(CPacks &packs, const CString &key, int variant)
{
    return layouts(packs).GetVersionFlag(key, variant);
}

const CCutMarks &GetLayoutCutMarks(CPacks &packs, const CString &key)
{
    // Static because the function returns a reference, which has to stay valid after the call.
    static const CCutMarks empty;
    CTemplateSet &set = layouts(packs);
    if (!set.Contains(key))
        return empty;
    return set.GetDesign(key)->GetCutMarks();
}

ComPtr<IImage> GetLayoutImage(CPacks &packs, const CString &key, bool horizontal, bool load)
{
    return preparedVariant(packs, key, 0, horizontal, load);
}

ComPtr<IImage> GetPreviewLayoutImage(CPacks &packs, const CString &key, bool horizontal, bool load)
{
    return preparedVariant(packs, key, kPreviewVariant, horizontal, load);
}

ComPtr<IImage> GetCustomerLayoutImage(CPacks &packs, const CString &key, bool horizontal, bool load)
{
    return preparedVariant(packs, key, kCustomerVariant, horizontal, load);
}

void GetLayoutSize(CPacks &packs, const CString &key, bool horizontal, PackSize &size)
{
    CTemplateSet &set = layouts(packs);
    if (!set.Contains(key))
        return;
    // A template whose main version is oriented keeps no single picture to measure.
    const ComPtr<IImageItems> picture =
        set.GetVersionFlag(key, 0) ? set.GetOrientedImage(key, horizontal, false) : set.GetVersionImage(key, false);
    size = GetImageSize(&Required(asImage(picture)));
}

void GetPreviewLayoutSize(CPacks &packs, const CString &key, bool horizontal, PackSize &size)
{
    variantSize(packs, key, kPreviewVariant, horizontal, size);
}

void GetCustomerLayoutSize(CPacks &packs, const CString &key, bool horizontal, PackSize &size)
{
    variantSize(packs, key, kCustomerVariant, horizontal, size);
}

PackSize GetImageSize(IImage *picture)
{
    PageSize size;
    ComCheck(Required(ComPtr<IImage>(picture)).GetSize(&size));
    return GetSizeInInches(size);
}

PackSize GetSizeInInches(const PageSize &size)
{
    PackSize result;
    if (size.units == kInches) {
        result.width = float(size.width);
        result.height = float(size.height);
    } else if (size.units == kMillimetres) {
        // The value is rounded to float before the division and once more after it; dropping the
        // inner cast could change the last bits of a size. 254 mm gives 10 inches.
        result.width = float(double(float(size.width)) / kMillimetresPerInch);
        result.height = float(double(float(size.height)) / kMillimetresPerInch);
    }
    return result;
}

ComPtr<IImage> PrepareLayoutImage(IImage *picture)
{
    // Two separate holes are needed, since all holes linked to one shared hole show the same
    // content.
    const ComPtr<IImage> defaultHole = CreateSharedHole(kHoleErrorSource, kHoleErrorLine);
    const ComPtr<IImage> bitmapHole = CreateSharedHole(kHoleErrorSource, kHoleErrorLine);
    AddSharedHole(picture, u"default", defaultHole.get());
    AddSharedHole(picture, u"bitmap", bitmapHole.get());
    // The callback hands out raw pointers; the two local smart pointers keep those holes alive
    // during the linking. The picture itself is changed, so pass a copy that may be altered.
    LinkPlainHoles(picture, {defaultHole, bitmapHole},
                   [&](IImage *hole) { return showsBitmap(hole) ? bitmapHole.get() : defaultHole.get(); });
    return picture;
}
