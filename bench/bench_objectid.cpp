// Id-keyed maps ordered by IdLess, as every job list keeps them.
#include "model/objectid.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace {

// Times filling and searching a std::map of 100,000 string ids ordered by IdLess. Both benchmarks
// get their ids from MakeIds, whose fixed seed gives them the same keys in the same order on each
// run, and both count ids as items, so the rates read as inserts or lookups per second.
constexpr int Ids = 100000;

// Mostly numeric ids, as jobs number their objects, with some text keys among them, shuffled.
std::vector<CString> MakeIds()
{
    std::vector<CString> ids;
    // Ids 0, 10 and 20 become "S0-key", "S10-key" and "S20-key", while 11 stays "11", so no two
    // are the same.
    for (int i = 0; i < Ids; ++i)
        ids.push_back(i % 10 == 0 ? CString(QStringLiteral("S%1-key").arg(i)) : CString(QString::number(i)));
    std::shuffle(ids.begin(), ids.end(), std::mt19937(42));
    return ids;
}

void BuildMap(benchmark::State &state)
{
    const std::vector<CString> ids = MakeIds();
    for (auto _ : state) {
        std::map<CString, int, IdLess> map;
        for (int i = 0; i < Ids; ++i)
            map.emplace(ids[size_t(i)], i);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * Ids);
}
BENCHMARK(BuildMap)->Unit(benchmark::kMillisecond);

void LookUp(benchmark::State &state)
{
    const std::vector<CString> ids = MakeIds();
    std::map<CString, int, IdLess> map;
    for (int i = 0; i < Ids; ++i)
        map.emplace(ids[size_t(i)], i);
    for (auto _ : state) {
        int64_t sum = 0;
        // Each id was inserted above, so find has an entry to answer and its result is used
        // without a check against end().
        for (const CString &id : ids)
            sum += map.find(id)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * Ids);
}
BENCHMARK(LookUp)->Unit(benchmark::kMillisecond);

} // namespace
