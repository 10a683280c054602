/*
 * Thins a rectangle of a picture down to a bounded number of colours, in a SAFEARRAY that passes
 * to the caller.
 */
#include "imaging/src/pictures/samples.h"

#include "imaging/include/hvz/bitmapsampler.h"
#include "imaging/src/core/failure.h"

#include <algorithm>
#include <cmath>

namespace imaging {

// Starts from the square root of the area over the limit and steps up, because rounding up can
// still exceed it. For 100 x 100 and a limit of 1000, k starts at 3 (34 x 34 = 1156) and ends at 4
// (25 x 25 = 625). The limit must be at least 1, or the loop never ends.
int sampleStride(int width, int height, int limit)
{
    const auto taken = [&](int64_t k) { return ((width + k - 1) / k) * ((height + k - 1) / k); };
    int64_t k = std::max<int64_t>(1, int64_t(std::sqrt(double(width) * height / limit)));
    while (taken(k) > limit)
        ++k;
    return int(k);
}

SAFEARRAY *takeSample(const QImage &pixels, const CRect &rect)
{
    const int left = std::max(0, rect.left), top = std::max(0, rect.top);
    const int right = std::min(pixels.width(), rect.right), bottom = std::min(pixels.height(), rect.bottom);
    if (left >= right || top >= bottom)
        fail(E_INVALIDARG, QStringLiteral("The sample lies outside the picture."));
    const int stride = sampleStride(right - left, bottom - top, BITMAP_SAMPLE_PIXELS);
    // Rounded up to match the loops below: 10 pixels at stride 4 are read at offsets 0, 4 and 8,
    // so 3 elements.
    const LONG across = (right - left + stride - 1) / stride, down = (bottom - top + stride - 1) / stride;
    const SAFEARRAYBOUND bounds[2] = {{ULONG(across), 0}, {ULONG(down), 0}};
    SAFEARRAY *array = SafeArrayCreate(VT_I4, 2, bounds);
    if (!array)
        fail(E_OUTOFMEMORY, QStringLiteral("The sample's array could not be made."));
    // The first dimension of a SAFEARRAY varies fastest in memory, so filling row by row puts x
    // first and y second.
    auto *out = static_cast<LONG *>(array->pvData);
    for (int y = top; y < bottom; y += stride) {
        const uchar *row = pixels.constScanLine(y);
        for (int x = left; x < right; x += stride, ++out) {
            const uchar *p = row + 3 * x;
            *out = LONG(RGB(p[0], p[1], p[2]));
        }
    }
    return array;
}

} // namespace imaging
