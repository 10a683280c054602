// Adding hot-source pictures one by one with CTheDocument::AddImageFromPicture, where the
// photographer waits on each add. Goal: an add into a job that already holds 50,000 group images
// costs about what it costs in an empty job (add_vs_empty near 1), placed at the end or inserted in
// the middle of the list (which renumbers the images after it); p50 and p99 per add.
// Sizes: BENCH_JOB_IMAGES (50000) group images kept as files with 50 KB drafts, BENCH_ADDS (1000)
// pictures of BENCH_HOT_KB (300) KB of pixels; jobs in temporary folders under TMPDIR.
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "bench/jobgenerator.h"
#include "document/document.h"
#include "document/importexport/importplacement.h"
#include "imaging/include/hvz/imaging.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using bench::Clock;
using bench::Seconds;

constexpr int kGroup = -1;

struct AddTimes {
    double total = 0;
    std::vector<double> each;
    bool complete = false;
};

// Opens a new job holding `existing` group images, then adds the pictures one by one with the
// placement given: at the end, or inserted in the middle of the existing images.
AddTimes AddPictures(int existing, int adds, IBitmap *picture, IBitmap *draft, ImportPlacement::Mode mode)
{
    AddTimes times;
    QTemporaryDir dir;
    CTheDocument document(2);
    if (!document.CreateJob(CString(dir.filePath("hot.gqv")), 0, {}, false))
        return times;
    for (int i = 0; i < existing; ++i) {
        ImageSource source(draft);
        source.imageFile = CString(QStringLiteral("IMG_%1.JPG").arg(i + 1, 5, 10, QLatin1Char('0')));
        document.InsertImage(kGroup, -1, source, 1 | 2);
    }
    GetImportPlacement() = {mode, false, existing / 2};
    for (int i = 0; i < adds; ++i) {
        const auto t = Clock::now();
        const CString id = document.AddImageFromPicture(0, picture, CString(QStringLiteral("HOT_%1.JPG").arg(i)), 0,
                                                        ImageAdjustments());
        times.each.push_back(Seconds(t));
        if (id.IsEmpty())
            return times;
    }
    for (double s : times.each)
        times.total += s;
    times.complete = document.GetImageCount(kGroup) == existing + adds;
    document.CloseJob();
    return times;
}

void AddHotSourcePictures(benchmark::State &state)
{
    bench::StartJobFileApplication("bench_document_addimages");
    RegisterImagingClasses();
    const int existing = bench::SizeFromEnvironment("BENCH_JOB_IMAGES", 50000);
    const int adds = bench::SizeFromEnvironment("BENCH_ADDS", 1000);
    const IBitmapPtr picture = jobgen::MakeThumbnail(UINT32(bench::SizeFromEnvironment("BENCH_HOT_KB", 300)) * 1024);
    const IBitmapPtr draft = jobgen::MakeThumbnail(50 * 1024);
    const auto mode = ImportPlacement::Mode(state.range(0));
    const ImportPlacement saved = GetImportPlacement();
    AddTimes large, empty;
    for (auto _ : state) {
        large = AddPictures(existing, adds, picture.get(), draft.get(), mode);
        empty = AddPictures(0, adds, picture.get(), draft.get(), mode);
        if (!large.complete || !empty.complete)
            state.SkipWithError("pictures were not added");
    }
    GetImportPlacement() = saved;
    std::sort(large.each.begin(), large.each.end());
    if (large.each.empty())
        return;
    state.counters["add_ms"] = large.total / double(adds) * 1e3;
    state.counters["p50_ms"] = large.each[large.each.size() / 2] * 1e3;
    state.counters["p99_ms"] = large.each[large.each.size() * 99 / 100] * 1e3;
    state.counters["empty_job_add_ms"] = empty.total / double(adds) * 1e3;
    state.counters["add_vs_empty"] = empty.total > 0 ? large.total / empty.total : 0;
}
BENCHMARK(AddHotSourcePictures)
    ->ArgName("mode")
    ->Arg(ImportPlacement::ToEnd)
    ->Arg(ImportPlacement::Insert)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

} // namespace
