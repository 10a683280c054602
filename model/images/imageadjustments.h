#pragma once
// ImageAdjustments: the quarter turns, mirroring, look-up table and sharpening chosen for a picture
// when it was imported, which the stores apply again whenever they load it.
#include "model/images/lutentry.h"
#include "model/render/sharpenvalues.h"

struct ImageAdjustments {
    LONG Orientation = 0; // quarter turns: 0 to 3
    BYTE FlipVertical = 0;
    BYTE FlipHorizontal = 0;
    LUTEntry Lut;          // empty: no table
    SharpenValues Sharpen; // off, kernel 3, strength 100

    // A turn, a flip, a table object or sharpening is set.
    bool IsSet() const;
};
