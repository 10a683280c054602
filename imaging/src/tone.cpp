/*
 * Inverts or greys an RGB888 image row by row; both operations pass their row function to
 * rewriteRows, which chooses the buffer to write to.
 */
#include "imaging/src/tone.h"

#include "imaging/src/picture.h"

#include <new>

namespace imaging {

namespace {

// Runs row(source, target, width) over every row; source and target are the same row in place.
template <class Row> void rewriteRows(QImage &image, Row row)
{
    // scanLine would first copy a shared image's pixels, so it is called on the image itself only
    // when that is detached.
    if (image.isDetached()) {
        for (int y = 0; y < image.height(); ++y)
            row(image.constScanLine(y), image.scanLine(y), image.width());
        return;
    }
    QImage target(image.size(), image.format());
    if (target.isNull())
        throw std::bad_alloc();
    for (int y = 0; y < image.height(); ++y)
        row(image.constScanLine(y), target.scanLine(y), image.width());
    image = target;
}

} // namespace

void invertPixels(QImage &rgb)
{
    rewriteRows(rgb, [](const uchar *src, uchar *dst, int width) {
        for (int i = 0; i < width * 3; ++i)
            dst[i] = uchar(~src[i]);
    });
}

void greyPixels(QImage &rgb)
{
    rewriteRows(rgb, [](const uchar *src, uchar *dst, int width) {
        // luma reads the source before any channel is overwritten, which matters in place, where
        // src and dst are the same memory.
        for (int x = 0; x < width; ++x, src += 3, dst += 3)
            dst[0] = dst[1] = dst[2] = luma(src);
    });
}

} // namespace imaging
