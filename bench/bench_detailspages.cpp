// The subjects page of details mode showing all of a job of 5,000 and 20,000 subjects x 30 detail
// fields plus its special columns, on the job file store in a temporary folder, each against a fair
// peer in the same run (ratios as counters):
// - fill: ReloadRows against the grid filled with the same texts with drawing off (goal <= 2x);
//   the store calls per row as a counter;
// - filter: a text matching 1 % of the rows, until the posted sweep ends, against one direct pass
//   doing the same tests and heights with drawing off (goal <= 2x); the longest gap of a 1 ms timer
//   meanwhile as a counter (goal < 50 ms);
// - events: 1,000 ChangeItemEvents (values changed in the store beforehand) and 1,000
//   RemoveItemEvents as another window raises them, against the same row updates and row deletions
//   made on the grid directly (goal <= 1.5x).
// Everything written goes to a temporary folder that is removed.
#include "app/controls/gridctrl.h"
#include "app/controls/options.h"
#include "bench/benchdetails.h"
#include "bench/benchsupport.h"
#include "details/detailsdatapage.h"
#include "details/detailsstart.h"
#include "document/document.h"
#include "filestore/documentgqv.h"
#include "filestore/filestore.h"
#include "foundation/events.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

constexpr int kCountingStoreKind = 91;
constexpr int kFields = 30;
constexpr int kEvents = 1000;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The job file store, counting the subject reads the page makes.
class CountingStore : public CTheDocumentGQV {
public:
    using CTheDocumentGQV::CTheDocumentGQV;
    static inline long long reads = 0;
    CDetailsValues GetItemDetails(const CString &id) override { return ++reads, CTheDocumentGQV::GetItemDetails(id); }
    CString GetItemHomeFolder(const CString &id) override { return ++reads, CTheDocumentGQV::GetItemHomeFolder(id); }
    CString GetItemLabel(const CString &id) override { return ++reads, CTheDocumentGQV::GetItemLabel(id); }
    CString GetItemKey(const CString &id) override { return ++reads, CTheDocumentGQV::GetItemKey(id); }
    CString GetFolderName(const CString &id) override { return ++reads, CTheDocumentGQV::GetFolderName(id); }
};

struct Job {
    explicit Job(int subjects)
    {
        StartFileStore();
        StartDetails();
        GetOptions().FileOnNew = false;
        CTheDocument::StoreKind kind = CTheDocument::RegisterStoreKind(kFileStoreKind, {});
        CTheDocument::RegisterStoreKind(kFileStoreKind, kind);
        kind.make = [](CTheDocument *owner) -> std::unique_ptr<CTheDocumentImpl> {
            return std::make_unique<CountingStore>(owner);
        };
        CTheDocument::RegisterStoreKind(kCountingStoreKind, kind);
        document = std::make_unique<CTheDocument>(kCountingStoreKind);
        view = std::make_unique<CDetailsDataView>(document.get());
        view->resize(kWidth, kHeight);
        made = document->CreateJob(CString(dir.filePath("pages.gqv")), 0, {}, false);
        if (!made)
            return;
        const CDetailsFields fields = bench::DetailFields(kFields);
        document->SetItemDetailFields(fields);
        std::vector<CString> folders;
        for (int f = 0; f < 40; ++f)
            folders.push_back(document->AddFolder(CString(), CString(QString("Class %1").arg(f)), CDetailsValues()));
        for (int s = 0; s < subjects; ++s) {
            CDetailsValues values;
            for (int f = 0; f < kFields; ++f)
                values.Set(fields.GetAt(f).id, Variant(CString(QString("v%1 %2").arg(f).arg((s * 7919 + f) % 100003))));
            ids.push_back(document->AddItem(folders[size_t(s % 40)], CString(QString("Subject %1").arg(s)), values));
        }
        // As the detail fields command announces them: the page builds its columns and rows.
        document->RaiseEvent(DetailItemsFieldsChangedEvent());
        page().ShowAll();
    }

    CDetailsDataPage &page() const { return *static_cast<CDetailsDataPage *>(view->GetPage(0)); }

    QTemporaryDir dir;
    std::unique_ptr<CTheDocument> document;
    std::unique_ptr<CDetailsDataView> view;
    std::vector<CString> ids;
    bool made = false;
};

// The page's texts, to fill the peer grid with.
std::vector<std::vector<CString>> textsOf(const CGridCtrl &grid)
{
    std::vector<std::vector<CString>> rows;
    for (int row = 1; row < grid.GetRowCount(false); ++row) {
        std::vector<CString> cells;
        for (int col = 0; col < grid.GetColumnCount(); ++col)
            cells.push_back(grid.GetItemText(row, col));
        rows.push_back(std::move(cells));
    }
    return rows;
}

void fillPlain(CGridCtrl &grid, const std::vector<std::vector<CString>> &texts)
{
    grid.SetRedraw(false);
    grid.DeleteAllItems();
    grid.SetColumnCount(int(texts.front().size()));
    grid.SetFixedRowCount(1);
    grid.SetRowCount(int(texts.size()) + 1);
    for (size_t r = 0; r < texts.size(); ++r)
        for (size_t c = 0; c < texts[r].size(); ++c)
            grid.SetItemText(int(r) + 1, int(c), texts[r][c]);
    grid.SetRedraw(true, true);
}

void PagesFill(benchmark::State &state)
{
    bench::app();
    Job job(int(state.range(0)));
    if (!job.made)
        return state.SkipWithError("no job");
    const auto texts = textsOf(job.page().Grid());
    CGridCtrl plain;
    plain.resize(kWidth, kHeight);
    double page = 0, peer = 0;
    long long reads = 0;
    for (auto _ : state) {
        CountingStore::reads = 0;
        auto start = bench::Clock::now();
        job.page().ReloadRows();
        page += bench::Seconds(start);
        reads = CountingStore::reads;
        start = bench::Clock::now();
        fillPlain(plain, texts);
        peer += bench::Seconds(start);
    }
    state.counters["page_vs_grid"] = page / peer;
    state.counters["store_calls_per_row"] = double(reads) / double(job.ids.size());
}
BENCHMARK(PagesFill)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(2);

void PagesFilter(benchmark::State &state)
{
    bench::app();
    Job job(int(state.range(0)));
    if (!job.made)
        return state.SkipWithError("no job");
    CDetailsDataPage &page = job.page();
    CGridCtrl &grid = page.Grid();
    // "v0 1" ... matches about 1 % of the first field's values and few others.
    const CString text("V0 10");
    double sweep = 0, direct = 0, longestGap = 0;
    for (auto _ : state) {
        page.SetSearchText(CString());
        // The sweep takes the rows in order: the last row's marker height goes when it ends.
        const int last = grid.GetRowCount(false) - 1;
        constexpr int kMarker = 1;
        grid.SetRowHeight(last, kMarker);
        QElapsedTimer sinceTick;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout,
                         [&] { longestGap = std::max(longestGap, double(sinceTick.restart())); });
        auto start = bench::Clock::now();
        sinceTick.start();
        tick.start();
        page.SetSearchText(text);
        while (grid.GetRowHeight(last) == kMarker)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        tick.stop();
        sweep += bench::Seconds(start);
        start = bench::Clock::now();
        grid.SetRedraw(false);
        for (int row = 1; row < grid.GetRowCount(false); ++row)
            grid.SetRowHeight(row, page.RowMatchesSearch(row) ? grid.GetDefaultRowHeight() : 0);
        grid.SetRedraw(true, true);
        direct += bench::Seconds(start);
    }
    state.counters["sweep_vs_direct"] = sweep / direct;
    state.counters["longest_timer_gap_ms"] = longestGap;
}
BENCHMARK(PagesFilter)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(2);

void PagesEvents(benchmark::State &state)
{
    bench::app();
    Job job(int(state.range(0)));
    if (!job.made)
        return state.SkipWithError("no job");
    CDetailsDataPage &page = job.page();
    CGridCtrl &grid = page.Grid();
    const int first = page.GetColumn(CString("F0"));
    double changes = 0, directChanges = 0, removals = 0, directRemovals = 0;
    int serial = 0;
    for (auto _ : state) {
        // The values change in the store first; the timed part is the page following the events.
        for (int i = 0; i < kEvents; ++i)
            job.document->GetImplementation()->SetItemDetailValue(
                job.ids[size_t(i * 7 % job.ids.size())], CString("F0"), Variant(CString(QString("x%1").arg(++serial))));
        auto start = bench::Clock::now();
        for (int i = 0; i < kEvents; ++i)
            job.document->RaiseEvent(ChangeItemEvent(job.ids[size_t(i * 7 % job.ids.size())]));
        changes += bench::Seconds(start);
        start = bench::Clock::now();
        for (int i = 0; i < kEvents; ++i) {
            const int row = 1 + i * 7 % int(job.ids.size());
            for (int col = 1; col < grid.GetColumnCount(); ++col)
                grid.SetItemText(row, col,
                                 col == first ? CString(QString("x%1").arg(++serial)) : grid.GetItemText(row, col));
        }
        directChanges += bench::Seconds(start);

        start = bench::Clock::now();
        for (int i = 0; i < kEvents; ++i)
            job.document->RaiseEvent(RemoveItemEvent(job.ids[job.ids.size() - 1 - size_t(i) * 3]));
        removals += bench::Seconds(start);
        start = bench::Clock::now();
        for (int i = 0; i < kEvents; ++i)
            grid.DeleteRow(grid.GetRowCount(false) - 1 - i * 3);
        directRemovals += bench::Seconds(start);
        page.ReloadRows();
    }
    state.counters["changes_vs_grid"] = changes / directChanges;
    state.counters["removals_vs_grid"] = removals / directRemovals;
}
BENCHMARK(PagesEvents)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
