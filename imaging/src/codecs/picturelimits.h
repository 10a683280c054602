#pragma once
// How large a picture a decoder may make from outside bytes: pixels and bytes of memory per picture.
// Decoders check the size their file's header declares before they take any pixel memory, so a small
// file that declares a huge picture is refused at once. The setting is shared by every thread; tests
// lower it through imaging::testing::SetPictureLimits, and see the largest JPEG decode through
// imaging::testing::TakeLargestJpegDecode.
#include <cstdint>

namespace imaging {

constexpr int64_t kDefaultMaxPictureBytes = int64_t(4) << 30;

// Whether a picture of width x height whose decoding takes bytes of memory (pixels, planes and the
// decoder's own buffers) is within the limits. Sizes below 1 are not.
bool withinPictureLimits(int64_t width, int64_t height, int64_t bytes);
// The same for a decoding that takes bytesPerPixel (at least 1) per pixel, for sides of any size
// without overflow.
bool withinPictureLimitsPerPixel(int64_t width, int64_t height, int64_t bytesPerPixel);
// The bytes of memory the decoding of one picture may take; also the cap of a decoder's single
// allocation.
int64_t maxPictureBytes();

// Records that a JPEG decode made an image of this many pixels (for the test hook).
void noteJpegPixels(int64_t pixels);

} // namespace imaging
