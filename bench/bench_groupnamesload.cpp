// Showing a group in the names view: SetGroup (the rows read and listed, the subject lists and find
// indexes rebuilt) and its first row chosen (its places listed), against filling the same two grids
// with the same texts alone. Ten rows of n places, each place a subject of the group's folder, the
// job holding just those subjects; goal load_vs_fill at most 1.5 for n = 30. Sizes 10, 20 and 30.
// The row is chosen as a click chooses it (the focus cell moved: one selection notice), and both
// sides fill each grid with its drawing held off and repaint it once. Both leave the same cells:
// texts, the subject names' grey read-only cells, the new-entry lines and each grid's focus cell and
// selected lines (the view's names grid focuses its first empty place, here the new-entry line),
// checked after each fill. Each side is one function kept out of line, so that a profile shows its
// whole cost. The job file is deleted with its temporary folder.
#include "controls/grid/gridctrl.h"
#include "controls/grid/gridredrawoff.h"
#include "controls/widgets/menulist.h"
#include "bench/benchnamesjob.h"
#include "bench/benchsupport.h"
#include "groups/names/groupnamesdataview.h"

#include <benchmark/benchmark.h>

#include <set>
#include <tuple>
#include <utility>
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

// What a grid shows: its lines, each cell's text, colours and lock, its focus cell and selected lines.
struct Contents {
    explicit Contents(const CGridCtrl &grid)
        : focus(grid.GetFocusRow(), grid.GetFocusColumn()), selected(grid.GetSelectedRows())
    {
        for (int line = 0; line < grid.GetRowCount(); ++line)
            for (int column = 0; column < grid.GetColumnCount(); ++column) {
                const CGridCell *cell = grid.GetCell(line, column);
                cells.emplace_back(grid.GetItemText(line, column), cell->bkColour, cell->fgColour,
                                   bool(grid.IsItemReadOnly(line, column)));
            }
    }
    bool operator!=(const Contents &other) const
    {
        return cells != other.cells || focus != other.focus || selected != other.selected;
    }

    std::vector<std::tuple<CString, COLORREF, COLORREF, bool>> cells;
    std::pair<int, int> focus;
    std::set<int> selected;
};

// The view's side: the group shown and its first row chosen as a click chooses it.
[[gnu::noinline]] void Load(CGroupNamesDataView &view, const CString &group)
{
    view.SetGroup(group);
    view.RowsGrid().SetFocusCell(1, 0);
    view.RowsGrid().SetSelectedRows(1, 1);
}

// The peer's texts, all made before the timing as the view keeps its numbers made: the rows'
// descriptions and counts, the first row's position numbers and names.
struct FillTexts {
    std::vector<std::pair<CString, CString>> rows;
    std::vector<CString> numbers, names;
    COLORREF subjectBackground = CLR_DEFAULT;
};

// The peer's side: the same lines written straight into the grids, the names grid's new-entry line
// focused and selected.
[[gnu::noinline]] void Fill(CGridCtrl &rowsGrid, CGridCtrl &namesGrid, const FillTexts &texts)
{
    {
        const GridRedrawOff rowsFill(rowsGrid);
        rowsGrid.SetRowCount(1);
        rowsGrid.SetRowCount(int(texts.rows.size()) + 1);
        for (size_t r = 0; r < texts.rows.size(); ++r) {
            rowsGrid.SetItemText(int(r) + 1, 0, texts.rows[r].first);
            rowsGrid.SetItemText(int(r) + 1, 1, texts.rows[r].second);
        }
    }
    const int places = int(texts.names.size());
    {
        const GridRedrawOff namesFill(namesGrid);
        namesGrid.SetRowCount(1);
        namesGrid.SetRowCount(places + 1);
        for (int p = 0; p < places; ++p) {
            namesGrid.SetItemText(p + 1, 0, texts.numbers[size_t(p)]);
            namesGrid.SetItemText(p + 1, kNameColumn, texts.names[size_t(p)]);
            namesGrid.SetItemReadOnly(p + 1, kNameColumn);
            namesGrid.SetItemBkColour(p + 1, kNameColumn, texts.subjectBackground);
            namesGrid.SetItemText(p + 1, kPrefixColumn, CString());
            namesGrid.SetItemText(p + 1, kSuffixColumn, CString());
        }
    }
    namesGrid.SetFocusCell(places + 1, kNameColumn);
    namesGrid.SetSelectedRows(places + 1, places + 1);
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
    FillTexts texts;
    for (int r = 0; r < kRows; ++r)
        texts.rows.push_back({rows.GetRow(UINT(r)).Description, Decimal(places)});
    for (int p = 0; p < places; ++p) {
        texts.numbers.push_back(Decimal(p + 1));
        texts.names.push_back(document.GetItemLabel(job.ids[size_t(p)]));
    }

    // The subject names' cells as the view shows them.
    Load(view, group);
    texts.subjectBackground = namesGrid.GetCell(1, kNameColumn)->bkColour;
    const Contents shownRows(rowsGrid);
    const Contents shownNames(namesGrid);

    double load = 0, fill = 0;
    for (auto _ : state) {
        for (int i = 0; i < kLoads; ++i) {
            auto t = Clock::now();
            Load(view, group);
            load += Seconds(t);
            if (Contents(rowsGrid) != shownRows || Contents(namesGrid) != shownNames) {
                state.SkipWithError("the group was not shown as at first");
                return;
            }
            t = Clock::now();
            Fill(rowsGrid, namesGrid, texts);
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
