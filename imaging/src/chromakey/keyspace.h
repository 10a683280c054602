#pragma once
// The space chroma keys are measured in: a gamma-encoded sRGB colour is the point (wY·Y, U, V), Y its
// BT.601 luma, U = B − Y and V = R − Y, with the luma weighed by wY (less than hue).
#include "imaging/src/chromakey/keyshells.h"
#include "platform/types.h"

namespace imaging {

constexpr double kRedLuma = 0.299, kGreenLuma = 0.587, kBlueLuma = 0.114;

inline double lumaOf(double r, double g, double b)
{
    return kRedLuma * r + kGreenLuma * g + kBlueLuma * b;
}

// The point of a colour, lumaWeight as a fraction.
inline Direction keySpacePoint(double r, double g, double b, double lumaWeight)
{
    const double y = lumaOf(r, g, b);
    return {lumaWeight * y, b - y, r - y};
}

inline Direction keySpacePoint(COLORREF colour, double lumaWeight)
{
    return keySpacePoint(GetRValue(colour), GetGValue(colour), GetBValue(colour), lumaWeight);
}

} // namespace imaging
