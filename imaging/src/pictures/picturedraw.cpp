#include "imaging/src/pictures/picturedraw.h"

#include "imaging/src/core/failure.h"
#include "imaging/src/codecs/jpegfile.h"
#include "imaging/src/pictures/resamplecache.h"
#include "imaging/src/filters/scaling.h"
#include "platform/graphics/dc.h"
#include "platform/graphics/dccolour.h"

#include <QPaintEngine>
#include <QPainter>

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace imaging {

namespace {

QPainter::CompositionMode compositionOf(DWORD rop)
{
    switch (rop) {
    case SRCCOPY:
        return QPainter::CompositionMode_Source;
    case SRCAND:
        return QPainter::RasterOp_SourceAndDestination;
    case SRCPAINT:
        return QPainter::RasterOp_SourceOrDestination;
    case SRCINVERT:
        return QPainter::RasterOp_SourceXorDestination;
    case NOTSRCCOPY:
        return QPainter::RasterOp_NotSource;
    default:
        fail(E_INVALIDARG, QStringLiteral("The raster operation 0x%1 is not drawn.").arg(rop, 8, 16, QLatin1Char('0')));
    }
}

// The part of a plane, sharing its memory: nothing is copied.
QImage partOf(const QImage &plane, const QRect &part)
{
    const int bytesPerPixel = plane.format() == QImage::Format_Grayscale8 ? 1 : 3;
    return QImage(plane.constBits() + qsizetype(part.top()) * plane.bytesPerLine() + part.left() * bytesPerPixel,
                  part.width(), part.height(), plane.bytesPerLine(), plane.format());
}

// A plane of its own, never one that shares the picture's memory.
QImage owned(const QImage &plane, const QImage &part)
{
    if (plane.constBits() != part.constBits())
        return plane;
    QImage copy = plane.copy();
    if (copy.isNull())
        throw std::bad_alloc();
    return copy;
}

// Where the part of the picture lands on the device: its rectangle in device pixels, the same with its
// edges rounded (64-bit: an enlargement may reach far past the device), and the pixels of that to make
// (raster devices: those the device shows; a printer takes the picture whole and stretches it itself).
struct Placement {
    QRect part; // of the picture
    QRectF onDevice;
    int64_t left = 0, top = 0, width = 0, height = 0;
    QRect visible;
    bool raster = true;
};

// Bilinear samples of plane stretched over the placement's rounded rectangle, only for its visible
// pixels: pixel centres aligned, edges repeated.
QImage enlarged(const QImage &plane, const Placement &p)
{
    QImage out(p.visible.size(), plane.format());
    if (out.isNull())
        throw std::bad_alloc();
    const double ax = double(plane.width()) / double(p.width), ay = double(plane.height()) / double(p.height);
    const cv::Matx23d toSource(ax, 0, (double(p.visible.left() - p.left) + 0.5) * ax - 0.5, 0, ay,
                               (double(p.visible.top() - p.top) + 0.5) * ay - 0.5);
    const int type = plane.format() == QImage::Format_Grayscale8 ? CV_8UC1 : CV_8UC3;
    const cv::Mat from(plane.height(), plane.width(), type, const_cast<uchar *>(plane.constBits()),
                       size_t(plane.bytesPerLine()));
    cv::Mat to(out.height(), out.width(), type, out.bits(), size_t(out.bytesPerLine()));
    cv::warpAffine(from, to, toSource, to.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
    return out;
}

// A plane's part scaled for the device. Where it shrinks, the area average down to the device's size
// (on a printer never below the part's own, which the printer stretches); where it grows, on a raster
// device, bilinear samples of the visible pixels.
QImage scaledForDevice(const QImage &plane, const Placement &p)
{
    const QImage view = partOf(plane, p.part);
    const QSize size(int(std::min<int64_t>(p.part.width(), p.width)),
                     int(std::min<int64_t>(p.part.height(), p.height)));
    // Still the picture's own memory when nothing shrinks: enlarging and cropping only read it.
    const QImage shrunk = scaledPlane(view, size, ScaleFilter::Quality);
    if (!p.raster)
        return owned(shrunk, view);
    if (size.width() < p.width || size.height() < p.height)
        return enlarged(shrunk, p);
    const QRect visible = p.visible.translated(-int(p.left), -int(p.top)); // within the shrunk plane
    return visible == shrunk.rect() ? owned(shrunk, view) : shrunk.copy(visible);
}

// The plane's part as scaledForDevice makes it; on a raster device a part drawn at another size than
// its own is made once for its placement and then taken from the drawing cache.
QImage drawnPlane(const QImage &plane, const Placement &p)
{
    if (!p.raster || (p.width == p.part.width() && p.height == p.part.height()))
        return scaledForDevice(plane, p);
    ResampleKey key;
    key.plane = plane.cacheKey();
    key.planeSize = plane.size();
    key.part = p.part;
    key.width = p.width;
    key.height = p.height;
    key.shownX = p.visible.left() - p.left;
    key.shownY = p.visible.top() - p.top;
    key.shown = p.visible.size();
    return ResampleCache::drawing().get(key, [&] { return scaledForDevice(plane, p); });
}

// The placement of the part source of the picture drawn onto destination through the painter's
// transform; false when nothing of it is to be drawn.
bool place(const QPainter &painter, const QSize &picture, const CRect &destination, const CRect &source, Placement &p)
{
    if (destination.IsRectEmpty() || source.IsRectEmpty())
        return false;
    // The part of the source inside the picture (64-bit: the rectangles may span more than an int).
    const int64_t left = std::max<int64_t>(source.left, 0), top = std::max<int64_t>(source.top, 0);
    const int64_t right = std::min<int64_t>(source.right, picture.width());
    const int64_t bottom = std::min<int64_t>(source.bottom, picture.height());
    if (left >= right || top >= bottom)
        return false;
    p.part = QRect(int(left), int(top), int(right - left), int(bottom - top));
    const double sx =
        double(int64_t(destination.right) - destination.left) / double(int64_t(source.right) - source.left);
    const double sy =
        double(int64_t(destination.bottom) - destination.top) / double(int64_t(source.bottom) - source.top);
    const QRectF landing(destination.left + double(left - source.left) * sx,
                         destination.top + double(top - source.top) * sy, double(right - left) * sx,
                         double(bottom - top) * sy);
    const QTransform toDevice = painter.combinedTransform();
    p.onDevice = toDevice.mapRect(landing);
    // Edges beyond this lie far outside any device; rounding them stays exact.
    constexpr double kFar = double(int64_t(1) << 52);
    const auto edge = [&](double v) { return int64_t(std::llround(qBound(-kFar, v, kFar))); };
    p.left = edge(p.onDevice.left());
    p.top = edge(p.onDevice.top());
    p.width = edge(p.onDevice.right()) - p.left;
    p.height = edge(p.onDevice.bottom()) - p.top;
    if (p.width <= 0 || p.height <= 0)
        return false;
    if (!p.raster)
        return true;
    // The device's pixels, within its clip, that the rounded rectangle covers.
    QRect shown(0, 0, painter.device() ? painter.device()->width() : 0,
                painter.device() ? painter.device()->height() : 0);
    if (painter.hasClipping())
        shown &= toDevice.mapRect(painter.clipBoundingRect()).toAlignedRect();
    const int64_t x0 = std::max<int64_t>(p.left, shown.left()), y0 = std::max<int64_t>(p.top, shown.top());
    const int64_t x1 = std::min<int64_t>(p.left + p.width, int64_t(shown.left()) + shown.width());
    const int64_t y1 = std::min<int64_t>(p.top + p.height, int64_t(shown.top()) + shown.height());
    if (x0 >= x1 || y0 >= y1)
        return false;
    p.visible = QRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
    return true;
}

// The plane a window shows the whole of a JPEG picture from when it shrinks to half or less and its
// full pixels are not decoded: the file's strongest DCT reduction that still covers the placement,
// which becomes the placement's part. Null when the full pixels are to be drawn: on other devices,
// whose pixels may be kept, for a part of the picture, a mask, pixels that are no longer the file's,
// or decoded already (shrinking them costs less than another decode).
QImage reducedForWindow(const QPainter &painter, const PictureState &state, Placement &p)
{
    const Picture &content = state.content();
    const QSize full = content.size();
    if (!p.raster || painter.device()->devType() != QInternal::Widget || !content.jpeg || !content.mask.isNull() ||
        p.part != QRect(QPoint(0, 0), full) || 2 * p.width > full.width() || 2 * p.height > full.height() ||
        state.hasPixels())
        return QImage();
    QImage plane = jpegPixelsCovering(*content.jpeg, QSize(int(p.width), int(p.height)));
    p.part = plane.rect();
    return plane;
}

// The picture with its mask as premultiplied alpha (255 - mask).
QImage withAlpha(const QImage &rgb, const QImage &mask)
{
    QImage out(rgb.size(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        throw std::bad_alloc();
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar *c = rgb.constScanLine(y);
        const uchar *m = mask.constScanLine(y);
        QRgb *to = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < rgb.width(); ++x, c += 3)
            to[x] = qPremultiply(qRgba(c[0], c[1], c[2], 255 - m[x]));
    }
    return out;
}

} // namespace

void drawPicture(HDC hdc, const PictureState &state, const CRect &destination, const CRect &source, DWORD rop,
                 bool manageColours)
{
    const QPainter::CompositionMode mode = compositionOf(rop);
    const Picture &content = state.content();
    if (content.isEmpty())
        fail(E_UNEXPECTED, QStringLiteral("The picture is empty."));
    QPainter *painter = GetDCPainter(hdc);
    if (!painter)
        fail(E_FAIL, QStringLiteral("The device context draws nowhere."));
    Placement p;
    // A printer's own pages take the picture whole; a memory context made for a printer is still
    // a picture in memory.
    p.raster = painter->device() && painter->device()->devType() != QInternal::Printer && painter->paintEngine() &&
               painter->paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
    if (rop != SRCCOPY && !p.raster)
        fail(E_FAIL, QStringLiteral("The device cannot combine pixels."));
    if (!place(*painter, content.size(), destination, source, p))
        return;

    const QImage reduced = reducedForWindow(*painter, state, p);
    const Picture &picture = reduced.isNull() ? state.picture() : content;
    QImage pixels = drawnPlane(reduced.isNull() ? picture.pixels : reduced, p);
    QString why;
    if (manageColours && !ConvertDevicePixels(hdc, pixels, &why))
        fail(E_FAIL, why);
    const bool masked = rop == SRCCOPY && !picture.mask.isNull();
    const QImage drawn = masked ? withAlpha(pixels, drawnPlane(picture.mask, p)) : pixels;

    painter->save();
    painter->resetTransform();
    painter->setCompositionMode(masked ? QPainter::CompositionMode_SourceOver : mode);
    if (p.raster) {
        painter->drawImage(p.visible.topLeft(), drawn);
    } else {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(p.onDevice, drawn);
    }
    painter->restore();
}

} // namespace imaging
