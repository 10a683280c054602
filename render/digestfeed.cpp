#include "render/digestfeed.h"

#include "imaging/include/hvz/framemaths.h"

#include <algorithm>

namespace digestfeed {

namespace {

constexpr int32_t kOneFrame = 1;
constexpr int32_t kFrameList = 2;

} // namespace

void Frame(MD5_CTX *context, const hvzImage::THvzFrame &frame)
{
    const auto bytes = hvzImage::FrameDigestBytes(frame);
    MD5Update(context, bytes.data(), bytes.size());
}

void StoredFrame(MD5_CTX *context, const hvzImage::THvzFrame &frame)
{
    Int32(context, frame.units);
    Int32(context, 0);
    for (const double value : {frame.cx, frame.cy, frame.w, frame.h, frame.rotation})
        Double(context, value);
}

void Region(MD5_CTX *context, const hvzImage::THvzRegion &region)
{
    Int32(context, region.kind);
    if (region.kind == kOneFrame) {
        StoredFrame(context, region.frame);
    } else if (region.kind == kFrameList) {
        Int16(context, region.count);
        const int count = std::clamp<int>(region.count, 0, hvzImage::THvzRegion::kMaxFrames);
        for (int i = 0; i < count; ++i)
            StoredFrame(context, region.frames[i]);
    }
}

} // namespace digestfeed
