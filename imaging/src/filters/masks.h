#pragma once
// Mask planes: Format_Grayscale8 images of a picture's size, 0 opaque to 255 transparent (white lets
// the backdrop through).
#include "imaging/src/pictures/picture.h"

namespace imaging {

// The luma of an RGB888 picture, stretched bilinearly to size: pixel centres aligned (source x =
// (x + 0.5) * source width / width - 0.5, clamped to the edge pixels), rounded to the nearest value.
QImage lumaMask(const QImage &rgb, const QSize &size);
// 255 where a pixel equals the COLORREF colour exactly, 0 elsewhere.
QImage colourKeyMask(const QImage &rgb, uint32_t colour);
// A grey picture of a mask plane with the resolution given, in mask polarity.
Picture pictureOfMask(const QImage &mask, uint32_t dpiX1000, uint32_t dpiY1000);

} // namespace imaging
