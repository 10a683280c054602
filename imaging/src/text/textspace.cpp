/*
 * Carries text between a design space tied to a frame and device pixels, and paints inside it.
 * onto maps the frame to the device and refuses one without a usable area; the constructor then
 * builds the design-to-device transform and its inverse, on which the rectangle and point
 * conversions rest. drawInFrame checks its arguments, clips in device pixels, and only then
 * switches the painter to design units for the caller's draw function.
 */
#include "imaging/src/text/textspace.h"

#include "imaging/include/hvz/framemaths.h"
#include "imaging/src/core/angles.h"
#include "imaging/src/core/failure.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace imaging {

namespace {

constexpr int32_t kDeviceUnits = 0;
constexpr int32_t kRelativeUnits = 2;
constexpr int32_t kInches = 3;
constexpr int32_t kTwips = 5;
constexpr int kScreenDpi = 96;

bool isPhysical(int32_t units)
{
    return units >= kInches && units <= kTwips;
}

int verticalDpi(HDC hdc)
{
    CDC dc;
    if (!dc.Attach(hdc))
        return kScreenDpi;
    const int dpi = dc.GetDeviceCaps(LOGPIXELSY);
    // The HDC stays the caller's: it is detached before dc is destroyed, because a CDC deletes a
    // handle it still holds.
    dc.Detach();
    return dpi > 0 ? dpi : kScreenDpi;
}

// The first pixel whose centre lies at or after the edge: a rectangle then covers exactly the pixels
// whose centres it holds, and a hit test, which takes a pixel at its centre, finds every pixel of a
// box in that box.
LONG pixelEdge(double edge)
{
    constexpr double kHalfPixel = 0.5;
    // An edge at 10.5 gives 10, whose centre it touches; one at 10.6 gives 11. For right and
    // bottom this is the first pixel outside, as a RECT expects.
    return LONG(std::ceil(edge - kHalfPixel));
}

// Device pixels about a device frame's centre, turned with it: turns count counter-clockwise on a
// page whose y runs down, QTransform turns the other way.
QTransform turnedAbout(const hvzImage::THvzFrame &device)
{
    QTransform turn;
    turn.translate(device.cx, device.cy);
    turn.rotate(-device.rotation * kDegreesPerTurn);
    return turn;
}

} // namespace

std::optional<TextSpace> TextSpace::onto(const RenderContext &context, const hvzImage::THvzFrame &frame)
{
    const hvzImage::THvzFrame device = hvzImage::MapFrameToDevice(context.mapping, frame);
    // Checked before the sizes, since a NaN would pass the comparisons with 0 below.
    for (const double value : {device.cx, device.cy, device.w, device.h, device.rotation}) {
        if (!std::isfinite(value))
            return std::nullopt;
    }
    if (device.w <= 0 || device.h <= 0)
        return std::nullopt;
    return TextSpace(context.mapping, device);
}

// Needs the positive, finite size that onto checks for. m_designWidth reads m_scale, so m_scale
// must stay declared before it. A device frame of 400 x 200 gives scale 0.2 and a design width of
// 2000.
TextSpace::TextSpace(const hvzImage::THvzFrameMapping &mapping, const hvzImage::THvzFrame &device)
    : m_mapping(mapping), m_scale(device.h / kDesignHeight), m_designWidth(device.w / m_scale)
{
    // QTransform applies the last call first: a design point is moved so that the frame's centre
    // is the origin, scaled to pixels, turned, then moved to the device centre. In a 400 x 200
    // frame, (0, 0) becomes (-1000, -500), then (-200, -100) before the turn.
    m_toDevice = turnedAbout(device);
    m_toDevice.scale(m_scale, m_scale);
    m_toDevice.translate(-m_designWidth / 2, -kDesignHeight / 2);
    m_toDesign = m_toDevice.inverted();
}

double TextSpace::unitLength(const SizeMeasure &reference, HDC hdc) const
{
    if (reference.unit == kRelativeUnits)
        return reference.value * kDesignHeight;
    if (reference.unit == kDeviceUnits)
        return reference.value / m_scale;
    // A physical mapping's scale.y counts its units per device pixel, so dividing gives pixels,
    // and fabs keeps the length positive on a flipped axis. With other mappings, half an inch at
    // 96 per inch is 48 pixels, or 240 design units at scale 0.2.
    const int32_t mapped = m_mapping.scale.units;
    const double pixels =
        isPhysical(mapped)
            ? hvzImage::ConvertUnits(reference.value, reference.unit, mapped) / std::fabs(m_mapping.scale.y)
            : hvzImage::ConvertUnits(reference.value, reference.unit, kInches) * verticalDpi(hdc);
    return pixels / m_scale;
}

RECT TextSpace::deviceRect(const QRectF &design) const
{
    // mapRect returns the upright box around the turned rectangle, so a turned frame can yield
    // pixels outside the rectangle itself.
    const QRectF device = m_toDevice.mapRect(design);
    RECT rect;
    rect.left = pixelEdge(device.left());
    rect.top = pixelEdge(device.top());
    rect.right = pixelEdge(device.right());
    rect.bottom = pixelEdge(device.bottom());
    return rect;
}

QPointF TextSpace::toDesign(LONG x, LONG y) const
{
    constexpr double kHalfPixel = 0.5;
    return m_toDesign.map(QPointF(x + kHalfPixel, y + kHalfPixel));
}

QPolygonF deviceQuad(const hvzImage::THvzFrameMapping &mapping, const hvzImage::THvzFrame &frame)
{
    const hvzImage::THvzFrame device = hvzImage::MapFrameToDevice(mapping, frame);
    return turnedAbout(device).map(QPolygonF(QRectF(-device.w / 2, -device.h / 2, device.w, device.h)));
}

namespace {

// The region's frames on the device, as one area; fails with E_INVALIDARG for a region of another
// kind or more frames than it holds.
QPainterPath deviceArea(const hvzImage::THvzRegion &region, const hvzImage::THvzFrameMapping &mapping)
{
    constexpr int32_t kOneFrame = 1;
    constexpr int32_t kFrames = 2;
    const bool known = region.kind == kOneFrame || (region.kind == kFrames && region.count >= 0 &&
                                                    region.count <= hvzImage::THvzRegion::kMaxFrames);
    if (!known)
        fail(E_INVALIDARG,
             QStringLiteral("A region of kind %1 with %2 frames cannot clip.").arg(region.kind).arg(region.count));
    const hvzImage::THvzFrame *frames = region.kind == kOneFrame ? &region.frame : region.frames;
    const int count = region.kind == kOneFrame ? 1 : region.count;
    QPainterPath area;
    // With the default odd-even rule, the overlap of two frames would become a hole in the area.
    area.setFillRule(Qt::WindingFill);
    for (int i = 0; i < count; ++i)
        area.addPolygon(deviceQuad(mapping, frames[i]));
    return area;
}

} // namespace

void drawInFrame(HDC hdc, const DrawingRecord *record, const hvzImage::THvzFrame *target,
                 const hvzImage::THvzRegion *region, const std::function<void(QPainter &, const TextSpace &)> &draw)
{
    if (!hdc || !record || !target)
        fail(E_POINTER, QStringLiteral("A required pointer is null."));
    QPainter *painter = GetDCPainter(hdc);
    if (!painter)
        fail(E_INVALIDARG, QStringLiteral("The device context has nothing to draw on."));
    const RECT &r = record->rect;
    QPainterPath clip;
    clip.addRect(QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)));
    if (region && region->kind != 0)
        clip = clip.intersected(deviceArea(*region, record->context.mapping));
    const std::optional<TextSpace> space = TextSpace::onto(record->context, *target);
    if (!space)
        return;
    painter->save();
    // Set before the transform, because setClipPath reads its path in the painter's current
    // coordinates and this one is in device pixels.
    painter->setClipPath(clip, Qt::IntersectClip);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setTransform(space->toDevice(), true);
    draw(*painter, *space);
    painter->restore();
}

} // namespace imaging
