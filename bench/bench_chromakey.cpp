// Keying a picture by a chroma-key profile (the component's ApplyProfile work: mask and spill
// correction) on 2 and 24 megapixels of a green-screen-like fill, in memory, nothing written.
// Goals, per size: the look-up algorithm at least 4 times as fast as the exact one on one core
// (counter exact_vs_lookup ≥ 4), and all cores at least 0.7 × cores × one core for each algorithm
// (counter parallel_efficiency ≥ 0.7, the one-core run of the same work being the peer).
// Tuning one colour (the keyer's SetProfile and Tune) costs at most a tenth of keying a preview of 2
// or 6 megapixels with the profile (counter tune_vs_apply ≤ 0.1), and AutoCompute's work on 6 and 24
// megapixels at most 3 times reading the pixels it samples once (counter auto_vs_reading ≤ 3).
#include "imaging/include/hvz/chromakeyer.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/src/core/bands.h"
#include "imaging/src/chromakey/chromakey.h"
#include "imaging/src/chromakey/keysample.h"
#include "imaging/src/chromakey/keytuning.h"
#include "imaging/src/pictures/samples.h"
#include "platform/com/comclasses.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <chrono>
#include <cmath>

namespace {

using Clock = std::chrono::steady_clock;

// A green screen with a disk of skin-like colours and a soft edge, with noise.
QImage greenScreen(int megapixels)
{
    const int height = megapixels <= 2 ? 1200 : 4000;
    const int width = megapixels * 1'000'000 / height;
    QImage image(width, height, QImage::Format_RGB888);
    uint32_t seed = 108;
    for (int y = 0; y < height; ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525 + 1013904223;
            const double dx = x - width / 2.0, dy = y - height / 2.0;
            const double alpha = std::clamp((height / 3.0 - std::sqrt(dx * dx + dy * dy)) / 20, 0.0, 1.0);
            const int noise = int(seed >> 29) - 4;
            const int fg[3] = {190 + noise, 120 + noise, 100 + noise}, bg[3] = {40 + noise, 170 + noise, 60 + noise};
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = uchar(std::clamp(int(alpha * fg[c] + (1 - alpha) * bg[c]), 0, 255));
        }
    }
    return image;
}

imaging::KeyProfile profile(imaging::KeyAlgorithm algorithm)
{
    imaging::KeyProfile p;
    p.algorithm = algorithm;
    p.key = RGB(40, 170, 60);
    p.shells.inner.fill(15);
    p.shells.middle.fill(70);
    p.shells.outer.fill(110);
    return p;
}

// Seconds to key a copy of the picture with the key on the given number of threads.
double keyingSeconds(const QImage &picture, const imaging::ChromaKey &key, int threads)
{
    cv::setNumThreads(threads);
    imaging::BandThreadLimit() = threads;
    QImage pixels = picture.copy();
    const auto start = Clock::now();
    const QImage mask = key.apply(pixels);
    benchmark::DoNotOptimize(mask.constBits());
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void ApplyProfile(benchmark::State &state)
{
    const QImage picture = greenScreen(int(state.range(1)));
    const auto algorithm = imaging::KeyAlgorithm(state.range(0));
    const imaging::ChromaKey key(profile(algorithm));
    const imaging::ChromaKey exact(profile(imaging::KeyAlgorithm::Standard));
    const int cores = cv::getNumberOfCPUs();
    // Each figure is the fastest of its runs: the machine's other work only ever slows a run, and a
    // run of a few milliseconds on every core is slowed by any of it. The three kinds of run take
    // turns, so a busy spell meets them alike.
    double all = HUGE_VAL, one = HUGE_VAL, exactOne = HUGE_VAL;
    for (auto _ : state) {
        const double took = keyingSeconds(picture, key, cores);
        state.SetIterationTime(took);
        all = std::min(all, took);
        one = std::min(one, keyingSeconds(picture, key, 1));
        exactOne =
            algorithm == imaging::KeyAlgorithm::Standard ? one : std::min(exactOne, keyingSeconds(picture, exact, 1));
    }
    cv::setNumThreads(-1);
    imaging::BandThreadLimit() = 0;
    state.counters["cores"] = cores;
    state.counters["parallel_efficiency"] = one / (all * cores);
    state.counters["exact_vs_lookup"] = exactOne / one;
}
BENCHMARK(ApplyProfile)
    ->ArgNames({"alg", "MP"})
    ->ArgsProduct({{0, 1}, {2, 24}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void TuneAgainstPreview(benchmark::State &state)
{
    RegisterImagingClasses();
    const QImage picture = greenScreen(int(state.range(0)));
    const imaging::KeyProfile standard = profile(imaging::KeyAlgorithm::Standard);
    const QByteArray text = imaging::writeKeyProfile(standard);
    ComPtr<IChromaKeyerTuning> tuning;
    if (CoCreateInstance(CLSID_ChromaKeyer, nullptr, CLSCTX_ALL, IChromaKeyerTuning::iid(),
                         reinterpret_cast<void **>(tuning.put())) != S_OK)
        return state.SkipWithError("no chroma keyer");
    const Bstr profileText(reinterpret_cast<const OLECHAR *>(QString::fromLatin1(text).utf16()));
    const Variant colour(int32_t(RGB(90, 160, 80)));
    double tune = 0, apply = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        COLORREF keyed = 0;
        float alpha = 0;
        if (tuning->SetProfile(profileText.get()) != S_OK ||
            tuning->Tune(colour, 0.3, -0.2, 0.1, &keyed, &alpha) != S_OK)
            return state.SkipWithError("tuning failed");
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(took);
        tune += took;
        QImage pixels = picture.copy();
        start = Clock::now();
        const QImage mask = imaging::ChromaKey(standard).apply(pixels);
        benchmark::DoNotOptimize(mask.constBits());
        apply += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["tune_vs_apply"] = tune / apply;
}
BENCHMARK(TuneAgainstPreview)
    ->ArgNames({"MP"})
    ->Arg(2)
    ->Arg(6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void AutoComputeAgainstReading(benchmark::State &state)
{
    constexpr int kSampledPixels = 250'000;
    const QImage picture = greenScreen(int(state.range(0)));
    const int stride = imaging::sampleStride(picture.width(), picture.height(), kSampledPixels);
    double ours = 0, reading = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        imaging::KeyProfile found;
        if (!imaging::autoKey(found, imaging::strideColours(picture, kSampledPixels), 0, 0))
            return state.SkipWithError("no key found");
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(took);
        ours += took;
        start = Clock::now();
        // Read as strideColours reads them: the sizes taken once, a pointer stepped along each row.
        unsigned sum = 0;
        const int width = picture.width(), height = picture.height();
        for (int y = 0; y < height; y += stride) {
            const uchar *p = picture.constScanLine(y);
            for (int x = 0; x < width; x += stride, p += 3 * stride)
                sum += p[0] + p[1] + p[2];
        }
        benchmark::DoNotOptimize(sum);
        reading += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["auto_vs_reading"] = ours / reading;
}
BENCHMARK(AutoComputeAgainstReading)
    ->ArgNames({"MP"})
    ->Arg(6)
    ->Arg(24)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
