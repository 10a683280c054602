// The subjects page of details mode showing all of a job of 5,000 and 20,000 subjects x 30 detail
// fields (F0 text, F1 the sort-role field, F2 dates, the rest text) plus its special columns, on the
// job file store in a temporary folder, each against a fair peer in the same run (ratios as
// counters):
// - fill: ReloadRows against the grid filled with the same texts with drawing off (goal <= 2x),
//   the peer's columns typed as the page's and its typed cells made from the page's values, so that
//   both hold the same texts and values; the store calls per row as a counter;
// - filter: a text matching 1 % of the rows, until the posted sweep ends, against one direct pass
//   doing the same tests and heights with drawing off (goal <= 2x); the longest gap of a 1 ms timer
//   meanwhile as a counter (goal < 50 ms);
// - events: 1,000 ChangeItemEvents (values changed in the store beforehand) and 1,000
//   RemoveItemEvents as another window raises them, against the same row updates and row deletions
//   made on the grid directly (goal <= 1.5x);
// - sort: header clicks on F0, F1 and F2, each from the document's order, against the grid's own
//   sort of the same texts with the same column types and flags (goal <= 1.2x), and against
//   QStandardItemModel::sort of the texts;
// - scroll: 20 viewports from top to bottom painted offscreen at 1920 x 1080, against the grid
//   holding the same texts as plain text (goal <= 1.5x) and a QTableView over a QStandardItemModel
//   of them, both in the page's font and cell sizes;
// - frame, at 5,000, 20,000 and 50,000 subjects, from 20 positions top to bottom of the shown page,
//   each step's update and the event loop's paint of it (posted events sent, into the window's
//   backing store) against a QTableView over a QStandardItemModel of the same texts, in the same
//   font, cell sizes and window size, doing the same: a repaint of the whole viewport, a scroll-bar
//   line down, and the Down key from the last row in view, which moves the selected row (whole rows
//   on both sides) and scrolls. The goal: each within a 60 Hz frame (16.7 ms) at every size.
// Everything written goes to a temporary folder that is removed.
#include "controls/grid/gridctrl.h"
#include "controls/options/options.h"
#include "bench/benchdetails.h"
#include "bench/benchsupport.h"
#include "details/data/detailsdatapage.h"
#include "details/detailsstart.h"
#include "document/document.h"
#include "filestore/documentgqv.h"
#include "filestore/filestore.h"
#include "foundation/text/datetext.h"
#include "foundation/events/events.h"
#include "platform/graphics/dc.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

constexpr int kCountingStoreKind = 91;
constexpr int kFields = 30;
constexpr int kEvents = 1000;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// The fields sorted by: F0 text, F1 the sort-role field (its leading number first), F2 dates.
constexpr int kSortField = 1;
constexpr int kDateField = 2;
constexpr int kViewports = 20;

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
        const CDetailsFields fields = bench::DetailFields(
            kFields, {{kSortField, {DetailText, SpecialSort}}, {kDateField, {DetailDate, SpecialNone}}});
        document->SetItemDetailFields(fields);
        std::vector<CString> folders;
        for (int f = 0; f < 40; ++f)
            folders.push_back(document->AddFolder(CString(), CString(QString("Class %1").arg(f)), CDetailsValues()));
        for (int s = 0; s < subjects; ++s) {
            const CDetailsValues values = bench::DetailValues(fields, [s](int f) { return (s * 7919 + f) % 100003; });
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

// Copies of the page's texts, to fill the peer grid with. Copies of their own: texts shared with the
// page's cells would outlive its next reload, which then could not reuse their memory as the peer
// reuses its own.
std::vector<std::vector<CString>> textsOf(const CGridCtrl &grid)
{
    std::vector<std::vector<CString>> rows;
    for (int row = 1; row < grid.GetRowCount(false); ++row) {
        std::vector<CString> cells;
        for (int col = 0; col < grid.GetColumnCount(); ++col) {
            const CString text = grid.GetItemText(row, col);
            cells.push_back(CString(QString(text.qstring().constData(), text.GetLength())));
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

// The values of the page's cells whose column type makes the text from the value (its detail and
// number columns): a peer typed as the page is stores those values and makes their texts as the
// page's cells do.
std::vector<std::vector<Variant>> valuesOf(const CGridCtrl &grid)
{
    std::vector<std::vector<Variant>> rows;
    for (int row = 1; row < grid.GetRowCount(false); ++row) {
        std::vector<Variant> cells;
        for (int col = 0; col < grid.GetColumnCount(); ++col)
            cells.push_back(TextFollowsValue(grid.ColumnSortType(col)) ? grid.GetItemValue(row, col) : Variant());
        rows.push_back(std::move(cells));
    }
    return rows;
}

// The peer grid, filled with drawing off. Without `like`, the texts as plain text cells. With
// `like`, its columns are typed and sort as that grid's (fixed columns, cell types, column flags),
// and the cells of columns typed to make their texts from values take `values` where they hold one.
void fillPlain(CGridCtrl &grid, const std::vector<std::vector<CString>> &texts, const CGridCtrl *like = nullptr,
               const std::vector<std::vector<Variant>> *values = nullptr)
{
    grid.SetRedraw(false);
    grid.DeleteAllItems();
    grid.SetColumnCount(int(texts.front().size()));
    std::vector<bool> fromValues(texts.front().size());
    if (like) {
        for (int col = 0; col < grid.GetColumnCount(); ++col) {
            GRIDITEM defaults;
            defaults.mask = GVIF_TYPE;
            defaults.nType = like->ColumnSortType(col);
            grid.SetColumnDefaults(col, defaults);
            grid.SetColumnFlags(col, like->GetColumnFlags(col));
            fromValues[size_t(col)] = values && TextFollowsValue(defaults.nType);
        }
        grid.SetFixedColumnCount(like->GetFixedColumnCount());
    }
    grid.SetFixedRowCount(1);
    grid.SetRowCount(int(texts.size()) + 1);
    for (size_t r = 0; r < texts.size(); ++r)
        for (size_t c = 0; c < texts[r].size(); ++c) {
            // An empty cell is written as an empty text, as the page writes its empty special cells.
            if (fromValues[c] && (*values)[r][c].vt != VT_EMPTY)
                grid.SetItemValue(int(r) + 1, int(c), (*values)[r][c]);
            else
                grid.SetItemText(int(r) + 1, int(c), texts[r][c]);
        }
    grid.SetRedraw(true, true);
}

// The texts in a QStandardItemModel with one more column, of the row numbers, to put a sorted model
// back in order: destroying a model whose items moved costs a linear search per item.
std::unique_ptr<QStandardItemModel> modelOf(const std::vector<std::vector<CString>> &texts)
{
    const int cols = int(texts.front().size());
    auto model = std::make_unique<QStandardItemModel>(int(texts.size()), cols + 1);
    for (size_t r = 0; r < texts.size(); ++r) {
        for (int c = 0; c < cols; ++c)
            model->setItem(int(r), c, new QStandardItem(texts[r][size_t(c)].qstring()));
        model->setItem(int(r), cols, new QStandardItem(QString("%1").arg(r, 6, 10, QLatin1Char('0'))));
    }
    return model;
}

void PagesFill(benchmark::State &state)
{
    bench::app();
    Job job(int(state.range(0)));
    if (!job.made)
        return state.SkipWithError("no job");
    const CGridCtrl &grid = job.page().Grid();
    const auto texts = textsOf(grid);
    const auto values = valuesOf(grid);
    CGridCtrl plain;
    plain.resize(kWidth, kHeight);
    // Filled once untimed, as the page was when the job opened: each side then refills memory it has
    // used before, instead of the peer alone paying for the first touch of its memory.
    fillPlain(plain, texts, &grid, &values);
    double page = 0, peer = 0;
    long long reads = 0;
    for (auto _ : state) {
        CountingStore::reads = 0;
        auto start = bench::Clock::now();
        job.page().ReloadRows();
        page += bench::Seconds(start);
        reads = CountingStore::reads;
        start = bench::Clock::now();
        fillPlain(plain, texts, &grid, &values);
        peer += bench::Seconds(start);
    }
    for (size_t r = 0; r < texts.size(); ++r)
        for (size_t c = 0; c < texts[r].size(); ++c)
            if (plain.GetItemText(int(r) + 1, int(c)) != texts[r][c])
                return state.SkipWithError("the peer holds another text than the page");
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

void PagesSort(benchmark::State &state)
{
    bench::app();
    Job job(int(state.range(0)));
    if (!job.made)
        return state.SkipWithError("no job");
    job.view->show();
    CDetailsDataPage &page = job.page();
    CGridCtrl &grid = page.Grid();
    const auto texts = textsOf(grid);
    CGridCtrl plain;
    plain.resize(kWidth, kHeight);
    std::unique_ptr<QStandardItemModel> model = modelOf(texts);
    const int documentOrder = model->columnCount() - 1;
    const std::vector<int> columns = {page.GetColumn(CString("F0")), page.GetColumn(CString("F1")),
                                      page.GetColumn(CString("F2"))};
    double clicks = 0, sorts = 0, modelSorts = 0;
    for (auto _ : state) {
        for (const int col : columns) {
            // Each side starts from the document's order.
            grid.SetSortOrder({});
            page.ReloadRows();
            fillPlain(plain, texts, &grid);
            model->sort(documentOrder);
            CRect header;
            if (!grid.GetCellRect(0, col, header))
                return state.SkipWithError("the header cell is not in view");
            const QPoint at((header.left + header.right) / 2, (header.top + header.bottom) / 2);
            auto start = bench::Clock::now();
            QMouseEvent pressed(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(grid.viewport(), &pressed);
            QMouseEvent released(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(grid.viewport(), &released);
            clicks += bench::Seconds(start);
            start = bench::Clock::now();
            plain.SortByColumn(col, true);
            sorts += bench::Seconds(start);
            start = bench::Clock::now();
            model->sort(col);
            modelSorts += bench::Seconds(start);
            if (grid.GetSortOrder().size() != 1 || grid.GetItemText(1, 0) != CString("1"))
                return state.SkipWithError("the click did not sort and renumber");
            for (int row = 1; row < grid.GetRowCount(false); ++row)
                if (grid.GetItemText(row, col) != plain.GetItemText(row, col))
                    return state.SkipWithError("the page and the grid sorted apart");
        }
    }
    model->sort(documentOrder);
    state.counters["page_vs_grid"] = clicks / sorts;
    state.counters["page_vs_model"] = clicks / modelSorts;
}
BENCHMARK(PagesSort)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A QTableView over `model` (the texts and a hidden last column of row numbers) shown as `grid`
// shows them: the same font, header height, column widths, row heights and window size.
void showLike(QTableView &table, QStandardItemModel &model, const CGridCtrl &grid)
{
    table.setModel(&model);
    table.setColumnHidden(model.columnCount() - 1, true);
    CFont font;
    font.CreateFontIndirect(&grid.GetFont());
    table.setFont(font.GetQFont());
    // The model's first column holds the row numbers, as the grid's does.
    table.verticalHeader()->hide();
    table.verticalHeader()->setMinimumSectionSize(1);
    table.verticalHeader()->setDefaultSectionSize(grid.GetDefaultRowHeight());
    table.horizontalHeader()->setFixedHeight(grid.GetRowHeight(0));
    for (int col = 0; col < grid.GetColumnCount(); ++col)
        table.setColumnWidth(col, grid.GetColumnWidth(col));
    table.resize(grid.size());
    table.show();
}

void scrollTo(CGridCtrl &grid, double fraction)
{
    grid.SetScrollPos(ui::SB_VERT, int(fraction * (grid.GetTotalHeight() - grid.viewport()->height())));
}

void PagesScroll(benchmark::State &state)
{
    bench::app();
    Job job(int(state.range(0)));
    if (!job.made)
        return state.SkipWithError("no job");
    job.view->show();
    CGridCtrl &grid = job.page().Grid();
    const auto texts = textsOf(grid);
    // The peers show the same texts in the same font, cell sizes and window size.
    CGridCtrl plain;
    plain.resize(grid.size());
    plain.SetFont(grid.GetFont(), false);
    fillPlain(plain, texts);
    plain.SetFixedColumnCount(1);
    for (int col = 0; col < grid.GetColumnCount(); ++col)
        plain.SetColumnWidth(col, grid.GetColumnWidth(col));
    for (int row = 0; row < grid.GetRowCount(); ++row)
        plain.SetRowHeight(row, grid.GetRowHeight(row));
    plain.show();
    std::unique_ptr<QStandardItemModel> model = modelOf(texts);
    QTableView table;
    showLike(table, *model, grid);
    QImage pageImage(grid.viewport()->size(), QImage::Format_RGB32);
    QImage plainImage(plain.viewport()->size(), QImage::Format_RGB32);
    QImage tableImage(table.viewport()->size(), QImage::Format_RGB32);
    double paged = 0, plained = 0, tabled = 0;
    long paints = 0;
    for (auto _ : state) {
        for (int step = 0; step < kViewports; ++step) {
            const double fraction = step / double(kViewports - 1);
            scrollTo(grid, fraction);
            auto start = bench::Clock::now();
            grid.viewport()->render(&pageImage);
            paged += bench::Seconds(start);
            scrollTo(plain, fraction);
            start = bench::Clock::now();
            plain.viewport()->render(&plainImage);
            plained += bench::Seconds(start);
            table.verticalScrollBar()->setValue(int(fraction * table.verticalScrollBar()->maximum()));
            start = bench::Clock::now();
            table.viewport()->render(&tableImage);
            tabled += bench::Seconds(start);
            ++paints;
        }
        if (grid.GetScrollPos(ui::SB_VERT) == 0)
            return state.SkipWithError("the page did not scroll");
    }
    state.counters["page_vs_grid"] = paged / plained;
    state.counters["page_vs_table"] = paged / tabled;
    state.counters["paint_ms"] = paged * 1000 / double(paints);
}
BENCHMARK(PagesScroll)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Sends the posted events, the work deferred to the event loop: among them the update requests
// that paint the windows into their backing stores.
void flushUpdates()
{
    QCoreApplication::sendPostedEvents();
}

void PagesFrame(benchmark::State &state)
{
    bench::app();
    Job job(int(state.range(0)));
    if (!job.made)
        return state.SkipWithError("no job");
    job.view->show();
    CGridCtrl &grid = job.page().Grid();
    std::unique_ptr<QStandardItemModel> model = modelOf(textsOf(grid));
    QTableView table;
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    showLike(table, *model, grid);
    QCoreApplication::processEvents();
    const PaintCounter pagePaints(grid.viewport()), tablePaints(table.viewport());
    double paint = 0, tablePaint = 0, line = 0, tableLine = 0, key = 0, tableKey = 0;
    long steps = 0;
    // One timed update of each side: `act` then the paint the event loop makes of it.
    const auto timed = [](const PaintCounter &counter, const auto &act, double &total) {
        const int before = counter.paints;
        const auto start = bench::Clock::now();
        act();
        flushUpdates();
        total += bench::Seconds(start);
        return counter.paints > before;
    };
    QScrollBar &tableBar = *table.verticalScrollBar();
    for (auto _ : state) {
        // Positions from the top to a line above the bottom, so that each can scroll a line down.
        for (int step = 0; step < kViewports; ++step) {
            const double fraction = step / double(kViewports);
            scrollTo(grid, fraction);
            grid.viewport()->update();
            tableBar.setValue(int(fraction * tableBar.maximum()));
            flushUpdates();
            const int top = grid.GetScrollPos(ui::SB_VERT), tableTop = tableBar.value();
            const auto lineDown = [](QScrollBar &bar) { bar.triggerAction(QAbstractSlider::SliderSingleStepAdd); };
            if (!timed(
                    pagePaints, [&] { grid.viewport()->update(); }, paint) ||
                !timed(
                    tablePaints, [&] { table.viewport()->update(); }, tablePaint) ||
                !timed(
                    pagePaints, [&] { lineDown(*grid.verticalScrollBar()); }, line) ||
                !timed(
                    tablePaints, [&] { lineDown(tableBar); }, tableLine))
                return state.SkipWithError("an update was not painted");
            if (grid.GetScrollPos(ui::SB_VERT) <= top || tableBar.value() <= tableTop)
                return state.SkipWithError("a line scroll did not move");
            // Down from the last row in view, whole or not: the selection moves and the rows scroll.
            const int last = grid.GetVisibleRange().maxRow;
            grid.SetFocusCell(last, 1);
            grid.SetSelectedRange(last, 1, last, grid.GetColumnCount() - 1);
            table.setCurrentIndex(model->index(table.rowAt(table.viewport()->height() - 1), 1));
            flushUpdates();
            const int keyTop = grid.GetScrollPos(ui::SB_VERT), keyTableTop = tableBar.value();
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            if (!timed(
                    pagePaints, [&] { QCoreApplication::sendEvent(&grid, &down); }, key) ||
                !timed(
                    tablePaints, [&] { QCoreApplication::sendEvent(&table, &down); }, tableKey))
                return state.SkipWithError("a key update was not painted");
            if (grid.GetScrollPos(ui::SB_VERT) <= keyTop || tableBar.value() <= keyTableTop)
                return state.SkipWithError("a key did not scroll");
            ++steps;
        }
    }
    const auto ms = [steps](double seconds) { return seconds * 1000 / double(steps); };
    state.counters["paint_ms"] = ms(paint);
    state.counters["table_paint_ms"] = ms(tablePaint);
    state.counters["paint_vs_table"] = paint / tablePaint;
    state.counters["line_ms"] = ms(line);
    state.counters["table_line_ms"] = ms(tableLine);
    state.counters["line_vs_table"] = line / tableLine;
    state.counters["key_ms"] = ms(key);
    state.counters["table_key_ms"] = ms(tableKey);
    state.counters["key_vs_table"] = key / tableKey;
}
BENCHMARK(PagesFrame)->Arg(5000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
