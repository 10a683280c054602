#pragma once
// Sharpening of a picture's pixels by an unsharp mask (see IBitmapTransform::Sharpen).
#include <QImage>

namespace imaging {

// The RGB888 or Grayscale8 image sharpened with a kernel x kernel Gaussian (kernel odd, from 1) and
// strength in percent: c + floor((c - blur) * strength / 100), clamped, in exact integer arithmetic.
QImage sharpened(const QImage &image, int kernel, int strength);

} // namespace imaging
