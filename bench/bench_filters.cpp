// The colour filters on RGB pictures of 6, 12 and 24 megapixels (a noisy photo-like fill), each
// applied in place, against cv::LUT applying one 8-bit table to every channel of the same picture in
// the same process. Goal: each filter at most twice the table's time on 24 MP (counter
// filter_vs_lut).
#include "imaging/src/filters/colourfilter.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

QImage photoLike(int megapixels)
{
    const int width = 6000 * megapixels / 24;
    const int height = 4000;
    QImage image(width, height, QImage::Format_RGB888);
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < width * 3; ++x) {
            seed = seed * 1664525 + 1013904223;
            row[x] = uchar((x / 3 * 255 / width + (seed >> 28)) & 0xFF);
        }
    }
    return image;
}

imaging::FilterRecipe recipe(int kind)
{
    if (kind == 0)
        return imaging::blackWhiteRecipe(1.5f, 0.2f);
    if (kind == 1)
        return imaging::sepiaRecipe(30, 1.5f, 0.2f);
    return imaging::crossProcessRecipe(1.5f, 0.2f, 0.4f);
}

void Filter(benchmark::State &state)
{
    QImage image = photoLike(int(state.range(1)));
    const imaging::FilterRecipe r = recipe(int(state.range(0)));
    cv::Mat table(1, 256, CV_8U);
    for (int i = 0; i < 256; ++i)
        table.at<uchar>(i) = uchar(255 - i);
    double filtered = 0, looked = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        imaging::applyFilter(image, r);
        const double took = secondsSince(start);
        filtered += took;
        state.SetIterationTime(took);
        cv::Mat pixels(image.height(), image.width(), CV_8UC3, image.bits(), size_t(image.bytesPerLine()));
        start = Clock::now();
        cv::LUT(pixels, table, pixels);
        looked += secondsSince(start);
    }
    state.counters["filter_vs_lut"] = filtered / looked;
}
BENCHMARK(Filter)
    ->ArgNames({"kind", "MP"})
    ->ArgsProduct({{0, 1, 2}, {6, 12, 24}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
