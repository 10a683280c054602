// The job copy and merge of the document between two job files of studio size: 5,000 subjects in
// 300 folders (a hundred of them inside others), 1,500 families of three members, a detail field
// on every level and a value on every object. Timed: the merge of the job into a byte copy of itself
// with matching on (nothing is created, every object is found and updated), and its copy into a
// new, empty job. Goal: both grow about linearly with the job. Each runs at a quarter, a half and
// the whole size (argument 1, 2, 4 quarters); per-object time (us_per_object) and the store events
// the target raised per object (events_per_object: one or more for every store write) should stay
// about level from row to row.
// Sizes: BENCH_SUBJECTS (default 5000); folders and families scale with it.
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "document/document.h"
#include "document/merge/jobmerge.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

CString Text(const char *prefix, int n)
{
    return CString((prefix + std::to_string(n)).c_str());
}

// Counts every event the target raises.
struct EventCount : EventSink {
    int OnEvent(EventSource *, Event &) override
    {
        ++count;
        return 0;
    }
    long long count = 0;
};

CString AddField(CTheDocument &doc, CDetailsFields *(CTheDocument::*get)(),
                 void (CTheDocument::*set)(const CDetailsFields &), const char *name)
{
    CDetailsFields fields = *(doc.*get)();
    CDetailsField field;
    field.name = CString(name);
    fields.Add(field);
    (doc.*set)(fields);
    return (doc.*get)()->LookupKey(CString(name)).id;
}

CDetailsValues One(const CString &field, const CString &value)
{
    CDetailsValues values;
    values.Set(field, Variant(value));
    return values;
}

// A saved source job of `quarters` quarters of the studio size, in its own folder.
struct SourceJob {
    explicit SourceJob(int quarters)
    {
        bench::StartJobFileApplication("bench_document_merge");
        const int subjects = bench::SizeFromEnvironment("BENCH_SUBJECTS", 5000) * quarters / 4;
        const int folderCount = subjects * 300 / 5000, familyCount = subjects * 1500 / 5000;
        objects = subjects + folderCount + familyCount;
        path = CString(dir.filePath(QStringLiteral("source.gqv")));
        document = std::make_unique<CTheDocument>(kFileStoreKind);
        CTheDocument &d = *document;
        made = d.CreateJob(path, 0, {}, false);
        const CString grade =
            AddField(d, &CTheDocument::GetFolderDetailFields, &CTheDocument::SetFolderDetailFields, "Grade");
        const CString room =
            AddField(d, &CTheDocument::GetItemDetailFields, &CTheDocument::SetItemDetailFields, "Room");
        const CString town =
            AddField(d, &CTheDocument::GetFamilyDetailFields, &CTheDocument::SetFamilyDetailFields, "Town");
        IdList folders, items;
        for (int f = 0; f < folderCount; ++f) {
            const CString parent = f % 3 == 2 ? folders[f - 1] : CString();
            folders.append(d.AddFolder(parent, Text("Class ", f), One(grade, Text("G", f % 12))));
        }
        for (int i = 0; i < subjects; ++i)
            items.append(d.AddItem(folders[i % folders.size()], Text("Subject ", i), One(room, Text("R", i % 40))));
        for (int f = 0; f < familyCount; ++f) {
            const CString family =
                d.AddFamily(CString(), folders[f % folders.size()], Text("Family ", f), One(town, Text("T", f % 30)));
            for (int m = 0; m < 3; ++m)
                d.AddFamilyMember(family, items[(f * 3 + m) % items.size()]);
        }
        made = made && d.SaveJob();
    }

    QTemporaryDir dir;
    CString path;
    std::unique_ptr<CTheDocument> document;
    int objects = 0;
    bool made = false;
};

void Report(benchmark::State &state, const SourceJob &job, double seconds, long long events, int runs)
{
    state.counters["objects"] = job.objects;
    state.counters["us_per_object"] = seconds * 1e6 / runs / job.objects;
    state.counters["events_per_object"] = double(events) / runs / job.objects;
}

void BM_MergeIntoACopyOfItself(benchmark::State &state)
{
    SourceJob job(int(state.range(0)));
    const QString copyPath = job.dir.filePath(QStringLiteral("copy.gqv"));
    CTheDocument target(2);
    if (!job.made || !QFile::copy(job.path.qstring(), copyPath) || !target.OpenJob(CString(copyPath), 0)) {
        state.SkipWithError("the jobs could not be made");
        return;
    }
    const int before = target.GetItems().size() + target.GetFolders().size() + target.GetFamilies().size();
    EventCount events;
    target.Attach(&events);
    double seconds = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto start = bench::Clock::now();
        MergeJobFrom(target, *job.document, false, false, false, false);
        seconds += bench::Seconds(start);
        ++runs;
    }
    target.Detach(&events);
    if (target.GetItems().size() + target.GetFolders().size() + target.GetFamilies().size() != before)
        state.SkipWithError("the merge created objects");
    Report(state, job, seconds, events.count, runs);
}
BENCHMARK(BM_MergeIntoACopyOfItself)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyIntoAnEmptyJob(benchmark::State &state)
{
    SourceJob job(int(state.range(0)));
    if (!job.made) {
        state.SkipWithError("the source could not be made");
        return;
    }
    EventCount events;
    double seconds = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CTheDocument target(2);
        const bool created = target.CreateJob(CString(job.dir.filePath(QStringLiteral("new.gqv"))), 0, {}, false);
        target.Attach(&events);
        state.ResumeTiming();
        const auto start = bench::Clock::now();
        if (created)
            CopyJobFrom(target, *job.document, false, false, false, 0xFF);
        seconds += bench::Seconds(start);
        ++runs;
        state.PauseTiming();
        target.Detach(&events);
        if (!created || target.GetItems().size() != job.document->GetImplementation()->GetItems().size())
            state.SkipWithError("the copy is incomplete");
        target.CloseJob();
        state.ResumeTiming();
    }
    Report(state, job, seconds, events.count, runs);
}
BENCHMARK(BM_CopyIntoAnEmptyJob)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
