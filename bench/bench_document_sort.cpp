// Sorting subjects and families through the document on the job file store, as a details grid does
// while the user waits: 5,000 subjects by a text detail field then their home folder's name (through
// its sort text), and 5,000 families by name then home folder, in 50 folders. Reported: the time of
// one sort, its ratio to std::stable_sort of the ids by their collation keys (sort_vs_peer, the
// number to watch across machines), and the store calls per comparison (store_calls_per_compare):
// every value is read once per sort run, so it stays well below one and falls as n grows.
// Sizes: BENCH_SORT_OBJECTS (default 5000).
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "document/document.h"
#include "filestore/documentgqv.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::Seconds;

CString Text(const char *prefix, int n)
{
    return CString((prefix + std::to_string(n)).c_str());
}

// The job file store counting the reads a sort makes.
class CountingStore : public CTheDocumentGQV {
public:
    using CTheDocumentGQV::CTheDocumentGQV;
    static inline long calls = 0;

    bool ItemExists(const CString &id) override { return ++calls, CTheDocumentGQV::ItemExists(id); }
    CDetailsValues GetItemDetails(const CString &id) override { return ++calls, CTheDocumentGQV::GetItemDetails(id); }
    CString GetItemKey(const CString &id) override { return ++calls, CTheDocumentGQV::GetItemKey(id); }
    CString GetItemNameKey(const CString &id) override { return ++calls, CTheDocumentGQV::GetItemNameKey(id); }
    CString GetItemHomeFolder(const CString &id) override { return ++calls, CTheDocumentGQV::GetItemHomeFolder(id); }
    bool FolderExists(const CString &id) override { return ++calls, CTheDocumentGQV::FolderExists(id); }
    CString GetFolderName(const CString &id) override { return ++calls, CTheDocumentGQV::GetFolderName(id); }
    CString GetFolderKey(const CString &id) override { return ++calls, CTheDocumentGQV::GetFolderKey(id); }
    CDetailsValues GetFolderDetails(const CString &id) override
    {
        return ++calls, CTheDocumentGQV::GetFolderDetails(id);
    }
    Variant GetFolderDetailValue(const CString &id, const CString &field) override
    {
        return ++calls, CTheDocumentGQV::GetFolderDetailValue(id, field);
    }
    DetailLevels &GetDetailFieldSet() override { return ++calls, CTheDocumentGQV::GetDetailFieldSet(); }
    bool FamilyExists(const CString &id) override { return ++calls, CTheDocumentGQV::FamilyExists(id); }
    CDetailsValues GetFamilyDetails(const CString &id) override
    {
        return ++calls, CTheDocumentGQV::GetFamilyDetails(id);
    }
    CString GetFamilyName(const CString &id) override { return ++calls, CTheDocumentGQV::GetFamilyName(id); }
    CString GetFamilyKey(const CString &id) override { return ++calls, CTheDocumentGQV::GetFamilyKey(id); }
    CString GetFamilyHomeFolder(const CString &id) override
    {
        return ++calls, CTheDocumentGQV::GetFamilyHomeFolder(id);
    }
};

CDetailsField TextField(const char *id, const char *name)
{
    CDetailsField field;
    field.id = CString(id);
    field.name = CString(name);
    return field;
}

struct Job {
    Job()
    {
        bench::StartJobFileApplication("bench_document_sort");
        CTheDocument::RegisterStoreKind(
            2, {[](CTheDocument *owner) { return std::make_unique<CountingStore>(owner); }, {}});
        document = std::make_unique<CTheDocument>(kFileStoreKind);
        made = document->CreateJob(CString(dir.filePath("sort.gqv")), 0, {}, false);
        if (!made)
            return;
        CDetailsFields fields;
        fields.Add(TextField("colour", "Colour"));
        document->SetItemDetailFields(fields);
        IdList folders;
        for (int f = 0; f < 50; ++f)
            folders.append(document->AddFolder(CString(), Text("Class ", (f * 37) % 50), CDetailsValues()));
        const int count = bench::SizeFromEnvironment("BENCH_SORT_OBJECTS", 5000);
        for (int i = 0; i < count; ++i) {
            const CString folder = folders[(i * 7) % folders.size()];
            const CString colour = Text("Colour ", (i * 13) % 20);
            subjects.insert(
                document->AddItem(folder, Text("S", i), CDetailsValues().With(CString("colour"), Variant(colour))));
            families.insert(document->AddFamily(CString(), folder, Text("Family ", (i * 31) % 997), CDetailsValues()));
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<CTheDocument> document;
    bool made = false;
    CIdSet subjects, families;
};

Job &TheJob()
{
    static Job job;
    return job;
}

// Runs `sort` with a first key of the caller's that counts the comparisons and leaves the order to
// the keys after it; the peer sorts the ids by their collation keys.
template <class Sort> void Measure(benchmark::State &state, CObjectsSort keys, const Sort &sort, const CIdSet &ids)
{
    Job &job = TheJob();
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    std::copy_backward(keys.keys.begin(), keys.keys.end() - 1, keys.keys.end());
    keys.keys[0] = {CObjectsSort::FirstExtraType, 0, CString(), true};
    long comparisons = 0;
    const ObjectComparison counter = [&comparisons](const CString &, const CString &, int, const CString &) {
        ++comparisons;
        return 0;
    };
    double ours = 0, peer = 0;
    long calls = 0;
    for (auto _ : state) {
        comparisons = 0;
        CountingStore::calls = 0;
        auto t = Clock::now();
        const IdList sorted = sort(job.document.get(), ids, keys, counter);
        ours += Seconds(t);
        calls = CountingStore::calls;
        if (sorted.size() != int(ids.size())) {
            state.SkipWithError("the sort lost ids");
            return;
        }

        t = Clock::now();
        std::vector<std::pair<QCollatorSortKey, CString>> rows;
        for (const CString &id : ids)
            rows.emplace_back(CollationKey(id), id);
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
        peer += Seconds(t);
        benchmark::DoNotOptimize(rows);
    }
    state.counters["sort_ms"] = ours / double(state.iterations()) * 1e3;
    state.counters["sort_vs_peer"] = ours / peer;
    state.counters["comparisons"] = double(comparisons);
    state.counters["store_calls_per_compare"] = double(calls) / double(std::max(comparisons, 1L));
}

void SortSubjectsByFieldThenHomeFolder(benchmark::State &state)
{
    CItemsSort sort;
    sort.keys[0] = {1, 0, CString("Colour"), true};
    sort.keys[1] = {2, 0, CString(), true};
    Measure(
        state, sort,
        [](CTheDocument *document, const CIdSet &ids, const CObjectsSort &keys, const ObjectComparison &compare) {
            CItemsSort items;
            static_cast<CObjectsSort &>(items) = keys;
            return document->SortItemIds(ids, items, compare);
        },
        TheJob().subjects);
}
BENCHMARK(SortSubjectsByFieldThenHomeFolder)->Unit(benchmark::kMillisecond);

void SortFamiliesByNameThenHomeFolder(benchmark::State &state)
{
    CFamiliesSort sort;
    sort.keys[0] = {1, 0, CString(), true};
    sort.keys[1] = {2, 0, CString(), true};
    Measure(
        state, sort,
        [](CTheDocument *document, const CIdSet &ids, const CObjectsSort &keys, const ObjectComparison &compare) {
            CFamiliesSort families;
            static_cast<CObjectsSort &>(families) = keys;
            return document->SortFamilies(ids, families, compare);
        },
        TheJob().families);
}
BENCHMARK(SortFamiliesByNameThenHomeFolder)->Unit(benchmark::kMillisecond);

} // namespace
