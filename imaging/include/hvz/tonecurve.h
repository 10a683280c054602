#pragma once
// The tone curves of the picture corrections, as 256-entry tables: shared by the job's colour
// correction (the master and channel curves of its colour table) and the component's colour filters
// (their master curve). Every rounding step is fixed, so tables are equal wherever they are built.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace hvzImage {

using ToneCurve = std::array<uint8_t, 256>;

// The curve of gamma g (0 counts as 1) mapping the input window [inLo, inHi] onto the output window
// [outLo, outHi]: inputs below the window give outLo, above it outHi, and inside it
// outLo + trunc((d / inRange)^(1 / g) x outRange + 0.5) with d = i - inLo, the quotients and the
// product in single precision, the power in double narrowed to single, the 0.5 added in double;
// clamped to 0..255.
inline ToneCurve MakeToneCurve(float g, int inLo, int inHi, int outLo, int outHi)
{
    if (g == 0)
        g = 1;
    const int inRange = inHi - inLo, outRange = outHi - outLo;
    const float exponent = 1.0f / g;
    ToneCurve curve;
    for (int i = 0; i < 256; ++i) {
        int value;
        if (i < inLo) {
            value = outLo;
        } else if (i > inHi) {
            value = outHi;
        } else {
            const float q = float(i - inLo) / float(inRange);
            const float p = float(std::pow(double(q), double(exponent)));
            value = outLo + int(double(p * float(outRange)) + 0.5);
        }
        curve[size_t(i)] = uint8_t(std::clamp(value, 0, 255));
    }
    return curve;
}

// The master curve of gamma g and contrast k: with t = trunc(k x 255) / 2 (integer division), a
// contrast in 0..1 narrows the input window to [t, 255 - t], one in -1..0 (0 excluded) the output
// window to [-t, 255 + t]; any other contrast counts as none.
inline ToneCurve MakeMasterCurve(float g, float k)
{
    const int t = int(k * 255) / 2;
    if (k >= 0 && k <= 1)
        return MakeToneCurve(g, t, 255 - t, 0, 255);
    if (k >= -1 && k < 0)
        return MakeToneCurve(g, 0, 255, -t, 255 + t);
    return MakeToneCurve(g, 0, 255, 0, 255);
}

} // namespace hvzImage
