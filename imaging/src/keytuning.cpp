#include "imaging/src/keytuning.h"

#include "imaging/src/keysample.h"
#include "imaging/src/keyspace.h"

#include <algorithm>
#include <cmath>

namespace imaging {

namespace {

constexpr double kReachDegrees = 40;
constexpr double kHundredths = 100;
constexpr int kSearchSteps = 40;
constexpr int kBoundRounds = 3;
// The most the vertices around one colour are scaled beyond its own factor.
constexpr double kLargestGain = 4;
constexpr double kSpreadPercentile = 0.98;
constexpr double kMiddleOverInner = 1.8;
constexpr double kOuterOverMiddle = 1.6;
// The least inner radius a spread gives: about the noise of a well lit screen.
constexpr double kLeastSpread = 10;

double degrees(double radians)
{
    return radians * 180 / M_PI;
}

double dot(const Direction &a, const Direction &b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The offset of a colour from the profile's key colour in the keying space.
Direction offsetOf(const KeyProfile &profile, COLORREF colour)
{
    const double weight = profile.lumaWeight / kHundredths;
    const Direction p = keySpacePoint(colour, weight), k = keySpacePoint(profile.key, weight);
    return {p[0] - k[0], p[1] - k[1], p[2] - k[2]};
}

double lengthOf(const Direction &v)
{
    return std::sqrt(dot(v, v));
}

// The falloff weight of each vertex for a unit direction.
ShellRadii falloff(const Direction &unit)
{
    const auto &vertices = shellDirections();
    ShellRadii weights{};
    for (int i = 0; i < kShellDirections; ++i) {
        const double angle = degrees(std::acos(std::clamp(dot(unit, vertices[size_t(i)]), -1.0, 1.0)));
        weights[size_t(i)] = angle < kReachDegrees ? std::cos(angle / kReachDegrees * M_PI / 2) : 0;
    }
    return weights;
}

ShellRadii &radiiOf(KeyShells &shells, Shell shell)
{
    return shell == Shell::Inner ? shells.inner : shell == Shell::Middle ? shells.middle : shells.outer;
}

// Pushes the other shells out of the way of the one kept, then brings all within the invariants.
void settle(KeyShells &shells, Shell kept)
{
    for (size_t i = 0; i < size_t(kShellDirections); ++i) {
        double &n = shells.inner[i], &m = shells.middle[i], &o = shells.outer[i];
        if (kept == Shell::Inner)
            m = std::max(m, n / kInnerToMiddle);
        if (kept == Shell::Outer)
            m = std::min(m, o);
        if (kept != Shell::Outer)
            o = std::max(o, m);
        if (kept != Shell::Inner)
            n = std::min(n, kInnerToMiddle * m);
    }
    shells.enforceInvariants();
}

// Moves one shell's radii towards `to` by their falloff weights, only ever in the bound's way.
ShellRadii movedTowards(const ShellRadii &radii, const ShellRadii &weights, double to, bool atLeast)
{
    ShellRadii moved = radii;
    for (size_t i = 0; i < size_t(kShellDirections); ++i) {
        const double towards = radii[i] + weights[i] * (to - radii[i]);
        moved[i] = atLeast ? std::max(radii[i], towards) : std::min(radii[i], towards);
    }
    return moved;
}

// The share-th value of the values (reordered).
double percentile(std::vector<double> &values, double share)
{
    const auto nth = values.begin() + std::ptrdiff_t(share * double(values.size() - 1));
    std::nth_element(values.begin(), nth, values.end());
    return *nth;
}

} // namespace

void boundShell(KeyProfile &profile, Shell shell, const std::vector<COLORREF> &colours, double factor, bool atLeast)
{
    ShellRadii &radii = radiiOf(profile.shells, shell);
    // A colour met early may be unmet by the radii a later one moves, and a colour unmet for the
    // radii around it may be met once those have moved too: a few rounds over them all.
    for (int round = 0; round < kBoundRounds; ++round) {
        bool moved = false;
        for (const COLORREF colour : colours) {
            const Direction v = offsetOf(profile, colour);
            const double rho = lengthOf(v);
            if (rho <= 0)
                continue;
            const Direction unit = {v[0] / rho, v[1] / rho, v[2] / rho};
            ShellWeights interpolation;
            shellWeights(unit, interpolation);
            const double target = factor * rho;
            const auto meets = [&](const ShellRadii &r) {
                const double radius = shellRadius(r, interpolation);
                return atLeast ? radius >= target : radius <= target;
            };
            if (meets(radii))
                continue;
            // Vertices beyond the falloff still weigh in the radius between them, so the vertices
            // moved overshoot the target: the least overshoot that meets it, by bisection.
            const ShellRadii weights = falloff(unit);
            double near = target, far = atLeast ? kLargestOuterRadius : 0;
            if (meets(movedTowards(radii, weights, far, atLeast))) {
                for (int step = 0; step < kSearchSteps; ++step) {
                    const double mid = (near + far) / 2;
                    (meets(movedTowards(radii, weights, mid, atLeast)) ? far : near) = mid;
                }
            }
            radii = movedTowards(radii, weights, far, atLeast);
            settle(profile.shells, shell);
            moved = true;
        }
        if (!moved)
            break;
    }
    canonicalise(profile);
}

void scaleShells(KeyProfile &profile, const std::vector<COLORREF> &colours, const ShellExponents &exponents)
{
    ShellRadii reach{};
    ShellWeights interpolation{};
    for (const COLORREF colour : colours) {
        const Direction v = offsetOf(profile, colour);
        const double rho = lengthOf(v);
        if (rho <= 0)
            continue;
        const Direction unit = {v[0] / rho, v[1] / rho, v[2] / rho};
        const ShellRadii weights = falloff(unit);
        for (size_t i = 0; i < size_t(kShellDirections); ++i)
            reach[i] = std::max(reach[i], weights[i]);
        shellWeights(unit, interpolation);
    }
    // One colour's own direction takes the whole factor: vertices beyond the falloff weigh in the
    // radius there, so those within it take more, by the least gain that does it.
    const bool oneDirection = colours.size() == 1;
    const std::pair<Shell, double> scales[] = {
        {Shell::Inner, exponents.inner}, {Shell::Middle, exponents.middle}, {Shell::Outer, exponents.outer}};
    for (const auto &[shell, exponent] : scales) {
        ShellRadii &radii = radiiOf(profile.shells, shell);
        const auto scaled = [&](double gain) {
            ShellRadii r = radii;
            for (size_t i = 0; i < size_t(kShellDirections); ++i)
                r[i] *= std::exp2(exponent * gain * reach[i]);
            return r;
        };
        double gain = 1;
        if (oneDirection && exponent != 0) {
            const double wanted = std::exp2(exponent) * shellRadius(radii, interpolation);
            const auto reaches = [&](double g) {
                const double radius = shellRadius(scaled(g), interpolation);
                return exponent > 0 ? radius >= wanted : radius <= wanted;
            };
            double near = 1, far = kLargestGain;
            if (reaches(far)) {
                for (int step = 0; step < kSearchSteps; ++step) {
                    const double mid = (near + far) / 2;
                    (reaches(mid) ? far : near) = mid;
                }
            }
            gain = far;
        }
        radii = scaled(gain);
    }
    const auto largest = std::max_element(std::begin(scales), std::end(scales), [](const auto &a, const auto &b) {
        return std::abs(a.second) < std::abs(b.second);
    });
    settle(profile.shells, largest->first);
    canonicalise(profile);
}

KeyShells shellsFromSpread(const KeyProfile &profile, const std::vector<COLORREF> &colours, double background,
                           double foreground)
{
    const auto &vertices = shellDirections();
    const double coneCosine = std::cos(kReachDegrees * M_PI / 180);
    std::vector<std::vector<double>> cones(kShellDirections);
    std::vector<double> all;
    all.reserve(colours.size());
    for (const COLORREF colour : colours) {
        const Direction v = offsetOf(profile, colour);
        const double rho = lengthOf(v);
        all.push_back(rho);
        if (rho <= 0)
            continue;
        for (size_t i = 0; i < size_t(kShellDirections); ++i)
            if (dot(v, vertices[i]) >= coneCosine * rho)
                cones[i].push_back(rho);
    }
    const double overall = all.empty() ? 0 : percentile(all, kSpreadPercentile);
    KeyShells shells;
    for (size_t i = 0; i < size_t(kShellDirections); ++i) {
        const double spread = cones[i].empty() ? overall : percentile(cones[i], kSpreadPercentile);
        shells.inner[i] = std::max(kLeastSpread, spread) * (1 + background);
        shells.middle[i] = shells.inner[i] * (kMiddleOverInner - foreground);
        shells.outer[i] = shells.middle[i] * kOuterOverMiddle;
    }
    shells.enforceInvariants();
    return shells;
}

bool autoKey(KeyProfile &profile, const std::vector<COLORREF> &colours, double background, double foreground)
{
    std::vector<COLORREF> cluster;
    const std::optional<COLORREF> key = dominantKey(colours, cluster);
    if (!key)
        return false;
    profile.key = *key;
    profile.shells = shellsFromSpread(profile, cluster, background, foreground);
    return true;
}

void canonicalise(KeyProfile &profile)
{
    profile = *readKeyProfile(QString::fromLatin1(writeKeyProfile(profile)));
}

} // namespace imaging
