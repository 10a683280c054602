/*
 * Both directions go through a memory context that lives for one call and has the bitmap selected
 * into it while BitBlt runs.
 */
#include "foundation/graphics/bitmapcopy.h"

bool CopyRectToBitmap(CBitmap &bitmap, CDC &dc, const CRect &rect)
{
    bitmap.DeleteObject();
    CDC memDC;
    if (!memDC.CreateCompatibleDC(&dc) || !bitmap.CreateCompatibleBitmap(&dc, rect.Width(), rect.Height()))
        return false;
    CBitmap *old = memDC.SelectObject(&bitmap);
    memDC.BitBlt(0, 0, rect.Width(), rect.Height(), &dc, rect.left, rect.top, SRCCOPY);
    // The bitmap has to leave the memory context before that context is destroyed, so the caller
    // can select it elsewhere.
    memDC.SelectObject(old);
    return true;
}

bool DrawBitmapToRect(CBitmap &bitmap, CDC &dc, const CRect &rect)
{
    CDC memDC;
    if (!memDC.CreateCompatibleDC(&dc))
        return false;
    CBitmap *old = memDC.SelectObject(&bitmap);
    dc.BitBlt(rect.left, rect.top, rect.Width(), rect.Height(), &memDC, 0, 0, SRCCOPY);
    memDC.SelectObject(old);
    return true;
}
