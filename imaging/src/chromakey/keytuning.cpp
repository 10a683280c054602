#include "imaging/src/chromakey/keytuning.h"

#include "imaging/src/chromakey/keysample.h"
#include "imaging/src/chromakey/keyspace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <numeric>
#include <optional>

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
// Radii already in whole tenths stay as they are when rounded.
constexpr double kRoundingSlack = 1e-6;
// The side of the cube of colours around the key colour counted by distinct colour.
constexpr int kNearSide = 64;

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

// The colour's offset from the profile's key as a unit direction and a length; false for no offset.
bool directionOf(const KeyProfile &profile, COLORREF colour, Direction &unit, double &length)
{
    const Direction v = offsetOf(profile, colour);
    length = lengthOf(v);
    if (length <= 0)
        return false;
    unit = {v[0] / length, v[1] / length, v[2] / length};
    return true;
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

} // namespace

void boundShell(KeyProfile &profile, Shell shell, const std::vector<COLORREF> &colours, double factor, bool atLeast)
{
    ShellRadii &radii = radiiOf(profile.shells, shell);
    // A colour met early may be unmet by the radii a later one moves, and a colour unmet for the
    // radii around it may be met once those have moved too: a few rounds over them all.
    for (int round = 0; round < kBoundRounds; ++round) {
        bool moved = false;
        for (const COLORREF colour : colours) {
            Direction unit{};
            double rho = 0;
            if (!directionOf(profile, colour, unit, rho))
                continue;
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
            // The profile keeps radii in tenths: rounded the bound's way, so that it still holds.
            for (double &radius : radii)
                radius = (atLeast ? std::ceil(radius * kRadiusTenths - kRoundingSlack)
                                  : std::floor(radius * kRadiusTenths + kRoundingSlack)) /
                         kRadiusTenths;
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
        Direction unit{};
        double rho = 0;
        if (!directionOf(profile, colour, unit, rho))
            continue;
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
    for (const auto &scale : scales) {
        // A plain copy: lambdas may not capture a structured binding before C++20.
        const double exponent = scale.second;
        ShellRadii &radii = radiiOf(profile.shells, scale.first);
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
    // Distances are counted in tenths (the radii's own precision) per direction's cone, the last row
    // counting them all.
    constexpr int kRows = kShellDirections + 1;
    constexpr int kSteps = int(kLargestOuterRadius * kRadiusTenths) + 1;
    const auto &directions = shellDirections();
    float vertex[3][kShellDirections];
    for (int i = 0; i < kShellDirections; ++i)
        for (int c = 0; c < 3; ++c)
            vertex[c][i] = float(directions[size_t(i)][size_t(c)]);
    const float coneCosine = float(std::cos(kReachDegrees * M_PI / 180));
    const double weight = profile.lumaWeight / kHundredths;
    const Direction key = keySpacePoint(profile.key, weight);
    std::vector<uint32_t> counts(size_t(kRows) * kSteps);
    const auto count = [&](COLORREF colour, uint32_t times) {
        const Direction p = keySpacePoint(colour, weight);
        const float v[3] = {float(p[0] - key[0]), float(p[1] - key[1]), float(p[2] - key[2])};
        const float rho = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        const size_t step = size_t(std::min(std::lround(rho * kRadiusTenths), long(kSteps - 1)));
        counts[size_t(kShellDirections) * kSteps + step] += times;
        for (int i = 0; i < kShellDirections; ++i)
            if (rho > 0 && v[0] * vertex[0][i] + v[1] * vertex[1][i] + v[2] * vertex[2][i] >= coneCosine * rho)
                counts[size_t(i) * kSteps + step] += times;
    };
    // A screen's colours repeat: those near the key colour are counted once per distinct colour, in
    // a table of the channel differences from it, the others one by one.
    // Zeroed by the allocator, so that only the pages of the cells met are ever touched.
    const std::unique_ptr<uint32_t[], decltype(&std::free)> near(
        static_cast<uint32_t *>(std::calloc(size_t(kNearSide) * kNearSide * kNearSide, sizeof(uint32_t))), &std::free);
    if (!near)
        throw std::bad_alloc();
    // The cells met, so that only they are counted rather than the whole, mostly empty, cube.
    std::vector<uint32_t> met;
    const int keyRgb[3] = {GetRValue(profile.key), GetGValue(profile.key), GetBValue(profile.key)};
    // Differences below the cube wrap round to large unsigned values: one test for all three.
    static_assert((kNearSide & (kNearSide - 1)) == 0, "the side is a power of two");
    const auto nearIndex = [&](COLORREF colour) -> long {
        const unsigned d[3] = {unsigned(GetRValue(colour) - keyRgb[0] + kNearSide / 2),
                               unsigned(GetGValue(colour) - keyRgb[1] + kNearSide / 2),
                               unsigned(GetBValue(colour) - keyRgb[2] + kNearSide / 2)};
        if ((d[0] | d[1] | d[2]) >= unsigned(kNearSide))
            return -1;
        return (long(d[0]) * kNearSide + long(d[1])) * kNearSide + long(d[2]);
    };
    for (const COLORREF colour : colours) {
        const long index = nearIndex(colour);
        if (index >= 0) {
            if (near[size_t(index)]++ == 0)
                met.push_back(uint32_t(index));
        } else
            count(colour, 1);
    }
    for (const uint32_t index : met) {
        const int d[3] = {int(index / (kNearSide * kNearSide)), int(index / kNearSide % kNearSide),
                          int(index % kNearSide)};
        count(RGB(BYTE(keyRgb[0] + d[0] - kNearSide / 2), BYTE(keyRgb[1] + d[1] - kNearSide / 2),
                  BYTE(keyRgb[2] + d[2] - kNearSide / 2)),
              near[index]);
    }
    // The share-th distance of a row, or none for an empty one.
    const auto percentile = [&](int row) -> std::optional<double> {
        const uint32_t *r = counts.data() + size_t(row) * kSteps;
        const uint64_t total = std::accumulate(r, r + kSteps, uint64_t(0));
        if (total == 0)
            return std::nullopt;
        const uint64_t wanted = uint64_t(kSpreadPercentile * double(total - 1)) + 1;
        uint64_t seen = 0;
        int step = 0;
        while ((seen += r[step]) < wanted)
            ++step;
        return step / kRadiusTenths;
    };
    const double overall = percentile(kShellDirections).value_or(0);
    KeyShells shells;
    for (size_t i = 0; i < size_t(kShellDirections); ++i) {
        const double spread = percentile(int(i)).value_or(overall);
        shells.inner[i] = std::max(kLeastSpread, spread) * (1 + background);
        shells.middle[i] = shells.inner[i] * (kMiddleOverInner - foreground);
        shells.outer[i] = shells.middle[i] * kOuterOverMiddle;
    }
    shells.enforceInvariants();
    return shells;
}

bool autoKey(KeyProfile &profile, std::vector<COLORREF> colours, double background, double foreground)
{
    const std::optional<COLORREF> key = dominantKey(colours);
    if (!key)
        return false;
    profile.key = *key;
    profile.shells = shellsFromSpread(profile, colours, background, foreground);
    return true;
}

QByteArray canonicalise(KeyProfile &profile)
{
    QByteArray text = writeKeyProfile(profile);
    profile = *readKeyProfile(QString::fromLatin1(text));
    return text;
}

} // namespace imaging
