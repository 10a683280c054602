// The grid at 100,000 rows x 20 columns beside a plain QTableView over a QStandardItemModel holding
// the same texts, both drawn offscreen at 1920 x 1080. Each benchmark times the grid (the reported
// time) and the peer in the same run and reports the ratio as counter grid_vs_table.
// Goals: fill (drawing off) and sort <= 2x the peer (QStandardItemModel::sort), a full viewport
// paint <= 1.5x the peer's and < 16 ms, a sort < 2 s; memory after filling (counter
// memory_vs_model, from mallinfo2) at most the model's.
// Interaction, beside the same table view: 1,000 line scrolls and 100 page scrolls through the
// scroll messages and 1,000 Down keys, each <= 1.5x the peer's; a sort by a header click (peer: the
// table's header sort); copying 10,000 x 10 selected cells < 200 ms (counter copy_ms).
// Columns: 0 words, 1 "<number> item" texts sorted with the numeric-prefix flag, 2 dates.
#include "controls/grid/gridctrl.h"
#include "bench/benchsupport.h"
#include "foundation/text/datetext.h"
#include "platform/ui/window/keys.h"
#include "platform/ui/window/winapp.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

using bench::app;

// Data rows only: the grid has one row more, the fixed header at index 0. Row r of the texts and
// of the model is therefore grid row r + 1.
constexpr int kRows = 100000;
constexpr int kCols = 20;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The texts, made once: column 2 holds dates as the user reads them.
const std::vector<QString> &texts()
{
    // Built on the first call and kept until the program ends. The fixed seed makes the same
    // sequence of random numbers each run, so the grid and the model are filled from one
    // unchanging set.
    static const std::vector<QString> made = [] {
        QRandomGenerator random(58);
        static const char *words[] = {"Anders", "berg", "Cole", "dune", "Éva", "frost", "Gunn", "hale", "Ives", "jade"};
        std::vector<QString> out(size_t(kRows) * kCols);
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kCols; ++c) {
                // Row by row in one flat vector: row 2, column 3 is at 2 * 20 + 3 = 43.
                QString &t = out[size_t(r) * kCols + size_t(c)];
                // bounded() leaves out its upper limit, so the item numbers run from 0 to 4999.
                // Over 100,000 rows each number occurs about twenty times, which gives the sort
                // many equal prefixes.
                if (c == 1)
                    t = QString("%1 item").arg(random.bounded(5000));
                else if (c == 2)
                    t = FormatShortDateNumericText(36000 + random.bounded(10000)).qstring();
                else
                    t = QString("%1 %2").arg(words[random.bounded(10)]).arg(random.bounded(100000));
            }
        }
        return out;
    }();
    return made;
}

// Bytes now in use on the heap. Large blocks are mapped separately by malloc and missing from
// uordblks, hence the added hblkhd. A single result means little; callers subtract two of them.
size_t allocated()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Builds the grid with all its texts. Drawing stays off from before the first column is set until
// the last cell is filled, so the two million SetItemText calls run with it off; switching it on
// again still counts towards the fill time.
std::unique_ptr<CGridCtrl> makeGrid()
{
    auto grid = std::make_unique<CGridCtrl>();
    grid->resize(kWidth, kHeight);
    grid->SetRedraw(false);
    grid->SetColumnCount(kCols);
    GRIDITEM date;
    date.mask = GVIF_TYPE;
    date.nType = GVT_DATE;
    grid->SetColumnDefaults(2, date);
    grid->SetColumnFlags(1, GVCF_NUMPREFIX);
    grid->SetFixedRowCount(1);
    grid->SetRowCount(kRows + 1);
    const std::vector<QString> &all = texts();
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            grid->SetItemText(r + 1, c, CString(all[size_t(r) * kCols + size_t(c)]));
    grid->SetRedraw(true, true);
    return grid;
}

// The peer with the same texts in the same cells but no header row. setItem hands each new item to
// the model, which deletes it.
std::unique_ptr<QStandardItemModel> makeModel()
{
    auto model = std::make_unique<QStandardItemModel>(kRows, kCols);
    const std::vector<QString> &all = texts();
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            model->setItem(r, c, new QStandardItem(all[size_t(r) * kCols + size_t(c)]));
    return model;
}

// Wall time of one call in milliseconds: 2,500,000 ns gives 2.5. SetIterationTime wants seconds,
// so callers divide by 1000 before reporting.
double msOf(const std::function<void()> &fn)
{
    QElapsedTimer timer;
    timer.start();
    fn();
    return timer.nsecsElapsed() / 1e6;
}

void BM_GridFill(benchmark::State &state)
{
    app();
    // Makes the shared texts before any timing; otherwise the first grid fill would pay for them
    // in both time and memory.
    texts();
    double grid = 0, table = 0;
    size_t gridBytes = 0, modelBytes = 0;
    for (auto _ : state) {
        std::unique_ptr<CGridCtrl> g;
        std::unique_ptr<QStandardItemModel> m;
        // Each side's memory is the growth across its own fill. The grid's growth is read before
        // the model exists, and the baseline is then taken afresh, so neither count includes the
        // other. The counters show the last iteration's values.
        size_t before = allocated();
        const double gridMs = msOf([&] { g = makeGrid(); });
        gridBytes = allocated() - before;
        before = allocated();
        table += msOf([&] { m = makeModel(); });
        modelBytes = allocated() - before;
        grid += gridMs;
        state.SetIterationTime(gridMs / 1000);
        g->DestroyWindow();
        // A null receiver delivers the pending deferred deletions of all objects here, outside the
        // timed calls, so that they do not fall into a later measurement. The release() that
        // follows empties the unique_ptr without deleting, so the grid is not deleted through it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        g.release();
    }
    state.counters["grid_vs_table"] = grid / table;
    state.counters["memory_vs_model"] = double(gridBytes) / double(modelBytes);
    state.counters["grid_MB"] = gridBytes / 1e6;
    state.counters["model_MB"] = modelBytes / 1e6;
}
BENCHMARK(BM_GridFill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_GridPaintViewport(benchmark::State &state)
{
    app();
    std::unique_ptr<CGridCtrl> grid = makeGrid();
    grid->show();
    std::unique_ptr<QStandardItemModel> model = makeModel();
    QTableView view;
    view.setModel(model.get());
    view.resize(kWidth, kHeight);
    view.show();
    // Sized from the viewports after both widgets are shown, so each render has an image that fits
    // its whole viewport.
    QImage gridImage(grid->viewport()->size(), QImage::Format_RGB32);
    QImage viewImage(view.viewport()->size(), QImage::Format_RGB32);
    double gridMs = 0, tableMs = 0, worst = 0;
    long paints = 0;
    for (auto _ : state) {
        double iteration = 0;
        for (int step = 0; step < 20; ++step) {
            // Twenty stops from the top (0 / 19 = 0) to the very end (19 / 19 = 1).
            const double fraction = step / 19.0;
            // Scrolling is left out of the time on both sides; only render() is measured. The
            // grid's position comes from its total height, the table's from its own bar's maximum,
            // so the two bars need not share a unit.
            grid->SetScrollPos(ui::SB_VERT, int(fraction * (grid->GetTotalHeight() - kHeight)));
            const double one = msOf([&] { grid->viewport()->render(&gridImage); });
            worst = std::max(worst, one);
            iteration += one;
            view.verticalScrollBar()->setValue(int(fraction * view.verticalScrollBar()->maximum()));
            tableMs += msOf([&] { view.viewport()->render(&viewImage); });
            ++paints;
        }
        // One iteration is reported as the sum of its twenty paints, whereas paint_ms divides the
        // total by the 60 paints of three iterations.
        gridMs += iteration;
        state.SetIterationTime(iteration / 1000);
    }
    state.counters["grid_vs_table"] = gridMs / tableMs;
    state.counters["paint_ms"] = gridMs / double(paints);
    state.counters["worst_paint_ms"] = worst;
    grid->DestroyWindow();
    grid.release();
}
BENCHMARK(BM_GridPaintViewport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The model after a sort: destroying a QStandardItemModel whose items moved costs a linear search
// per item, so the model is made once, with an extra column of row numbers that puts it back.
QStandardItemModel &sortModel()
{
    // Held by a plain pointer that is never deleted, which avoids the slow destruction even at
    // exit.
    static QStandardItemModel *model = [] {
        QStandardItemModel *made = makeModel().release();
        // Zero-padded to six digits so that sorting as text gives the numeric order: "000009"
        // comes before "000010", while "9" would come after "10". Six digits cover the highest
        // row, 99999.
        made->setColumnCount(kCols + 1);
        for (int r = 0; r < kRows; ++r)
            made->setItem(r, kCols, new QStandardItem(QString("%1").arg(r, 6, 10, QLatin1Char('0'))));
        return made;
    }();
    return *model;
}

void BM_GridSort(benchmark::State &state)
{
    app();
    const int col = int(state.range(0));
    // The first call builds the model, so it is fetched before the loop and outside both
    // measurements.
    QStandardItemModel &model = sortModel();
    double grid = 0, table = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CGridCtrl> g = makeGrid();
        state.ResumeTiming();
        const double gridMs = msOf([&] { g->SortByColumn(col, true); });
        table += msOf([&] { model.sort(col); });
        grid += gridMs;
        state.SetIterationTime(gridMs / 1000);
        state.PauseTiming();
        // Sorting by the row-number column restores the original order, so that each iteration and
        // each later benchmark gives the table the same unsorted input.
        model.sort(kCols);
        // A spot check for column 0 only: the first two data rows, 1 and 2, must not be in
        // descending order. Row 0 is the header.
        if (col == 0 && g->GetItemSortText(1, 0).Collate(g->GetItemSortText(2, 0)) > 0)
            state.SkipWithError("rows out of order");
        g->DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        g.release();
        state.ResumeTiming();
    }
    state.counters["grid_vs_table"] = grid / table;
}
// Columns: 0 text, 1 numeric-prefix text, 2 date.
BENCHMARK(BM_GridSort)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// The grid and the table view shown side by side at the same size, the table's model kept alive.
struct ShownPair {
    std::unique_ptr<CGridCtrl> grid = makeGrid();
    // Declared before the view, so it is destroyed after it; the view does not outlive the model
    // it shows.
    std::unique_ptr<QStandardItemModel> model = makeModel();
    QTableView view;
    ShownPair()
    {
        grid->show();
        view.setModel(model.get());
        view.resize(kWidth, kHeight);
        view.show();
        // Handles the events of showing both widgets now, so that the first measurement does not
        // include them.
        QCoreApplication::processEvents();
    }
    ~ShownPair()
    {
        // The destructor body runs before the members are destroyed, so the grid pointer is
        // already empty when its unique_ptr goes.
        grid->DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        grid.release();
    }
};

// Line scrolls (range 0) or page scrolls (range 1) down, then the same back up; each side paints
// once at the end.
void BM_GridScroll(benchmark::State &state)
{
    app();
    ShownPair pair;
    const bool pages = state.range(0) == 1;
    const int count = pages ? 100 : 1000;
    const UINT down = pages ? ui::SB_PAGEDOWN : ui::SB_LINEDOWN, up = pages ? ui::SB_PAGEUP : ui::SB_LINEUP;
    const auto tableDown = pages ? QAbstractSlider::SliderPageStepAdd : QAbstractSlider::SliderSingleStepAdd;
    const auto tableUp = pages ? QAbstractSlider::SliderPageStepSub : QAbstractSlider::SliderSingleStepSub;
    double grid = 0, table = 0;
    for (auto _ : state) {
        const double gridMs = msOf([&] {
            for (int i = 0; i < count; ++i)
                pair.grid->SendMessage(WM_VSCROLL, down);
            for (int i = 0; i < count; ++i)
                pair.grid->SendMessage(WM_VSCROLL, up);
            QCoreApplication::processEvents();
        });
        table += msOf([&] {
            for (int i = 0; i < count; ++i)
                pair.view.verticalScrollBar()->triggerAction(tableDown);
            for (int i = 0; i < count; ++i)
                pair.view.verticalScrollBar()->triggerAction(tableUp);
            QCoreApplication::processEvents();
        });
        grid += gridMs;
        state.SetIterationTime(gridMs / 1000);
        // Position 0 shows that the upward scrolls undid the downward ones, and that the next
        // iteration starts where this one did.
        if (pair.grid->GetScrollPos(ui::SB_VERT) != 0)
            state.SkipWithError("the grid did not come back to the top");
    }
    state.counters["grid_vs_table"] = grid / table;
}
BENCHMARK(BM_GridScroll)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GridDownKeys(benchmark::State &state)
{
    app();
    ShownPair pair;
    auto press = [](QWidget *to, Qt::Key key) {
        // sendEvent handles the key before it returns and does not take ownership, so an event on
        // the stack will do.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &event);
    };
    double grid = 0, table = 0;
    for (auto _ : state) {
        // Both sides go back to their first data row, grid row 1 and model row 0, because the
        // previous iteration left them a thousand rows down.
        pair.grid->SetFocusCell(1, 0);
        pair.grid->EnsureVisible(1, 0);
        pair.view.setCurrentIndex(pair.model->index(0, 0));
        const double gridMs = msOf([&] {
            for (int i = 0; i < 1000; ++i)
                press(pair.grid.get(), Qt::Key_Down);
            QCoreApplication::processEvents();
        });
        table += msOf([&] {
            for (int i = 0; i < 1000; ++i)
                press(&pair.view, Qt::Key_Down);
            QCoreApplication::processEvents();
        });
        grid += gridMs;
        state.SetIterationTime(gridMs / 1000);
        // Start row 1 plus 1,000 key presses is row 1001; any other value means that a key was
        // lost or moved the focus differently.
        if (pair.grid->GetFocusRow() != 1001)
            state.SkipWithError("the focus did not move 1,000 rows");
    }
    state.counters["grid_vs_table"] = grid / table;
}
BENCHMARK(BM_GridDownKeys)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A click on the header of column 0 in whole-row selection, against the table's header sort.
void BM_GridHeaderClickSort(benchmark::State &state)
{
    app();
    QStandardItemModel &model = sortModel();
    double grid = 0, table = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CGridCtrl> g = makeGrid();
        g->m_bListMode = true;
        g->show();
        CRect header;
        // Cell (0, 0) lies in the fixed row, so the middle of its rectangle is a point on the
        // header of column 0.
        g->GetCellRect(0, 0, header);
        const QPoint at((header.left + header.right) / 2, (header.top + header.bottom) / 2);
        QTableView view;
        view.setModel(&model);
        // Turning sorting on makes the view sort at once by its header's current section, so this
        // is done before the measured sort.
        view.setSortingEnabled(true);
        state.ResumeTiming();
        const double gridMs = msOf([&] {
            // Press and release go to the viewport at the same point, making one click. Both are
            // delivered synchronously, so whatever the grid does in its handlers falls inside the
            // measured time.
            QMouseEvent pressed(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(g->viewport(), &pressed);
            QMouseEvent released(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(g->viewport(), &released);
        });
        table += msOf([&] { view.sortByColumn(0, Qt::AscendingOrder); });
        grid += gridMs;
        state.SetIterationTime(gridMs / 1000);
        state.PauseTiming();
        // The click must have left exactly one sort column, and the first two data rows must not
        // be in descending order.
        if (g->GetSortOrder().size() != 1 || g->GetItemSortText(1, 0).Collate(g->GetItemSortText(2, 0)) > 0)
            state.SkipWithError("the click did not sort");
        view.setSortingEnabled(false);
        // The model is shared with BM_GridSort, so its original row order is put back here too.
        model.sort(kCols);
        g->DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        g.release();
        state.ResumeTiming();
    }
    state.counters["grid_vs_table"] = grid / table;
}
BENCHMARK(BM_GridHeaderClickSort)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_GridCopySelection(benchmark::State &state)
{
    app();
    std::unique_ptr<CGridCtrl> grid = makeGrid();
    // Both ends are included: rows 1 to 10000, past the header, and columns 0 to 9, which makes
    // 100,000 cells.
    grid->SetSelectedRange(1, 0, 10000, 9);
    double worst = 0;
    for (auto _ : state) {
        std::unique_ptr<QMimeData> data;
        const double ms = msOf([&] { data = grid->CopyTextFromGrid(); });
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000);
        // Line breaks stand only between rows and tabs only between cells: 10,000 rows need 9,999
        // breaks, and ten cells a row need nine tabs, 90,000 in all. A trailing break would fail
        // the check.
        if (!data || data->text().count('\n') != 9999 || data->text().count('\t') != 10000 * 9)
            state.SkipWithError("wrong clipboard text");
    }
    // The slowest of the five copies, not their mean, so the 200 ms goal applies to each one.
    state.counters["copy_ms"] = worst;
    grid->DestroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    grid.release();
}
BENCHMARK(BM_GridCopySelection)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
