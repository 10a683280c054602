// Order and pre-order questions of a large job, studio sizes: 10,000 orders with 50,000 items over
// 5,000 subjects; 5,000 subjects with pre-orders in the default set and in a named set.
// Goals: after opening the job, the first GetObjectOrderItems (which builds the order-item index) and
// 5,000 look-ups after it cost a small multiple of building and querying a std::multimap of the
// same (subject, item) pairs (index_vs_map); GetPreOrderObjects of a set and GetPreOrderPrice of every
// subject cost a small multiple of walking a std::map of the same pre-orders (preorders_vs_map).
// Sizes: BENCH_ORDERS_SUBJECTS (default 5000); orders are twice that, each with five items.
#include "bench/benchjobfile.h"
#include "bench/benchsubjects.h"
#include "bench/benchsupport.h"
#include "controls/options/options.h"
#include "document/document.h"
#include "filestore/documentgqv.h"
#include "platform/ui/window/winapp.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>

namespace {

using bench::Id;

using bench::Clock;
using bench::Seconds;

// The job file store with the job's package list, which another topic of the store keeps.
class PricedStore : public CTheDocumentGQV {
public:
    using CTheDocumentGQV::CTheDocumentGQV;
    CPackages &GetPackages() override { return packages; }
    CPackages packages;
};

void EnsureApplication()
{
    bench::StartJobFileApplication("bench_filestore_orders");
    CTheDocument::RegisterStoreKind(kFileStoreKind,
                                    {[](CTheDocument *owner) { return std::make_unique<PricedStore>(owner); }, {}});
}

int SubjectCount()
{
    return bench::SizeFromEnvironment("BENCH_ORDERS_SUBJECTS", 5000);
}

// A saved job of `subjects` subjects and twice as many orders, each of five items for subjects
// spread over the job.
bool MakeOrdersJob(const CString &file, int subjects)
{
    CTheDocument document(2);
    auto &store = static_cast<CTheDocumentGQV &>(*document.GetImplementation());
    if (!store.CreateJob(file, 0, {}, false))
        return false;
    bench::AddBareSubjects(store, subjects);
    store.AddFolder(CString(), CString("Office"), CDetailsValues());
    for (int o = 0; o < 2 * subjects; ++o) {
        COrder order(1, 1, 0, Id("order", o), CString(), CObjectID());
        for (int i = 0; i < 5; ++i) {
            COrderItem item;
            item.Init(Id("item", o * 5 + i), order.key, 0, Id("KEY", (o * 7 + i * 13) % subjects), CString(),
                      CString("pk"), CString(), CString(), CString(), CString(), 1);
            order.items.append(item);
        }
        store.ImportOrder(order);
    }
    return store.SaveJob() && store.CloseJob();
}

void OrderItemsAfterOpen(benchmark::State &state)
{
    EnsureApplication();
    QTemporaryDir dir;
    const CString file(dir.filePath("orders.gqv"));
    const int subjects = SubjectCount();
    if (!MakeOrdersJob(file, subjects)) {
        state.SkipWithError("job not made");
        return;
    }
    CTheDocument document(2);
    CTheDocumentImpl &store = *document.GetImplementation();
    double first = 0, lookups = 0, peer = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!store.OpenJob(file, 0)) {
            state.SkipWithError("not opened");
            return;
        }
        state.ResumeTiming();
        auto t = Clock::now();
        size_t found = size_t(store.GetObjectOrderItems(CObjectID(2, Id("subject", 0)), {}, {}).size());
        first += Seconds(t);
        t = Clock::now();
        for (int i = 1; i < subjects; ++i)
            found += size_t(store.GetObjectOrderItems(CObjectID(2, Id("subject", i)), {}, {}).size());
        lookups += Seconds(t);
        if (found != size_t(10 * subjects)) {
            state.SkipWithError("items missed");
            return;
        }

        // The peer: the same pairs in a std::multimap, built and then asked the same questions.
        t = Clock::now();
        std::multimap<CString, COrderItem> map;
        for (const CString &key : store.GetOrderKeys())
            for (const COrderItem &item : store.GetOrder(key).items)
                map.emplace(item.targetKey, item);
        size_t mapped = 0;
        for (int i = 0; i < subjects; ++i) {
            const auto range = map.equal_range(Id("KEY", i));
            for (auto it = range.first; it != range.second; ++it)
                ++mapped;
        }
        peer += Seconds(t);
        benchmark::DoNotOptimize(mapped);
        state.PauseTiming();
        store.CloseJob();
        state.ResumeTiming();
    }
    const double iterations = double(state.iterations());
    state.counters["first_ms"] = first / iterations * 1e3;
    state.counters["lookups_ms"] = lookups / iterations * 1e3;
    state.counters["index_vs_map"] = (first + lookups) / peer;
}
BENCHMARK(OrderItemsAfterOpen)->Unit(benchmark::kMillisecond)->Iterations(3);

void PreOrderObjectsAndPrices(benchmark::State &state)
{
    EnsureApplication();
    QTemporaryDir dir;
    const int subjects = SubjectCount();
    CTheDocument document(2);
    auto &store = static_cast<PricedStore &>(*document.GetImplementation());
    if (!store.CreateJob(CString(dir.filePath("preorders.gqv")), 0, {}, false)) {
        state.SkipWithError("job not made");
        return;
    }
    store.packages.AddPackage(CString("PK"), CString("Package"), COleCurrency(10, 0));
    bench::AddBareSubjects(store, subjects);
    const CString set = store.AddPreOrderSet(CString("Spring"));
    std::map<CString, QList<PreOrderItem>> peerMap;
    PreOrderItem entry;
    entry.PackageCode = CString("PK");
    for (int i = 0; i < subjects; ++i) {
        const CObjectID subject(2, Id("subject", i));
        store.AddPreOrder(subject, {entry}, CString(), CString());
        store.AddPreOrder(subject, {entry, entry}, Id("customer", i % 10), set);
        peerMap[subject.id] = {entry, entry};
    }
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        const QList<CObjectID> objects = store.GetPreOrderObjects(set);
        LONGLONG total = 0;
        for (const CObjectID &object : objects)
            total += store.GetPreOrderPrice(object, CString("*")).GetInt64();
        ours += Seconds(t);
        if (objects.size() != subjects || total != LONGLONG(subjects) * 300000) {
            state.SkipWithError("wrong answer");
            return;
        }
        t = Clock::now();
        LONGLONG peerTotal = 0;
        for (const auto &[id, entries] : peerMap)
            for (const PreOrderItem &e : entries)
                if (store.packages.HasPackage(e.PackageCode))
                    peerTotal += store.packages.GetPackagePrice(e.PackageCode).GetInt64();
        peer += Seconds(t);
        benchmark::DoNotOptimize(peerTotal);
    }
    state.counters["preorders_ms"] = ours / double(state.iterations()) * 1e3;
    state.counters["preorders_vs_map"] = ours / peer;
}
BENCHMARK(PreOrderObjectsAndPrices)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
