#pragma once
// The marks the design view (kDesignView, render.h) adds to a drawing, which output never shows: a
// hatched placeholder where an empty hole's picture will go, a dashed outline around the areas that
// stand for other content (other pages, composite areas), and a label tag naming an item. Each is
// drawn along a frame in device pixels, turned with it, unmanaged by colour management.
#include "imaging/include/hvz/records.h"
#include "platform/com/variant.h"

#include <QFont>
#include <QFontMetricsF>
#include <QString>

class QPainter;

namespace imaging {

// The areas that are outlined, each in its own colour.
enum class OutlinedArea { Page, Composite };

// Paints the marks of one drawing onto its painter, each along a frame in device pixels; the labels'
// font is made once for them all.
class DesignMarks {
public:
    explicit DesignMarks(QPainter &painter);

    void placeholder(const hvzImage::THvzFrame &device);
    void outline(const hvzImage::THvzFrame &device, OutlinedArea area);
    // The text in a tag at the frame's top-left corner, cut to the frame; nothing for empty text.
    void label(const hvzImage::THvzFrame &device, const QString &text);

private:
    QPainter &m_painter;
    QFont m_font;
    QFontMetricsF m_metrics;
};

// A value as a label shows it: text, numbers as text, nothing for an empty value or one that has no
// text form.
QString labelText(const VARIANT &value);

} // namespace imaging
