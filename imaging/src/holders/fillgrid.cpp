/*
 * Implements two design items that paint over a whole frame: a fill, in one colour or as a
 * gradient between two, and a grid of dotted lines. Values with a limited range are checked before
 * they are stored, and each setter ends by calling changed. Drawing happens inside drawInFrame, in
 * design coordinates whose height is fixed and whose width comes from the frame's space. loadOwn
 * must read the fields in the order saveOwn writes them, and applies the setters' limits again.
 */
#include "imaging/src/holders/fillgrid.h"

#include "imaging/include/hvz/render.h"
#include "imaging/src/text/textspace.h"
#include "platform/graphics/dc.h"
#include "platform/graphics/dccolour.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>
#include <cstring>

namespace imaging {

namespace {

// The grid's dotted lines.
const QColor kGridColour(96, 96, 96);

// Copies the bits instead of converting the number, so a value comes back from storage exactly as
// it was; bitsFloat is the reverse.
quint32 floatBits(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float bitsFloat(quint32 bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool validOpacity(float opacity)
{
    // NaN fails both comparisons and is refused as well.
    return opacity >= 0 && opacity <= 1;
}

} // namespace

// Fields are copied one by one: a new one must be added here, in saveOwn and in loadOwn, or clones
// and stored items lose it.
FillItem::FillItem(const FillItem &original, CloneMemo &memo)
    : DesignObject(original, memo), m_type(original.m_type), m_opacity(original.m_opacity), m_angle(original.m_angle),
      m_colour1(original.m_colour1), m_colour2(original.m_colour2)
{
}

HRESULT FillItem::GetType(LONG *type)
{
    return guarded<IFillItem>([&] {
        requirePointer(type);
        *type = m_type;
        return S_OK;
    });
}

HRESULT FillItem::SetType(LONG type)
{
    return guarded<IFillItem>([&] {
        // fail does not return, so a refused type leaves the old one in place and changed is not
        // called.
        if (type != FILL_TYPE_NORMAL && type != FILL_TYPE_FOUNTAIN)
            fail(E_INVALIDARG, QStringLiteral("Fill type %1 is not allowed.").arg(type));
        m_type = type;
        changed();
        return S_OK;
    });
}

HRESULT FillItem::GetOpacity(float *opacity)
{
    return guarded<IFillItem>([&] {
        requirePointer(opacity);
        *opacity = m_opacity;
        return S_OK;
    });
}

HRESULT FillItem::SetOpacity(float opacity)
{
    return guarded<IFillItem>([&] {
        if (!validOpacity(opacity))
            fail(E_INVALIDARG, QStringLiteral("An opacity of %1 lies outside 0 to 1.").arg(opacity));
        m_opacity = opacity;
        changed();
        return S_OK;
    });
}

HRESULT FillItem::GetAngle(float *turns)
{
    return guarded<IFillItem>([&] {
        requirePointer(turns);
        *turns = m_angle;
        return S_OK;
    });
}

HRESULT FillItem::SetAngle(float turns)
{
    return guarded<IFillItem>([&] {
        // Any finite number of turns is kept as given, also negative or above one: 1.25 draws like
        // 0.25, but GetAngle still returns 1.25.
        if (!std::isfinite(turns))
            fail(E_INVALIDARG, QStringLiteral("An angle of %1 turns is not allowed.").arg(turns));
        m_angle = turns;
        changed();
        return S_OK;
    });
}

HRESULT FillItem::SetColors(COLORREF colour1, COLORREF colour2)
{
    // Both colours are replaced under a single call of changed. There is no range to check.
    return guarded<IFillItem>([&] {
        m_colour1 = colour1;
        m_colour2 = colour2;
        changed();
        return S_OK;
    });
}

HRESULT FillItem::GetColor1(COLORREF *colour)
{
    return guarded<IFillItem>([&] {
        requirePointer(colour);
        *colour = m_colour1;
        return S_OK;
    });
}

HRESULT FillItem::GetColor2(COLORREF *colour)
{
    return guarded<IFillItem>([&] {
        requirePointer(colour);
        *colour = m_colour2;
        return S_OK;
    });
}

HRESULT FillItem::Draw(HDC hdc, const DrawingRecord *record, const hvzImage::THvzFrame *target,
                       const hvzImage::THvzRegion *region, LONG)
{
    return guardedImage([&] {
        drawInFrame(hdc, record, target, region, [&](QPainter &painter, const TextSpace &space) {
            const QRectF frame(0, 0, space.designWidth(), kDesignHeight);
            // Set before the types part, so it applies to the plain fill and the gradient alike.
            painter.setOpacity(m_opacity);
            if (m_type == FILL_TYPE_NORMAL) {
                painter.fillRect(frame, ColorRefToQColor(DeviceColour(hdc, m_colour1)));
                return;
            }
            // Along the angle, counter-clockwise in a space whose y grows downwards; the colours at the
            // frame's farthest points along that direction.
            const double radians = 2 * M_PI * double(m_angle);
            // 0 turns gives (1, 0), to the right; 0.25 turns gives (0, -1), straight up.
            const QPointF direction(std::cos(radians), -std::sin(radians));
            // Half the frame's extent along the direction. For a frame 400 by 300 that is 200 at 0
            // turns, 150 at a quarter turn and about 247.5 at an eighth, where the ends fall level
            // with two opposite corners.
            const double reach =
                (std::abs(direction.x()) * frame.width() + std::abs(direction.y()) * frame.height()) / 2;
            // The first colour lies against the direction and the second along it, so 0 turns runs
            // from colour 1 at the left edge to colour 2 at the right.
            QLinearGradient gradient(frame.center() - direction * reach, frame.center() + direction * reach);
            // The ends through the context's colour management; the colours between blend on the device.
            gradient.setColorAt(0, ColorRefToQColor(DeviceColour(hdc, m_colour1)));
            gradient.setColorAt(1, ColorRefToQColor(DeviceColour(hdc, m_colour2)));
            painter.fillRect(frame, gradient);
        });
        return S_OK;
    });
}

// Five values of four bytes each; changing their order or width changes the stored form.
void FillItem::saveOwn(StoredBodyWriter &out) const
{
    out.data.put<int32_t>(m_type);
    out.data.put<quint32>(floatBits(m_opacity));
    out.data.put<quint32>(floatBits(m_angle));
    out.data.put<uint32_t>(m_colour1);
    out.data.put<uint32_t>(m_colour2);
}

void FillItem::loadOwn(StoredBodyReader &in)
{
    m_type = in.data.get<int32_t>();
    m_opacity = bitsFloat(in.data.get<quint32>());
    m_angle = bitsFloat(in.data.get<quint32>());
    m_colour1 = in.data.get<uint32_t>();
    m_colour2 = in.data.get<uint32_t>();
    // Stored values have not passed through the setters, so they are checked here, once all five
    // are read. The colours may hold any value.
    if ((m_type != FILL_TYPE_NORMAL && m_type != FILL_TYPE_FOUNTAIN) || !validOpacity(m_opacity) ||
        !std::isfinite(m_angle))
        in.damaged();
}

GridItem::GridItem(const GridItem &original, CloneMemo &memo)
    : DesignObject(original, memo), m_across(original.m_across), m_down(original.m_down)
{
}

HRESULT GridItem::GetAcross(SHORT *across)
{
    return guarded<IGridItem>([&] {
        requirePointer(across);
        *across = m_across;
        return S_OK;
    });
}

HRESULT GridItem::SetAcross(SHORT across)
{
    return guarded<IGridItem>([&] {
        // Draw divides the width by this count, so zero must never be stored.
        if (across < 1)
            fail(E_INVALIDARG, QStringLiteral("A grid needs one cell across at least, not %1.").arg(across));
        m_across = across;
        changed();
        return S_OK;
    });
}

HRESULT GridItem::GetDown(SHORT *down)
{
    return guarded<IGridItem>([&] {
        requirePointer(down);
        *down = m_down;
        return S_OK;
    });
}

HRESULT GridItem::SetDown(SHORT down)
{
    return guarded<IGridItem>([&] {
        if (down < 1)
            fail(E_INVALIDARG, QStringLiteral("A grid needs one cell down at least, not %1.").arg(down));
        m_down = down;
        changed();
        return S_OK;
    });
}

HRESULT GridItem::Draw(HDC hdc, const DrawingRecord *record, const hvzImage::THvzFrame *target,
                       const hvzImage::THvzRegion *region, LONG flags)
{
    return guardedImage([&] {
        // Outside the design view the grid draws nothing and still reports success.
        if (!(flags & kDesignView))
            return S_OK;
        drawInFrame(hdc, record, target, region, [&](QPainter &painter, const TextSpace &space) {
            const double width = space.designWidth(), height = kDesignHeight;
            QPen pen(kGridColour, 0, Qt::DotLine); // one device pixel wide
            painter.setPen(pen);
            // Keeps the thin lines on whole pixels instead of spreading them over neighbours.
            painter.setRenderHint(QPainter::Antialiasing, false);
            // Runs to the count itself, to include the closing edge: 3 cells across give 4 lines,
            // at 0, 1/3, 2/3 and the full width. Each position is worked out from i, so rounding
            // errors do not add up.
            for (int i = 0; i <= m_across; ++i) {
                const double x = width * i / m_across;
                painter.drawLine(QPointF(x, 0), QPointF(x, height));
            }
            for (int j = 0; j <= m_down; ++j) {
                const double y = height * j / m_down;
                painter.drawLine(QPointF(0, y), QPointF(width, y));
            }
        });
        return S_OK;
    });
}

void GridItem::saveOwn(StoredBodyWriter &out) const
{
    // The counts are stored in 16 bits, the width of the SHORT that the setters take.
    out.data.put<int16_t>(m_across);
    out.data.put<int16_t>(m_down);
}

void GridItem::loadOwn(StoredBodyReader &in)
{
    m_across = in.data.get<int16_t>();
    m_down = in.data.get<int16_t>();
    // The same lower limit as in the setters, which keeps a stored zero away from the divisions in
    // Draw.
    if (m_across < 1 || m_down < 1)
        in.damaged();
}

} // namespace imaging
