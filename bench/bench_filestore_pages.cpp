// The job file store's backgrounds, graphics and masks where users wait. Goals: a cached graphic
// (GetGraphic of a draft already loaded, 100,000 calls) costs a few map look-ups (hit_vs_map, the
// time against a std::map find of the same key, stays below about 20); adding 1,000 distinct
// background pictures of 320 x 240 stays near the time of writing their stored bytes (per_background
// in ms); the purge of masks at saving, over 2,000 masks linked from 50,000 images, stays well under
// a second (purge_ms). The job lives in a temporary folder under TMPDIR.
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "filestore/documentgqv.h"
#include "foundation/files/bytestreams.h"
#include "imaging/include/hvz/bitmapstream.h"
#include "imaging/include/hvz/imaging.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

using bench::Clock;
using bench::Seconds;

void EnsureApplication()
{
    bench::StartJobFileApplication("bench_filestore_pages");
    RegisterImagingClasses();
}

// A picture of the size whose pixels depend on `seed`, so that every seed gives another key.
IBitmapPtr MakePicture(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x + seed) & 255, (y * 3 + seed) & 255, (x ^ y ^ seed) & 255));
    image.setPixel(0, 0, qRgb(seed & 255, (seed >> 8) & 255, (seed >> 16) & 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    IBitmapPtr picture;
    CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(), reinterpret_cast<void **>(picture.put()));
    ComPtr<IBitmapStream> loader;
    if (!picture || FAILED(picture.query(loader)) ||
        FAILED(loader->LoadFromStream(MakeCom<CBytes_IStream>(&bytes).get(), 0)))
        return nullptr;
    return picture;
}

struct Job {
    Job() : store(nullptr)
    {
        EnsureApplication();
        store.CreateJob(CString(folder.filePath("pages.gqv")), 0, JobParameters(), false);
    }
    QTemporaryDir folder;
    CTheDocumentGQV store;
};

void BM_GetGraphicCacheHits(benchmark::State &state)
{
    Job job;
    const CString key = job.store.AddGraphic(CGraphicValue(MakePicture(64, 48, 1).get(), CGraphicValue::Key{}));
    if (job.store.GetGraphic(key, false).value.GetKind() != CGraphicValue::Raster) {
        state.SkipWithError("the graphic does not load");
        return;
    }
    std::map<CString, CGraphicFile> peer{{key, CGraphicFile()}};
    constexpr int kCalls = 100000;
    double hits = 0, finds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (int i = 0; i < kCalls; ++i)
            benchmark::DoNotOptimize(job.store.GetGraphic(key, false));
        hits += Seconds(start);
        start = Clock::now();
        for (int i = 0; i < kCalls; ++i)
            benchmark::DoNotOptimize(peer.find(key));
        finds += Seconds(start);
    }
    state.counters["ns_per_hit"] = hits * 1e9 / (double(state.iterations()) * kCalls);
    state.counters["hit_vs_map"] = finds > 0 ? hits / finds : 0;
}
BENCHMARK(BM_GetGraphicCacheHits)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AddBackgrounds(benchmark::State &state)
{
    constexpr int kCount = 1000;
    EnsureApplication();
    std::vector<IBitmapPtr> pictures;
    for (int i = 0; i < kCount; ++i)
        pictures.push_back(MakePicture(320, 240, i));
    for (auto _ : state) {
        Job job;
        const auto start = Clock::now();
        for (int i = 0; i < kCount; ++i)
            job.store.AddBackground(pictures[size_t(i)].get(), CString("b"));
        state.counters["per_background_ms"] = Seconds(start) * 1e3 / kCount;
        if (job.store.GetBackgroundIds().size() != kCount)
            state.SkipWithError(
                ("backgrounds were merged: " + std::to_string(job.store.GetBackgroundIds().size())).c_str());
    }
}
BENCHMARK(BM_AddBackgrounds)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PurgeMasks(benchmark::State &state)
{
    constexpr int kMasks = 2000, kImages = 50000;
    Job job;
    std::vector<CString> masks;
    for (int i = 0; i < kMasks; ++i)
        masks.push_back(job.store.AddMask(MakePicture(16, 12, i).get(), CString("m")));
    for (int i = 0; i < kImages; ++i)
        job.store.MaskLinks().Set(job.store.InsertImage(-2, -1, ImageSource()), masks[size_t(i % kMasks)]);
    for (auto _ : state) {
        const auto start = Clock::now();
        job.store.PurgeMasks();
        state.counters["purge_ms"] = Seconds(start) * 1e3;
    }
    if (job.store.GetMasks().size() != kMasks)
        state.SkipWithError(("linked masks were purged: " + std::to_string(job.store.GetMasks().size())).c_str());
}
BENCHMARK(BM_PurgeMasks)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
