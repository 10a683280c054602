#pragma once
// Fitting a w-by-h size into or around a box, centred; boxes are {left, top, width, height}.
#include <QRect>

// The largest w-by-h size that fits inside the box; the box itself when w or h is 0.
QRect FitSizeInside(const QRect &box, int w, int h);
// The smallest w-by-h size that covers the box; the box itself when w or h is 0.
QRect FitSizeOutside(const QRect &box, int w, int h);
// w and h scaled by the factor (in single precision, rounded half up) and centred on the box; an
// odd surplus puts the extra pixel on the left and top.
QRect ScaleCentred(const QRect &box, float factor, int w, int h);
