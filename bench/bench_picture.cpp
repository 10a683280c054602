// Copying a picture: CopyFrom of a 24 MP picture followed by its first pixel change (Invert) must
// cost no more than 1.2 x a plain memcpy of its pixel bytes into fresh memory (counter
// copy_vs_memcpy), because the copy shares the pixels and the first change writes the new buffer in
// the same pass that reads the shared one.
#include "bench/benchpictures.h"
#include "bench/benchsupport.h"
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

namespace {

using namespace benchpictures;

using bench::Clock;

constexpr LONG kWidth = 6000;
constexpr LONG kHeight = 4000;
constexpr size_t kPixelBytes = size_t(kWidth) * kHeight * 3;

void CopyThenFirstChange(benchmark::State &state)
{
    RegisterImagingClasses();
    ComPtr<IBitmap> source = newPicture();
    if (!source || source->Create(kWidth, kHeight, 24, 0) != S_OK)
        return state.SkipWithError("no 24 MP picture");
    std::vector<char> plainSource(kPixelBytes, 1);

    double pictureTime = 0, plainTime = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        {
            ComPtr<IBitmap> copy = newPicture();
            if (copy->CopyFrom(source.get()) != S_OK || copy->Invert() != S_OK)
                return state.SkipWithError("the copy failed");
        }
        const double t = bench::Seconds(start);
        pictureTime += t;
        state.SetIterationTime(t);

        start = Clock::now();
        char *plain = static_cast<char *>(std::malloc(kPixelBytes));
        std::memcpy(plain, plainSource.data(), kPixelBytes);
        benchmark::DoNotOptimize(plain);
        std::free(plain);
        plainTime += bench::Seconds(start);
    }
    state.counters["copy_vs_memcpy"] = pictureTime / plainTime;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPixelBytes));
}
BENCHMARK(CopyThenFirstChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
