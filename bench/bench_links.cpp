// Link tables with 100,000 links: inserting, looking up both sides and removing.
#include "model/objectlinks.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr int LinkCount = 100000;

// Numeric ids as the stores make them, and text keys for the one side.
struct Ids {
    std::vector<CString> many, one;
    Ids()
    {
        for (int i = 0; i < LinkCount; ++i) {
            many.push_back(CString(QString::number(i + 1)));
            one.push_back(CString(u"F") + CString(QString::number(i % 1000)));
        }
    }
};

const Ids &ids()
{
    static const Ids instance;
    return instance;
}

void ManyManyInsertLookUpRemove(benchmark::State &state)
{
    const Ids &id = ids();
    for (auto _ : state) {
        CObjectLinksManyMany table;
        for (int i = 0; i < LinkCount; ++i)
            table.AddLink(id.many[i], id.one[i]);
        size_t found = 0;
        for (int i = 0; i < LinkCount; ++i)
            found += table.GetB(id.many[i]).size() + table.HasLink(id.many[i], id.one[i]);
        for (int i = 0; i < 1000; ++i)
            found += table.GetA(id.one[i]).size();
        for (int i = 0; i < LinkCount; ++i)
            table.RemoveLink(id.many[i], id.one[i]);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * LinkCount);
}
BENCHMARK(ManyManyInsertLookUpRemove)->Unit(benchmark::kMillisecond);

void OneManyInsertLookUpRemove(benchmark::State &state)
{
    const Ids &id = ids();
    for (auto _ : state) {
        CObjectLinksOneMany table;
        for (int i = 0; i < LinkCount; ++i)
            table.Set(id.many[i], id.one[i]);
        size_t found = 0;
        for (int i = 0; i < LinkCount; ++i)
            found += table.Get(id.many[i]).GetLength();
        for (int i = 0; i < 1000; ++i)
            found += table.GetMany(id.one[i]).size();
        for (int i = 0; i < LinkCount; ++i)
            table.Remove(id.many[i]);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * LinkCount);
}
BENCHMARK(OneManyInsertLookUpRemove)->Unit(benchmark::kMillisecond);

void OneOneInsertLookUpRemove(benchmark::State &state)
{
    const Ids &id = ids();
    for (auto _ : state) {
        CObjectLinksOneOne table;
        for (int i = 0; i < LinkCount; ++i)
            table.Set(id.many[i], id.one[i] + id.many[i]);
        size_t found = 0;
        for (int i = 0; i < LinkCount; ++i)
            found += table.GetB(id.many[i]).GetLength();
        for (int i = 0; i < LinkCount; ++i)
            table.RemoveA(id.many[i]);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * LinkCount);
}
BENCHMARK(OneOneInsertLookUpRemove)->Unit(benchmark::kMillisecond);

} // namespace
