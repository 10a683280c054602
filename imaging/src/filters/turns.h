#pragma once
// Turns and mirrors of a picture's planes (RGB888 pixels and Grayscale8 masks alike).
#include <QImage>

namespace imaging {

// The image turned counter-clockwise on screen by quarters quarter turns (taken modulo 4); exact,
// width and height swap for odd counts.
QImage quarterTurned(const QImage &image, int quarters);
// Left-right (horizontal) or top-bottom mirror.
QImage mirrored(const QImage &image, bool leftRight);

} // namespace imaging

namespace imaging {

// The image turned counter-clockwise on screen by angle radians about its centre, keeping its size:
// bicubic (a = -0.5) samples of the source, and fill (one value per channel, as many as the image's
// bytes per pixel) where the turned source does not cover the canvas.
QImage freelyTurned(const QImage &image, double angle, const uchar *fill);

} // namespace imaging
