/*
 * Sets up painting over the window's paint painter; m_ps is filled even when there is none.
 */
#include "platform/ui/paintdc.h"

#include "platform/ui/wnd.h"

namespace ui {

PaintDC::PaintDC(WndCore &window)
{
    if (QPainter *painter = window.BeginPaintPainter())
        CreateOverPainter(painter);
    m_ps.hdc = m_hDC;
    m_ps.rcPaint = window.GetPaintRect();
}

PaintDC::~PaintDC() = default;

} // namespace ui
