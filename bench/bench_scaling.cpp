// Shrinking a 24 MP (6000 x 4000) picture with Resample to the store's 2 MiB draft (1024 x 682) and
// to the 64 KiB import thumbnail (181 x 120) must cost no more than 1.1 x OpenCV's own area resize
// of the same pixels in the same run (counter resample_vs_opencv): the picture adds no copy or pass
// of its own around the kernel. Each iteration first copies the picture (CopyFrom shares the pixels).
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/comclasses.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

constexpr LONG kWidth = 6000;
constexpr LONG kHeight = 4000;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

ComPtr<IBitmap> newPicture()
{
    ComPtr<IBitmap> bitmap;
    CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(), reinterpret_cast<void **>(bitmap.put()));
    return bitmap;
}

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
        const double t = secondsSince(start);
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
        plainTime += secondsSince(start);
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

} // namespace
