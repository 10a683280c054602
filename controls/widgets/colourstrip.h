#pragma once
// DrawColourStrip: how the colour sliders draw their strip and thumb.
#include "platform/graphics/dc.h"

#include <QImage>

// Copies `area`'s size of `strip` to `area` and draws the thumb over it: a raised frame round a
// sunken one, `thumbWidth` wide from `thumbLeft`, two pixels beyond the area above and below.
void DrawColourStrip(CDC &dc, const QImage &strip, const CRect &area, int thumbLeft, int thumbWidth);
