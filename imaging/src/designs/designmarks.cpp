#include "imaging/src/designs/designmarks.h"

#include "imaging/src/core/angles.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

namespace imaging {

namespace {

const QColor kPlaceholderPaper(236, 236, 236);
const QColor kPlaceholderHatch(168, 168, 168);
const QColor kPlaceholderEdge(128, 128, 128);
const QColor kPageAreaColour(0, 90, 210);
const QColor kCompositeAreaColour(0, 150, 60);
const QColor kLabelInk(40, 40, 40);
const QColor kLabelPaper(255, 255, 255);
// Labels are read on the screen: a size in device pixels, whatever the design's scale.
constexpr int kLabelPixels = 11;
constexpr double kLabelPadding = 2;

// Puts the painter into the frame's own axes, its centre at the origin; false for a frame that
// covers no area.
bool intoFrame(QPainter &painter, const hvzImage::THvzFrame &device, QRectF &area)
{
    if (!(device.w > 0 && device.h > 0) || !std::isfinite(device.cx) || !std::isfinite(device.cy))
        return false;
    painter.translate(device.cx, device.cy);
    painter.rotate(-device.rotation * kDegreesPerTurn);
    area = QRectF(-device.w / 2, -device.h / 2, device.w, device.h);
    return true;
}

// A one-pixel line just inside the area's edge, so that the area's own pixels carry it.
QRectF edgeOf(const QRectF &area)
{
    constexpr double kHalfPixel = 0.5;
    return area.adjusted(kHalfPixel, kHalfPixel, -kHalfPixel, -kHalfPixel);
}

} // namespace

void drawPlaceholder(QPainter &painter, const hvzImage::THvzFrame &device)
{
    painter.save();
    QRectF area;
    if (intoFrame(painter, device, area)) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(area, kPlaceholderPaper);
        painter.fillRect(area, QBrush(kPlaceholderHatch, Qt::BDiagPattern));
        painter.setPen(QPen(kPlaceholderEdge, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(edgeOf(area));
    }
    painter.restore();
}

void drawAreaOutline(QPainter &painter, const hvzImage::THvzFrame &device, OutlinedArea kind)
{
    painter.save();
    QRectF area;
    if (intoFrame(painter, device, area)) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(kind == OutlinedArea::Page ? kPageAreaColour : kCompositeAreaColour, 0, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(edgeOf(area));
    }
    painter.restore();
}

void drawMarkLabel(QPainter &painter, const hvzImage::THvzFrame &device, const QString &text)
{
    if (text.isEmpty())
        return;
    painter.save();
    QRectF area;
    if (intoFrame(painter, device, area)) {
        painter.setClipRect(area, Qt::IntersectClip);
        QFont font = painter.font();
        font.setPixelSize(kLabelPixels);
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        const QString shown = metrics.elidedText(text, Qt::ElideRight, area.width() - 2 * kLabelPadding);
        // Inside the frame's edge, which outlines and placeholders draw on.
        const QRectF tag(area.topLeft() + QPointF(1, 1), QSizeF(metrics.horizontalAdvance(shown) + 2 * kLabelPadding,
                                                                metrics.height() + 2 * kLabelPadding));
        painter.fillRect(tag, kLabelPaper);
        painter.setPen(kLabelInk);
        painter.drawText(tag.adjusted(kLabelPadding, kLabelPadding, -kLabelPadding, -kLabelPadding),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
    painter.restore();
}

QString labelText(const VARIANT &value)
{
    if (value.vt == VT_EMPTY || value.vt == VT_NULL)
        return QString();
    Variant text;
    if (FAILED(VariantChangeType(&text, &value, VARIANT_ALPHABOOL, VT_BSTR)) || !text.bstrVal)
        return QString();
    return QString::fromUtf16(text.bstrVal, int(SysStringLen(text.bstrVal)));
}

} // namespace imaging
