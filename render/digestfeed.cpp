#include "render/digestfeed.h"

#include "imaging/include/hvz/framemaths.h"

#include <algorithm>

namespace {

constexpr int32_t kOneFrame = 1;
constexpr int32_t kFrameList = 2;

} // namespace

void DigestBytes::Frame(const hvzImage::THvzFrame &frame)
{
    const auto bytes = hvzImage::FrameDigestBytes(frame);
    Bytes(bytes.data(), bytes.size());
}

void DigestBytes::StoredFrame(const hvzImage::THvzFrame &frame)
{
    Int32(frame.units);
    Int32(0);
    for (const double value : {frame.cx, frame.cy, frame.w, frame.h, frame.rotation})
        Double(value);
}

void DigestBytes::Region(const hvzImage::THvzRegion &region)
{
    Int32(region.kind);
    if (region.kind == kOneFrame) {
        StoredFrame(region.frame);
    } else if (region.kind == kFrameList) {
        Int16(region.count);
        const int count = std::clamp<int>(region.count, 0, hvzImage::THvzRegion::kMaxFrames);
        for (int i = 0; i < count; ++i)
            StoredFrame(region.frames[i]);
    }
}
