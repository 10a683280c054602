/*
 * Builds turned or mirrored copies of images with one or three bytes per pixel. Half turns and
 * mirrors go to Qt, odd quarter turns copy pixels unchanged, and free angles resample. The two
 * loops written here walk the target rather than the source, so no target pixel is left without a
 * value, and their bands are ranges of target rows.
 */
#include "imaging/src/filters/turns.h"

#include "imaging/src/core/bands.h"

#include <QTransform>

#include <algorithm>
#include <cmath>
#include <new>

namespace imaging {

namespace {

// Qt reports a failed allocation as a null image; throwing here keeps the loops below from writing
// through null bits.
QImage allocated(QImage image)
{
    if (image.isNull())
        throw std::bad_alloc();
    return image;
}

} // namespace

QImage quarterTurned(const QImage &image, int quarters)
{
    // The second modulo brings negative counts into 0..3: -1 becomes 3, a single clockwise turn.
    quarters = ((quarters % 4) + 4) % 4;
    if (quarters == 0)
        return image;
    if (quarters == 2)
        return allocated(image.mirrored(true, true));
    const int width = image.width(), height = image.height();
    const int channels = image.format() == QImage::Format_Grayscale8 ? 1 : 3;
    QImage target = allocated(QImage(height, width, image.format()));
    const uchar *source = image.constBits();
    uchar *written = target.bits();
    const qsizetype sourceStride = image.bytesPerLine(), writtenStride = target.bytesPerLine();
    // Counter-clockwise, target (x, y) is source (width - 1 - y, x); clockwise, (y, height - 1 - x).
    // Tiles keep both the rows read and the rows written in the cache.
    constexpr int kTile = 64;
    // The target has width rows, so the bands count target rows, not source rows.
    inBands(width, int(writtenStride), [=](int first, int last) {
        for (int y0 = first; y0 < last; y0 += kTile)
            for (int x0 = 0; x0 < height; x0 += kTile)
                for (int y = y0, yEnd = std::min(y0 + kTile, last); y < yEnd; ++y) {
                    uchar *out = written + y * writtenStride + x0 * channels;
                    for (int x = x0, xEnd = std::min(x0 + kTile, height); x < xEnd; ++x, out += channels) {
                        // In an image 3 wide and 2 high, target (0, 0) reads source (2, 0), the
                        // top right corner, when turning counter-clockwise, and (0, 1), the bottom
                        // left, when turning clockwise.
                        const uchar *in = quarters == 1 ? source + x * sourceStride + (width - 1 - y) * channels
                                                        : source + (height - 1 - x) * sourceStride + y * channels;
                        std::copy(in, in + channels, out);
                    }
                }
    });
    return target;
}

QImage mirrored(const QImage &image, bool leftRight)
{
    return allocated(image.mirrored(leftRight, !leftRight));
}

} // namespace imaging

namespace imaging {

namespace {

// Keys' cubic convolution weights for a = -0.5 at offsets -1, 0, 1, 2 from the sample's floor.
void cubicWeights(double t, double w[4])
{
    // near serves distances up to 1, far those from 1 to 2. For t = 0 the weights are 0, 1, 0, 0,
    // so a sample on a pixel centre keeps its value; for t = 0.5 they are -0.0625, 0.5625, 0.5625,
    // -0.0625, which still sum to 1.
    const auto near = [](double x) { return (1.5 * x - 2.5) * x * x + 1; };
    const auto far = [](double x) { return ((-0.5 * x + 2.5) * x - 4) * x + 2; };
    w[0] = far(1 + t);
    w[1] = near(t);
    w[2] = near(1 - t);
    w[3] = far(2 - t);
}

} // namespace

QImage freelyTurned(const QImage &image, double angle, const uchar *fill)
{
    const int width = image.width(), height = image.height();
    const int channels = image.format() == QImage::Format_Grayscale8 ? 1 : 3;
    QImage target = allocated(QImage(image.size(), image.format()));
    const double c = std::cos(angle), s = std::sin(angle);
    const double cx = width / 2.0, cy = height / 2.0;
    // Row addresses are taken here: scanLine() on the threads would race on the image's detach count.
    const uchar *source = image.constBits();
    uchar *written = target.bits();
    const qsizetype sourceStride = image.bytesPerLine(), writtenStride = target.bytesPerLine();
    inBands(height, int(sourceStride), [=](int first, int last) {
        for (int y = first; y < last; ++y) {
            uchar *out = written + y * writtenStride;
            const double dy = y + 0.5 - cy;
            for (int x = 0; x < width; ++x, out += channels) {
                const double dx = x + 0.5 - cx;
                const double sx = cx + c * dx - s * dy, sy = cy + s * dx + c * dy; // source point
                // Negated so that a NaN from a non-finite angle also takes the fill instead of
                // reaching the int conversions.
                if (!(sx >= 0 && sx < width && sy >= 0 && sy < height)) {
                    std::copy(fill, fill + channels, out);
                    continue;
                }
                // Pixel centres lie at half units. sx = 0.2 gives x0 = -1 and taps -2 to 1, which
                // the clamps read as columns 0, 0, 0, 1.
                const double fx = sx - 0.5, fy = sy - 0.5;
                const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
                double wx[4], wy[4];
                cubicWeights(fx - x0, wx);
                cubicWeights(fy - y0, wy);
                double sum[3] = {0, 0, 0};
                for (int j = 0; j < 4; ++j) {
                    const uchar *row = source + std::clamp(y0 - 1 + j, 0, height - 1) * sourceStride;
                    for (int i = 0; i < 4; ++i) {
                        const uchar *p = row + channels * std::clamp(x0 - 1 + i, 0, width - 1);
                        const double w = wx[i] * wy[j];
                        for (int k = 0; k < channels; ++k)
                            sum[k] += w * p[k];
                    }
                }
                // The outer weights can be negative, so a sum beside a sharp edge can leave
                // 0..255.
                for (int k = 0; k < channels; ++k)
                    out[k] = uchar(std::clamp(std::lround(sum[k]), 0L, 255L));
            }
        }
    });
    return target;
}

} // namespace imaging
