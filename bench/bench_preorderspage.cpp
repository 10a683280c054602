// The "View/change paper orders" page filling its grid for a set whose subjects all have pre-orders.
// Goal: the fill costs a modest multiple of the document calls its rows need made alone: each
// subject's key, name, home folder and its name, order description, price, paid state and comment
// (counter fill_vs_calls). Sizes: 1,250 and 5,000 subjects in 25 folders. The job file is made in a
// temporary folder, deleted at the end.
#include "controls/options/options.h"
#include "bench/benchsupport.h"
#include "document/document.h"
#include "document/orders/preordertexts.h"
#include "filestore/filestore.h"
#include "foundation/events/events.h"
#include "model/details/detailsvalues.h"
#include "orders/ordersview.h"
#include "orders/preorders/preorderspage.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <string>

namespace {

constexpr int kFolders = 25;
constexpr int kPreOrdersTab = 0;
constexpr int kFileStoreKind = 2;
constexpr DWORD kFolderType = 1;
constexpr DWORD kSubjectType = 2;

CString text(const std::string &s)
{
    return CString(s.c_str());
}

// Subjects spread over the folders, each with two pre-orders in the default set, every third paid
// with a comment.
std::vector<CObjectID> fillJob(CTheDocument &document, int subjects)
{
    std::vector<CString> folders;
    for (int f = 0; f < kFolders; ++f)
        folders.push_back(document.AddFolder(CString(), text("Class " + std::to_string(f)), CDetailsValues()));
    std::vector<CObjectID> objects;
    for (int s = 0; s < subjects; ++s) {
        const CObjectID object(kSubjectType,
                               document.AddItem(folders[size_t(s % kFolders)],
                                                text("Subject " + std::to_string(subjects - s)), CDetailsValues()));
        EnterPreOrderCode(document, object, CString(s % 2 ? "A.2/P1" : "B"), CString(), CString());
        EnterPreOrderCode(document, object, CString("C"), CString(), CString());
        if (s % 3 == 0) {
            document.SetPaidState(object, true);
            document.SetPaymentComment(object, CString("cash"));
        }
        objects.push_back(object);
    }
    return objects;
}

void BM_PreOrdersPageFill(benchmark::State &state)
{
    bench::app();
    StartFileStore();
    QTemporaryDir dir;
    const CString savedPath = GetOptions().FilesPath;
    GetOptions().FilesPath = CString(dir.path() + '/');
    {
        CTheDocument document(kFileStoreKind);
        if (!document.CreateJob(CString(dir.filePath(QStringLiteral("bench.gqv"))), 0, {}, false)) {
            state.SkipWithError("no job");
            return;
        }
        const std::vector<CObjectID> objects = fillJob(document, int(state.range(0)));
        QWidget window;
        auto *view = new COrdersView(&document);
        view->Create(&window, CRect(0, 0, 800, 600), 0xE900);
        auto *page = static_cast<CPreOrdersPage *>(view->GetPage(kPreOrdersTab));

        double fill = 0, calls = 0;
        for (auto _ : state) {
            document.RaiseEvent(FileCloseEvent());
            auto start = bench::Clock::now();
            document.RaiseEvent(FileOpenEvent());
            fill += bench::Seconds(start);

            start = bench::Clock::now();
            size_t length = 0;
            for (const CObjectID &object : objects) {
                length += document.GetObjectKey(object).GetLength() + document.GetObjectName(object).GetLength();
                length +=
                    document.GetObjectName(CObjectID(kFolderType, document.GetObjectHomeFolder(object))).GetLength();
                length += GetPreOrderDescription(document, object, CString()).GetLength();
                length += document.GetPaymentComment(object, CString()).GetLength();
                length += document.GetPaidState(object, CString()) ? 1 : 0;
                benchmark::DoNotOptimize(document.GetPreOrderPrice(object, CString()));
            }
            calls += bench::Seconds(start);
            benchmark::DoNotOptimize(length);
        }
        if (page->GetGrid()->GetRowCount(false) != 1 + int(objects.size()))
            state.SkipWithError("the page shows another number of rows");
        state.counters["fill_vs_calls"] = calls > 0 ? fill / calls : 0;
        view->DestroyWindow();
        document.CloseJob();
    }
    GetOptions().FilesPath = savedPath;
}
BENCHMARK(BM_PreOrdersPageFill)->Arg(1250)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
