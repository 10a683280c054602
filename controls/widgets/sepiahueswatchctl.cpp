/*
 * Maps strip positions to hues and back, and turns a mouse drag into hue changes. Drawing builds
 * the strip image for the current look pixel by pixel on first need, then places the marker from
 * the stored hue. Press, move and release all go through CtlMouseMove, so a drag changes the hue,
 * redraws and tells the parent in one place.
 */
#include "controls/widgets/sepiahueswatchctl.h"

#include "controls/widgets/colourstrip.h"
#include "platform/graphics/dc.h"
#include "platform/ui/dialogs/dialogunits.h"

#include <algorithm>

namespace {

// The levels of a hue's colour, and which of them red, green and blue take in each sixty-degree
// sector of the hue circle.
enum Level { kValue, kP, kQ, kT };
constexpr Level kSectorChannels[6][3] = {{kValue, kT, kP}, {kQ, kValue, kP}, {kP, kValue, kT},
                                         {kP, kQ, kValue}, {kT, kP, kValue}, {kValue, kP, kQ}};

} // namespace

CSepiaHueSwatchCtl::CSepiaHueSwatchCtl() : COwnerCtl(nullptr) {}

QRgb CSepiaHueSwatchCtl::StripPixel(int x, int y, int w, int h, bool enabled)
{
    // The strip starts at -20 degrees, and the double modulo brings negative results into 0..359,
    // so sector stays within 0..5: with w = 200, x = 0 gives -20 and so hue 340.
    const int hue = ((x * 400 / w - 20) % 360 + 360) % 360;
    // Single precision throughout, as the strip has always been computed.
    const float s = 0.1f + 0.4f * float(y) / float(h);
    const float v = 0.9f - 0.3f * float(y) / float(h);
    const int sector = hue / 60;
    const float f = float(hue) / 60.0f - float(sector);
    const int V = int(255.0f * v);
    const int p = int(255.0f * (1.0f - s) * v);
    const int q = int(255.0f * (1.0f - f * s) * v);
    const int t = int(255.0f * (1.0f - (1.0f - f) * s) * v);
    // The order must match enum Level, whose values index this array.
    const int levels[] = {V, p, q, t};
    const Level *channels = kSectorChannels[sector];
    const int r = levels[channels[0]], g = levels[channels[1]], b = levels[channels[2]];
    if (!enabled) {
        const int grey = int(0.3 * r + 0.59 * g + 0.11 * b);
        return qRgb(grey, grey, grey);
    }
    return qRgb(r, g, b);
}

int CSepiaHueSwatchCtl::HueAt(int x, int clientWidth)
{
    // The face and black borders take 2 pixels on each side. In a control 204 wide, x = 100 gives
    // 100 * 400 / 200 - 20 = 180.
    const int inner = clientWidth - 4;
    return std::clamp(x * 400 / inner - 20, 0, 359);
}

void CSepiaHueSwatchCtl::DrawCtl(CDC *dc, const CRect &client, const CRect &)
{
    dc->FillSolidRect(client, GetSysColor(COLOR_BTNFACE));
    const CRect black(client.left + 1, client.top + 1, client.right - 1, client.bottom - 1);
    dc->FillSolidRect(black, 0);
    const CRect s(black.left + 1, black.top + 1, black.right - 1, black.bottom - 1);
    const int w = s.Width();
    const int h = s.Height();
    if (w <= 0 || h <= 0)
        return;
    QImage &strip = m_strip[IsWindowEnabled() ? 1 : 0];
    if (strip.isNull()) {
        QImage generated(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                generated.setPixel(x, y, StripPixel(x, y, w, h, IsWindowEnabled()));
        strip = generated;
    }
    const int m = int((ui::GetDialogBaseUnits() & 0xFFFF) * 6 * 0.25);
    // Inverse of the strip's hue mapping, less half the marker width: hue 180 on a strip 200 wide
    // lies at 200 * 200 / 400 = 100.
    DrawColourStrip(*dc, strip, s, s.left + w * (m_hue + 20) / 400 - m / 2, m);
}

void CSepiaHueSwatchCtl::CtlLButtonDown(UINT flags, CPoint point)
{
    // Must be set first, because CtlMouseMove ignores moves outside a drag; a plain click thus
    // already picks a hue.
    m_dragging = true;
    CtlMouseMove(flags, point);
}

void CSepiaHueSwatchCtl::CtlMouseMove(UINT, CPoint point)
{
    if (!m_dragging)
        return;
    const int hue = HueAt(point.x, GetClientRect().Width());
    if (hue == m_hue)
        return;
    // Stored before the notification, so a parent that calls GetHue in its handler reads the new
    // hue.
    m_hue = hue;
    RedrawCtlNow();
    CommandParent(ui::EN_CHANGE);
}

void CSepiaHueSwatchCtl::CtlLButtonUp(UINT flags, CPoint point)
{
    if (!m_dragging)
        return;
    CtlMouseMove(flags, point);
    m_dragging = false;
}
