#pragma once
// The three nested star-shaped shells of a chroma key around its key colour: inner (detail), middle
// (transparency) and outer (spill). Each is a radius per direction, held at the 42 vertices of a
// level-1 icosphere (the 12 vertices of the icosahedron, then the midpoints of its 30 edges, in the
// fixed order of keyshells.cpp) and interpolated between them with the weights max(0, d·vᵢ)⁸.
#include <array>

namespace imaging {

constexpr int kShellDirections = 42;
constexpr double kSmallestInnerRadius = 1;
constexpr double kInnerToMiddle = 0.98; // the inner radius is at most this share of the middle one
constexpr double kLargestOuterRadius = 400;
// Radii are kept in whole tenths: stored as tenths, rounded to them when tuned.
constexpr double kRadiusTenths = 10;

using ShellRadii = std::array<double, kShellDirections>;
using Direction = std::array<double, 3>;

struct KeyShells {
    ShellRadii inner, middle, outer;
    KeyShells();
    // Brings every direction within 1 ≤ inner ≤ 0.98·middle, middle ≤ outer ≤ 400, keeping the outer
    // radius first, then the middle one, then the inner one where they clash.
    void enforceInvariants();
};

// The unit vectors of the 42 directions.
const std::array<Direction, kShellDirections> &shellDirections();

// The interpolation weights of a unit direction, normalised to sum to 1.
using ShellWeights = std::array<float, kShellDirections>;
void shellWeights(const Direction &unit, ShellWeights &weights);

inline double shellRadius(const ShellRadii &radii, const ShellWeights &weights)
{
    double r = 0;
    for (int i = 0; i < kShellDirections; ++i)
        r += weights[i] * radii[i];
    return r;
}

} // namespace imaging
