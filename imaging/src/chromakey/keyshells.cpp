/*
 * Builds the fixed set of directions that the shell radii are indexed by, and turns an arbitrary
 * direction into weights over them. The set is made once and shared by all callers; its order
 * gives each stored radius its meaning, so changing it would reinterpret existing profiles. Shells
 * start as spheres, and their limits are restored only when enforceInvariants is called.
 */
#include "imaging/src/chromakey/keyshells.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace imaging {

namespace {

// The radii of a profile that gives none: a key around the key colour's neighbourhood.
constexpr double kDefaultInner = 30;
// 1.8 times the inner default, and the outer one is 1.6 times this: the ratios keytuning.cpp also
// uses.
constexpr double kDefaultMiddle = 54;
constexpr double kDefaultOuter = 86.4;

std::array<Direction, kShellDirections> makeDirections()
{
    const double phi = (1 + std::sqrt(5.0)) / 2;
    const std::array<Direction, 12> corners = {{{-1, phi, 0},
                                                {1, phi, 0},
                                                {-1, -phi, 0},
                                                {1, -phi, 0},
                                                {0, -1, phi},
                                                {0, 1, phi},
                                                {0, -1, -phi},
                                                {0, 1, -phi},
                                                {phi, 0, -1},
                                                {phi, 0, 1},
                                                {-phi, 0, -1},
                                                {-phi, 0, 1}}};
    std::vector<Direction> points(corners.begin(), corners.end());
    // Edges join corners at the smallest distance (2); their midpoints follow, by corner pairs.
    for (int i = 0; i < 12; ++i)
        for (int j = i + 1; j < 12; ++j) {
            const Direction &a = corners[i], &b = corners[j];
            const double d2 =
                (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
            // With these coordinates neighbouring corners are exactly 2 apart, and the next
            // nearest pair has a squared distance of about 10.5, so the tolerance only absorbs
            // rounding.
            if (std::abs(d2 - 4) < 1e-9)
                points.push_back({(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2});
        }
    std::array<Direction, kShellDirections> unit{};
    for (int i = 0; i < kShellDirections; ++i) {
        const Direction &p = points[size_t(i)];
        const double n = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        // Midpoints lie nearer the centre than corners (1.618 against 1.902), so each point is
        // scaled to length 1.
        unit[size_t(i)] = {p[0] / n, p[1] / n, p[2] / n};
    }
    return unit;
}

} // namespace

KeyShells::KeyShells()
{
    inner.fill(kDefaultInner);
    middle.fill(kDefaultMiddle);
    outer.fill(kDefaultOuter);
}

void KeyShells::enforceInvariants()
{
    for (int i = 0; i < kShellDirections; ++i) {
        double &o = outer[size_t(i)], &m = middle[size_t(i)], &n = inner[size_t(i)];
        // About 1.02, the least middle radius that leaves room for an inner radius of 1; it keeps
        // the lower bounds of the clamps below from passing the upper ones.
        const double smallestMiddle = kSmallestInnerRadius / kInnerToMiddle;
        o = std::clamp(std::isfinite(o) ? o : kDefaultOuter, smallestMiddle, kLargestOuterRadius);
        // Each radius is capped by the one just settled, so the order matters: outer 50, middle
        // 80, inner 60 become 50, 50 and 49. NaN and infinity take the default first, as clamp
        // would let NaN through.
        m = std::clamp(std::isfinite(m) ? m : kDefaultMiddle, smallestMiddle, o);
        n = std::clamp(std::isfinite(n) ? n : kDefaultInner, kSmallestInnerRadius, kInnerToMiddle * m);
    }
}

const std::array<Direction, kShellDirections> &shellDirections()
{
    static const std::array<Direction, kShellDirections> directions = makeDirections();
    return directions;
}

void shellWeights(const Direction &unit, ShellWeights &weights)
{
    const auto &v = shellDirections();
    double sum = 0;
    for (int i = 0; i < kShellDirections; ++i) {
        const double d =
            std::max(0.0, unit[0] * v[size_t(i)][0] + unit[1] * v[size_t(i)][1] + unit[2] * v[size_t(i)][2]);
        const double d2 = d * d, d4 = d2 * d2;
        // The eighth power favours near vertices: before normalising, one 30 degrees away weighs
        // about 0.32, one at 60 degrees about 0.004.
        weights[size_t(i)] = float(d4 * d4);
        sum += weights[size_t(i)];
    }
    // Some vertex lies within 38 degrees of any direction, so the sum is never 0.
    for (float &w : weights)
        w = float(w / sum);
}

} // namespace imaging
