// The job's record lists in memory, as an open reads them after the bytes are in and a save encodes
// a changed topic before writing it: the subjects (a label and ten detail values each, about what a
// studio keeps) and the image records. Goals: reads at 100 MB/s and more, encoding at 200 MB/s and
// more (MB_per_s), and linear growth: us_per_record about level from 5,000 to 320,000 records. Each
// read iteration reads the list and destroys it, as an open after a close does.
#include "model/images/imageslist.h"
#include "model/subjects/itemslist.h"

#include <QString>
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

constexpr int kDetailFields = 10;
constexpr LONG kImageGroup = -2;

CString Number(int n)
{
    return CString(QString::number(n));
}

std::vector<BYTE> Bytes(const ArchiveMemory &ar)
{
    return std::vector<BYTE>(ar.GetData(), ar.GetData() + ar.GetSize());
}

void MakeSubjects(CItemsList &list, int count)
{
    for (int i = 0; i < count; ++i) {
        ItemRecord item;
        item.id = Number(i + 1);
        item.label = CString(QStringLiteral("Subject %1").arg(i + 1));
        for (int f = 0; f < kDetailFields; ++f)
            item.values.Set(Number(f + 1), Variant(CString(QStringLiteral("Value %1").arg((i + f) % 97))));
        list.Add(item);
    }
}

std::vector<BYTE> StoredSubjects(int count)
{
    CItemsList list;
    MakeSubjects(list, count);
    ArchiveMemory ar(1 << 20);
    WriteItemsList(ar, list);
    return Bytes(ar);
}

std::vector<BYTE> StoredImages(int count)
{
    CImagesList list;
    for (int i = 0; i < count; ++i) {
        CImageRecord image;
        image.id = Number(i + 1);
        image.number = i + 1;
        image.file = CString(QStringLiteral("IMG_%1.JPG").arg(i + 1, 6, 10, QLatin1Char('0')));
        list.Add(image, kImageGroup);
    }
    ArchiveMemory ar(1 << 20);
    WriteImagesList(ar, list, false, kImageGroup);
    return Bytes(ar);
}

void Report(benchmark::State &state, size_t bytes, double seconds)
{
    const double perRun = seconds / double(state.iterations());
    state.counters["MB_per_s"] = double(bytes) / perRun / 1e6;
    state.counters["us_per_record"] = perRun / double(state.range(0)) * 1e6;
    state.counters["bytes_per_record"] = double(bytes) / double(state.range(0));
}

template <class List, class ReadList>
void TimeReads(benchmark::State &state, std::vector<BYTE> &stored, int expected, ReadList read)
{
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            ArchiveMemory ar(stored.data(), ULONG(stored.size()));
            List list;
            read(ar, list);
            if (list.GetCount(kImageGroup) != expected) {
                state.SkipWithError("records missing");
                return;
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Report(state, stored.size(), seconds);
}

// The subjects list has one count; the images list one per group.
struct Subjects : CItemsList {
    int GetCount(LONG) const { return CItemsList::GetCount(); }
};

void ReadSubjects(benchmark::State &state)
{
    const int count = int(state.range(0));
    std::vector<BYTE> stored = StoredSubjects(count);
    TimeReads<Subjects>(state, stored, count, [](Archive &ar, CItemsList &list) { ReadItemsList(ar, list); });
}
BENCHMARK(ReadSubjects)->Arg(5000)->Arg(20000)->Arg(80000)->Arg(320000)->Unit(benchmark::kMillisecond);

void ReadImageRecords(benchmark::State &state)
{
    const int count = int(state.range(0));
    std::vector<BYTE> stored = StoredImages(count);
    TimeReads<CImagesList>(state, stored, count,
                           [](Archive &ar, CImagesList &list) { ReadImagesList(ar, list, false, kImageGroup); });
}
BENCHMARK(ReadImageRecords)->Arg(5000)->Arg(20000)->Arg(80000)->Arg(320000)->Unit(benchmark::kMillisecond);

// Encoding the subjects topic into memory, as a save does with a changed topic (in blocks of 64 KB).
void EncodeSubjects(benchmark::State &state)
{
    CItemsList list;
    MakeSubjects(list, int(state.range(0)));
    double seconds = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ArchiveMemory ar(1 << 16);
        WriteItemsList(ar, list);
        bytes = ar.GetSize();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Report(state, bytes, seconds);
}
BENCHMARK(EncodeSubjects)->Arg(5000)->Arg(20000)->Arg(80000)->Arg(320000)->Unit(benchmark::kMillisecond);

} // namespace
