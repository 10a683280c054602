#pragma once
// Drawing the index line on a sheet the print outputs draw pages on: where the page's picture lands
// on the sheet, and the line drawn through the sheet's device context.
#include "imaging/include/hvz/records.h"
#include "platform/graphics/gditypes.h"
#include "print/indexlinelayout.h"

#include <QRect>

// The rectangle (device units) of a picture of `width` x `height` inches on a sheet of `paper` inches
// stretched over `rect`, placed by the print alignment `align` as the page renderer places it.
QRect PictureOnSheet(const RECT &rect, const hvzImage::THvzSize &paper, int align, double width, double height);

// Draws the text in black, in the user interface's font family at the placement's height, into the
// placement's line as its side turns it and as its alignment says. Nothing for side None or a
// context that draws nowhere.
void DrawIndexLine(HDC hdc, const IndexLinePlacement &placed, const CString &text);
