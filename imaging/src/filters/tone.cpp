#include "imaging/src/filters/tone.h"

#include "imaging/src/core/bands.h"
#include "imaging/src/filters/colourtable.h"
#include "imaging/src/pictures/picture.h"

#include <algorithm>

#include <cstdint>
#include <cstring>
#include <new>

namespace imaging {

namespace {

// Runs row(source, target, width) over every row, in bands on several threads; source and target
// are the same row in place.
template <class Row> void rewriteRows(QImage &image, Row row)
{
    QImage target;
    if (!image.isDetached()) {
        target = QImage(image.size(), image.format());
        if (target.isNull())
            throw std::bad_alloc();
    }
    // Row addresses are taken here: scanLine() on the threads would race on the image's detach count.
    const uchar *source = image.constBits();
    uchar *written = target.isNull() ? image.bits() : target.bits();
    const qsizetype sourceStride = image.bytesPerLine(),
                    writtenStride = target.isNull() ? sourceStride : target.bytesPerLine();
    const int width = image.width();
    inBands(image.height(), int(sourceStride), [=](int first, int last) {
        for (int y = first; y < last; ++y)
            row(source + y * sourceStride, written + y * writtenStride, width);
    });
    if (!target.isNull())
        image = target;
}

} // namespace

void invertPixels(QImage &rgb)
{
    // Eight bytes at a time: as fast as a copy, which the first change after CopyFrom must be.
    rewriteRows(rgb, [](const uchar *src, uchar *dst, int width) {
        const size_t n = size_t(width) * 3;
        size_t i = 0;
        for (uint64_t word; i + 8 <= n; i += 8) {
            std::memcpy(&word, src + i, 8);
            word = ~word;
            std::memcpy(dst + i, &word, 8);
        }
        for (; i < n; ++i)
            dst[i] = uchar(~src[i]);
    });
}

void greyPixels(QImage &rgb)
{
    rewriteRows(rgb, [](const uchar *src, uchar *dst, int width) {
        for (int x = 0; x < width; ++x, src += 3, dst += 3)
            dst[0] = dst[1] = dst[2] = luma(src);
    });
}

void mapChannels(QImage &rgb, const ChannelTables &tables)
{
    rewriteRows(rgb, [&](const uchar *src, uchar *dst, int width) {
        for (int x = 0; x < width; ++x, src += 3, dst += 3) {
            dst[0] = tables.red[src[0]];
            dst[1] = tables.green[src[1]];
            dst[2] = tables.blue[src[2]];
        }
    });
}

void saturatePixels(QImage &rgb, int multiplier)
{
    rewriteRows(rgb, [multiplier](const uchar *src, uchar *dst, int width) {
        for (int x = 0; x < width; ++x, src += 3, dst += 3) {
            const int y = luma(src);
            for (int c = 0; c < 3; ++c)
                dst[c] = uchar(std::clamp(y + (((src[c] - y) * multiplier + 128) >> 8), 0, 255));
        }
    });
}

} // namespace imaging
