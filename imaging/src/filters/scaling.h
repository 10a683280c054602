#pragma once
// Scaling of a picture's planes (RGB888 pixels and Grayscale8 masks alike) over OpenCV's kernels, and
// the size a pixel budget allows. Stored drafts are keyed by digests of their bytes, so every kernel
// here gives the same bytes whatever vector extensions the CPU has and however many threads run it;
// the rows are scaled in parallel and nothing is shared between calls.
#include "imaging/src/pictures/picture.h"

#include <QImage>
#include <QSize>

#include <cstdint>

namespace imaging {

enum class ScaleFilter {
    Bilinear, // fast: two taps per axis
    Quality,  // per axis, the area average where the side shrinks and bicubic where it grows
};

// The plane scaled to size (at least 1 x 1); the plane itself when the size is its own.
QImage scaledPlane(const QImage &plane, const QSize &size, ScaleFilter filter);

// The picture's pixels scaled to size from its JPEG file decoded at the strongest DCT reduction that
// covers size, when the pixels are still those of a JPEG file (picture.jpeg, decoded in full or not)
// and they shrink to half or less both ways; a null image otherwise, when the caller scales the full
// pixels. A draft or a thumbnail of a large photograph thus never decodes it whole, and since the way
// depends only on the picture's content, equal pictures give equal pixels. Throws std::bad_alloc.
QImage scaledFromJpeg(const Picture &picture, const QSize &size, ScaleFilter filter);

// The size within budget pixels (budget >= 1) for a picture of size: k = sqrt(budget / (w h)),
// W = floor(w k), H = floor(h k), each at least 1, then the larger side (the width on a tie) made
// smaller while W H > budget. A size within the budget already is answered unchanged.
QSize sizeWithinPixels(const QSize &size, int64_t budget);

} // namespace imaging
