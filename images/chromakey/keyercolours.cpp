/*
 * Converts colours between COLORREF and HSV, and reduces a keyer sample to one colour. Whole
 * degrees and truncated channels make the conversions lossy, so a round trip can shift a channel
 * slightly. SampleColour hands arrays to AverageSampleColour and reads plain integers itself; both
 * answer -1 when there is no colour.
 */
#include "images/chromakey/keyercolours.h"

#include <algorithm>

namespace keyer {

namespace {

constexpr int kDegrees = 360;
constexpr int kSector = 60;
constexpr double kByte = 255;
constexpr LONG kNoColour = -1;
constexpr UINT kSampleDimensions = 2;
constexpr int kBitsPerByte = 8;
constexpr int kColourBytes = 3;
constexpr uint32_t kByteMask = 0xFF;

COLORREF channels(double r, double g, double b)
{
    // The mask wraps instead of clamping: 256 would become 0, so callers keep saturation and value
    // within 0 to 1.
    const auto low = [](double v) { return BYTE(int(v) & int(kByteMask)); };
    return RGB(low(r), low(g), low(b));
}

} // namespace

COLORREF HsvToRgb(int hue, double saturation, double value)
{
    const double v = value * kByte;
    if (saturation == 0)
        return channels(v, v, v);
    // The added turn keeps a negative hue out of a negative remainder: -30 becomes 330, in sector
    // 5.
    const int h = (hue + kDegrees) % kDegrees;
    const int sector = h / kSector;
    const double f = double(h) / kSector - sector;
    const double p = (1 - saturation) * value * kByte;
    const double q = (1 - f * saturation) * value * kByte;
    const double t = (1 - (1 - f) * saturation) * value * kByte;
    switch (sector) {
    case 0:
        return channels(v, t, p);
    case 1:
        return channels(q, v, p);
    case 2:
        return channels(p, v, t);
    case 3:
        return channels(p, q, v);
    case 4:
        return channels(t, p, v);
    default:
        return channels(v, p, q);
    }
}

Hsv RgbToHsv(COLORREF colour)
{
    const int r = GetRValue(colour);
    const int g = GetGValue(colour);
    const int b = GetBValue(colour);
    const int high = std::max({r, g, b});
    const int low = std::min({r, g, b});
    Hsv hsv;
    hsv.Value = high / kByte;
    // Greys leave here because range would be 0 below, and for black high as well.
    if (high == low)
        return hsv;
    const double range = high - low;
    hsv.Saturation = range / high;
    double hue;
    if (r == high)
        hue = kSector * (g - b) / range;
    else if (g == high)
        hue = (2 + (b - r) / range) * kSector;
    else
        hue = (4 + (r - g) / range) * kSector;
    // Red with more blue than green gives a negative hue: (255, 0, 128) yields -30, stored as 330.
    hsv.Hue = (int(hue) + kDegrees) % kDegrees;
    return hsv;
}

LONG AverageSampleColour(SAFEARRAY *samples)
{
    VARTYPE type = VT_EMPTY;
    // Admitting just the two 32-bit types is what allows the data to be read as uint32_t below.
    if (!samples || SafeArrayGetDim(samples) != kSampleDimensions || FAILED(SafeArrayGetVartype(samples, &type)) ||
        (type != VT_I4 && type != VT_UI4))
        return kNoColour;
    size_t count = 1;
    for (UINT dim = 1; dim <= kSampleDimensions; ++dim) {
        LONG lower = 0, upper = 0;
        if (FAILED(SafeArrayGetLBound(samples, dim, &lower)) || FAILED(SafeArrayGetUBound(samples, dim, &upper)) ||
            upper < lower)
            return kNoColour;
        // Bounds are inclusive, so count is at least 1 and the division below cannot be by zero.
        count *= size_t(upper - lower + 1);
    }
    void *data = nullptr;
    if (FAILED(SafeArrayAccessData(samples, &data)))
        return kNoColour;
    const auto *elements = static_cast<const uint32_t *>(data);
    uint64_t sums[kColourBytes] = {};
    for (size_t i = 0; i < count; ++i)
        for (int c = 0; c < kColourBytes; ++c)
            sums[c] += (elements[i] >> (c * kBitsPerByte)) & kByteMask;
    SafeArrayUnaccessData(samples);
    uint32_t average = 0;
    for (int c = 0; c < kColourBytes; ++c)
        average |= uint32_t(sums[c] / count) << (c * kBitsPerByte);
    return LONG(average);
}

LONG SampleColour(const VARIANT &sample)
{
    // Tested before the switch, which compares the whole type and so gives -1 for integers by
    // reference.
    if (sample.vt & VT_ARRAY)
        return AverageSampleColour(sample.vt & VT_BYREF ? (sample.pparray ? *sample.pparray : nullptr) : sample.parray);
    switch (sample.vt) {
    case VT_I4:
        return sample.lVal;
    case VT_UI4:
        return LONG(sample.ulVal);
    default:
        return kNoColour;
    }
}

} // namespace keyer
