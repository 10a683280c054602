/*
 * Weighs each RGB888 pixel by how near its hue lies to the key and by how saturated it is, and
 * stores the product of the two weights as an 8-bit mask.
 */
#include "imaging/src/filters/huekey.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace imaging {

namespace {

// HSV hue (turns, 0 for greys) and saturation of 8-bit r, g, b.
void hueAndSaturation(double r, double g, double b, double &hue, double &saturation)
{
    const double high = std::max({r, g, b}), low = std::min({r, g, b});
    // Greys, black included, leave here, so the divisions below never meet a zero range or a zero
    // high.
    if (high == low) {
        hue = saturation = 0;
        return;
    }
    const double range = high - low;
    saturation = range / high;
    const double rc = (high - r) / range, gc = (high - g) / range, bc = (high - b) / range;
    double sixths;
    if (r == high)
        sixths = bc - gc;
    else if (g == high)
        sixths = 2.0 + rc - bc;
    else
        sixths = 4.0 + gc - rc;
    hue = sixths / 6.0;
    // Reds leaning to blue come out negative and wrap round: (255, 0, 51) gives -0.2 sixths, so
    // hue 0.967.
    hue -= std::floor(hue);
}

double hueWeight(double hue, const HueKey &key)
{
    double d = std::abs(hue - key.hue);
    // The shorter way round the circle counts: hue 0.95 against a key of 0.05 differs by 0.9,
    // which becomes 0.1.
    d = std::min(d, 1 - d);
    if (d <= key.tolerance)
        return 1;
    if (key.softness > 0 && d < key.tolerance + key.softness)
        return 1 - (d - key.tolerance) / key.softness;
    return 0;
}

double saturationWeight(double saturation, const HueKey &key)
{
    if (saturation <= key.low)
        return 0;
    // With low equal to high one of the two returns is taken, so the division below has a non-zero
    // divisor.
    if (saturation >= key.high)
        return 1;
    return (saturation - key.low) / (key.high - key.low);
}

} // namespace

QImage hueKeyMask(const QImage &rgb, const HueKey &key)
{
    QImage mask(rgb.size(), QImage::Format_Grayscale8);
    if (mask.isNull())
        throw std::bad_alloc();
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar *p = rgb.constScanLine(y);
        uchar *out = mask.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x, p += 3) {
            double hue, saturation;
            hueAndSaturation(p[0], p[1], p[2], hue, saturation);
            out[x] = uchar(std::floor(255 * hueWeight(hue, key) * saturationWeight(saturation, key) + 0.5));
        }
    }
    return mask;
}

} // namespace imaging
