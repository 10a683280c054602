// The "View all orders" page processing 10,000 orders.
// Goal: the page's first reload of the orders (with five items each), a reload after one order
// changed and a sort by customer each cost a modest multiple of a bare pass of GetOrder over the same
// keys, the floor any reload pays (counters first_reload_vs_getorder, changed_reload_vs_getorder and
// customer_sort_vs_getorder). Sizes: 1,000 and 10,000 orders. The job file is made in a temporary
// folder, deleted at the end.
#include "controls/options/options.h"
#include "bench/benchsupport.h"
#include "document/document.h"
#include "filestore/filestore.h"
#include "foundation/events/events.h"
#include "model/orders/customer.h"
#include "model/orders/order.h"
#include "orders/orderspage.h"
#include "orders/ordersview.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <string>

namespace {

constexpr int kItemsPerOrder = 5;
constexpr int kCustomers = 100;
constexpr int kOrdersTab = 1;
constexpr int kTextTab = 3;

CString text(const std::string &s)
{
    return CString(s.c_str());
}

// Orders of every source, half of them for one of the customers, each with five items.
void fillOrders(CTheDocument &document, int count)
{
    for (int c = 0; c < kCustomers; ++c) {
        CCustomer customer;
        customer.CustomerKey = text("C" + std::to_string(c));
        customer.Lastname = text("Last" + std::to_string(c * 37 % kCustomers));
        customer.Firstname = CString("First");
        document.AddCustomer(customer);
    }
    for (int n = 0; n < count; ++n) {
        const std::string key = "O" + std::to_string(n);
        const CString customerKey = n % 2 ? text("C" + std::to_string(n % kCustomers)) : CString();
        COrder order(n % 3, 1, 45000 + n % 365, text(key), customerKey, CObjectID());
        for (int i = 0; i < kItemsPerOrder; ++i) {
            COrderItem item;
            item.Init(text(key + "-" + std::to_string(i)), order.key, 0, CString(), CString(), CString("P"),
                      CString("P"), CString("Pack"), CString(), CString(), 1 + i % 2);
            order.items.append(item);
        }
        document.ImportOrder(order);
    }
}

void BM_OrdersPageProcessing(benchmark::State &state)
{
    bench::app();
    StartFileStore();
    QTemporaryDir dir;
    const CString savedPath = GetOptions().FilesPath;
    const int savedSort = GetOptions().OrdersSort;
    const int savedFilter = GetOptions().OrdersFilter;
    GetOptions().FilesPath = CString(dir.path() + '/');
    GetOptions().OrdersFilter = 0;
    // Only the orders page loads orders here.
    const COrdersView::PageMaker text =
        COrdersView::RegisterPage(kTextTab, [](COrdersView *view) { return new COrdersView::CPage(view); });
    {
        CTheDocument document(2);
        if (!document.CreateJob(CString(dir.filePath(QStringLiteral("bench.gqv"))), 0, {}, false)) {
            state.SkipWithError("no job");
            return;
        }
        fillOrders(document, int(state.range(0)));
        QWidget window;
        auto *view = new COrdersView(&document);
        view->Create(&window, CRect(0, 0, 800, 600), 0xE900);
        auto *page = static_cast<COrdersPage *>(view->GetPage(kOrdersTab));

        double first = 0, changed = 0, sorted = 0, floor = 0;
        int copies = 1;
        for (auto _ : state) {
            GetOptions().OrdersSort = 0;
            document.RaiseEvent(FileCloseEvent());
            auto start = bench::Clock::now();
            document.RaiseEvent(FileOpenEvent());
            first += bench::Seconds(start);

            COrder order = document.GetOrder(CString("O1"));
            order.items[0].copies = ++copies;
            start = bench::Clock::now();
            document.ImportOrder(order);
            changed += bench::Seconds(start);

            GetOptions().OrdersSort = 2;
            start = bench::Clock::now();
            page->Sort();
            sorted += bench::Seconds(start);

            start = bench::Clock::now();
            int items = 0;
            for (const CString &key : document.FindPreOrderOrders())
                items += document.GetOrder(key).items.size();
            floor += bench::Seconds(start);
            benchmark::DoNotOptimize(items);
        }
        if (page->GetGrid()->GetRowCount(false) != 1 + int(state.range(0)) * (1 + kItemsPerOrder))
            state.SkipWithError("the page shows another number of rows");
        state.counters["first_reload_vs_getorder"] = floor > 0 ? first / floor : 0;
        state.counters["changed_reload_vs_getorder"] = floor > 0 ? changed / floor : 0;
        state.counters["customer_sort_vs_getorder"] = floor > 0 ? sorted / floor : 0;
        view->DestroyWindow();
        document.CloseJob();
    }
    COrdersView::RegisterPage(kTextTab, text);
    GetOptions().FilesPath = savedPath;
    GetOptions().OrdersSort = savedSort;
    GetOptions().OrdersFilter = savedFilter;
}
BENCHMARK(BM_OrdersPageProcessing)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
