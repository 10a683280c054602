/*
 * Wraps the device context in a render device for one call and picks the renderer: the scaled one
 * for a region, the rotated one for a whole page.
 */
#include "print/outputs/printerpagedrawing.h"

#include "render/pages/pageondevice.h"
#include "render/devices/renderdevice.h"

void DrawPageOnPrinter(HDC hdc, int align, const RECT &rect, CPage &page, const hvzImage::THvzSize &paper,
                       const hvzImage::THvzFrame *region, bool mirror)
{
    ThePrinterDevice device(hdc, align);
    if (region)
        RenderPrintPageScaled(device, rect, page, paper, *region, mirror);
    else
        RenderPrintPageRotated(device, rect, page, paper, mirror);
}
