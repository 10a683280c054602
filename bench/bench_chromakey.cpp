// Keying a picture by a chroma-key profile (the component's ApplyProfile work: mask and spill
// correction) on 2 and 24 megapixels of a green-screen-like fill, in memory, nothing written.
// Goals, per size: the look-up algorithm at least 4 times as fast as the exact one on one core
// (counter exact_vs_lookup ≥ 4), and all cores at least 0.7 × cores × one core for each algorithm
// (counter parallel_efficiency ≥ 0.7, the one-core run of the same work being the peer).
#include "imaging/src/chromakey.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// A green screen with a disk of skin-like colours and a soft edge, with noise.
QImage greenScreen(int megapixels)
{
    const int height = megapixels == 2 ? 1200 : 4000;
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
    QImage pixels = picture.copy();
    const auto start = Clock::now();
    const QImage mask = key.apply(pixels);
    benchmark::DoNotOptimize(mask.constBits());
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void ApplyProfile(benchmark::State &state)
{
    const QImage picture = greenScreen(int(state.range(1)));
    const imaging::ChromaKey key(profile(imaging::KeyAlgorithm(state.range(0))));
    const imaging::ChromaKey exact(profile(imaging::KeyAlgorithm::Standard));
    const int cores = cv::getNumberOfCPUs();
    double all = 0, one = 0, exactOne = 0;
    for (auto _ : state) {
        const double took = keyingSeconds(picture, key, cores);
        state.SetIterationTime(took);
        all += took;
        one += keyingSeconds(picture, key, 1);
        exactOne += keyingSeconds(picture, exact, 1);
    }
    cv::setNumThreads(-1);
    state.counters["cores"] = cores;
    state.counters["parallel_efficiency"] = one / (all * cores);
    state.counters["exact_vs_lookup"] = exactOne / one;
}
BENCHMARK(ApplyProfile)
    ->ArgNames({"alg", "MP"})
    ->ArgsProduct({{0, 1}, {2, 24}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
