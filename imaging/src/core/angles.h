#pragma once
// Angles: the component's rotations are stored as fractions of a whole turn.

namespace imaging {

constexpr double kDegreesPerTurn = 360;

} // namespace imaging
