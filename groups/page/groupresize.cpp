/*
 * Takes a resize request out of a page's option text and turns it into scales and an offset for
 * the group design. GroupResizeText cuts out the request, GroupResizeSize parses it into a size
 * and mode, and MakeGroupResizeTransform works on a size already in the design's units. No state
 * is kept between calls; a request that cannot be used ends as an empty text, false or the
 * identity.
 */
#include "groups/page/groupresize.h"

#include "imaging/include/hvz/framemaths.h"
#include "templates/designsizes.h"

#include <cmath>

using namespace hvzImage;

namespace {

constexpr INT32 kFit = 1;
constexpr INT32 kFill = 2;
constexpr const char16_t *kResizeOpen = u"<resize>";
constexpr const char16_t *kResizeClose = u"</resize>";

bool positive(double length)
{
    return std::isfinite(length) && length > 0;
}

} // namespace

CString GroupResizeText(const CString &options)
{
    const QString text = CStringToQString(options);
    const QString open = QString::fromUtf16(kResizeOpen);
    const int start = text.indexOf(open);
    if (start < 0)
        return CString();
    const int from = start + open.size();
    const int end = text.indexOf(QString::fromUtf16(kResizeClose), from);
    return end < 0 ? CString() : CString(text.mid(from, end - from));
}

bool GroupResizeSize(const CString &resize, PageSize &size, INT32 &mode)
{
    if (resize.IsEmpty())
        return false;
    const SizeSpec spec = ParseSizeSpec(resize);
    size = spec.size;
    mode = spec.count;
    return positive(size.width) && positive(size.height);
}

GroupResizeTransform MakeGroupResizeTransform(const PageSize &design, const THvzSize &requested, INT32 mode)
{
    if (!positive(design.width) || !positive(design.height) || !positive(requested.w) || !positive(requested.h) ||
        !std::isfinite(requested.rotation))
        return {};
    const THvzFrame target{design.units, requested.w / 2, requested.h / 2,
                           requested.w,  requested.h,     requested.rotation};
    const THvzSize designSize{design.units, design.width, design.height, design.rotation};
    // Unrotated, a 200 x 100 design asked for 100 x 100 gets scale 0.5 both ways when fitted and 1
    // both ways when filled. Stretched, it gets 0.5 across and 1 down, with its corner at 0, 0.
    const THvzFrame frame = mode == kFit    ? FrameFitSize(target, designSize)
                            : mode == kFill ? FrameFillSize(target, designSize)
                                            : target;
    const THvzPoint corner = FrameTopLeft(frame);
    const GroupResizeTransform transform{frame.w / design.width, frame.h / design.height, corner.x, corner.y};
    for (const double value : {transform.scaleX, transform.scaleY, transform.offsetX, transform.offsetY})
        if (!std::isfinite(value))
            return {};
    return transform;
}
