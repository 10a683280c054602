#include "imaging/src/filters/sharpen.h"

#include "imaging/src/core/bands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

namespace imaging {

namespace {

constexpr int kWeightBits = 16; // the weights are fixed point, summing to exactly 1 << kWeightBits

// The Gaussian of the kernel size with the sigma image libraries default to for it.
std::vector<uint32_t> gaussianWeights(int kernel)
{
    const double sigma = 0.3 * ((kernel - 1) * 0.5 - 1) + 0.8;
    std::vector<double> g(static_cast<size_t>(kernel));
    double sum = 0;
    for (int i = 0; i < kernel; ++i) {
        const double x = i - (kernel - 1) / 2.0;
        sum += g[size_t(i)] = std::exp(-x * x / (2 * sigma * sigma));
    }
    std::vector<uint32_t> weights(static_cast<size_t>(kernel));
    int64_t total = 0;
    for (int i = 0; i < kernel; ++i)
        total += weights[size_t(i)] = uint32_t(std::lround(g[size_t(i)] / sum * (1 << kWeightBits)));
    weights[size_t(kernel / 2)] += uint32_t((int64_t(1) << kWeightBits) - total); // rounding rest to the centre
    return weights;
}

// Index i mirrored into 0..n-1 about the edge pixels, which are not repeated (dcb|abcd|cba), again
// and again for kernels wider than the image.
int reflected(int i, int n)
{
    if (n == 1)
        return 0;
    const int period = 2 * (n - 1);
    i %= period;
    if (i < 0)
        i += period;
    return i < n ? i : period - i;
}

int floorDiv100(int a)
{
    return a >= 0 ? a / 100 : -((-a + 99) / 100);
}

} // namespace

QImage sharpened(const QImage &image, int kernel, int strength)
{
    const int width = image.width(), height = image.height();
    const int channels = image.format() == QImage::Format_Grayscale8 ? 1 : 3;
    const int radius = kernel / 2;
    const size_t rowValues = size_t(width) * channels;
    const std::vector<uint32_t> weights = gaussianWeights(kernel);

    // Byte offsets of the columns under each tap, mirrored at the edges: column x's taps start at x.
    std::vector<int> columns(size_t(width + 2 * radius));
    for (int x = -radius; x < width + radius; ++x)
        columns[size_t(x + radius)] = reflected(x, width) * channels;

    QImage target(image.size(), image.format());
    if (target.isNull())
        throw std::bad_alloc();
    // Row addresses are taken here: scanLine() on the threads would race on the image's detach count.
    const uchar *source = image.constBits();
    uchar *written = target.bits();
    const qsizetype sourceStride = image.bytesPerLine(), writtenStride = target.bytesPerLine();

    inBands(height, int(sourceStride), [&](int first, int last) {
        // The rows blurred across, in 1/65536; a ring of kernel rows, slot = source row modulo
        // kernel, holds every row one output row needs.
        std::vector<uint32_t> across(static_cast<size_t>(kernel) * rowValues);
        std::vector<int> held(static_cast<size_t>(kernel), -1);
        const auto acrossRow = [&](int row) {
            const size_t slot = size_t(row % kernel);
            uint32_t *out = across.data() + slot * rowValues;
            if (held[slot] != row) {
                const uchar *src = source + row * sourceStride;
                for (int x = 0; x < width; ++x)
                    for (int c = 0; c < channels; ++c) {
                        uint32_t sum = 0;
                        for (int i = 0; i < kernel; ++i)
                            sum += weights[size_t(i)] * src[columns[size_t(x + i)] + c];
                        out[size_t(x) * channels + c] = sum;
                    }
                held[slot] = row;
            }
            return static_cast<const uint32_t *>(out);
        };
        std::vector<const uint32_t *> taps(static_cast<size_t>(kernel));
        for (int y = first; y < last; ++y) {
            for (int j = 0; j < kernel; ++j)
                taps[size_t(j)] = acrossRow(reflected(y - radius + j, height));
            const uchar *src = source + y * sourceStride;
            uchar *dst = written + y * writtenStride;
            for (size_t k = 0; k < rowValues; ++k) {
                uint64_t sum = 0;
                for (int j = 0; j < kernel; ++j)
                    sum += uint64_t(weights[size_t(j)]) * taps[size_t(j)][k];
                const int blur = int((sum + (uint64_t(1) << (2 * kWeightBits - 1))) >> (2 * kWeightBits));
                const int value = src[k] + floorDiv100((src[k] - blur) * strength);
                dst[k] = uchar(std::clamp(value, 0, 255));
            }
        }
    });
    return target;
}

} // namespace imaging
