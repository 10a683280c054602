// The "Retouch images" page listing 2,000 retouch requests in 500 orders.
// Goal: a refresh from an empty page and a refresh that finds the same requests each cost a modest
// multiple of the document calls any refresh makes: the retouch list, the allowed orders and
// GetOrder of every order (counters first_refresh_vs_floor and same_refresh_vs_floor). Sizes: 125
// and 500 orders of four requests each. The job file is made in a temporary folder, deleted at the
// end.
#include "app/controls/options.h"
#include "bench/benchsupport.h"
#include "document/document.h"
#include "filestore/documentgqv.h"
#include "filestore/filestore.h"
#include "foundation/events.h"
#include "model/details/detailsvalues.h"
#include "model/orders/order.h"
#include "orders/ordersview.h"
#include "orders/retouch/retouchpage.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <string>

namespace {

constexpr int kRequestsPerOrder = 4;
constexpr int kSubjects = 200;
constexpr int kRetouchTab = 2;
constexpr int kFileStoreKind = 2;
constexpr int kOpenRequests = 1;

CString text(const std::string &s)
{
    return CString(s.c_str());
}

// A job file store that answers a fixed retouch list, made anew on every call.
class ListedRetouchStore : public CTheDocumentGQV {
public:
    using CTheDocumentGQV::CTheDocumentGQV;
    // A store builds the list on every call.
    RetouchList GetRetouchList(int) override
    {
        RetouchList fresh;
        fresh.reserve(list.size());
        for (const auto &entry : list)
            fresh.append(entry);
        return fresh;
    }
    static inline RetouchList list;
};

// Subjects, and orders of every source with two items each, each order with its requests.
void fillJob(CTheDocument &document, int orders)
{
    std::vector<CString> subjects;
    const CString folder = document.AddFolder(CString(), CString("Class"), CDetailsValues());
    for (int s = 0; s < kSubjects; ++s)
        subjects.push_back(document.AddItem(folder, text("Subject " + std::to_string(s)), CDetailsValues()));
    ListedRetouchStore::list.clear();
    for (int n = 0; n < orders; ++n) {
        const std::string key = "O" + std::to_string(n);
        COrder order(n % 3, 1, 45000 + n % 365, text(key), CString(), CObjectID());
        for (int i = 0; i < 2; ++i) {
            COrderItem item;
            item.Init(text(key + "-" + std::to_string(i)), order.key, 0, CString(), CString(), CString("P"),
                      CString("P"), CString("Pack"), CString(), CString(), 1);
            order.items.append(item);
        }
        document.ImportOrder(order);
        for (int r = 0; r < kRequestsPerOrder; ++r) {
            CRetouchRequest request;
            request.key = text(std::to_string(n * kRequestsPerOrder + r + 1));
            request.orderKey = order.key;
            request.target = CObjectID(2, subjects[size_t(n * kRequestsPerOrder + r) % subjects.size()]);
            ListedRetouchStore::list.append({CString("job"), request});
        }
    }
}

void BM_RetouchPageRefresh(benchmark::State &state)
{
    bench::app();
    StartFileStore();
    const CTheDocument::StoreKind fileStore = CTheDocument::RegisterStoreKind(
        kFileStoreKind, {[](CTheDocument *owner) { return std::make_unique<ListedRetouchStore>(owner); }, {}});
    QTemporaryDir dir;
    const CString savedPath = GetOptions().FilesPath;
    const int savedFilter = GetOptions().OrdersFilter;
    GetOptions().FilesPath = CString(dir.path() + '/');
    GetOptions().OrdersFilter = 0;
    {
        CTheDocument document(kFileStoreKind);
        if (!document.CreateJob(CString(dir.filePath(QStringLiteral("bench.gqv"))), 0, {}, false)) {
            state.SkipWithError("no job");
            return;
        }
        fillJob(document, int(state.range(0)));
        QWidget window;
        auto *view = new COrdersView(&document);
        view->Create(&window, CRect(0, 0, 800, 600), 0xE900);
        auto *page = static_cast<CRetouchPage *>(view->GetPage(kRetouchTab));

        double first = 0, same = 0, floor = 0;
        for (auto _ : state) {
            document.RaiseEvent(FileCloseEvent());
            auto start = bench::Clock::now();
            document.RaiseEvent(FileOpenEvent());
            first += bench::Seconds(start);

            start = bench::Clock::now();
            page->Refresh();
            same += bench::Seconds(start);

            start = bench::Clock::now();
            int items = document.GetRetouchList(kOpenRequests).size();
            for (const CString &key : document.FindPreOrderOrders())
                items += document.GetOrder(key).items.size();
            floor += bench::Seconds(start);
            benchmark::DoNotOptimize(items);
        }
        if (page->GetGrid()->GetRowCount(false) != 1 + int(state.range(0)) * (1 + kRequestsPerOrder))
            state.SkipWithError("the page shows another number of rows");
        state.counters["first_refresh_vs_floor"] = floor > 0 ? first / floor : 0;
        state.counters["same_refresh_vs_floor"] = floor > 0 ? same / floor : 0;
        view->DestroyWindow();
        document.CloseJob();
    }
    CTheDocument::RegisterStoreKind(kFileStoreKind, fileStore);
    GetOptions().FilesPath = savedPath;
    GetOptions().OrdersFilter = savedFilter;
}
BENCHMARK(BM_RetouchPageRefresh)->Arg(125)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
