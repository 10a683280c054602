/*
 * Paints a slider's picture and thumb in two passes: the strip is copied unscaled first, so that
 * the two nested frames of the thumb land on top of it.
 */
#include "controls/widgets/colourstrip.h"

void DrawColourStrip(CDC &dc, const QImage &strip, const CRect &area, int thumbLeft, int thumbWidth)
{
    const int w = area.Width();
    const int h = area.Height();
    CBitmap bitmap;
    bitmap.Attach(strip);
    CDC memory;
    if (memory.CreateCompatibleDC(&dc)) {
        CBitmap *old = memory.SelectObject(&bitmap);
        dc.BitBlt(area.left, area.top, w, h, &memory, 0, 0, SRCCOPY);
        // `bitmap` must not be destroyed while still selected into `memory`.
        memory.SelectObject(old);
    }
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    dc.Draw3dRect(thumbLeft, area.top - 2, thumbWidth, h + 4, light, shadow);
    dc.Draw3dRect(thumbLeft + 1, area.top - 1, thumbWidth - 2, h + 2, shadow, light);
}
