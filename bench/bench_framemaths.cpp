// MapFrameIntoParent against the same arithmetic written inline here, over 10,000, 100,000 and
// 1,000,000 relative child frames placed into millimetre parents: upright parents (most pages) and
// parents at free turns (through cosine, sine and the rounding to five places). The counter
// vs_inline is the call's time over the inline arithmetic's (goal: at most 1.2 at 1,000,000). Both
// are compiled without fused multiply-add (imaging passes -ffp-contract=off on to what links it) and
// must give the same bits.
#include "bench/benchsupport.h"
#include "imaging/include/hvz/framemaths.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using bench::Clock;
using hvzImage::THvzFrame;

constexpr int kParents = 64;

double roundTo5Places(double v)
{
    return std::trunc(v * 100000 + (v >= 0 ? 0.5 : -0.5)) / 100000;
}

// A relative child in a parent in other units, by hand: measured from the parent's top-left corner,
// turned with the parent about its centre, its rotation the fraction of the summed turns.
inline THvzFrame placeInline(const THvzFrame &p, const THvzFrame &c)
{
    double x = (p.cx - p.w * 0.5) + c.cx * p.w;
    double y = (p.cy - p.h * 0.5) + c.cy * p.h;
    const double r = p.rotation;
    if (r == 0.25) {
        const double x0 = x;
        x = (p.cx - p.cy) + y;
        y = (p.cx + p.cy) - x0;
    } else if (r == 0.5) {
        x = (p.cx + p.cx) - x;
        y = (p.cy + p.cy) - y;
    } else if (r == 0.75) {
        const double x0 = x;
        x = (p.cx + p.cy) - y;
        y = (p.cy - p.cx) + x0;
    } else if (r != 0) {
        const double f = r - std::trunc(r);
        const double theta = (f + f) * 3.141592653589793;
        const double cs = std::cos(theta);
        const double sn = std::sin(theta);
        const double dx = x - p.cx;
        const double dy = y - p.cy;
        x = roundTo5Places((dx * cs + p.cx) + dy * sn);
        y = roundTo5Places((dy * cs + p.cy) - dx * sn);
    }
    const double turns = r + c.rotation;
    return {p.units, x, y, p.w * c.w, p.h * c.h, turns == 0 ? 0 : turns - std::trunc(turns)};
}

// Field by field: the padding after the unit code holds nothing.
bool sameBits(const THvzFrame &a, const THvzFrame &b)
{
    const double x[] = {a.cx, a.cy, a.w, a.h, a.rotation};
    const double y[] = {b.cx, b.cy, b.w, b.h, b.rotation};
    return a.units == b.units && std::memcmp(x, y, sizeof x) == 0;
}

void Measure(benchmark::State &state, bool turnedParents)
{
    const size_t count = size_t(state.range(0));
    std::mt19937_64 random(83);
    std::uniform_real_distribution<double> fraction(0, 1);
    std::vector<THvzFrame> parents, children(count);
    for (int i = 0; i < kParents; ++i)
        parents.push_back({4, 100 + 100 * fraction(random), 100 + 100 * fraction(random), 50 + 100 * fraction(random),
                           50 + 100 * fraction(random), turnedParents ? fraction(random) : 0});
    for (THvzFrame &c : children)
        c = {2, fraction(random), fraction(random), fraction(random), fraction(random), 0};
    std::vector<THvzFrame> called(count), inlined(count);

    double callTime = 0, inlineTime = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (size_t i = 0; i < count; ++i)
            called[i] = hvzImage::MapFrameIntoParent(parents[i % kParents], children[i]);
        benchmark::ClobberMemory();
        const double t = bench::Seconds(start);
        callTime += t;
        state.SetIterationTime(t);

        start = Clock::now();
        for (size_t i = 0; i < count; ++i)
            inlined[i] = placeInline(parents[i % kParents], children[i]);
        benchmark::ClobberMemory();
        inlineTime += bench::Seconds(start);
    }
    for (size_t i = 0; i < count; ++i)
        if (!sameBits(called[i], inlined[i]))
            return state.SkipWithError("the call and the inline arithmetic differ");
    state.counters["vs_inline"] = callTime / inlineTime;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}

void UprightParents(benchmark::State &state)
{
    Measure(state, false);
}

void TurnedParents(benchmark::State &state)
{
    Measure(state, true);
}

} // namespace

BENCHMARK(UprightParents)->UseManualTime()->Unit(benchmark::kMicrosecond)->RangeMultiplier(10)->Range(10000, 1000000);
BENCHMARK(TurnedParents)->UseManualTime()->Unit(benchmark::kMicrosecond)->RangeMultiplier(10)->Range(10000, 1000000);
