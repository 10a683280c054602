#include "render/digests/designdigest.h"

#include "imaging/include/hvz/filters.h"
#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/itemlayers.h"
#include "imaging/include/hvz/render.h"
#include "render/devices/componentcalls.h"
#include "render/digests/digestfeed.h"
#include "render/composition/parsedparts.h"
#include "render/devices/rendercontext.h"

#include <cmath>

namespace {

using namespace rendercalls;

constexpr int kDigestLine = 514;
// Lay out, structural, the design and its direct children only: nested compositions are walked by
// their own call.
constexpr LONG kDigestParseFlags = kRenderLayout | kRenderStructure | kRenderShallow;

// The parameters of the holder's filter, when it has one of the three kinds.
void feedFilter(DigestFeed &feed, const ComPtr<IImage> &item)
{
    const auto holderFilter = QueryOptional<IHolderFilter>(item);
    if (!holderFilter)
        return;
    ComPtr<IUnknown> filter;
    ComCheck(holderFilter->GetFilter(filter.put()));
    if (!filter)
        return;
    float a = 0, b = 0, c = 0;
    if (const auto bw = QueryOptional<IBlackWhiteFilter>(filter)) {
        ComCheck(bw->GetParameterA(&a));
        ComCheck(bw->GetParameterB(&b));
        feed.Tag("bw-filter,");
    } else if (const auto sepia = QueryOptional<ISepiaFilter>(filter)) {
        ComCheck(sepia->GetParameterA(&a));
        ComCheck(sepia->GetParameterB(&b));
        feed.Tag("sepia-filter,");
    } else if (const auto cross = QueryOptional<ICrossProcessFilter>(filter)) {
        ComCheck(cross->GetParameterA(&a));
        ComCheck(cross->GetParameterC(&c));
        ComCheck(cross->GetParameterB(&b));
        feed.Tag("e6xp-filter,");
        feed.Float(a);
        feed.Float(c);
        feed.Float(b);
        return;
    } else {
        return;
    }
    feed.Float(a);
    feed.Float(b);
}

// A hole showing a picture: its placement (the filler after the fill mode left out), the picture's
// identity and its filter. An empty hole feeds nothing.
void feedHolder(DigestFeed &feed, IHoleItem &hole, const ComPtr<IImage> &item, const hvzImage::THvzFrame &frame,
                const hvzImage::THvzRegion &clip)
{
    ComPtr<IImage> picture;
    ComCheck(hole.GetPicture(picture.put()));
    if (!picture)
        return;
    HolderPlacement placement;
    ComCheck(hole.GetPlacement(&placement));
    BYTE pictureId[kImageIdentityBytes];
    ComCheck(picture->GetIdentity(pictureId));
    feed.Tag("holder/");
    feed.Frame(frame);
    feed.Region(clip);
    feed.Int32(placement.fillMode);
    for (const double value : {placement.offsetX, placement.offsetY, placement.zoom, placement.trimX, placement.trimY,
                               placement.alignX, placement.alignY})
        feed.Double(value);
    feed.Bytes(pictureId, sizeof pictureId);
    feedFilter(feed, item);
}

// Feeds one design through the caller's feed, which holds nothing between calls: the bytes of a
// composition's entry go into the context before the composition's own items.
void hashInto(IImage *design, const hvzImage::THvzFrame &target, const hvzImage::THvzFrame &view,
              DigestFeed &feed, MD5_CTX *context)
{
    if (!design)
        RaiseComError(E_POINTER);
    const RECT viewRect{0, 0, LONG(std::trunc(view.w)), LONG(std::trunc(view.h))};
    RenderContext renderContext = MakeRenderContext(viewRect);
    hvzImage::SetFrameMapping(renderContext.mapping, view, viewRect);
    const hvzImage::THvzFrame viewBounds = hvzImage::FrameBoundingFrame(view);
    // One region for every part: GetClip writes all of it, and a region is 448 bytes to clear.
    hvzImage::THvzRegion clip;
    ForEachParsedPart(
        *design, renderContext, target, kDigestParseFlags, kDigestLine,
        [&](const ComPtr<IImageParseItem> &part, const ComPtr<IImageParseItem> &, const ComPtr<IImage> &item) {
            // Visibility is judged where the item lands in the design's units, the view's units: the
            // frame its container stores may be relative to that container.
            hvzImage::THvzFrame placementFrame;
            ComCheck(part->GetPlacementFrame(&placementFrame));
            const hvzImage::THvzFrame visible =
                IntersectFrames(hvzImage::FrameBoundingFrame(placementFrame), viewBounds);
            if (visible.w == 0 || visible.h == 0)
                return;
            ComCheck(part->GetClip(&clip));
            if (QueryOptional<IImageItems>(item)) {
                feed.Tag("composite/");
                feed.Frame(placementFrame);
                feed.Region(clip);
                feed.FlushInto(context);
                hashInto(item.get(), target, view, feed, context);
            } else if (const auto hole = QueryOptional<IHoleItem>(item)) {
                feedHolder(feed, *hole, item, placementFrame, clip);
            } else {
                BYTE id[kImageIdentityBytes];
                ComCheck(item->GetIdentity(id));
                feed.Tag("item/");
                feed.Frame(placementFrame);
                feed.Region(clip);
                feed.Bytes(id, sizeof id);
            }
        });
    feed.FlushInto(context);
}

} // namespace

void HashDesignContent(IImage *design, const hvzImage::THvzFrame &target, const hvzImage::THvzFrame &view,
                       MD5_CTX *context)
{
    DigestFeed feed;
    hashInto(design, target, view, feed, context);
}
