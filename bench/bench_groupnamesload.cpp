// Showing a group in the names view: SetGroup (the rows read and listed, the subject lists and find
// indexes rebuilt) and its first row chosen (its places listed), against filling the same two grids
// with the same texts alone. Ten rows of n places, each place a subject of the group's folder, the
// job holding just those subjects; goal load_vs_fill at most 1.5 for n = 30. Sizes 10, 20 and 30.
// The row is chosen as a click chooses it (the focus cell moved: one selection notice), and both
// sides fill each grid with its drawing held off and repaint it once. Both leave the same cells:
// texts, the subject names' grey read-only cells and the new-entry lines, checked after each fill.
// The job file is deleted with its temporary folder.
#include "app/controls/gridctrl.h"
#include "app/controls/gridredrawoff.h"
#include "app/controls/menulist.h"
#include "bench/benchnamesjob.h"
#include "bench/benchsupport.h"
#include "groups/groupnamesdataview.h"

#include <benchmark/benchmark.h>

#include <tuple>
#include <vector>

namespace {

using bench::Clock;
using bench::Seconds;

constexpr int kRows = 10;
constexpr int kNameColumn = 1;
constexpr int kPrefixColumn = 2;
constexpr int kSuffixColumn = 3;
// Loads timed per iteration.
constexpr int kLoads = 20;

CString Decimal(int n)
{
    return CString(std::to_string(n).c_str());
}

// What a grid shows: its lines, and each cell's text, colours and lock.
using Cells = std::vector<std::tuple<CString, COLORREF, COLORREF, bool>>;

Cells Contents(const CGridCtrl &grid)
{
    Cells cells;
    for (int line = 0; line < grid.GetRowCount(); ++line)
        for (int column = 0; column < grid.GetColumnCount(); ++column) {
            const CGridCell *cell = grid.GetCell(line, column);
            cells.emplace_back(grid.GetItemText(line, column), cell->bkColour, cell->fgColour,
                               bool(grid.IsItemReadOnly(line, column)));
        }
    return cells;
}

void GroupNamesLoad(benchmark::State &state)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const int places = int(state.range(0));
    // Every subject in the folder.
    bench::NamesJob job("bench_groupnamesload", kRows * places, 1);
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    CTheDocument &document = *job.document;
    CGroupNames rows;
    rows.Clear();
    for (int r = 0; r < kRows; ++r) {
        const UINT row = rows.AddRow(CString("Row ") + Decimal(r + 1), 0);
        for (int p = 0; p < places; ++p) {
            CGroupNames::POSITION place;
            place.Type = CGroupNames::POSITION::TypeSubject;
            place.SubjectKey = job.ids[size_t(r * places + p)];
            rows.AddPosition(row, place);
        }
    }
    const CString group = job.MakeGroup(rows);

    CGroupNamesDataView view(&document);
    view.resize(view.GetTemplateSize() * 2);
    view.ViaList().SelectValue(MenuListInt(kViaName));
    CGridCtrl &rowsGrid = view.RowsGrid();
    CGridCtrl &namesGrid = view.NamesGrid();
    // The peer's texts, all made before the timing as the view keeps its numbers made: the rows'
    // descriptions and counts, the first row's position numbers and names.
    std::vector<std::pair<CString, CString>> rowTexts;
    for (int r = 0; r < kRows; ++r)
        rowTexts.push_back({rows.GetRow(UINT(r)).Description, Decimal(places)});
    std::vector<CString> numbers, names;
    for (int p = 0; p < places; ++p) {
        numbers.push_back(Decimal(p + 1));
        names.push_back(document.GetItemLabel(job.ids[size_t(p)]));
    }

    // The subject names' cells as the view shows them.
    view.SetGroup(group);
    rowsGrid.SetFocusCell(1, 0);
    const COLORREF subjectBackground = namesGrid.GetCell(1, kNameColumn)->bkColour;
    const Cells shownRows = Contents(rowsGrid);
    const Cells shownNames = Contents(namesGrid);

    double load = 0, fill = 0;
    for (auto _ : state) {
        for (int i = 0; i < kLoads; ++i) {
            auto t = Clock::now();
            view.SetGroup(group);
            rowsGrid.SetFocusCell(1, 0);
            rowsGrid.SetSelectedRows(1, 1);
            load += Seconds(t);
            if (namesGrid.GetItemText(places, kNameColumn) != names.back()) {
                state.SkipWithError("the group's places were not shown");
                return;
            }
            t = Clock::now();
            {
                const GridRedrawOff rowsFill(rowsGrid);
                rowsGrid.SetRowCount(1);
                rowsGrid.SetRowCount(kRows + 1);
                for (int r = 0; r < kRows; ++r) {
                    rowsGrid.SetItemText(r + 1, 0, rowTexts[size_t(r)].first);
                    rowsGrid.SetItemText(r + 1, 1, rowTexts[size_t(r)].second);
                }
            }
            {
                const GridRedrawOff namesFill(namesGrid);
                namesGrid.SetRowCount(1);
                namesGrid.SetRowCount(places + 1);
                for (int p = 0; p < places; ++p) {
                    namesGrid.SetItemText(p + 1, 0, numbers[size_t(p)]);
                    namesGrid.SetItemText(p + 1, kNameColumn, names[size_t(p)]);
                    namesGrid.SetItemReadOnly(p + 1, kNameColumn);
                    namesGrid.SetItemBkColour(p + 1, kNameColumn, subjectBackground);
                    namesGrid.SetItemText(p + 1, kPrefixColumn, CString());
                    namesGrid.SetItemText(p + 1, kSuffixColumn, CString());
                }
            }
            fill += Seconds(t);
            if (Contents(rowsGrid) != shownRows || Contents(namesGrid) != shownNames) {
                state.SkipWithError("the peer's grids differ from the view's");
                return;
            }
        }
    }
    state.counters["load_us"] = load / double(state.iterations() * kLoads) * 1e6;
    state.counters["load_vs_fill"] = load / fill;
}

BENCHMARK(GroupNamesLoad)->Arg(10)->Arg(20)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
