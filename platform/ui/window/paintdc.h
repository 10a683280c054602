#pragma once
// The device context of a window's paint: made in OnPaint, it draws with the paint's painter on
// the window's client area (the viewport of a scroll window). Outside a paint it has no context
// and draws nothing: windows draw only while painting ("draw now" is RedrawNow).
#include "platform/graphics/dc.h"

namespace ui {

class WndCore;

class PaintDC : public CDC {
public:
    explicit PaintDC(WndCore &window);
    ~PaintDC() override;

    // rcPaint: the area this paint updates, in client coordinates.
    PAINTSTRUCT m_ps;
};

} // namespace ui
