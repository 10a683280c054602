#pragma once
// The hue key of IBitmap::SetMaskHue: a mask from each pixel's HSV hue and saturation.
#include <QImage>

namespace imaging {

struct HueKey {
    double hue;       // the keyed hue in turns (0 red, 1/3 green, 2/3 blue), from 0 below 1
    double tolerance; // circular distance in turns keyed fully
    double softness;  // further distance over which the key falls linearly to none
    double low, high; // saturations (0 to 1) from which the key starts and at which it is full
};

// Format_Grayscale8 of the RGB888 image's size: round(255 k w) per pixel (see IBitmap::SetMaskHue).
QImage hueKeyMask(const QImage &rgb, const HueKey &key);

} // namespace imaging
