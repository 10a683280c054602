/*
 * Makes a scaled copy of a design and leaves the base as it was. The copy is cloned, given an
 * identity derived from the base and the scale, set to the new size, and then has its items'
 * frames and clips rewritten one by one.
 */
#include "render/composition/resizeddesign.h"

#include "foundation/text/md5.h"
#include "imaging/include/hvz/framemaths.h"
#include "render/devices/componentcalls.h"
#include "render/digests/digestfeed.h"
#include "render/devices/frameunits.h"

using namespace hvzImage;
using rendercalls::QueryOptional;
using rendercalls::Required;

namespace {

// A placement record of kind 1 holds an inner frame.
constexpr int32_t kOneFrameClip = 1;

// The offset moves the centre only: with a scale of 2 and an offset of 10, a centre of 50 goes to
// 110 and a width of 30 to 60.
THvzFrame moved(const THvzFrame &frame, const DesignScale &s)
{
    return {frame.units,
            s.scaleX * frame.cx + s.offsetX,
            s.scaleY * frame.cy + s.offsetY,
            frame.w * s.scaleX,
            frame.h * s.scaleY,
            frame.rotation};
}

} // namespace

ComPtr<IImage> ResizedDesignCopy(IImage *base, const DesignScale &scale, const PageSize &size)
{
    uint8_t baseIdentity[kImageIdentityBytes];
    ComCheck(base->GetIdentity(baseIdentity));
    ComPtr<IImage> copy;
    ComCheck(base->Clone(copy.put()));
    if (const auto identity = QueryOptional<IImageIdentity>(copy)) {
        DigestFeed feed;
        feed.Bytes(baseIdentity, sizeof baseIdentity);
        // The order of the four numbers is part of the identity; feeding them in another order
        // would give the same copy a different one.
        for (const double value : {scale.scaleX, scale.scaleY, scale.offsetX, scale.offsetY})
            feed.Double(value);
        MD5_CTX context;
        MD5Init(&context);
        feed.FlushInto(&context);
        uint8_t digest[kImageIdentityBytes];
        MD5Final(&context, digest);
        ComCheck(identity->SetIdentity(digest));
    }
    PageSize own;
    ComCheck(copy->GetSize(&own));
    // The size may come in other units than the design's, while item frames are moved without
    // conversion, so the size is brought to the copy's own units.
    const PageSize resized{own.units, ConvertUnits(size.width, size.units, own.units),
                           ConvertUnits(size.height, size.units, own.units), size.rotation};
    ComCheck(copy->SetSize(&resized));
    IImageItems &items = Required(QueryOptional<IImageItems>(copy));
    LONG count = 0;
    ComCheck(items.GetCount(&count));
    for (LONG k = 0; k < count; ++k) {
        const Variant key{int32_t(k)};
        THvzFrame frame;
        ComCheck(items.GetItemFrame(key, &frame));
        const THvzFrame placed = moved(frame, scale);
        ComCheck(items.SetItemFrame(key, &placed));
        THvzRegion clip;
        ComCheck(items.GetItemClip(key, &clip));
        // A clip in relative units is left alone, as its numbers are not in the units that the
        // scale and offset apply to.
        if (clip.kind == kOneFrameClip && clip.frame.units != kRelativeUnits) {
            clip.frame = moved(clip.frame, scale);
            ComCheck(items.SetItemClip(key, &clip));
        }
    }
    return copy;
}
