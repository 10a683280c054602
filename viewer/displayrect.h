#pragma once
// Where the picture lands in the window for each display mode (viewersettings.h).
#include "platform/graphics/rect.h"

// Fit and clip scale the picture by the smaller or larger of the two side ratios, held in single
// precision, round its drawn size and centre it with an odd pixel left over falling on the left and
// top: 100 wide in 101 starts at 1, 267 wide in 200 starts at -34. Stretch, and a picture without
// pixels, give the client rectangle.
CRect DisplayRect(const CRect &client, long pictureWidth, long pictureHeight, int mode);
