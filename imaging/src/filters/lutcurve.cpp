/*
 * Checks the points of a tone curve and samples the curve into 256 bytes. Sampling finds the
 * secant of each piece, derives a slope per point, limits the slopes and evaluates cubic Hermite
 * pieces from left to right. It relies on points that pass the validity check.
 */
#include "imaging/src/filters/lutcurve.h"

#include <algorithm>
#include <cmath>

namespace imaging {

LutCurve identityCurve()
{
    return {LutPoint{0, 0}, LutPoint{255, 255}};
}

bool isValidCurve(const LutPoint *points, size_t count)
{
    if (count < size_t(LUT_MIN_POINTS) || count > size_t(LUT_MAX_POINTS))
        return false;
    // With the ends fixed, every input from 0 to 255 falls within a piece.
    if (points[0].x != 0 || points[count - 1].x != 255)
        return false;
    for (size_t k = 1; k < count; ++k) {
        if (points[k].x <= points[k - 1].x)
            return false;
    }
    return true;
}

LutColumn curveColumn(const LutCurve &curve)
{
    const size_t n = curve.size();
    std::vector<double> secant(n - 1), slope(n);
    for (size_t k = 0; k + 1 < n; ++k)
        secant[k] = double(curve[k + 1].y - curve[k].y) / double(curve[k + 1].x - curve[k].x);
    slope[0] = secant[0];
    slope[n - 1] = secant[n - 2];
    // At a peak, a dip or beside a flat piece the slope is 0, so the curve does not overshoot the
    // point: secants 2 and -1 give 0, secants 2 and 1 give 1.5.
    for (size_t k = 1; k + 1 < n; ++k)
        slope[k] = secant[k - 1] * secant[k] <= 0 ? 0.0 : (secant[k - 1] + secant[k]) / 2;
    // Limits the slopes so that each piece stays monotone; a piece's change carries into the next.
    for (size_t k = 0; k + 1 < n; ++k) {
        if (secant[k] == 0) {
            slope[k] = slope[k + 1] = 0;
            continue;
        }
        const double a = slope[k] / secant[k], b = slope[k + 1] / secant[k];
        const double s = a * a + b * b;
        // Brings (a, b) back to length 3: 4 and 3 give s = 25 and tau = 0.6, so 2.4 and 1.8.
        if (s > 9) {
            const double tau = 3 / std::sqrt(s);
            slope[k] = tau * a * secant[k];
            slope[k + 1] = tau * b * secant[k];
        }
    }

    LutColumn column{};
    size_t k = 0;
    for (int i = 0; i < 256; ++i) {
        // As i only rises, k never steps back, and it stops at the last piece so that k + 1 stays
        // valid.
        while (k + 2 < n && i > curve[k + 1].x)
            ++k;
        const double h = double(curve[k + 1].x - curve[k].x);
        const double t = (i - curve[k].x) / h;
        const double t2 = t * t, t3 = t2 * t;
        const double v = (2 * t3 - 3 * t2 + 1) * curve[k].y + (t3 - 2 * t2 + t) * h * slope[k] +
                         (-2 * t3 + 3 * t2) * curve[k + 1].y + (t3 - t2) * h * slope[k + 1];
        column[size_t(i)] = uint8_t(std::floor(std::clamp(v, 0.0, 255.0) + 0.5));
    }
    return column;
}

} // namespace imaging
