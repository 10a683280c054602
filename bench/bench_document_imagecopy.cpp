// Copying the images of one job file into another through the document, as a merge does. Goal: a
// studio job of 2,000 matched images whose 6-megapixel pictures are kept as JPEG files beside the
// job (one file named by every image, each image's 50 KB draft stored in the job file) copied with
// their matches and poses, against a plain copy of the saved source job file (copy_vs_file), and the
// peak resident memory of the process afterwards (peak_rss_mb).
// Sizes: BENCH_COPY_IMAGES (2000), BENCH_COPY_MEGAPIXELS (6); the jobs are made in a temporary
// folder under TMPDIR and deleted afterwards.
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "bench/jobgenerator.h"
#include "document/document.h"
#include "document/merge/jobmerge.h"
#include "imaging/include/hvz/imaging.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

using bench::Clock;
using bench::Seconds;

double PeakRssMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void CopyImagesBetweenJobFiles(benchmark::State &state)
{
    bench::StartJobFileApplication("bench_document_imagecopy");
    RegisterImagingClasses();
    QTemporaryDir dir;
    const int images = bench::SizeFromEnvironment("BENCH_COPY_IMAGES", 2000);
    const UINT32 pixels = UINT32(bench::SizeFromEnvironment("BENCH_COPY_MEGAPIXELS", 6)) * 1000000u;

    const QString picture = dir.filePath(QStringLiteral("IMG.JPG"));
    const IBitmapPtr full = jobgen::MakeThumbnail(pixels * 3);
    if (!full || full->SaveFile(reinterpret_cast<LPCWSTR>(picture.utf16()), BITMAP_FILE_JPEG, 24, 90) != S_OK) {
        state.SkipWithError("no picture file");
        return;
    }
    CTheDocument source(2);
    const CString sourcePath(dir.filePath(QStringLiteral("source.gqv")));
    if (!source.CreateJob(sourcePath, 0, {}, false)) {
        state.SkipWithError("no source job");
        return;
    }
    const jobgen::Job job = jobgen::MakeJob(*source.GetImplementation(), {10, 500, images, 50 * 1024});
    jobgen::MatchJob(*source.GetImplementation(), job);
    for (const CString &id : job.images)
        source.SetImageFile(id, CString(picture));
    source.SaveJob();

    double copy = 0, plain = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        CTheDocument target(2);
        if (!target.CreateJob(CString(dir.filePath(QStringLiteral("target%1.gqv").arg(round))), 0, {}, false)) {
            state.SkipWithError("no target job");
            break;
        }
        MergeData data(0, 0, 1, MergeData::kEverything);
        auto t = Clock::now();
        CopyImagesFrom(target, source, data);
        copy += Seconds(t);
        if (target.GetImageCount(-2) != images)
            state.SkipWithError("images missing");

        const QString copied = dir.filePath(QStringLiteral("plain%1.gqv").arg(round));
        t = Clock::now();
        const bool done = QFile::copy(sourcePath.qstring(), copied);
        plain += Seconds(t);
        if (!done)
            state.SkipWithError("no plain copy");
    }
    const double n = double(state.iterations());
    state.counters["copy_s"] = copy / n;
    state.counters["plain_s"] = plain / n;
    state.counters["copy_vs_file"] = plain > 0 ? copy / plain : 0;
    state.counters["peak_rss_mb"] = PeakRssMegabytes();
}
BENCHMARK(CopyImagesBetweenJobFiles)->Unit(benchmark::kSecond)->Iterations(2);

} // namespace
