#include "imaging/src/filters/scaling.h"

#include "imaging/src/codecs/jpegfile.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <new>

namespace imaging {

namespace {

int channelsOf(const QImage &plane)
{
    return plane.format() == QImage::Format_Grayscale8 ? 1 : 3;
}

// A header over the image's rows; no pixels are copied. The source is only read, and
// constBits() keeps a shared image from detaching.
cv::Mat matOver(const QImage &image)
{
    return cv::Mat(image.height(), image.width(), CV_8UC(channelsOf(image)), const_cast<uchar *>(image.constBits()),
                   size_t(image.bytesPerLine()));
}

QImage resized(const QImage &plane, const QSize &size, int interpolation)
{
    if (plane.size() == size)
        return plane;
    QImage target(size, plane.format());
    if (target.isNull())
        throw std::bad_alloc();
    cv::Mat to(size.height(), size.width(), CV_8UC(channelsOf(plane)), target.bits(), size_t(target.bytesPerLine()));
    cv::resize(matOver(plane), to, to.size(), 0, 0, interpolation);
    return target;
}

} // namespace

QImage scaledPlane(const QImage &plane, const QSize &size, ScaleFilter filter)
{
    if (filter == ScaleFilter::Bilinear)
        return resized(plane, size, cv::INTER_LINEAR_EXACT); // fixed-point: the same bytes on every CPU
    // OpenCV gives one filter to both axes, so a picture that shrinks one way and grows the other
    // is scaled in two passes: the shrinking axis first, which leaves the second pass less to do.
    const QSize shrunk = size.boundedTo(plane.size());
    return resized(resized(plane, shrunk, cv::INTER_AREA), size, cv::INTER_CUBIC);
}

QImage scaledFromJpeg(const Picture &picture, const QSize &size, ScaleFilter filter)
{
    const QSize full = picture.size();
    if (!picture.jpeg || !picture.jpeg->reducible || 2 * size.width() > full.width() || 2 * size.height() > full.height())
        return QImage();
    return scaledPlane(jpegPixelsCovering(*picture.jpeg, size), size, filter);
}

QSize sizeWithinPixels(const QSize &size, int64_t budget)
{
    const int64_t w = size.width(), h = size.height();
    if (w * h <= budget)
        return size;
    const double k = std::sqrt(double(budget) / double(w * h));
    int64_t width = std::max<int64_t>(1, int64_t(std::floor(double(w) * k)));
    int64_t height = std::max<int64_t>(1, int64_t(std::floor(double(h) * k)));
    // One side at 1 can leave the other far above the budget; the larger side goes down at once to
    // what the budget allows it, though never below the other side, where the other becomes larger.
    while (width * height > budget) {
        int64_t &larger = width >= height ? width : height;
        const int64_t other = width >= height ? height : width;
        larger = std::min(larger - 1, std::max(budget / other, other));
    }
    return QSize(int(width), int(height));
}

} // namespace imaging
