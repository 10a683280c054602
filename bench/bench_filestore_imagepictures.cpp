// The pictures of a job file's images, where users wait. Goals: the full picture for output of a
// 24-megapixel image with a free rotation, a hue key and a colour correction, against loading the
// stored final picture alone (full_vs_load: what the processing adds); the cached picture of the
// images view over 10,000 images, cold (every picture read from the file into the cache) and warm
// (pictures the cache holds), as p50 and p99.
// Sizes: BENCH_FULL_MEGAPIXELS (24), BENCH_CACHED_IMAGES (10000) with 50 KB drafts; the jobs are
// made in temporary folders under TMPDIR and deleted afterwards.
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "bench/jobgenerator.h"
#include "document/document.h"
#include "filestore/documentgqv.h"
#include "imaging/include/hvz/imaging.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using bench::Clock;
using bench::Seconds;

void EnsureApplication()
{
    bench::StartJobFileApplication("bench_filestore_imagepictures");
    RegisterImagingClasses();
}

// p50 and p99 of the times, in milliseconds.
void Percentiles(benchmark::State &state, const char *name, std::vector<double> times)
{
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    state.counters[std::string(name) + "_p50_ms"] = times[times.size() / 2] * 1e3;
    state.counters[std::string(name) + "_p99_ms"] = times[times.size() * 99 / 100] * 1e3;
}

void FullPictureWithCorrections(benchmark::State &state)
{
    EnsureApplication();
    QTemporaryDir dir;
    CTheDocument document(2);
    auto &store = static_cast<CTheDocumentGQV &>(*document.GetImplementation());
    if (!store.CreateJob(CString(dir.filePath("full.gqv")), 0, {}, false)) {
        state.SkipWithError("no job");
        return;
    }
    const UINT32 pixels = UINT32(bench::SizeFromEnvironment("BENCH_FULL_MEGAPIXELS", 24)) * 1000000u;
    const CString id = store.InsertImage(-2, -1, ImageSource(jobgen::MakeThumbnail(pixels * 3).get()));
    store.SetImageRotation(id, 35);
    ChromaKeyParameters key;
    key.IsOn = 1;
    key.KeyColour = 1;
    store.SetImageChromaKey(id, key);
    store.SetImageColourCorrection(id, ColourCorrection{5, -3, 2, 10, 4, 8});

    double full = 0, load = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        const IBitmapPtr stored = store.LoadImagePicture(id, true);
        load += Seconds(t);
        t = Clock::now();
        const IBitmapPtr picture = store.GetImageFullPicture(id);
        full += Seconds(t);
        if (!stored || !picture)
            state.SkipWithError("no picture");
    }
    const double n = double(state.iterations());
    state.counters["full_s"] = full / n;
    state.counters["load_s"] = load / n;
    state.counters["full_vs_load"] = load > 0 ? full / load : 0;
}
BENCHMARK(FullPictureWithCorrections)->Unit(benchmark::kSecond)->Iterations(3);

void CachedPicturesColdAndWarm(benchmark::State &state)
{
    EnsureApplication();
    QTemporaryDir dir;
    CTheDocument document(2);
    auto &store = static_cast<CTheDocumentGQV &>(*document.GetImplementation());
    if (!store.CreateJob(CString(dir.filePath("cached.gqv")), 0, {}, false)) {
        state.SkipWithError("no job");
        return;
    }
    jobgen::JobSize size;
    size.folders = 0;
    size.subjects = 0;
    size.images = bench::SizeFromEnvironment("BENCH_CACHED_IMAGES", 10000);
    const jobgen::Job job = jobgen::MakeJob(store, size);
    // A correction on every tenth image, as a studio's corrected images are processed when drawn.
    for (size_t i = 0; i < job.images.size(); i += 10)
        store.SetImageColourCorrection(job.images[i], ColourCorrection{0, 0, 0, 10, 0, 0});
    store.SaveJob();

    std::vector<double> cold, warm;
    for (auto _ : state) {
        store.EmptyObjectCaches();
        for (const CString &id : job.images) {
            const auto t = Clock::now();
            const IBitmapPtr picture = store.GetImagePicture(id, 2);
            cold.push_back(Seconds(t));
            if (!picture)
                state.SkipWithError("no picture");
        }
        // The last pictures read are those the cache still holds: a view scrolled back and forth.
        const size_t held = std::min<size_t>(16, job.images.size());
        for (size_t round = 0; round < job.images.size(); ++round) {
            const CString &id = job.images[job.images.size() - 1 - round % held];
            const auto t = Clock::now();
            const IBitmapPtr picture = store.GetImagePicture(id, 2);
            warm.push_back(Seconds(t));
            if (!picture)
                state.SkipWithError("no picture");
        }
    }
    Percentiles(state, "cold", cold);
    Percentiles(state, "warm", warm);
}
BENCHMARK(CachedPicturesColdAndWarm)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
