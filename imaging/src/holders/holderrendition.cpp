#include "imaging/src/holders/holderrendition.h"

#include "imaging/include/hvz/records.h"
#include "imaging/src/core/failure.h"
#include "imaging/src/filters/scaling.h"
#include "platform/graphics/dccolour.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace imaging {

namespace {

constexpr LONG kFit = 1;
constexpr LONG kStretch = 3;
constexpr int kOpaque = 255;

// The largest rectangle of proportion a : b (whole numbers, as the renderer takes them) inside the box,
// centred with the larger half of the spare room before it; the box itself when a or b is 0.
QRect fitInside(const QRect &box, int a, int b)
{
    if (a == 0 || b == 0)
        return box;
    // Single precision, as the renderer computes it.
    const float k = std::min(float(box.width()) / float(a), float(box.height()) / float(b));
    const int w = int(std::trunc(float(a) * k + 0.5F));
    const int h = int(std::trunc(float(b) * k + 0.5F));
    const int spareW = box.width() - w;
    const int spareH = box.height() - h;
    return QRect(box.left() + spareW - spareW / 2, box.top() + spareH - spareH / 2, w, h);
}

// The picture's pixels with the mask's values (0 opaque, 255 transparent) as alpha.
QImage withMask(const QImage &rgb, const QImage &grey)
{
    QImage out(rgb.size(), QImage::Format_ARGB32);
    if (out.isNull())
        throw std::bad_alloc();
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar *c = rgb.constScanLine(y);
        const uchar *m = grey.constScanLine(y);
        QRgb *to = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < rgb.width(); ++x, c += 3)
            to[x] = qRgba(c[0], c[1], c[2], kOpaque - m[x]);
    }
    return out;
}

// A part of a plane, scaled to size by area average where it shrinks.
QImage partOf(const QImage &plane, const QRect &part, const QSize &size)
{
    const QImage cut = part == plane.rect() ? plane : plane.copy(part);
    if (cut.isNull())
        throw std::bad_alloc();
    return size == part.size() ? cut : scaledPlane(cut, size, ScaleFilter::Quality);
}

// The picture's layer over part of it, scaled to size: its pixels through the holder's mask, else its
// own.
QImage pictureLayer(const HolderLayers &layers, const QRect &part, const QSize &size)
{
    const Picture &picture = *layers.picture;
    QImage mask = picture.mask;
    if (layers.mask && !layers.mask->pixels.isNull())
        mask = layers.mask->pixels.convertToFormat(QImage::Format_Grayscale8);
    const QImage pixels = partOf(picture.pixels, part, size);
    if (mask.isNull())
        return pixels;
    if (mask.size() != picture.pixels.size())
        mask = scaledPlane(mask, picture.pixels.size(), ScaleFilter::Quality);
    return withMask(pixels, partOf(mask, part, size));
}

// The size a part of the picture is drawn from: at final quality, where it shrinks, about its size on
// the device (area averaged, not sampled); else its own.
QSize sourceSize(const QRect &part, double sx, double sy, bool finalQuality)
{
    if (!finalQuality)
        return part.size();
    const auto side = [](int length, double scale) {
        return scale < 1 ? std::max(1, int(std::ceil(length * scale))) : length;
    };
    return QSize(side(part.width(), sx), side(part.height(), sy));
}

// Where the window lands in the rendition by fill mode and alignment, and its scales.
QRectF landing(const QRect &window, const QSize &size, const HolderPlacement &placement, double &sx, double &sy)
{
    sx = double(size.width()) / window.width();
    sy = double(size.height()) / window.height();
    if (placement.fillMode != kStretch)
        sx = sy = placement.fillMode == kFit ? std::min(sx, sy) : std::max(sx, sy);
    const double w = window.width() * sx;
    const double h = window.height() * sy;
    return QRectF((size.width() - w) * placement.alignX, (size.height() - h) * placement.alignY, w, h);
}

} // namespace

QImage deviceColours(HDC hdc, const QImage &argb)
{
    QImage rgb = argb.convertToFormat(QImage::Format_RGB888);
    QString why;
    if (!ConvertDevicePixels(hdc, rgb, &why))
        fail(E_FAIL, why);
    QImage out(argb.size(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull() || rgb.isNull())
        throw std::bad_alloc();
    uint alphas = 0xff;
    for (int y = 0; y < out.height(); ++y) {
        const uchar *c = rgb.constScanLine(y);
        const QRgb *a = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        QRgb *to = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x, c += 3) {
            const int alpha = qAlpha(a[x]);
            alphas &= uint(alpha);
            to[x] = qPremultiply(qRgba(c[0], c[1], c[2], alpha));
        }
    }
    // Opaque pixels premultiplied are the same words as RGB32's: devices that take pictures whole
    // (a PDF page) then need neither a conversion nor a look for transparency.
    if (alphas == 0xff)
        out.reinterpretAsFormat(QImage::Format_RGB32);
    return out;
}

QRect placementWindow(int width, int height, const HolderPlacement &p)
{
    const bool trimOn = p.trimX > 0 && p.trimY > 0;
    if (p.offsetX == 0 && p.offsetY == 0 && p.zoom == 1 && !trimOn)
        return QRect(0, 0, width, height);
    if (width <= 0 || height <= 0)
        return QRect();
    const int64_t w = width;
    const int64_t h = height;
    int64_t left = int64_t(std::trunc(double(w) * p.offsetX));
    int64_t top = int64_t(std::trunc(double(h) * p.offsetY));
    int64_t right = left + w;
    int64_t bottom = top + h;
    const int64_t growX = int64_t(std::trunc(double(left - right) * (1 - p.zoom) * 0.5));
    const int64_t growY = int64_t(std::trunc(double(top - bottom) * (1 - p.zoom) * 0.5));
    left -= growX;
    right += growX;
    top -= growY;
    bottom += growY;
    const int64_t rw = right - left;
    const int64_t rh = bottom - top;
    if (rw <= 0 || rh <= 0)
        return QRect();
    const int64_t x0 = -(w * left / rw);
    const int64_t x1 = w * (w - left) / rw;
    const int64_t y0 = -(h * top / rh);
    const int64_t y1 = h * (h - top) / rh;
    QRect window(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
    if (trimOn) {
        const double larger = std::max(p.trimX, p.trimY);
        const double smaller = std::min(p.trimX, p.trimY);
        const bool landscape = width > height;
        window = fitInside(window, int(landscape ? larger : smaller), int(landscape ? smaller : larger));
    }
    return window.width() > 0 && window.height() > 0 ? window : QRect();
}

QRect correctedWindow(const QRect &window, int width, int height)
{
    const auto along = [](int start, int length, int room) {
        return length <= room ? std::clamp(start, 0, room - length) : (room - length) / 2;
    };
    return QRect(along(window.left(), window.width(), width), along(window.top(), window.height(), height),
                 window.width(), window.height());
}

QImage holderRendition(HDC hdc, const HolderLayers &layers, const HolderPlacement &placement, bool corrected,
                       bool finalQuality, const QSize &size, const QRect &part)
{
    QImage out(part.size(), QImage::Format_ARGB32);
    if (out.isNull())
        throw std::bad_alloc();
    out.fill(Qt::transparent);
    const Picture &picture = *layers.picture;
    QRect window = placementWindow(picture.width(), picture.height(), placement);
    if (corrected && !window.isEmpty())
        window = correctedWindow(window, picture.width(), picture.height());
    if (!window.isEmpty()) {
        double sx = 1;
        double sy = 1;
        const QRectF target = landing(window, size, placement, sx, sy);
        QPainter painter(&out);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(-part.left(), -part.top());
        painter.setClipRect(target);
        painter.translate(target.left() - window.left() * sx, target.top() - window.top() * sy);
        painter.scale(sx, sy);
        const QRectF area(0, 0, picture.width(), picture.height());
        if (layers.background && !layers.background->pixels.isNull()) {
            const QImage &back = layers.background->pixels;
            const double k = std::max(area.width() / back.width(), area.height() / back.height());
            const QSizeF covered(back.width() * k, back.height() * k);
            painter.save();
            painter.setClipRect(area, Qt::IntersectClip);
            painter.drawImage(
                QRectF(QPointF((area.width() - covered.width()) / 2, (area.height() - covered.height()) / 2), covered),
                back);
            painter.restore();
        }
        const QRect shown = window & QRect(0, 0, picture.width(), picture.height());
        if (!shown.isEmpty())
            painter.drawImage(QRectF(shown), pictureLayer(layers, shown, sourceSize(shown, sx, sy, finalQuality)));
    }
    // Filters are point operations: on the placed composite they give what they give on the composite.
    for (const FilterRecipe &filter : layers.filters)
        applyFilter(out, filter);
    return deviceColours(hdc, out);
}

} // namespace imaging
