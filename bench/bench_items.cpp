// Reading a job's subjects from memory: 20,000 items with keys, labels and 10 detail values each.
#include "model/subjects/itemslist.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int Items = 20000;
constexpr int ValuesPerItem = 10;

// The stored list, written once: every item keyed and labelled, its values of mixed types.
ArchiveMemory StoredItems()
{
    CItemsList list;
    for (int i = 0; i < Items; ++i) {
        CItemsList::ITEM item;
        item.id = CString(QString::number(i + 1));
        item.key = CString(QStringLiteral("K%1").arg(i, 6, 10, QChar('0')));
        item.label = CString(QStringLiteral("Class %1").arg(i % 40));
        item.retouchPending = i % 50 == 0;
        for (int v = 0; v < ValuesPerItem; ++v) {
            const CString field(QStringLiteral("field%1").arg(v));
            if (v % 2 == 0)
                item.values.Set(field, Variant(CString(QStringLiteral("Text value %1/%2").arg(i).arg(v))));
            else
                item.values.Set(field, Variant(int32_t(i * v)));
        }
        list.Add(item);
    }
    ArchiveMemory ar(4000);
    WriteItemsList(ar, list);
    return ar;
}

void ReadItems(benchmark::State &state)
{
    ArchiveMemory stored = StoredItems();
    for (auto _ : state) {
        ArchiveMemory view(const_cast<BYTE *>(stored.GetData()), stored.GetSize());
        CItemsList list;
        ReadItemsList(view, list);
        benchmark::DoNotOptimize(list.GetCount());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * Items);
    state.SetBytesProcessed(int64_t(state.iterations()) * stored.GetSize());
}
BENCHMARK(ReadItems)->Unit(benchmark::kMillisecond);

} // namespace
