/*
 * Answers whether a picture of a declared size may be decoded, against pixel and byte caps held in
 * atomics that all threads share. The per-pixel check works out the bytes without overflow and
 * then goes through the plain check, so both follow the same caps. The testing functions change or
 * restore the caps and collect the largest JPEG decode noted.
 */
#include "imaging/src/codecs/picturelimits.h"

#include "imaging/include/hvz/testing.h"
#include "imaging/src/pictures/picture.h"

#include <atomic>

namespace imaging {

namespace {

std::atomic<int64_t> g_maxPixels{kMaxPicturePixels};
std::atomic<int64_t> g_maxBytes{kDefaultMaxPictureBytes};
std::atomic<int64_t> g_largestJpegDecode{0};

} // namespace

bool withinPictureLimits(int64_t width, int64_t height, int64_t bytes)
{
    // A side above the pixel limit is refused before the product could overflow.
    const int64_t maxPixels = g_maxPixels.load(std::memory_order_relaxed);
    return width > 0 && height > 0 && width <= maxPixels && height <= maxPixels && width * height <= maxPixels &&
           bytes <= g_maxBytes.load(std::memory_order_relaxed);
}

bool withinPictureLimitsPerPixel(int64_t width, int64_t height, int64_t bytesPerPixel)
{
    // Sides of 32 bits at most keep the product within 64; the bytes are compared by division.
    constexpr int64_t kLargestSide = int64_t(1) << 31;
    if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide || bytesPerPixel < 1)
        return false;
    const int64_t pixels = width * height;
    // With the default 4 GiB and 3 bytes per pixel the division allows 1431655765 pixels. It must
    // come first, since it keeps the multiplication after it in range.
    return pixels <= maxPictureBytes() / bytesPerPixel && withinPictureLimits(width, height, pixels * bytesPerPixel);
}

int64_t maxPictureBytes()
{
    return g_maxBytes.load(std::memory_order_relaxed);
}

void noteJpegPixels(int64_t pixels)
{
    int64_t largest = g_largestJpegDecode.load(std::memory_order_relaxed);
    // A failed exchange reloads largest, so the loop ends once this count is stored or another
    // thread has noted one at least as large.
    while (pixels > largest && !g_largestJpegDecode.compare_exchange_weak(largest, pixels, std::memory_order_relaxed)) {
    }
}

namespace testing {

void SetPictureLimits(int64_t pixels, int64_t bytes)
{
    g_maxPixels = pixels;
    g_maxBytes = bytes;
}

void ResetPictureLimits()
{
    SetPictureLimits(kMaxPicturePixels, kDefaultMaxPictureBytes);
}

int64_t TakeLargestJpegDecode()
{
    return g_largestJpegDecode.exchange(0, std::memory_order_relaxed);
}

} // namespace testing

} // namespace imaging
