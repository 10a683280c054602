// The job file store with a studio's images, where users wait. Goals: creating and saving a job of
// 5,000 subjects and 50,000 images with 50 KB thumbnails, and opening it in under 0.1 s (open_s, with
// the file in the page cache, so that the time is the model's; us_per_image) and the memory it adds
// (pictures are not read at open; rss_added_MB, and anon_added_MB of it the heap's, of the first
// open in a fresh process: this program run again for that open alone, as repeated opens in one
// process reuse the memory the first took);
// the match table's entries, left by the open to the table's first
// use, cost first_use_ms there; a steady save after one subject's label changed (to one as long)
// writes no image list or picture and of the subject list only the sectors that differ, beside the
// list's two copies that every save makes anew (about 360 KB each at 5,000 subjects): save_KB, and
// save_vs_empty_bytes against a save of an empty job; a draft picture loads in milliseconds (p50, p99
// over 1,000 random images); close & compact costs about a cp of the file followed by an fsync of the
// copy (compact_vs_cp, see benchcompact.h).
// Sizes: BENCH_JOB_SUBJECTS (5000), BENCH_JOB_IMAGES (50000), BENCH_JOB_THUMB_KB (50); the job is made
// once in a temporary folder under TMPDIR and deleted afterwards.
#include "bench/benchcompact.h"
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "controls/options/options.h"
#include "bench/jobgenerator.h"
#include "document/document.h"
#include "filestore/documentgqv.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/ui/window/winapp.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <unistd.h>

namespace {

using bench::Clock;
using bench::Seconds;

void EnsureApplication()
{
    bench::StartJobFileApplication("bench_filestore_images");
    RegisterImagingClasses();
}

// This process's bytes written to storage so far, and its resident memory now.
qint64 ProcessCounter(const char *file, const char *key)
{
    QFile f(QString::fromLatin1(file));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLongLong();
    return -1;
}
qint64 WrittenBytes()
{
    return ProcessCounter("/proc/self/io", "write_bytes:");
}
qint64 ResidentKB()
{
    return ProcessCounter("/proc/self/status", "VmRSS:");
}
// Of the resident memory, the anonymous part: the heap's, not mapped files' or libraries' pages.
qint64 AnonymousKB()
{
    return ProcessCounter("/proc/self/status", "RssAnon:");
}

// The studio job, made and saved once.
struct LargeJob {
    QTemporaryDir dir;
    CString file;
    jobgen::Job job;
    double createSeconds = 0, saveSeconds = 0;
    bool made = false;
};

LargeJob &TheJob()
{
    // Destroyed at exit, which deletes the job's folder.
    static const std::unique_ptr<LargeJob> large = [] {
        EnsureApplication();
        auto l = std::make_unique<LargeJob>();
        l->file = CString(l->dir.filePath("studio.gqv"));
        jobgen::JobSize size;
        size.subjects = bench::SizeFromEnvironment("BENCH_JOB_SUBJECTS", 5000);
        size.images = bench::SizeFromEnvironment("BENCH_JOB_IMAGES", 50000);
        size.thumbnailBytes = UINT32(bench::SizeFromEnvironment("BENCH_JOB_THUMB_KB", 50)) * 1024;
        CTheDocument document(2);
        auto t = Clock::now();
        if (!document.CreateJob(l->file, 0, {}, false))
            return l;
        l->job = jobgen::MakeJob(*document.GetImplementation(), size);
        l->createSeconds = Seconds(t);
        t = Clock::now();
        l->made = document.SaveJob();
        l->saveSeconds = Seconds(t);
        document.CloseJob();
        // The made file written back now, not under the timed opens.
        ::sync();
        return l;
    }();
    return *large;
}

void CreateAndSaveStudioJob(benchmark::State &state)
{
    LargeJob &large = TheJob();
    for (auto _ : state)
        if (!large.made)
            state.SkipWithError("the job could not be made");
    state.counters["create_s"] = large.createSeconds;
    state.counters["save_s"] = large.saveSeconds;
    state.counters["images"] = double(large.job.images.size());
    state.counters["file_MB"] = double(QFileInfo(large.file.qstring()).size()) / (1 << 20);
}
BENCHMARK(CreateAndSaveStudioJob)->Unit(benchmark::kSecond)->Iterations(1);

// The job a fresh run of this program opens once, alone, to measure what the first open adds.
constexpr char kFirstOpenJob[] = "BENCH_FIRST_OPEN_JOB";
constexpr char kFirstOpenName[] = "FirstOpenInFreshProcess";
// Its counters, which the run it was made for reports as they are.
const char *const kFirstOpenCounters[] = {"rss_added_MB", "anon_added_MB"};

// Runs only in the fresh run: the resident memory the open of the job adds, all of it and its
// anonymous part.
void FirstOpenInFreshProcess(benchmark::State &state)
{
    EnsureApplication();
    const CString file(QString::fromLocal8Bit(std::getenv(kFirstOpenJob)));
    for (auto _ : state) {
        CTheDocument document(kFileStoreKind);
        const qint64 resident = ResidentKB(), anonymous = AnonymousKB();
        if (!document.OpenJob(file, 0))
            return state.SkipWithError("not opened");
        state.counters[kFirstOpenCounters[0]] = double(ResidentKB() - resident) / 1024;
        state.counters[kFirstOpenCounters[1]] = double(AnonymousKB() - anonymous) / 1024;
        document.CloseJob();
    }
}
[[maybe_unused]] const bool kFirstOpenRegistered =
    std::getenv(kFirstOpenJob) && benchmark::RegisterBenchmark(kFirstOpenName, FirstOpenInFreshProcess)->Iterations(1);

// The counters of the first open of `file` in a fresh run of this program; false if it failed.
bool CountFirstOpen(const CString &file, benchmark::State &state)
{
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kFirstOpenJob), file.qstring());
    run.setProcessEnvironment(environment);
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--benchmark_filter=^%1(/|$)").arg(kFirstOpenName),
                                                        QStringLiteral("--benchmark_format=json")});
    if (!run.waitForFinished(-1) || run.exitCode() != 0)
        return false;
    const QJsonArray results =
        QJsonDocument::fromJson(run.readAllStandardOutput())[QStringLiteral("benchmarks")].toArray();
    if (results.size() != 1)
        return false;
    for (const char *name : kFirstOpenCounters) {
        const QJsonValue value = results[0][QString::fromLatin1(name)];
        if (!value.isDouble())
            return false;
        state.counters[name] = value.toDouble();
    }
    return true;
}

void OpenStudioJob(benchmark::State &state)
{
    LargeJob &large = TheJob();
    double open = 0;
    for (auto _ : state) {
        auto document = std::make_unique<CTheDocument>(kFileStoreKind);
        CTheDocumentImpl &store = *document->GetImplementation();
        const auto t = Clock::now();
        if (!store.OpenJob(large.file, 0)) {
            state.SkipWithError("not opened");
            return;
        }
        open += Seconds(t);
        if (static_cast<CTheDocumentGQV &>(store).GetImagesList(-2).GetCount(0) != int(large.job.images.size()))
            state.SkipWithError("images missing");
        store.CloseJob();
    }
    state.counters["open_s"] = open / double(state.iterations());
    state.counters["us_per_image"] = open / double(state.iterations()) / double(large.job.images.size()) * 1e6;
    if (!CountFirstOpen(large.file, state))
        state.SkipWithError("the first open in a fresh process failed");
}
BENCHMARK(OpenStudioJob)->Unit(benchmark::kSecond)->Iterations(3);

// The studio job stores no match table: its open notes the individual images and the table's entries
// are made at its first use, here a listing of the entries right after the open.
void FirstMatchUseAfterOpen(benchmark::State &state)
{
    LargeJob &large = TheJob();
    double open = 0, first = 0;
    for (auto _ : state) {
        CTheDocument document(kFileStoreKind);
        auto t = Clock::now();
        if (!document.OpenJob(large.file, 0)) {
            state.SkipWithError("not opened");
            return;
        }
        open += Seconds(t);
        t = Clock::now();
        const int entries = document.GetMatches().size();
        first += Seconds(t);
        if (entries != int(large.job.images.size()))
            state.SkipWithError("an entry per image missing");
        document.CloseJob();
    }
    state.counters["first_use_ms"] = first / double(state.iterations()) * 1e3;
    state.counters["first_use_vs_open"] = open > 0 ? first / open : 0;
}
BENCHMARK(FirstMatchUseAfterOpen)->Unit(benchmark::kSecond)->Iterations(3);

void SaveAfterOneSubjectChange(benchmark::State &state)
{
    LargeJob &large = TheJob();
    QTemporaryDir dir;
    CTheDocument empty(2), studio(2);
    if (!empty.CreateJob(CString(dir.filePath("empty.gqv")), 0, {}, false) || !studio.OpenJob(large.file, 0)) {
        state.SkipWithError("not opened");
        return;
    }
    // Steady saves are timed: the first save after the open also writes what the open left to it
    // (the match table the file did not store).
    empty.SaveJob();
    studio.SaveJob();
    double saveEmpty = 0, saveStudio = 0;
    qint64 bytesEmpty = 0, bytesStudio = 0;
    int round = 0;
    for (auto _ : state) {
        empty.SetJobNotes(CString(QStringLiteral("round %1").arg(round)));
        qint64 w = WrittenBytes();
        auto t = Clock::now();
        empty.SaveJob();
        saveEmpty += Seconds(t);
        bytesEmpty += WrittenBytes() - w;

        studio.SetItemLabel(large.job.subjects[size_t(round) % large.job.subjects.size()],
                             CString(QStringLiteral("Changed %1").arg(round)));
        w = WrittenBytes();
        t = Clock::now();
        studio.SaveJob();
        saveStudio += Seconds(t);
        bytesStudio += WrittenBytes() - w;
        ++round;
    }
    const double n = double(state.iterations());
    state.counters["save_ms"] = saveStudio / n * 1e3;
    state.counters["empty_save_ms"] = saveEmpty / n * 1e3;
    state.counters["save_KB"] = double(bytesStudio) / n / 1024;
    state.counters["empty_save_KB"] = double(bytesEmpty) / n / 1024;
    state.counters["save_vs_empty_bytes"] = bytesEmpty > 0 ? double(bytesStudio) / double(bytesEmpty) : 0;
}
BENCHMARK(SaveAfterOneSubjectChange)->Unit(benchmark::kMillisecond)->Iterations(5);

void LoadDraftPictures(benchmark::State &state)
{
    LargeJob &large = TheJob();
    CTheDocument document(2);
    if (!document.OpenJob(large.file, kOpenReadOnly)) {
        state.SkipWithError("not opened");
        return;
    }
    auto &store = static_cast<CTheDocumentGQV &>(*document.GetImplementation());
    std::mt19937 random(46);
    std::vector<double> times;
    for (auto _ : state) {
        times.clear();
        for (int i = 0; i < 1000; ++i) {
            const CString &id = large.job.images[random() % large.job.images.size()];
            const auto t = Clock::now();
            const IBitmapPtr draft = store.LoadImagePicture(id, false);
            times.push_back(Seconds(t));
            if (!draft)
                state.SkipWithError("no draft");
        }
    }
    std::sort(times.begin(), times.end());
    state.counters["p50_ms"] = times[times.size() / 2] * 1e3;
    state.counters["p99_ms"] = times[times.size() * 99 / 100] * 1e3;
}
BENCHMARK(LoadDraftPictures)->Unit(benchmark::kMillisecond)->Iterations(1);

// Last: compacting rewrites the studio job's file.
void CloseAndCompactStudioJob(benchmark::State &state)
{
    LargeJob &large = TheJob();
    CTheDocument document(2);
    bench::CompactAgainstCopy(state, document, large.file, large.dir.filePath("copy.gqv"));
}
BENCHMARK(CloseAndCompactStudioJob)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
