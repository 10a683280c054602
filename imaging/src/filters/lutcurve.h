#pragma once
// The tone curves of a look-up table (imaging/include/hvz/lut.h): their rules and the column of the
// table one curve makes, by the monotone cubic of Fritsch and Carlson described there.
#include "imaging/include/hvz/lut.h"

#include <array>
#include <cstdint>
#include <vector>

namespace imaging {

using LutCurve = std::vector<LutPoint>;
using LutColumn = std::array<uint8_t, 256>;

// The curve through (0, 0) and (255, 255).
LutCurve identityCurve();
// Whether the points make a curve: 2 to 32 of them, x strictly increasing from 0 to 255.
bool isValidCurve(const LutPoint *points, size_t count);
// The column of a valid curve.
LutColumn curveColumn(const LutCurve &curve);

} // namespace imaging
