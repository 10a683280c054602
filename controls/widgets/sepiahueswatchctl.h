#pragma once
// CSepiaHueSwatchCtl: a small slider for the hue of a tint effect. A strip of muted colours runs
// across the hues (-20 to 380 degrees, so both ends repeat 20 degrees) with a raised marker at the
// chosen hue, which the user drags. The strip is generated once per look (enabled, and grey when
// disabled) and kept. Moving the hue sends EN_CHANGE to the owner or parent.
#include "controls/widgets/ownerctl.h"

#include <QImage>

class CSepiaHueSwatchCtl : public COwnerCtl {
public:
    CSepiaHueSwatchCtl();

    // 0..359. After setting it the caller redraws (RedrawCtl).
    int GetHue() const { return m_hue; }
    void SetHue(int hue) { m_hue = hue; }

    // The colour of strip pixel (x, y) of a w x h strip, grey for the disabled look.
    static QRgb StripPixel(int x, int y, int w, int h, bool enabled);
    // The hue a client x gives in a control `clientWidth` wide, clamped to 0..359.
    static int HueAt(int x, int clientWidth);
    // Whether the strip of a look was generated (it is then kept for the control's life).
    bool IsStripCached(bool enabled) const { return !m_strip[enabled ? 1 : 0].isNull(); }

    void DrawCtl(CDC *dc, const CRect &client, const CRect &update) override;
    void CtlLButtonDown(UINT flags, CPoint point) override;
    void CtlLButtonUp(UINT flags, CPoint point) override;
    void CtlMouseMove(UINT flags, CPoint point) override;

private:
    int m_hue = 0;
    bool m_dragging = false; // Qt holds the mouse for the control while the button is down
    QImage m_strip[2];       // [0] disabled look, [1] enabled look
};
