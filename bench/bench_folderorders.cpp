// The folder orders report's lines of a database job: gathering the items of the job's pre-order
// orders (owner, home folder, label, sort text, package sequence, customer) and sorting them with
// CompareFolderOrderRows, beside std::sort of the same lines by a key tuple worked out beforehand.
// Goal: lines_vs_tuple_sort at most 2 at 20,000 items. Series of 5,000, 10,000 and 20,000 items in
// orders of four, over 40 folders of 100 subjects each; one item in twenty is not identified. The
// job file is in a temporary folder, deleted afterwards.
#include "bench/benchjobfile.h"
#include "bench/benchsubjects.h"
#include "bench/benchsupport.h"
#include "document/document.h"
#include "filestore/documentgqv.h"
#include "model/orders/orderidentification.h"
#include "print/reports/folderordersreport.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <tuple>

namespace {

using bench::Clock;
using bench::Id;
using bench::Seconds;

constexpr int kFolders = 40;
constexpr int kSubjectsPerFolder = 100;
constexpr int kItemsPerOrder = 4;
constexpr int kUnidentifiedEvery = 20;
constexpr int kPackages = 5;

// The store answers as a database job would for what the report reads.
class DatabaseLikeStore : public CTheDocumentGQV {
public:
    using CTheDocumentGQV::CTheDocumentGQV;
    bool IsDatabaseJob() override { return true; }
};

void LinesOfFolderOrders(benchmark::State &state)
{
    bench::StartJobFileApplication("bench_folderorders");
    const CTheDocument::StoreKind previous = CTheDocument::RegisterStoreKind(
        kFileStoreKind, {[](CTheDocument *owner) { return std::make_unique<DatabaseLikeStore>(owner); }, {}});
    QTemporaryDir dir;
    {
        CTheDocument document(kFileStoreKind);
        if (!document.CreateJob(CString(dir.filePath("orders.gqv")), 0, {}, false)) {
            state.SkipWithError("job not made");
            return;
        }
        std::vector<CString> keys;
        for (int f = 0; f < kFolders; ++f) {
            const CString folder = document.AddFolder(CString(), Id("Class ", f), CDetailsValues());
            for (int s = 0; s < kSubjectsPerFolder; ++s)
                keys.push_back(document.GetItemKey(
                    document.AddItem(folder, Id("Subject ", f * kSubjectsPerFolder + s), CDetailsValues())));
        }
        std::mt19937 random(11);
        const int items = int(state.range(0));
        for (int o = 0; o * kItemsPerOrder < items; ++o) {
            COrder order(0, 1, 0, Id("order", o), CString(), CObjectID());
            for (int i = 0; i < kItemsPerOrder; ++i) {
                const int n = o * kItemsPerOrder + i;
                COrderItem item;
                item.Init(Id("item", n), order.key, 0, keys[random() % keys.size()], CString(),
                          Id("pk", int(random() % kPackages)), CString(), CString(), CString(), CString(), 1);
                if (n % kUnidentifiedEvery == 0)
                    item.identification = std::make_shared<COrderItemIdentifiySubject>(Id("Name", n), CString(),
                                                                                       CString(), CString(), CString());
                order.items.append(item);
            }
            document.ImportOrder(order);
        }

        double ours = 0, peer = 0;
        size_t lines = 0;
        for (auto _ : state) {
            auto t = Clock::now();
            std::vector<FolderOrderRow> rows = GetFolderOrderRows(document, CString());
            ours += Seconds(t);
            lines = rows.size();

            // The peer: the same lines in a shuffled order, each with its key tuple worked out
            // beforehand, sorted by the tuples.
            using Key = std::tuple<CString, bool, DWORD, CString, CString, CString, IdKey, int, CString, int>;
            std::vector<std::pair<Key, FolderOrderRow>> keyed;
            for (FolderOrderRow &row : rows) {
                const bool unidentified = row.owner.type == 0;
                Key key(row.folderLabel, unidentified, row.owner.type, unidentified ? row.SuppliedName() : CString(),
                        unidentified ? row.ItemKey() : CString(), row.ownerSortText, IdKey(row.owner.id),
                        row.packageSequence, row.OrderKey(), row.position);
                keyed.emplace_back(std::move(key), std::move(row));
            }
            std::shuffle(keyed.begin(), keyed.end(), random);
            t = Clock::now();
            std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
                const auto &[la, ua, ta, na, ia, sa, da, qa, oa, pa] = a.first;
                const auto &[lb, ub, tb, nb, ib, sb, db, qb, ob, pb] = b.first;
                if (std::tie(la, ua, ta, na, ia, sa) != std::tie(lb, ub, tb, nb, ib, sb))
                    return std::tie(la, ua, ta, na, ia, sa) < std::tie(lb, ub, tb, nb, ib, sb);
                if (IdLess()(da, db) || IdLess()(db, da))
                    return IdLess()(da, db);
                return std::tie(qa, oa, pa) < std::tie(qb, ob, pb);
            });
            peer += Seconds(t);
            benchmark::DoNotOptimize(keyed.data());
        }
        state.counters["lines"] = double(lines);
        state.counters["lines_ms"] = ours / double(state.iterations()) * 1e3;
        state.counters["lines_vs_tuple_sort"] = ours / peer;
        document.CloseJob();
    }
    CTheDocument::RegisterStoreKind(kFileStoreKind, previous);
}
BENCHMARK(LinesOfFolderOrders)->Unit(benchmark::kMillisecond)->Arg(5000)->Arg(10000)->Arg(20000)->Iterations(3);

} // namespace
