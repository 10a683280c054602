#pragma once
// Where a text item's layout lands on a device (TextSpace). The layout is measured in a design space
// tied to the frame, kDesignHeight units tall and as wide as the frame's proportions give, with its
// origin at the frame's top-left corner, so that line breaks and proportions do not depend on the
// device's resolution. A render context's mapping carries the frame onto the device; design units
// become device pixels by one scale, then turn with the frame about its centre.
#include "imaging/include/hvz/records.h"
#include "platform/graphics/dc.h"

#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>

class QPainter;

#include <functional>
#include <optional>

namespace imaging {

// The height of every frame in design units: large enough that the layout's 1/64-unit steps stay
// far below a device pixel.
constexpr double kDesignHeight = 1000;

class TextSpace {
public:
    // The space of the frame on the device, or none when the mapping takes the frame to no area (or
    // to one that is not finite).
    static std::optional<TextSpace> onto(const RenderContext &context, const hvzImage::THvzFrame &frame);

    double designWidth() const { return m_designWidth; }
    // Device pixels per design unit.
    double scale() const { return m_scale; }
    // The length of one size unit of the reference in design units. Relative units are fractions of
    // the frame's height and device pixels stand as they are; inches, millimetres and twips go
    // through the mapping when its units are physical, else through hdc's vertical resolution (96
    // per inch without a context).
    double unitLength(const SizeMeasure &reference, HDC hdc) const;

    // Design units to the device pixels of the context.
    const QTransform &toDevice() const { return m_toDevice; }
    // The device rectangle around a design rectangle: the pixels whose centres it holds.
    RECT deviceRect(const QRectF &design) const;
    // The device pixel at (x, y), at its centre, in design units.
    QPointF toDesign(LONG x, LONG y) const;

private:
    TextSpace(const hvzImage::THvzFrameMapping &mapping, const hvzImage::THvzFrame &device);

    hvzImage::THvzFrameMapping m_mapping;
    double m_scale;       // device pixels per design unit
    double m_designWidth; // the frame's width in design units
    QTransform m_toDevice;
    QTransform m_toDesign;
};

// The device area of a frame the mapping carries onto the device: its rectangle, turned.
QPolygonF deviceQuad(const hvzImage::THvzFrameMapping &mapping, const hvzImage::THvzFrame &frame);

// IImage::Draw of a text: draw(painter, space) paints in design units of target's space under the
// record, clipped to the record's rectangle and the region, antialiased; nothing when target maps to
// no area. Fails with E_POINTER for a null context, record or target, E_INVALIDARG for a context
// without a painter or a region it cannot clip to.
void drawInFrame(HDC hdc, const DrawingRecord *record, const hvzImage::THvzFrame *target,
                 const hvzImage::THvzRegion *region, const std::function<void(QPainter &, const TextSpace &)> &draw);

} // namespace imaging
