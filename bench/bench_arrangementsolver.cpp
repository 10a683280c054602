// The arrangement solver, which a composite page runs on a worker while the user waits to see it.
// - Frame: 500 subjects over three areas with 12 holes, two groups and the rest, a board, staggered
//   rows; vs_frame is the solve's time over one 60 Hz frame (goal: at most 0.1).
// - Work: the same kind of request for 125 to 2,000 subjects; ns_per_unit is the time per unit of
//   the solver's own work (cells marked by its grids plus cells given up), and the 2,000 run's
//   per_unit_vs_125 its time per unit over the 125 run's (goal: at most 1.5, no hidden growth).
// - Cancel: the time a cancel at a random moment waits for the next poll of the cancel test, over
//   the mean time of a search pass: cancel_vs_pass (goal: at most 2); worst_gap_vs_pass is the
//   longest wait seen (scheduling included) over the same.
#include "composite/arrangement.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameSeconds = 1.0 / 60;

CArrangement::AREA area(double cx, double cy, double w, double h)
{
    CArrangement::AREA a;
    a.frame = {CArrangement::UnitsMillimetres, cx, cy, w, h, 0};
    return a;
}

// Three areas (a main block with a board and two group blocks), four holes in each, two groups
// of a tenth of the subjects each.
CArrangement::REQUEST request(int subjects)
{
    CArrangement::REQUEST r;
    r.areaSet.areas = {area(150, 120, 280, 200), area(75, 290, 130, 110), area(225, 290, 130, 110)};
    r.areaSet.areas[0].board = 1;
    const std::set<CString> names[] = {{CString("blue")}, {CString("red")}};
    for (int g = 0; g < 2; ++g) {
        CArrangement::AREA &a = r.areaSet.areas[size_t(g + 1)];
        a.grouped = true;
        a.groups = names[g];
        CArrangement::GROUP group;
        group.id = g + 1;
        group.count = subjects / 10;
        group.areas = {g + 1};
        r.areaSet.groups[names[g]] = group;
    }
    for (CArrangement::AREA &a : r.areaSet.areas) {
        const hvzImage::THvzFrame &f = a.frame;
        for (int h = 0; h < 4; ++h)
            a.holes.push_back({f.units, f.cx - f.w * 0.3 + h * f.w * 0.2, f.cy + (h % 2 ? 0.2 : -0.2) * f.h, f.w * 0.08,
                               f.h * 0.1, 0});
    }
    r.cellShape = {CArrangement::UnitsRelative, 3, 4, 0};
    r.boardSize = {CArrangement::UnitsRelative, 3, 1, 0};
    r.count = subjects;
    r.flags = 3;
    return r;
}

void BM_Solve500AgainstAFrame(benchmark::State &state)
{
    const CArrangement::REQUEST r = request(500);
    std::vector<CArrangement::PLACEMENT> placements;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto result = CArrangement::Solve(r, placements, [] { return false; });
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (!result.first)
            state.SkipWithError("the request was not solved");
    }
    state.counters["vs_frame"] = seconds / double(state.iterations()) / kFrameSeconds;
}
BENCHMARK(BM_Solve500AgainstAFrame)->Unit(benchmark::kMillisecond);

// Time per unit of work by number of subjects, kept for the ratio of the largest to the smallest.
std::map<int64_t, double> &perUnit()
{
    static std::map<int64_t, double> measured;
    return measured;
}

void BM_SolveWork(benchmark::State &state)
{
    const CArrangement::REQUEST r = request(int(state.range(0)));
    std::vector<CArrangement::PLACEMENT> placements;
    CArrangement::SOLVE_WORK work;
    double seconds = 0;
    int64_t units = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        CArrangement::Solve(
            r, placements, [] { return false; }, &work);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        units += work.cells;
    }
    const double ns = seconds * 1e9 / double(units);
    perUnit()[state.range(0)] = ns;
    state.counters["ns_per_unit"] = ns;
    state.counters["units"] = double(work.cells);
    state.counters["passes"] = double(work.passes);
    if (perUnit().count(125) && state.range(0) != 125)
        state.counters["per_unit_vs_125"] = ns / perUnit()[125];
}
BENCHMARK(BM_SolveWork)->Arg(125)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_CancelLatency(benchmark::State &state)
{
    const CArrangement::REQUEST r = request(2000);
    std::vector<CArrangement::PLACEMENT> placements;
    CArrangement::SOLVE_WORK work;
    double latency = 0;
    double worst = 0;
    double passSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto last = start;
        double sum = 0;
        double squares = 0;
        CArrangement::Solve(
            r, placements,
            [&] {
                const auto now = Clock::now();
                const double gap = std::chrono::duration<double>(now - last).count();
                sum += gap;
                squares += gap * gap;
                worst = std::max(worst, gap);
                last = now;
                return false;
            },
            &work);
        passSeconds += std::chrono::duration<double>(Clock::now() - start).count() / double(work.passes);
        // A cancel at a random moment waits on average half the gap it falls into.
        latency += squares / (2 * sum);
    }
    state.counters["cancel_vs_pass"] = latency / passSeconds;
    state.counters["worst_gap_vs_pass"] = worst / (passSeconds / double(state.iterations()));
}
BENCHMARK(BM_CancelLatency)->Unit(benchmark::kMillisecond);

} // namespace
