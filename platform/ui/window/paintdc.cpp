/*
 * Attaches to the painter the window hands out, if any, then fills m_ps with the context and paint
 * rectangle.
 */
#include "platform/ui/window/paintdc.h"

#include "platform/ui/window/wnd.h"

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
