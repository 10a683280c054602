// Link tables with 100,000 links: inserting, looking up both sides and removing. The many-to-many
// table also runs a size series (5,000 to 320,000 links of subjects to ten folders on side B, so that
// each B has many partners) beside a peer of two std::set indexes of the pairs doing the same adds, checks and
// removals: goal O(log n) per link, so us_per_link stays about level and add_vs_map near 1.
#include "bench/benchsupport.h"
#include "model/objectlinks.h"

#include <benchmark/benchmark.h>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr int LinkCount = 100000;

// Numeric ids as the stores make them, and text keys for the one side.
struct Ids {
    // Entry i of both lists forms one link: for i = 1234 they hold "1235" and "F234". The first
    // list has no repeats, while each of the 1000 texts in the second occurs 100 times.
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
    // Built on the first call and then shared. The benchmarks call this before their loops, which
    // keeps making the strings out of the measured time.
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
        // Adding up the results keeps the look-ups from being optimised away. Each link gives 1
        // partner and 1 hit, so 200,000 here, and the loop below adds 1000 times 100, making
        // 300,000.
        size_t found = 0;
        for (int i = 0; i < LinkCount; ++i)
            found += table.GetB(id.many[i]).size() + table.HasLink(id.many[i], id.one[i]);
        // The first 1000 entries already cover every different id of this side.
        for (int i = 0; i < 1000; ++i)
            found += table.GetA(id.one[i]).size();
        for (int i = 0; i < LinkCount; ++i)
            table.RemoveLink(id.many[i], id.one[i]);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * LinkCount);
}
BENCHMARK(ManyManyInsertLookUpRemove)->Unit(benchmark::kMillisecond);

// Adding n subject-to-folder links (ten folders), checking each, then removing each.
void ManyManySeries(benchmark::State &state)
{
    // A fixed number of folders makes the partners per folder grow with n: 500 at 5,000 links and
    // 32,000 at 320,000. A removal that searched a folder's partners one by one would show up as a
    // rising us_per_link.
    constexpr int kFolders = 10;
    const int n = int(state.range(0));
    std::vector<CString> subjects, folders;
    for (int i = 0; i < n; ++i)
        subjects.push_back(CString(QString::number(i + 1)));
    // Folder ids continue after the subjects', 5001 to 5010 for n = 5000, so no id stands on both
    // sides.
    for (int f = 0; f < kFolders; ++f)
        folders.push_back(CString(QString::number(n + f + 1)));
    double table = 0, peer = 0;
    for (auto _ : state) {
        auto start = bench::Clock::now();
        {
            // The inner block destroys the table before the clock is read; the peer's sets are
            // treated the same way.
            CObjectLinksManyMany links;
            for (int i = 0; i < n; ++i)
                links.AddLink(subjects[size_t(i)], folders[size_t(i % kFolders)]);
            size_t found = 0;
            for (int i = 0; i < n; ++i)
                found += links.HasLink(subjects[size_t(i)], folders[size_t(i % kFolders)]);
            for (int i = 0; i < n; ++i)
                links.RemoveLink(subjects[size_t(i)], folders[size_t(i % kFolders)]);
            if (found != size_t(n))
                state.SkipWithError("links missing");
        }
        table += bench::Seconds(start);
        start = bench::Clock::now();
        {
            // The same pairs in both orders, so that partners could be found from either side.
            // Every add and removal has to touch both sets.
            std::set<std::pair<CString, CString>> byA, byB;
            for (int i = 0; i < n; ++i) {
                const CString &a = subjects[size_t(i)], &b = folders[size_t(i % kFolders)];
                // The second set is touched only if the pair was new to the first.
                if (byA.emplace(a, b).second)
                    byB.emplace(b, a);
            }
            size_t found = 0;
            for (int i = 0; i < n; ++i)
                found += byA.count({subjects[size_t(i)], folders[size_t(i % kFolders)]});
            for (int i = 0; i < n; ++i) {
                const CString &a = subjects[size_t(i)], &b = folders[size_t(i % kFolders)];
                byA.erase({a, b});
                byB.erase({b, a});
            }
            benchmark::DoNotOptimize(found);
        }
        peer += bench::Seconds(start);
    }
    // Seconds per iteration and link, in microseconds: 0.5 s over 10 iterations of 5,000 links
    // gives 10. It covers adding, checking and removing together, as does the ratio below.
    state.counters["us_per_link"] = table / double(state.iterations()) / n * 1e6;
    state.counters["add_vs_map"] = peer > 0 ? table / peer : 0;
}
BENCHMARK(ManyManySeries)->Arg(5000)->Arg(20000)->Arg(80000)->Arg(320000)->Unit(benchmark::kMillisecond);

void OneManyInsertLookUpRemove(benchmark::State &state)
{
    const Ids &id = ids();
    for (auto _ : state) {
        CObjectLinksOneMany table;
        for (int i = 0; i < LinkCount; ++i)
            table.Set(id.many[i], id.one[i]);
        size_t found = 0;
        // Sums text lengths rather than partners, since each id on this side has a single one.
        // "F234" adds 4.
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
        // Joining both ids gives every link its own B, such as "F2341235" for i = 1234; the short
        // ids alone repeat 100 times, which a one-to-one table cannot hold. The joining is part of
        // the measured time.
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
