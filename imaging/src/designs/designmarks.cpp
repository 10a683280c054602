/*
 * Draws three marks along a turned frame in device pixels (a hatched box, a dashed outline, a
 * clipped text tag) and turns a VARIANT into label text. Each drawing method saves the painter,
 * has intoFrame move its origin to the frame's centre and turn it, draws in those local axes and
 * restores it, so the marks can come in whatever order the caller likes. A frame that intoFrame
 * refuses gets no mark.
 */
#include "imaging/src/designs/designmarks.h"

#include "imaging/src/core/angles.h"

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
    // The size test is negated so that a NaN width or height, which fails every comparison, is
    // refused too.
    if (!(device.w > 0 && device.h > 0) || !std::isfinite(device.cx) || !std::isfinite(device.cy))
        return false;
    painter.translate(device.cx, device.cy);
    // QPainter turns clockwise for positive degrees, while a frame's rotation counts turns the
    // other way: 0.25 becomes -90 degrees.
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

QFont labelFont()
{
    QFont font;
    font.setPixelSize(kLabelPixels);
    return font;
}

} // namespace

// m_metrics measures m_font, so the class must keep m_font declared first.
DesignMarks::DesignMarks(QPainter &painter) : m_painter(painter), m_font(labelFont()), m_metrics(m_font) {}

void DesignMarks::placeholder(const hvzImage::THvzFrame &device)
{
    m_painter.save();
    QRectF area;
    if (intoFrame(m_painter, device, area)) {
        m_painter.setRenderHint(QPainter::Antialiasing, false);
        m_painter.fillRect(area, kPlaceholderPaper);
        m_painter.fillRect(area, QBrush(kPlaceholderHatch, Qt::BDiagPattern));
        // A pen of width 0 is cosmetic: it stays one pixel wide whatever transform the painter
        // already carries.
        m_painter.setPen(QPen(kPlaceholderEdge, 0));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(edgeOf(area));
    }
    m_painter.restore();
}

void DesignMarks::outline(const hvzImage::THvzFrame &device, OutlinedArea kind)
{
    m_painter.save();
    QRectF area;
    if (intoFrame(m_painter, device, area)) {
        m_painter.setRenderHint(QPainter::Antialiasing, false);
        m_painter.setPen(QPen(kind == OutlinedArea::Page ? kPageAreaColour : kCompositeAreaColour, 0, Qt::DashLine));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(edgeOf(area));
    }
    m_painter.restore();
}

void DesignMarks::label(const hvzImage::THvzFrame &device, const QString &text)
{
    if (text.isEmpty())
        return;
    m_painter.save();
    QRectF area;
    if (intoFrame(m_painter, device, area)) {
        // Set after intoFrame, so the clip turns with the frame; intersecting keeps the clip the
        // caller had.
        m_painter.setClipRect(area, Qt::IntersectClip);
        m_painter.setFont(m_font);
        const QFontMetricsF &metrics = m_metrics;
        const QString shown = metrics.elidedText(text, Qt::ElideRight, area.width() - 2 * kLabelPadding);
        // Inside the frame's edge, which outlines and placeholders draw on.
        const QRectF tag(area.topLeft() + QPointF(1, 1), QSizeF(metrics.horizontalAdvance(shown) + 2 * kLabelPadding,
                                                                metrics.height() + 2 * kLabelPadding));
        m_painter.fillRect(tag, kLabelPaper);
        m_painter.setPen(kLabelInk);
        m_painter.drawText(tag.adjusted(kLabelPadding, kLabelPadding, -kLabelPadding, -kLabelPadding),
                           Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
    m_painter.restore();
}

QString labelText(const VARIANT &value)
{
    if (value.vt == VT_EMPTY || value.vt == VT_NULL)
        return QString();
    Variant text;
    // With VARIANT_ALPHABOOL a boolean becomes a word instead of -1 or 0. A failed conversion
    // leaves the label empty and raises no error.
    if (FAILED(VariantChangeType(&text, &value, VARIANT_ALPHABOOL, VT_BSTR)) || !text.bstrVal)
        return QString();
    // The length comes from the BSTR itself, so a zero unit inside the text does not cut it short.
    return QString::fromUtf16(text.bstrVal, int(SysStringLen(text.bstrVal)));
}

} // namespace imaging
