// CCompositePage: the design pictures of the page, block and main block, the page resize with its
// transform, the page size and the cut marks.
#include "composite/compositepage.h"

#include "composite/lengthunits.h"
#include "document/document.h"
#include "imaging/include/hvz/framemaths.h"
#include "render/devices/componentcalls.h"
#include "render/devices/frameunits.h"
#include "render/composition/resizeddesign.h"
#include "templates/designs.h"
#include "templates/designsizes.h"

using namespace hvzImage;
using rendercalls::QueryOptional;
using rendercalls::Required;

namespace {

// Fit modes of a resize text's third number.
constexpr int32_t kFit = 1;
constexpr int32_t kFill = 2;

// A length of the page size as single precision gives it: inches rounded to a float, millimetres
// rounded, turned into inches and rounded again. It answers a float: g++ 12 at -O2 drops the
// roundings of a double function that returns float(...) in two branches.
float singleInches(double length, int32_t units)
{
    float single = float(length);
    if (units == kMillimetres)
        single = float(single / kMillimetresPerInch);
    return single;
}

} // namespace

// Null when GetDesigns gives nothing, so callers test the result first.
CTemplateSet *CCompositePage::templateSet(int position)
{
    CDesigns *designs = GetDesigns();
    return designs ? &designs->GetSet(position) : nullptr;
}

CString CCompositePage::GetDesignName()
{
    CTemplateSet *set = templateSet(CDesigns::CompositePages);
    return set ? set->GetEntryName(m_pageLayout) : CString();
}

ComPtr<IImage> CCompositePage::GetPageDesign(bool resized, INT32 orientation, bool print)
{
    const bool rotated = orientation != 0;
    // The slot number packs the three flags: print adds 1, rotated 2 and resized 4, so the
    // resized, unrotated print picture is slot 5. The reference lets the assignments below fill
    // the cache itself.
    ComPtr<IImage> &entry = m_pageDesigns[size_t(print) + 2 * size_t(rotated) + 4 * size_t(resized)];
    if (entry)
        return entry;
    CTemplateSet *set = templateSet(CDesigns::CompositePages);
    if (!set || !set->Contains(m_pageLayout))
        return nullptr;
    if (!resized) {
        // Version flag 0 decides whether the oriented picture is asked for. Without it both
        // orientations take the same version picture.
        entry = QueryOptional<IImage>(set->GetVersionFlag(m_pageLayout, 0)
                                          ? set->GetOrientedImage(m_pageLayout, rotated, print)
                                          : set->GetVersionImage(m_pageLayout, print));
        return entry;
    }
    // Goes one level deep: the inner call asks for the unresized picture and fills another slot.
    // PageResizeTransform asks for an unresized one too, so the two methods cannot call each other
    // endlessly.
    const ComPtr<IImage> base = GetPageDesign(false, orientation, print);
    const ResizeTransform transform = PageResizeTransform(orientation);
    // An identity transform stores the base itself, so the resized and the plain slot then share
    // one object.
    entry = transform.IsIdentity() ? base : resizedCopy(&Required(base), transform);
    return entry;
}

ComPtr<IImage> CCompositePage::resizedCopy(IImage *base, const ResizeTransform &transform)
{
    return ResizedDesignCopy(base, {transform.scaleX, transform.scaleY, transform.cornerX, transform.cornerY},
                             ParseSizeSpec(m_pageResize).size);
}

ComPtr<IImage> CCompositePage::blockDesign(std::array<ComPtr<IImage>, 2> &cache, const CString &key, bool print)
{
    // The cache tells screen from print but not one layout name from another: a caller must pair
    // each cache with its own layout, and the slots must be emptied when that name changes.
    ComPtr<IImage> &entry = cache[size_t(print)];
    if (!entry) {
        CTemplateSet *set = templateSet(CDesigns::CompositeBlocks);
        if (set && set->Contains(key))
            entry = QueryOptional<IImage>(set->GetVersionImage(key, print));
    }
    return entry;
}

ComPtr<IImage> CCompositePage::GetBlockDesign(bool print)
{
    return blockDesign(m_blockDesigns, m_blockLayout, print);
}

ComPtr<IImage> CCompositePage::GetMainBlockDesign(bool print)
{
    return blockDesign(m_mainBlockDesigns, m_mainBlockLayout, print);
}

CCompositePage::ResizeTransform CCompositePage::PageResizeTransform(INT32 orientation)
{
    if (m_pageResize.IsEmpty())
        return {};
    // The scale comes from the screen design even for a print picture, so both get the same
    // transform.
    const ComPtr<IImage> design = GetPageDesign(false, orientation, false);
    PageSize size;
    ComCheck(Required(design).GetSize(&size));
    const SizeSpec spec = ParseSizeSpec(m_pageResize);
    // Both lengths are turned into the design's units first, so the divisions at the end give
    // plain ratios.
    const double width = ConvertUnits(spec.size.width, spec.size.units, size.units);
    const double height = ConvertUnits(spec.size.height, spec.size.units, size.units);
    // The target's centre lies at half its width and height, which puts an unrotated target's top
    // left corner at the origin.
    const THvzFrame target{size.units, width / 2, height / 2, width, height, spec.size.rotation};
    const THvzSize designSize{size.units, size.width, size.height, size.rotation};
    // Any count other than the two modes keeps the target as it is, and the two scales may then
    // differ: a 4 by 6 design on an 8 by 8 target gets 8 / 4 = 2 across and 8 / 6 = 1.33 down.
    const THvzFrame frame = spec.count == kFit    ? FrameFitSize(target, designSize)
                            : spec.count == kFill ? FrameFillSize(target, designSize)
                                                  : target;
    const THvzPoint corner = FrameTopLeft(frame);
    return {frame.w / size.width, frame.h / size.height, corner.x, corner.y, size.units};
}

THvzSize CCompositePage::GetPageSize()
{
    PageSize size;
    if (m_pageResize.IsEmpty()) {
        CTemplateSet *set = templateSet(CDesigns::CompositePages);
        if (!set || !set->Contains(m_pageLayout))
            return {kInches, 0, 0, 0};
        const ComPtr<IImage> picture = QueryOptional<IImage>(set->GetOrientedImage(m_pageLayout, false, false));
        ComCheck(Required(picture).GetSize(&size));
    } else {
        size = ParseSizeSpec(m_pageResize).size;
    }
    // singleInches would pass a length in another unit on as if it were inches, so such a size
    // becomes zero by zero.
    if (size.units != kInches && size.units != kMillimetres)
        return {kInches, 0, 0, 0};
    return {kInches, singleInches(size.width, size.units), singleInches(size.height, size.units), 0};
}

CCutMarks CCompositePage::GetCutMarks()
{
    CTemplateSet *set = templateSet(CDesigns::CompositePages);
    if (!set || !set->Contains(m_pageLayout))
        return CCutMarks();
    CCutMarks marks = set->GetCutMarks(m_pageLayout);
    if (marks.IsEmpty() || m_pageResize.IsEmpty())
        return marks;
    const ResizeTransform t = PageResizeTransform(0);
    // The corner is in the design's units, the marks in their own.
    const double corner = ConvertUnits(marks.Horizontal ? t.cornerX : t.cornerY, t.units, marks.Units);
    // Horizontal marks take the x scale and corner, the others the y ones, both from the unrotated
    // page.
    const double scale = marks.Horizontal ? t.scaleX : t.scaleY;
    // Scaling comes before the shift, as the corner is not to be scaled again: an offset of 2 with
    // scale 1.5 and corner 0.25 becomes 3.25.
    for (CCutMark &mark : marks.Marks)
        mark.Offset = mark.Offset * scale + corner;
    return marks;
}
