// The match table of the job file store at studio size: 10,000 individual images (without pictures)
// and 5,000 subjects, two images per subject. Timed: matching every image number once more (10,000
// MatchImageToItem calls on the full table, each finding its entry by number); 1,000 ShiftMatchesOn
// calls along the table, each carrying a gap up to the next locked entry (one in every 100) and
// inserting an entry there; the main image of every subject (5,000 GetItemImage calls through the
// target index and the image list). Each reports milliseconds per run and microseconds per call.
// Sizes: BENCH_MATCH_ENTRIES (default 10000); subjects are half of that.
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "document/document.h"
#include "filestore/documentgqv.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::Seconds;

constexpr int kShifts = 1000;
constexpr int kLockEvery = 100;

int EntryCount()
{
    const char *text = std::getenv("BENCH_MATCH_ENTRIES");
    return text ? std::max(2 * kShifts, std::atoi(text)) : 10000;
}

// One saved job: the images, the subjects, and the table with image n matched to subject
// (n - 1) / 2 and every 100th entry locked. Reopening it restores that table.
struct Job {
    Job()
    {
        bench::StartJobFileApplication("bench_filestore_match");
        document = std::make_unique<CTheDocument>(kFileStoreKind);
        store = static_cast<CTheDocumentGQV *>(document->GetImplementation().data());
        if (!store->CreateJob(file, 0, {}, false))
            return;
        const int entries = EntryCount();
        for (int i = 0; i < entries; ++i)
            store->InsertImage(kIndividualImages, -1, ImageSource());
        for (int i = 0; i < entries / 2; ++i)
            subjects.push_back(
                store->AddItem(CString(), CString(("Subject " + std::to_string(i)).c_str()), CDetailsValues()));
        for (int n = 1; n <= entries; ++n)
            store->MatchImageToItem(n, subjects[size_t(n - 1) / 2]);
        const IdList ids = store->GetMatches();
        for (int i = kLockEvery - 1; i < ids.size(); i += kLockEvery)
            store->SetMatchLocked(ids[i], true);
        made = store->SaveJob();
    }

    bool reopen() { return store->CloseJob() && store->OpenJob(file, 0); }

    QTemporaryDir dir;
    const CString file{dir.filePath("match.gqv")};
    std::unique_ptr<CTheDocument> document;
    CTheDocumentGQV *store = nullptr;
    std::vector<CString> subjects;
    bool made = false;
};

Job &TheJob()
{
    static Job job;
    return job;
}

void Report(benchmark::State &state, double seconds, int calls)
{
    state.counters["run_ms"] = seconds / double(state.iterations()) * 1e3;
    state.counters["call_us"] = seconds / double(state.iterations()) / calls * 1e6;
}

void MatchEveryImageNumber(benchmark::State &state)
{
    Job &job = TheJob();
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    const int entries = EntryCount();
    double seconds = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        const auto t = Clock::now();
        for (int n = 1; n <= entries; ++n)
            job.store->MatchImageToItem(n, job.subjects[(size_t(n - 1) / 2 + size_t(round)) % job.subjects.size()]);
        seconds += Seconds(t);
    }
    if (job.store->GetMatches().size() != entries)
        state.SkipWithError("matching by number added entries");
    Report(state, seconds, entries);
}
BENCHMARK(MatchEveryImageNumber)->Unit(benchmark::kMillisecond);

void ShiftMatchesOnUpToLockedEntries(benchmark::State &state)
{
    Job &job = TheJob();
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!job.reopen()) {
            state.SkipWithError("reopen failed");
            return;
        }
        const IdList ids = job.store->GetMatches();
        state.ResumeTiming();
        const auto t = Clock::now();
        int shifted = 0;
        for (int i = 0; i < kShifts; ++i)
            shifted += job.store->ShiftMatchesOn(ids[i * (ids.size() / kShifts)]) ? 1 : 0;
        seconds += Seconds(t);
        if (shifted != kShifts) {
            state.SkipWithError("a shift was refused");
            return;
        }
    }
    Report(state, seconds, kShifts);
}
BENCHMARK(ShiftMatchesOnUpToLockedEntries)->Unit(benchmark::kMillisecond);

void MainImageOfEverySubject(benchmark::State &state)
{
    Job &job = TheJob();
    if (!job.made || !job.reopen()) {
        state.SkipWithError("job not made");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        const auto t = Clock::now();
        size_t found = 0;
        for (const CString &subject : job.subjects)
            found += job.store->GetItemImage(subject).IsEmpty() ? 0 : 1;
        seconds += Seconds(t);
        if (found != job.subjects.size()) {
            state.SkipWithError("a subject had no main image");
            return;
        }
    }
    Report(state, seconds, int(job.subjects.size()));
}
BENCHMARK(MainImageOfEverySubject)->Unit(benchmark::kMillisecond);

} // namespace
