/*
 * Makes 8-bit masks from RGB888 images, by luma or by an exact colour, and turns a mask into a
 * grey RGB picture. The luma mask is computed at the source's size and, if another size is wanted,
 * resampled bilinearly with positions worked out once per axis.
 */
#include "imaging/src/filters/masks.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace imaging {

namespace {

QImage newImage(const QSize &size, QImage::Format format)
{
    QImage image(size, format);
    // QImage reports a failed allocation as a null image. An empty size gives one too and ends in
    // the same exception.
    if (image.isNull())
        throw std::bad_alloc();
    return image;
}

// Where a target position falls between two source positions.
struct Tap {
    int low;
    int high;
    double weight; // of high
};

std::vector<Tap> taps(int source, int target)
{
    std::vector<Tap> out(static_cast<size_t>(target));
    const double scale = double(source) / target;
    for (int i = 0; i < target; ++i) {
        // Pixel centres map to pixel centres: from 4 pixels to 2, target 0 lies at 0.5 and mixes
        // pixels 0 and 1 equally. From 2 to 4 it would lie at -0.25, which the clamp moves onto
        // the edge pixel.
        const double at = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(source - 1));
        const int low = int(at);
        // On the last pixel high equals low and the weight is 0, so no read goes past the row.
        out[size_t(i)] = {low, std::min(low + 1, source - 1), at - low};
    }
    return out;
}

} // namespace

QImage lumaMask(const QImage &rgb, const QSize &size)
{
    QImage luma8 = newImage(rgb.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < rgb.height(); ++y) {
        // Rows are fetched one by one because QImage pads them to 32-bit boundaries, which 3-byte
        // pixels need not fill.
        const uchar *src = rgb.constScanLine(y);
        uchar *dst = luma8.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x, src += 3)
            dst[x] = luma(src);
    }
    if (luma8.size() == size)
        return luma8;

    QImage mask = newImage(size, QImage::Format_Grayscale8);
    const std::vector<Tap> across = taps(luma8.width(), size.width());
    const std::vector<Tap> down = taps(luma8.height(), size.height());
    for (int y = 0; y < size.height(); ++y) {
        const Tap &v = down[size_t(y)];
        const uchar *top = luma8.constScanLine(v.low);
        const uchar *bottom = luma8.constScanLine(v.high);
        uchar *dst = mask.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            const Tap &h = across[size_t(x)];
            // The bytes promote to int, so a falling step stays negative: from 200 to 100 at
            // weight 0.25 gives 175.
            const double upper = top[h.low] + (top[h.high] - top[h.low]) * h.weight;
            const double lower = bottom[h.low] + (bottom[h.high] - bottom[h.low]) * h.weight;
            dst[x] = uchar(std::lround(upper + (lower - upper) * v.weight));
        }
    }
    return mask;
}

QImage colourKeyMask(const QImage &rgb, uint32_t colour)
{
    // Red is in the lowest byte, as in a COLORREF and unlike a QRgb: 0x0000FF is pure red.
    const uchar r = uchar(colour), g = uchar(colour >> 8), b = uchar(colour >> 16);
    QImage mask = newImage(rgb.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar *src = rgb.constScanLine(y);
        uchar *dst = mask.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x, src += 3)
            dst[x] = src[0] == r && src[1] == g && src[2] == b ? 255 : 0;
    }
    return mask;
}

Picture pictureOfMask(const QImage &mask, uint32_t dpiX1000, uint32_t dpiY1000)
{
    Picture picture;
    picture.pixels = newImage(mask.size(), QImage::Format_RGB888);
    for (int y = 0; y < mask.height(); ++y) {
        const uchar *src = mask.constScanLine(y);
        uchar *dst = picture.pixels.scanLine(y);
        for (int x = 0; x < mask.width(); ++x, dst += 3)
            dst[0] = dst[1] = dst[2] = src[x];
    }
    // Holds because the three channels of each pixel were written with the same value.
    picture.grey = true;
    picture.dpiX1000 = dpiX1000;
    picture.dpiY1000 = dpiY1000;
    return picture;
}

} // namespace imaging
