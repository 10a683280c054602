#include "imaging/src/picturedraw.h"

#include "imaging/src/failure.h"
#include "imaging/src/scaling.h"
#include "platform/dc.h"
#include "platform/dccolour.h"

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

// Bilinear samples of plane stretched to `target` on the device, only for the pixels of `visible`
// (inside target): pixel centres aligned, edges repeated.
QImage enlarged(const QImage &plane, const QRect &target, const QRect &visible)
{
    QImage out(visible.size(), plane.format());
    if (out.isNull())
        throw std::bad_alloc();
    const double ax = double(plane.width()) / target.width(), ay = double(plane.height()) / target.height();
    const cv::Matx23d toSource(ax, 0, (visible.left() - target.left() + 0.5) * ax - 0.5, 0, ay,
                               (visible.top() - target.top() + 0.5) * ay - 0.5);
    const int type = plane.format() == QImage::Format_Grayscale8 ? CV_8UC1 : CV_8UC3;
    const cv::Mat from(plane.height(), plane.width(), type, const_cast<uchar *>(plane.constBits()),
                       size_t(plane.bytesPerLine()));
    cv::Mat to(out.height(), out.width(), type, out.bits(), size_t(out.bytesPerLine()));
    cv::warpAffine(from, to, toSource, to.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
    return out;
}

// How the part of the picture reaches the device: its rectangle there (device pixels), the part of
// that to make, and the size to make the picture in before the painter stretches it (a printer's,
// which the picture never exceeds).
struct Placement {
    QRectF onDevice;
    QRect target;  // onDevice with its edges rounded
    QRect visible; // the pixels of target to make (raster devices), in device pixels
    bool raster = true;
};

// The plane's part scaled for the device: a raster device gets the visible pixels of the target; a
// printer gets the part at the device's resolution or its own, whichever is lower along each side.
QImage scaledForDevice(const QImage &plane, const QRect &part, const Placement &p)
{
    const QImage view = partOf(plane, part);
    const QSize size = p.raster ? p.target.size() : p.target.size().boundedTo(part.size());
    const QImage shrunk = owned(scaledPlane(view, size.boundedTo(part.size()), ScaleFilter::Quality), view);
    if (!p.raster)
        return shrunk;
    if (shrunk.size() != size)
        return enlarged(shrunk, p.target, p.visible);
    if (p.visible == p.target)
        return shrunk;
    return shrunk.copy(p.visible.translated(-p.target.topLeft()));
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

void drawPicture(HDC hdc, const Picture &picture, const CRect &destination, const CRect &source, DWORD rop,
                 bool manageColours)
{
    const QPainter::CompositionMode mode = compositionOf(rop);
    if (picture.isEmpty())
        fail(E_UNEXPECTED, QStringLiteral("The picture is empty."));
    QPainter *painter = GetDCPainter(hdc);
    if (!painter)
        fail(E_FAIL, QStringLiteral("The device context draws nowhere."));
    Placement p;
    p.raster = GetDeviceCaps(hdc, TECHNOLOGY) != DT_RASPRINTER && painter->paintEngine() &&
               painter->paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
    if (rop != SRCCOPY && !p.raster)
        fail(E_FAIL, QStringLiteral("The device cannot combine pixels."));
    if (destination.IsRectEmpty() || source.IsRectEmpty())
        return;

    // The part of the source inside the picture, and where it lands.
    const QRect part = source.toQRect() & picture.pixels.rect();
    if (part.isEmpty())
        return;
    const double sx = double(destination.Width()) / source.Width();
    const double sy = double(destination.Height()) / source.Height();
    const QRectF landing(destination.left + (part.left() - source.left) * sx,
                         destination.top + (part.top() - source.top) * sy, part.width() * sx, part.height() * sy);
    const QTransform toDevice = painter->combinedTransform();
    p.onDevice = toDevice.mapRect(landing);
    p.target = QRect(QPoint(int(std::lround(p.onDevice.left())), int(std::lround(p.onDevice.top()))),
                     QPoint(int(std::lround(p.onDevice.right())) - 1, int(std::lround(p.onDevice.bottom())) - 1));
    if (p.target.isEmpty())
        return;
    p.visible = p.target;
    if (p.raster) {
        if (const QPaintDevice *device = painter->device())
            p.visible &= QRect(0, 0, device->width(), device->height());
        if (painter->hasClipping())
            p.visible &= toDevice.mapRect(painter->clipBoundingRect()).toAlignedRect();
        if (p.visible.isEmpty())
            return;
    }

    QImage pixels = scaledForDevice(picture.pixels, part, p);
    QString why;
    if (manageColours && !ConvertDevicePixels(hdc, pixels, &why))
        fail(E_FAIL, why);
    const bool masked = rop == SRCCOPY && !picture.mask.isNull();
    const QImage drawn = masked ? withAlpha(pixels, scaledForDevice(picture.mask, part, p)) : pixels;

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
