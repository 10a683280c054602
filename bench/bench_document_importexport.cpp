// Merging and importing a studio's job file, where users wait. Goals: merging a job of 5,000
// subjects and 50,000 images kept as files (50 KB drafts), each subject with a pre-order and one
// order per ten subjects, into a job of the same size with matching on (every object found, nothing
// created), and making a new job from that file; time and the peak memory of each run
// (rss_peak_MB, the process's high-water mark reset before the run). The merge's goal: at most twice
// opening the job and saving all of it (merge_vs_open_save), peak memory at most twice the job's model.
// Sizes: BENCH_JOB_SUBJECTS (5000), BENCH_JOB_IMAGES (50000), BENCH_JOB_THUMB_KB (50); the job is
// made once in a temporary folder under TMPDIR and deleted afterwards.
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "bench/jobgenerator.h"
#include "document/document.h"
#include "imaging/include/hvz/imaging.h"
#include "model/orders/order.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using bench::Clock;
using bench::Seconds;

// The process's peak resident memory in KB since the last reset.
qint64 PeakResidentKB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

void ResetPeakResident()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

struct StudioJob {
    QTemporaryDir dir;
    CString file;
    int subjects = 0, images = 0, orders = 0;
    double saveSeconds = 0; // the save that wrote the whole job
    bool made = false;
};

// The job: subjects and images from the generator, a pre-order per subject, an order per ten.
StudioJob &TheJob()
{
    // Destroyed at exit, which deletes the job's folder.
    static const std::unique_ptr<StudioJob> job = [] {
        bench::StartJobFileApplication("bench_document_importexport");
        RegisterImagingClasses();
        auto j = std::make_unique<StudioJob>();
        j->file = CString(j->dir.filePath(QStringLiteral("studio.gqv")));
        jobgen::JobSize size;
        size.subjects = bench::SizeFromEnvironment("BENCH_JOB_SUBJECTS", 5000);
        size.images = bench::SizeFromEnvironment("BENCH_JOB_IMAGES", 50000);
        size.thumbnailBytes = UINT32(bench::SizeFromEnvironment("BENCH_JOB_THUMB_KB", 50)) * 1024;
        CTheDocument document(2);
        if (!document.CreateJob(j->file, 0, {}, false))
            return j;
        const jobgen::Job made = jobgen::MakeJob(*document.GetImplementation(), size);
        PreOrderItem package;
        package.PackageCode = CString("A");
        for (size_t i = 0; i < made.subjects.size(); ++i) {
            const CString preOrder =
                document.AddPreOrder(CObjectID(2, made.subjects[i]), {package}, CString(), CString());
            if (i % 10)
                continue;
            COrder order(0, 45000.0, CString(QStringLiteral("ORD%1").arg(i)), CString(), CObjectID());
            COrderItem item;
            item.key = CString(QStringLiteral("ITM%1").arg(i));
            item.orderKey = order.key;
            item.preOrder = preOrder;
            item.packageCode = package.PackageCode;
            order.items.append(item);
            document.ImportOrder(order);
        }
        j->subjects = int(made.subjects.size());
        j->images = int(made.images.size());
        j->orders = document.GetOrderKeys().size();
        const auto t = Clock::now();
        j->made = document.SaveJob();
        j->saveSeconds = Seconds(t);
        return j;
    }();
    return *job;
}

// Checks the job holds the studio's subjects, images and orders.
bool HoldsStudio(CTheDocument &document, const StudioJob &job)
{
    return document.GetItems().size() == job.subjects && document.GetAllImages().size() == job.images &&
           document.GetOrderKeys().size() == job.orders;
}

void MergeStudioJobIntoItsCopy(benchmark::State &state)
{
    StudioJob &job = TheJob();
    if (!job.made) {
        state.SkipWithError("the job could not be made");
        return;
    }
    double seconds = 0, open = 0;
    qint64 peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CTheDocument document(2);
        const auto opening = Clock::now();
        if (!document.OpenJob(job.file, 2 | 4)) {
            state.SkipWithError("not opened");
            return;
        }
        open += Seconds(opening);
        ResetPeakResident();
        state.ResumeTiming();
        const auto t = Clock::now();
        const bool merged = document.MergeFromPath(job.file, false, false, false, false, false);
        seconds += Seconds(t);
        peak = std::max(peak, PeakResidentKB());
        if (!merged || !HoldsStudio(document, job))
            state.SkipWithError("the merge changed the job's size");
    }
    const double runs = double(state.iterations());
    state.counters["merge_s"] = seconds / runs;
    state.counters["rss_peak_MB"] = double(peak) / 1024;
    // The peer: opening the job and the save that wrote all of it.
    state.counters["merge_vs_open_save"] = seconds / runs / (open / runs + job.saveSeconds);
}
BENCHMARK(MergeStudioJobIntoItsCopy)->Unit(benchmark::kSecond)->Iterations(1);

void NewJobFromStudioJob(benchmark::State &state)
{
    StudioJob &job = TheJob();
    if (!job.made) {
        state.SkipWithError("the job could not be made");
        return;
    }
    double seconds = 0;
    qint64 peak = 0;
    for (auto _ : state) {
        CTheDocument document(2);
        ResetPeakResident();
        const auto t = Clock::now();
        const bool made = document.NewJobFromJobFile(job.file, false);
        seconds += Seconds(t);
        peak = std::max(peak, PeakResidentKB());
        if (!made || !HoldsStudio(document, job))
            state.SkipWithError("the new job differs from the file");
        document.CloseJob();
    }
    state.counters["new_job_s"] = seconds / double(state.iterations());
    state.counters["rss_peak_MB"] = double(peak) / 1024;
}
BENCHMARK(NewJobFromStudioJob)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
