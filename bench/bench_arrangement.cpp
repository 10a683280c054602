// The arrangement object around the solver, as a composite page uses it on every layout:
// - Stored: Compute answered from a stored text, against reading that text alone with
//   PartsFromText; stored_vs_read (goal: at most 1.2, no thread started for a stored answer).
// - Key: MakeCacheKey of a 500-subject request (eight areas, holes, groups and 500 subject ids),
//   against MD5 of as many bytes; key_vs_md5 (goal: at most 2).
// - Worker: Compute to done with a solve that returns at once, against starting and joining a
//   std::thread; worker_vs_thread (goal: at most 1.5).
#include "composite/arrangement.h"
#include "foundation/text/md5.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

CArrangement::REQUEST request(int subjects, int areas)
{
    CArrangement::REQUEST r;
    for (int i = 0; i < areas; ++i) {
        CArrangement::AREA a;
        a.frame = {CArrangement::UnitsMillimetres, 60.0 + 130 * (i % 4), 50.0 + 110 * (i / 4), 120, 100, 0};
        for (int h = 0; h < 3; ++h)
            a.holes.push_back({a.frame.units, a.frame.cx - 30 + 30 * h, a.frame.cy, 8, 8, 0});
        if (i > 0) {
            a.grouped = true;
            a.groups = {CString(i % 2 ? "Blue" : "Red")};
        }
        r.areaSet.areas.push_back(a);
    }
    for (int g = 0; g < 2; ++g) {
        CArrangement::GROUP group;
        group.id = g;
        group.count = subjects / 10;
        for (int i = 1 + g; i < areas; i += 2)
            group.areas.insert(i);
        r.areaSet.groups[{CString(g == 0 ? "Blue" : "Red")}] = group;
    }
    for (int s = 0; s < subjects; ++s)
        r.areaSet.subjectGroups[CString(QString::number(s))] = s % 10 == 0 ? 0 : -1;
    r.cellShape = {CArrangement::UnitsRelative, 3, 4, 0};
    r.count = subjects;
    r.flags = 1;
    return r;
}

// A cache that holds one text for every key.
class OneText : public CArrangement::CACHE {
public:
    explicit OneText(const CString &text) : m_text(text) {}
    CString Lookup(const CString &) override { return m_text; }
    void Store(const CString &, const CString &) override {}

private:
    CString m_text;
};

void BM_ComputeFromStoredText(benchmark::State &state)
{
    const CArrangement::REQUEST r = request(500, 3);
    std::vector<CArrangement::PLACEMENT> placements;
    CArrangement::Solve(r, placements, [] { return false; });
    const CString text = CArrangement::PartsToText(placements);
    OneText cache(text);
    CArrangement arrangement(&cache);
    double computing = 0;
    double reading = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        arrangement.Compute(r.areaSet, r.cellShape, r.count, r.flags, 0, 0, r.boardSize);
        if (!arrangement.IsDone())
            state.SkipWithError("the stored text was not taken");
        computing += since(start);
        start = Clock::now();
        benchmark::DoNotOptimize(CArrangement::PartsFromText(text));
        reading += since(start);
    }
    state.counters["stored_vs_read"] = computing / reading;
}
BENCHMARK(BM_ComputeFromStoredText)->Unit(benchmark::kMicrosecond);

void BM_CacheKey500(benchmark::State &state)
{
    const CArrangement::REQUEST r = request(500, 8);
    const std::string bytes = CArrangement::RequestKeyBytes(r);
    double keying = 0;
    double hashing = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(CArrangement::MakeRequestKey(r));
        keying += since(start);
        start = Clock::now();
        uint8_t digest[16];
        MD5Digest(digest, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(digest);
        hashing += since(start);
    }
    state.counters["bytes"] = double(bytes.size());
    state.counters["key_vs_md5"] = keying / hashing;
}
BENCHMARK(BM_CacheKey500)->Unit(benchmark::kMicrosecond);

void BM_WorkerRoundTrip(benchmark::State &state)
{
    const CArrangement::REQUEST r = request(10, 1);
    CArrangement arrangement(nullptr, [](const CArrangement::REQUEST &, std::vector<CArrangement::PLACEMENT> &,
                                         const std::function<bool()> &) { return std::make_pair(true, CString()); });
    double computing = 0;
    double threads = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        arrangement.Compute(r.areaSet, r.cellShape, r.count, r.flags, 0, 0, r.boardSize);
        arrangement.WaitAndStore();
        computing += since(start);
        start = Clock::now();
        std::thread([] {}).join();
        threads += since(start);
    }
    state.counters["worker_vs_thread"] = computing / threads;
}
BENCHMARK(BM_WorkerRoundTrip)->Unit(benchmark::kMicrosecond);

} // namespace
