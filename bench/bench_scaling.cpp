// Shrinking a 24 MP (6000 x 4000) picture with Resample to the store's 2 MiB draft (1024 x 682) and
// to the 64 KiB import thumbnail (181 x 120) must cost no more than 1.1 x OpenCV's own area resize
// of the same pixels in the same run (counter resample_vs_opencv): the picture adds no copy or pass
// of its own around the kernel. Each iteration first copies the picture (CopyFrom shares the pixels).
//
// Import thumbnails: 1,000 of them (LoadFile, CopyFrom, Resample to 181 x 120) over 50 generated 24 MP
// JPEG files used 20 times each, the files in the page cache, spread over a number of threads. Goals:
// thumbnails_per_s on all cores at least 0.8 x cores x the one-thread row's, cores_busy (processor
// time over wall time while the thumbnails are made) close to the thread count on a quiet machine, and
// vs_eighth_decode (the time against libjpeg-turbo's own 1/8 decode of the same files on the same
// threads) within 1.5.
#include "bench/benchpictures.h"
#include "bench/benchsupport.h"
#include "jpegreference.h"

#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <QFile>

#include <sys/resource.h>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace benchpictures;

using bench::Clock;

constexpr LONG kWidth = 6000;
constexpr LONG kHeight = 4000;

// Arguments: the target width and height.
void ResampleAgainstOpenCv(benchmark::State &state)
{
    const LONG width = LONG(state.range(0)), height = LONG(state.range(1));
    RegisterImagingClasses();
    ComPtr<IBitmap> source = newPicture();
    if (!source || source->Create(kWidth, kHeight, 24, 0) != S_OK)
        return state.SkipWithError("no 24 MP picture");
    const cv::Mat plain(kHeight, kWidth, CV_8UC3, cv::Scalar(0, 0, 0));

    double pictureTime = 0, plainTime = 0;
    for (auto _ : state) {
        ComPtr<IBitmap> copy = newPicture();
        auto start = Clock::now();
        if (copy->CopyFrom(source.get()) != S_OK || copy->Resample(width, height, 24) != S_OK)
            return state.SkipWithError("Resample failed");
        const double t = bench::Seconds(start);
        pictureTime += t;
        state.SetIterationTime(t);
        LONG gotWidth = 0, gotHeight = 0;
        copy->GetWidth(&gotWidth);
        copy->GetHeight(&gotHeight);
        if (gotWidth != width || gotHeight != height)
            return state.SkipWithError("Resample gave another size");

        start = Clock::now();
        cv::Mat scaled;
        cv::resize(plain, scaled, cv::Size(width, height), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(scaled.data);
        plainTime += bench::Seconds(start);
    }
    state.counters["resample_vs_opencv"] = pictureTime / plainTime;
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(ResampleAgainstOpenCv)
    ->Args({1024, 682})
    ->Args({181, 120})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

constexpr int kThumbnailFiles = 50;
constexpr int kThumbnails = 1000;

// The 50 photographs as JPEG files at quality 90, made once per run, and their bytes.
struct ThumbnailSources {
    QTemporaryDir folder;
    std::vector<std::u16string> paths;
    std::vector<QByteArray> bytes;

    ThumbnailSources()
    {
        for (int i = 0; i < kThumbnailFiles; ++i) {
            bytes.push_back(jpegbench::compress(jpegbench::photoLike(uint32_t(i + 1)), 90, true));
            const QString path = folder.filePath(QString("photo%1.jpg").arg(i));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(bytes.back());
            paths.push_back(path.toStdU16String());
        }
    }
};

// Runs work(i) for i in 0 .. kThumbnails - 1 on the threads, each taking the next i; gives the seconds.
template <class Work> double spread(int threads, Work work)
{
    std::atomic<int> next{0};
    const auto start = Clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (int i = next++; i < kThumbnails; i = next++)
                work(i);
        });
    for (std::thread &worker : workers)
        worker.join();
    return bench::Seconds(start);
}

// Seconds of processor time the process has used, on all its threads.
double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Argument: the number of threads.
void ImportThumbnails(benchmark::State &state)
{
    const int threads = int(state.range(0));
    RegisterImagingClasses();
    static const ThumbnailSources sources;
    std::atomic<bool> failed{false};
    double pictureTime = 0, referenceTime = 0, processorTime = 0;
    for (auto _ : state) {
        const double processorStart = processorSeconds();
        const double t = spread(threads, [&](int i) {
            ComPtr<IBitmap> loaded = newPicture(), thumbnail = newPicture();
            if (loaded->LoadFile(sources.paths[size_t(i % kThumbnailFiles)].c_str(), 24) != S_OK ||
                thumbnail->CopyFrom(loaded.get()) != S_OK || thumbnail->Resample(181, 120, 24) != S_OK)
                failed = true;
        });
        processorTime += processorSeconds() - processorStart;
        pictureTime += t;
        state.SetIterationTime(t);
        referenceTime += spread(threads, [&](int i) {
            benchmark::DoNotOptimize(jpegbench::decompress(sources.bytes[size_t(i % kThumbnailFiles)], 8));
        });
    }
    if (failed)
        return state.SkipWithError("a thumbnail failed");
    state.counters["thumbnails_per_s"] = kThumbnails * double(state.iterations()) / pictureTime;
    state.counters["vs_eighth_decode"] = pictureTime / referenceTime;
    state.counters["cores_busy"] = processorTime / pictureTime;
}
BENCHMARK(ImportThumbnails)
    ->Arg(1)
    ->Arg(int(std::thread::hardware_concurrency()))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
