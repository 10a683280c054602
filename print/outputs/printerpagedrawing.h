#pragma once
// Drawing a page on a printer's device context through the printer render device. Kept apart from
// the printer layer's headers, whose device class shares the render device's name.
#include "imaging/include/hvz/records.h"
#include "platform/graphics/gditypes.h"

class CPage;

// Draws the page (only `region` of it when given, scaled to the rectangle) into `rect` in device
// pixels, on a sheet of `paper` inches, placed by `align`; exceptions from drawing pass through.
void DrawPageOnPrinter(HDC hdc, int align, const RECT &rect, CPage &page, const hvzImage::THvzSize &paper,
                       const hvzImage::THvzFrame *region, bool mirror);
