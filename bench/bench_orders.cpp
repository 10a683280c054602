// The orders record of a job file and item lookups, at the size of a large online job: 10,000
// orders with 50,000 items (five each, two components with two images per item). Times are given
// against peers measured in the same run: writing and reading against copying the record's bytes
// (`vs_memcpy`, which tracks the cost per byte), FindItem after one sort against a std::map lookup
// of the same keys that copies the item too (`vs_map`, goal: within a small factor).
#include "model/orders/orders.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr int kOrders = 10000;
constexpr int kItemsPerOrder = 5;

CString text(const char *prefix, int n)
{
    return CString(QStringLiteral("%1%2").arg(prefix).arg(n));
}

COrders makeOrders()
{
    COrders orders;
    for (int o = 0; o < kOrders; ++o) {
        COrder order(1, 45000 + o, text("ORD-", o), text("CUST-", o % 3000), CObjectID());
        order.firstName = "Anna";
        order.lastName = text("Smith", o);
        order.address = "1 High Street";
        order.city = "Leeds";
        order.currency = "GBP";
        order.charges.productsCost = 12.5;
        for (int i = 0; i < kItemsPerOrder; ++i) {
            COrderItem item;
            item.Init(text("ITEM-", o * kItemsPerOrder + i), order.key, 0, text("S", o), "", "pk", "B", "Package B", "",
                      "", 1);
            const COrderComponentImages images{{1, text("IMG_", o), "bg"}, {2, text("IMG_", o + 1), ""}};
            item.components.append(COrderComponent("8x10", "", "t1", images, 1, 300));
            item.components.append(COrderComponent("5x7", "", "t2", images, 2, 300));
            item.AddText("Caption", "Class of 2026");
            item.identification = std::make_shared<COrderItemIdentifiySubject>(order.lastName, "Anna", "", "5B", "");
            order.items.append(item);
        }
        orders.Add(order);
    }
    return orders;
}

// Seconds that `work` takes.
template <class Work> double timed(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds to copy the bytes once, the peer of the record benchmarks.
double copySeconds(const BYTE *data, ULONG size)
{
    std::vector<BYTE> target(size);
    return timed([&] {
        std::memcpy(target.data(), data, size);
        benchmark::DoNotOptimize(target.data());
    });
}

void WriteOrdersRecord(benchmark::State &state)
{
    COrders orders = makeOrders();
    orders.Sort();
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ArchiveMemory ar(4000);
        const double t = timed([&] { WriteOrders(ar, orders); });
        state.SetIterationTime(t);
        ours += t;
        peer += copySeconds(ar.GetData(), ar.GetSize());
        state.counters["bytes"] = ar.GetSize();
    }
    state.counters["vs_memcpy"] = ours / peer;
    state.SetItemsProcessed(int64_t(state.iterations()) * kOrders);
}
BENCHMARK(WriteOrdersRecord)->UseManualTime()->Unit(benchmark::kMillisecond);

void ReadOrdersRecord(benchmark::State &state)
{
    COrders source = makeOrders();
    ArchiveMemory written(4000);
    WriteOrders(written, source);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ArchiveMemory ar(const_cast<BYTE *>(written.GetData()), written.GetSize());
        COrders orders;
        const double t = timed([&] { ReadOrders(ar, orders); });
        state.SetIterationTime(t);
        ours += t;
        peer += copySeconds(written.GetData(), written.GetSize());
        if (orders.GetCount() != kOrders)
            state.SkipWithError("orders lost");
    }
    state.counters["vs_memcpy"] = ours / peer;
    state.SetItemsProcessed(int64_t(state.iterations()) * kOrders);
}
BENCHMARK(ReadOrdersRecord)->UseManualTime()->Unit(benchmark::kMillisecond);

// Every item key looked up once after the one sort FindItem makes; the peer looks the same keys
// up in a std::map of the items and copies each, as FindItem answers a copy.
void FindItem(benchmark::State &state)
{
    COrders orders = makeOrders();
    std::vector<CString> keys;
    std::map<CString, COrderItem> peerMap;
    for (LONG o = 0; o < orders.GetCount(); ++o)
        for (const COrderItem &item : orders.GetAt(o).items) {
            keys.push_back(item.key);
            peerMap.emplace(item.key, item);
        }
    double ours = 0, peer = 0;
    for (auto _ : state) {
        int64_t copies = 0, peerCopies = 0;
        const double t = timed([&] {
            for (const CString &key : keys)
                copies += orders.FindItem(key).copies;
        });
        state.SetIterationTime(t);
        ours += t;
        peer += timed([&] {
            for (const CString &key : keys)
                peerCopies += COrderItem(peerMap.find(key)->second).copies;
        });
        if (copies != int64_t(keys.size()) || peerCopies != copies)
            state.SkipWithError("items not found");
    }
    state.counters["vs_map"] = ours / peer;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(keys.size()));
}
BENCHMARK(FindItem)->UseManualTime()->Unit(benchmark::kMillisecond);

// The first FindItem after a change of the list: one sort and the index built.
void SortAndIndex(benchmark::State &state)
{
    const COrders source = makeOrders();
    for (auto _ : state) {
        COrders orders = source;
        orders.Add(COrder());
        state.SetIterationTime(timed([&] { benchmark::DoNotOptimize(orders.FindItem("ITEM-0").copies); }));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kOrders);
}
BENCHMARK(SortAndIndex)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
