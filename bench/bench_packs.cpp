// Print queues and item sheets at the size of a large school job: a queue of 10,000 entries (one
// subject each, three images) written in the page-list form and read back, the entries of each
// subject found through the object index, and the fingerprints of 500 sheets. Peers measured in the
// same run: copying the written bytes (`vs_memcpy`) and a std::multimap lookup of the same keys
// (`vs_map`, goal: within a small factor).
#include "model/packs/queuelist.h"
#include "model/packs/sheet.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr int kEntries = 10000;
constexpr int kSubjects = 2500;
constexpr int kSheets = 500;

CString number(const char *prefix, int n)
{
    return CString(QStringLiteral("%1%2").arg(prefix).arg(n));
}

CQueueEntry makeEntry(int n)
{
    CQueueEntry e;
    e.key = number("", n);
    e.queueKey = "Q1";
    e.object = {2, number("S", n % kSubjects)};
    e.objectsType = 6;
    e.objects = {number("IMG", n), number("IMG", n + 1), number("IMG", n + 2)};
    e.layout = "8x10 Portrait";
    e.item = "Plate";
    e.copies = 1 + n % 3;
    e.pose = "pose";
    e.productCode = "PC";
    e.orderKey = number("ORD-", n / 4);
    return e;
}

const CQueueList &queue()
{
    static const CQueueList q = [] {
        CQueueList list;
        for (int n = 0; n < kEntries; ++n)
            list.AddEntry(makeEntry(n));
        return list;
    }();
    return q;
}

double memcpyPeer(const ArchiveMemory &ar)
{
    std::vector<BYTE> copy(ar.GetSize());
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(copy.data(), ar.GetData(), ar.GetSize());
    benchmark::DoNotOptimize(copy.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_QueuePageListWriteRead(benchmark::State &state)
{
    double ours = 0, peer = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Blocks of 1 MiB: the 4000-byte growth of the job file's small records would copy the
        // buffer over and over and hide the cost of the record itself.
        ArchiveMemory ar(1 << 20);
        WriteQueuePageList(ar, queue());
        ar.Seek(0, STREAM_SEEK_SET);
        CQueueList back;
        ReadQueuePageList(ar, back);
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peer += memcpyPeer(ar);
        if (back.GetCount() != kEntries)
            state.SkipWithError("entries lost");
    }
    state.counters["vs_memcpy"] = ours / peer;
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_QueuePageListWriteRead)->Unit(benchmark::kMillisecond);

void BM_EntryKeysOfSubjects(benchmark::State &state)
{
    std::multimap<CString, CString, IdLess> peerIndex;
    for (int n = 0; n < kEntries; ++n)
        peerIndex.emplace(number("S", n % kSubjects), number("", n));
    double ours = 0, peer = 0;
    size_t found = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int s = 0; s < kSubjects; ++s)
            found += queue().GetEntryKeysOf({2, number("S", s)}).size();
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        for (int s = 0; s < kSubjects; ++s) {
            std::vector<CString> keys;
            const auto [b, e] = peerIndex.equal_range(number("S", s));
            for (auto it = b; it != e; ++it)
                keys.push_back(it->second);
            benchmark::DoNotOptimize(keys.data());
        }
        peer += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (found != size_t(state.iterations()) * kEntries)
        state.SkipWithError("wrong number of entries found");
    state.counters["vs_map"] = ours / peer;
    state.SetItemsProcessed(state.iterations() * kSubjects);
}
BENCHMARK(BM_EntryKeysOfSubjects)->Unit(benchmark::kMillisecond);

void BM_SheetFingerprints(benchmark::State &state)
{
    std::vector<CSheet> sheets(kSheets);
    for (int n = 0; n < kSheets; ++n) {
        sheets[size_t(n)].Description = number("Sheet ", n);
        for (int s = 0; s < 40; ++s)
            sheets[size_t(n)].Items.includedSubjects.push_back(number("", n * 40 + s));
        sheets[size_t(n)].Items.SetLabel(number("", n), "label");
    }
    for (auto _ : state) {
        std::vector<CString> prints;
        prints.reserve(kSheets);
        for (const CSheet &sheet : sheets)
            prints.push_back(sheet.GetFingerprint());
        if (prints.front() == prints.back())
            state.SkipWithError("fingerprints collide");
        benchmark::DoNotOptimize(prints.data());
    }
    state.SetItemsProcessed(state.iterations() * kSheets);
}
BENCHMARK(BM_SheetFingerprints)->Unit(benchmark::kMillisecond);

} // namespace
