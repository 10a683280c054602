// The derived subject lookups of the job file store on a studio-sized job: 20,000 subjects in 200
// folders, each with a last, first and middle name and an id field. Timed: the id-text lookup rebuilt
// after a change and then asked 10,000 times; a selection of every folder less 20 excluded folders
// and 100 excluded subjects; the name key of every subject, cold (built) and cached. Each reports its
// ratio to a bare container doing the same work, which is what to watch across machines: std::map
// built from the same texts and asked the same questions (idtext_vs_map, cached_vs_map), and a
// std::set of ids filled and thinned the same way (select_vs_set).
// Sizes: BENCH_SUBJECTS (default 20000); folders are a hundredth of that.
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "document/document.h"
#include "filestore/documentgqv.h"
#include "model/details/detailsnames.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::Seconds;

constexpr int kLookups = 10000;
constexpr int kExcludedFolders = 20;
constexpr int kExcludedSubjects = 100;

int SubjectCount()
{
    const char *text = std::getenv("BENCH_SUBJECTS");
    return text ? std::atoi(text) : 20000;
}

CString Text(const char *prefix, int n)
{
    return CString((prefix + std::to_string(n)).c_str());
}

CDetailsField FieldWith(const char *id, const char *name, int special)
{
    CDetailsField field;
    field.id = CString(id);
    field.name = CString(name);
    field.special = special;
    return field;
}

struct NoCase {
    bool operator()(const CString &a, const CString &b) const { return a.CompareNoCase(b) < 0; }
};

// One open job shared by the benchmarks, made through the store's own operations.
struct Job {
    Job()
    {
        bench::StartJobFileApplication("bench_filestore_subjects");
        document = std::make_unique<CTheDocument>(kFileStoreKind);
        store = static_cast<CTheDocumentGQV *>(document->GetImplementation().data());
        made = store->CreateJob(CString(dir.filePath("subjects.gqv")), 0, {}, false);
        CDetailsFields fields;
        fields.Add(FieldWith("last", "Lastname", SpecialLastName));
        fields.Add(FieldWith("first", "Firstname", SpecialFirstName));
        fields.Add(FieldWith("middle", "Middlename", SpecialMiddleName));
        fields.Add(FieldWith("code", "ID", SpecialUnique));
        store->SetItemDetailFields(fields);
        const int subjects = SubjectCount();
        for (int f = 0; f < std::max(1, subjects / 100); ++f)
            folders.append(store->AddFolder(CString(), Text("Class ", f), CDetailsValues()));
        for (int i = 0; i < subjects; ++i) {
            const CDetailsValues values = CDetailsValues()
                                              .With(CString("last"), Variant(Text("St. Name-", i % 5000)))
                                              .With(CString("first"), Variant(CString("Mary-Ann")))
                                              .With(CString("middle"), Variant(CString("J.")))
                                              .With(CString("code"), Variant(Text("ID", i)));
            ids.push_back(store->AddItem(folders[i % folders.size()], Text("Label ", i), values));
            idTexts.push_back(Text("id", i));
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<CTheDocument> document;
    CTheDocumentGQV *store = nullptr;
    bool made = false;
    IdList folders;
    std::vector<CString> ids;
    std::vector<CString> idTexts; // as asked: in another case than stored
};

Job &TheJob()
{
    static Job job;
    return job;
}

void IdTextRebuildAndLookups(benchmark::State &state)
{
    Job &job = TheJob();
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    const int subjects = int(job.ids.size());
    double store = 0, peer = 0;
    int n = 0;
    for (auto _ : state) {
        // A changed id field makes the index stale; the first lookup rebuilds it.
        job.store->SetItemDetailValue(job.ids[0], CString("code"), Variant(Text("ID", n++ % 2 == 0 ? subjects : 0)));
        auto t = Clock::now();
        size_t found = 0;
        for (int i = 0; i < kLookups; ++i)
            found += size_t(job.store->GetItemJob(job.idTexts[1 + (i * 7919) % (subjects - 1)]).size());
        store += Seconds(t);
        if (found != size_t(kLookups)) {
            state.SkipWithError("a lookup missed");
            return;
        }

        t = Clock::now();
        std::multimap<CString, CString, NoCase> index;
        for (const CString &id : job.ids)
            index.emplace(GetIdText(job.store->GetDetailFieldSet().itemFields, job.store->GetItemDetails(id)), id);
        size_t peerFound = 0;
        for (int i = 0; i < kLookups; ++i)
            peerFound += index.count(job.idTexts[1 + (i * 7919) % (subjects - 1)]);
        peer += Seconds(t);
        benchmark::DoNotOptimize(peerFound);
    }
    state.counters["idtext_ms"] = store / double(state.iterations()) * 1e3;
    state.counters["idtext_vs_map"] = store / peer;
}
BENCHMARK(IdTextRebuildAndLookups)->Unit(benchmark::kMillisecond);

void SelectItemsOverEveryFolder(benchmark::State &state)
{
    Job &job = TheJob();
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    const IdList excludedFolders = job.folders.mid(0, kExcludedFolders);
    IdList excludedSubjects;
    for (int i = 0; i < kExcludedSubjects; ++i)
        excludedSubjects.append(job.ids[size_t(job.ids.size() - 1 - size_t(i) * 3)]);
    double store = 0, peer = 0;
    size_t expected = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        const ItemSelection selection = job.store->SelectItems(job.folders, excludedFolders, {}, excludedSubjects);
        store += Seconds(t);

        t = Clock::now();
        std::set<CString, IdLess> ids;
        for (const CString &folder : job.folders)
            for (const CString &id : job.store->GetFolderItems(folder))
                ids.insert(id);
        for (const CString &folder : excludedFolders)
            for (const CString &id : job.store->GetFolderItems(folder))
                ids.erase(id);
        for (const CString &id : excludedSubjects)
            ids.erase(id);
        peer += Seconds(t);
        expected = ids.size();
        if (selection.selected.size() != expected) {
            state.SkipWithError("selection differs from the peer's");
            return;
        }
    }
    state.counters["selected"] = double(expected);
    state.counters["select_ms"] = store / double(state.iterations()) * 1e3;
    state.counters["select_vs_set"] = store / peer;
}
BENCHMARK(SelectItemsOverEveryFolder)->Unit(benchmark::kMillisecond);

void NameKeysOfEverySubject(benchmark::State &state)
{
    Job &job = TheJob();
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    std::map<CString, CString> peerKeys;
    for (const CString &id : job.ids)
        peerKeys.emplace(id, job.store->GetItemNameKey(id));
    double cold = 0, cached = 0, peer = 0;
    for (auto _ : state) {
        job.store->ResetSubjectIndexes();
        auto t = Clock::now();
        for (const CString &id : job.ids)
            benchmark::DoNotOptimize(job.store->GetItemNameKey(id));
        cold += Seconds(t);

        t = Clock::now();
        for (const CString &id : job.ids)
            benchmark::DoNotOptimize(job.store->GetItemNameKey(id));
        cached += Seconds(t);

        t = Clock::now();
        for (const CString &id : job.ids)
            benchmark::DoNotOptimize(peerKeys.find(id)->second);
        peer += Seconds(t);
    }
    if (job.store->GetItemNameKey(job.ids[1]) != CString(u"StName1\tMaryAnn\tJ")) {
        state.SkipWithError("wrong name key");
        return;
    }
    const double iterations = double(state.iterations());
    state.counters["cold_ms"] = cold / iterations * 1e3;
    state.counters["cached_ms"] = cached / iterations * 1e3;
    state.counters["cached_vs_map"] = cached / peer;
}
BENCHMARK(NameKeysOfEverySubject)->Unit(benchmark::kMillisecond);

} // namespace
