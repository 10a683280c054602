// Mark paid on the subjects page of details mode with every row of a job of 1,000 and 5,000
// subjects selected, each subject with a pre-order and the order, cost and paid, and comment columns
// shown, on the job file store in a temporary folder, against the same SetPaidState calls made
// directly through the document with the page listening (ratio as a counter, goal <= 1.3x). Each
// round sets the states the other way, so that both sides store a change every time. Everything
// written goes to a temporary folder that is removed.
#include "controls/grid/gridctrl.h"
#include "controls/options/options.h"
#include "bench/benchsupport.h"
#include "details/data/detailsdatapage.h"
#include "details/detailsstart.h"
#include "document/document.h"
#include "document/orders/preordertexts.h"
#include "filestore/filestore.h"
#include "model/packs/packages.h"
#include "platform/ui/window/cmdtarget.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Column-list kinds: order, cost and paid, comment.
const std::vector<std::pair<int, bool>> kPaymentColumns = {{14, true}, {15, true}, {16, true}};

struct Job {
    explicit Job(int subjects)
    {
        StartFileStore();
        StartDetails();
        GetOptions().FileOnNew = false;
        GetOptions().DetailsColumns = kPaymentColumns;
        document = std::make_unique<CTheDocument>(kFileStoreKind);
        view = std::make_unique<CDetailsDataView>(document.get());
        view->resize(kWidth, kHeight);
        made = document->CreateJob(CString(dir.filePath("orders.gqv")), 0, {}, false);
        if (!made)
            return;
        CPackages packages;
        packages.AddPackage(CString("A"), CString("Album"), COleCurrency(12, 5000));
        document->SetPackages(packages);
        const CString folder = document->AddFolder(CString(), CString("Class"), CDetailsValues());
        for (int s = 0; s < subjects; ++s) {
            const CString id = document->AddItem(folder, CString(QString("Subject %1").arg(s)), CDetailsValues());
            made =
                made && !EnterPreOrderCode(*document, CObjectID(2, id), CString("A"), CString(), CString()).IsEmpty();
            ids.push_back(id);
        }
        page().ShowAll();
        page().Grid().SetSelectedRows(1, page().Grid().GetRowCount(false) - 1);
    }

    CDetailsDataPage &page() const { return *static_cast<CDetailsDataPage *>(view->GetPage(0)); }

    // Whether every subject, and its row, holds `paid`.
    bool allPaid(bool paid)
    {
        const int column = page().GetColumn(CString(DetailsColumnKey::CostPaid));
        for (const CString &id : ids) {
            const Variant shown = page().Grid().GetItemValue(page().FindRow(id), column);
            if (document->GetPaidState(CObjectID(2, id)) != paid || shown.vt != VT_BOOL ||
                (shown.boolVal != VARIANT_FALSE) != paid)
                return false;
        }
        return true;
    }

    QTemporaryDir dir;
    std::unique_ptr<CTheDocument> document;
    std::unique_ptr<CDetailsDataView> view;
    std::vector<CString> ids;
    bool made = false;
};

void MarkPaid(benchmark::State &state)
{
    bench::app();
    const auto columns = GetOptions().DetailsColumns;
    Job job(int(state.range(0)));
    if (!job.made)
        return state.SkipWithError("no job");
    double command = 0, direct = 0;
    for (auto _ : state) {
        ui::CmdCall call;
        auto start = bench::Clock::now();
        job.page().OnCmdMsg(CDetailsDataPage::ID_MARK_PAID, call);
        command += bench::Seconds(start);
        if (!job.allPaid(true))
            return state.SkipWithError("mark paid left a state or a cell behind");
        start = bench::Clock::now();
        for (const CString &id : job.ids)
            job.document->SetPaidState(CObjectID(2, id), false);
        direct += bench::Seconds(start);
        if (!job.allPaid(false))
            return state.SkipWithError("the direct calls left a state or a cell behind");
    }
    state.counters["markpaid_vs_direct"] = command / direct;
    GetOptions().DetailsColumns = columns;
}
BENCHMARK(MarkPaid)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
