// Writing records field by field into a growable memory archive of 4000-byte blocks.
#include "foundation/archive/archive.h"

#include <benchmark/benchmark.h>

namespace {

constexpr ULONG Total = 64u << 20;

void WriteDwordFields(benchmark::State &state)
{
    for (auto _ : state) {
        ArchiveMemory ar(4000);
        for (DWORD i = 0; i < Total / 4; ++i)
            ar.WriteDword(i);
        benchmark::DoNotOptimize(ar.GetData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * Total);
}
BENCHMARK(WriteDwordFields)->Unit(benchmark::kMillisecond);

// A record-like mix: a schema word, an 8-bit string, a UTF-16 string, a 32-bit and a 64-bit value.
void WriteMixedRecords(benchmark::State &state)
{
    const CString ascii = "Subject 000123 Smith";
    const CString wide = QString::fromUtf16(u"M\u00FCller-L\u00FCdenscheid");
    for (auto _ : state) {
        ArchiveMemory ar(4000);
        while (ar.GetSize() < Total) {
            ar.WriteSchema(0x0100);
            ar.WriteString(ascii);
            ar.WriteString(wide);
            ar.WriteDword(DWORD(ar.GetSize()));
            ar.WriteQword(1.5);
        }
        benchmark::DoNotOptimize(ar.GetData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * Total);
}
BENCHMARK(WriteMixedRecords)->Unit(benchmark::kMillisecond);

} // namespace
