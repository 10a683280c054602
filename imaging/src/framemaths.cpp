#include "imaging/include/hvz/framemaths.h"

#include <cmath>

namespace hvzImage {

namespace {

constexpr int32_t kRelative = 2;
constexpr int32_t kInches = 3;
constexpr int32_t kMillimetres = 4;
constexpr int32_t kTwips = 5;
constexpr double kTwipsPerMillimetre = 56.69291338582677;

struct Point {
    double x;
    double y;
};

// The point turned by r turns about (cx, cy). The quarter turns are exact; any other turn, a whole
// one included, goes through sine and cosine and is rounded to five places, so that points turned
// alike land alike.
Point rotatePoint(double x, double y, double cx, double cy, double r)
{
    if (r == 0)
        return {x, y};
    if (r == 0.25)
        return {(cx - cy) + y, (cx + cy) - x};
    if (r == 0.5)
        return {(cx + cx) - x, (cy + cy) - y};
    if (r == 0.75)
        return {(cx + cy) - y, (cy - cx) + x};
    const double f = r - std::trunc(r);
    const double theta = (f + f) * 3.141592653589793;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double dx = x - cx;
    const double dy = y - cy;
    return {RoundTo5Places((dx * c + cx) + dy * s), RoundTo5Places((dy * c + cy) - dx * s)};
}

} // namespace

double ConvertUnits(double length, int32_t fromUnit, int32_t toUnit)
{
    if (fromUnit == kInches && toUnit == kMillimetres)
        return length * 25.4;
    if (fromUnit == kInches && toUnit == kTwips)
        return length * 1440;
    if (fromUnit == kMillimetres && toUnit == kInches)
        return length / 25.4;
    if (fromUnit == kMillimetres && toUnit == kTwips)
        return length * kTwipsPerMillimetre;
    if (fromUnit == kTwips && toUnit == kInches)
        return length / 1440;
    if (fromUnit == kTwips && toUnit == kMillimetres)
        return length / kTwipsPerMillimetre;
    return length;
}

double RoundTo5Places(double value)
{
    // Truncated in double rather than through a 32-bit integer, which would overflow from 21474.84 on.
    return std::trunc(value * 100000 + (value >= 0 ? 0.5 : -0.5)) / 100000;
}

THvzFrame MapFrameThroughPlacement(const THvzFrame &child, const PageSize &page, const THvzFrame &placement)
{
    double a = page.width;
    double b = page.height;
    if (a == 0 || b == 0)
        return THvzFrame{kRelative, 0, 0, 1, 1, 0};

    // The child as fractions of the page: its size, and its centre's offset from the page's centre.
    double sx, sy, ex, ey;
    if (child.units == kRelative) {
        sx = child.w;
        sy = child.h;
        ex = child.cx - 0.5;
        ey = child.cy - 0.5;
    } else {
        if (child.units == 0 || child.units == 1) {
            if (page.units != child.units)
                throw IllegalChildFrameUnits();
        } else if (child.units >= kInches && child.units <= kTwips) {
            if (page.units == 1 || page.units == kRelative)
                throw IllegalParentFrameUnits();
            a = ConvertUnits(a, page.units, child.units);
            b = ConvertUnits(b, page.units, child.units);
        } else {
            throw IllegalChildFrameUnits();
        }
        sx = child.w / a;
        sy = child.h / b;
        ex = (child.cx - a / 2) / a;
        ey = (child.cy - b / 2) / b;
    }

    const double gx = placement.cx;
    const double gy = placement.cy;
    const double r = placement.rotation;
    const Point p = rotatePoint(placement.w * ex + gx, placement.h * ey + gy, gx, gy, r);
    const double turns = child.rotation + r;
    return THvzFrame{placement.units, p.x, p.y, placement.w * sx, placement.h * sy,
                     turns == 0 ? 0 : turns - std::trunc(turns)};
}

} // namespace hvzImage
