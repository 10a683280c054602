/*
 * Writes frames and regions into the digest value by value in a fixed order, so a changed order or
 * width would change the digests.
 */
#include "render/digestfeed.h"

#include <algorithm>

namespace {

constexpr int32_t kOneFrame = 1;
constexpr int32_t kFrameList = 2;

} // namespace

void DigestFeed::Frame(const hvzImage::THvzFrame &frame)
{
    // The bytes of hvzImage::FrameDigestBytes, written in place.
    Int32(frame.units);
    FrameValues(frame);
}

void DigestFeed::StoredFrame(const hvzImage::THvzFrame &frame)
{
    Int32(frame.units);
    // Fills the units out to eight bytes, so a stored frame takes 48 bytes where Frame writes 44.
    Int32(0);
    FrameValues(frame);
}

void DigestFeed::FrameValues(const hvzImage::THvzFrame &frame)
{
    for (const double value : {frame.cx, frame.cy, frame.w, frame.h, frame.rotation})
        Double(value);
}

void DigestFeed::Region(const hvzImage::THvzRegion &region)
{
    Int32(region.kind);
    if (region.kind == kOneFrame) {
        StoredFrame(region.frame);
    } else if (region.kind == kFrameList) {
        // The count goes in as it stands; only the loop is clamped, to stay inside the array. A
        // count of -1 is written but adds no frames.
        Int16(region.count);
        const int count = std::clamp<int>(region.count, 0, hvzImage::THvzRegion::kMaxFrames);
        for (int i = 0; i < count; ++i)
            StoredFrame(region.frames[i]);
    }
}
