// Row and column counts, the new-entry row, insertion, deletion and swapping with focus and the
// four selection sets following, sizes and sizing modes.
#include "controls/grid/gridctrl.h"
#include "tests/controls/gridtest.h"

#include <gtest/gtest.h>
#include <numeric>
#include <stdexcept>

using gridtest::GridWindow;
using gridtest::Note;
using gridtest::text;

namespace {
using Cells = std::set<std::pair<int, int>>;
using Rows = std::set<int>;
} // namespace

// The grid starts with 3 rows, one of them fixed, and the new-entry row comes on top of that:
// GetRowCount() gives 4, GetRowCount(false) gives 3. Inserting without a position makes row 3 and
// pushes the new-entry row down to 4.
TEST(GridStructure, NewEntryRowCounts)
{
    GridWindow w(3, 2, 1);
    w.grid->ShowNewRow(true);
    EXPECT_EQ(w.grid->GetRowCount(), 4);
    EXPECT_EQ(w.grid->GetRowCount(false), 3);
    EXPECT_EQ(w.grid->InsertRow(u"new"), 3) << "appends just above the new-entry row";
    EXPECT_EQ(w.grid->GetItemText(3, 0), CString("new"));
    EXPECT_EQ(w.grid->GetItemText(4, 0), CString());
    EXPECT_FALSE(w.grid->DeleteRow(4)) << "the new-entry row stays";
    // There are now five rows, 0 to 4 with the new-entry row last, so 5 lies beyond the end and -2
    // before the start. Both are refused with -1.
    EXPECT_EQ(w.grid->InsertRow(u"x", 5), -1);
    EXPECT_EQ(w.grid->InsertRow(u"x", -2), -1);

    // What was typed into the new-entry row stays when rows are added: the new last row is empty.
    w.grid->SetItemText(4, 1, CString("typed"));
    // SetRowCount counts without the new-entry row, so 6 gives 7 in all. The typed row 4 becomes
    // an ordinary row, and row 6 is the new-entry row now.
    ASSERT_TRUE(w.grid->SetRowCount(6));
    EXPECT_EQ(w.grid->GetRowCount(), 7);
    EXPECT_EQ(w.grid->GetItemText(4, 1), CString("typed"));
    EXPECT_EQ(w.grid->GetItemText(6, 1), CString());

    w.grid->ShowNewRow(false);
    EXPECT_EQ(w.grid->GetRowCount(), 6);
    EXPECT_EQ(w.grid->GetRowCount(false), 6);
    EXPECT_EQ(w.grid->DeleteRow(5), TRUE) << "an ordinary last row can go";
}

// Going from 3 rows to 2 reports row 2 first, with -1 for the column, and then its cells from left
// to right. Removing a column has no note of its own kind: just the removed cell of each row is
// reported.
TEST(GridStructure, ShrinkingSendsRowThenCells)
{
    GridWindow w(3, 2);
    w.grid->SetRowCount(2);
    const std::vector<Note> expected = {
        {GVN_DELETEROW, 2, -1, -1}, {GVN_DELETEITEM, 2, 0, -1}, {GVN_DELETEITEM, 2, 1, -1}};
    EXPECT_EQ(w.owner.notes, expected);
    w.owner.notes.clear();
    w.grid->SetColumnCount(1);
    const std::vector<Note> columns = {{GVN_DELETEITEM, 0, 1, -1}, {GVN_DELETEITEM, 1, 1, -1}};
    EXPECT_EQ(w.owner.notes, columns);
}

// All cases start alike: focus at (3, 0), cells (1, 1) and (3, 0) selected, rows 1 and 4 selected,
// previous cell (4, 1) and previous row 3. Inserting at 2 or 3 moves rows 3 and 4 to 4 and 5.
// Deleting row 2 moves them to 2 and 3. Deleting row 3 drops what pointed at it and sets the focus
// row to -1. Swapping 3 and 1 exchanges those two numbers and leaves row 4 alone.
TEST(GridStructure, SelectionSetsFollowInsertDeleteAndSwap)
{
    struct Case {
        const char *what;
        std::function<void(CGridCtrl &)> change;
        int focusRow;
        Cells cells, previousCells;
        Rows rows, previousRows;
        const char *row2text;
    } cases[] = {
        {"insert above the focus row", [](CGridCtrl &g) { g.InsertRow(u"in", 2); }, 4, Cells{{1, 1}, {4, 0}},
         Cells{{5, 1}}, Rows{1, 5}, Rows{4}, "in"},
        {"insert at the focus row keeps it on its row", [](CGridCtrl &g) { g.InsertRow(u"in", 3); }, 4,
         Cells{{1, 1}, {4, 0}}, Cells{{5, 1}}, Rows{1, 5}, Rows{4}, "2,0"},
        {"delete above", [](CGridCtrl &g) { g.DeleteRow(2); }, 2, Cells{{1, 1}, {2, 0}}, Cells{{3, 1}}, Rows{1, 3},
         Rows{2}, "3,0"},
        {"delete the focus row", [](CGridCtrl &g) { g.DeleteRow(3); }, -1, Cells{{1, 1}}, Cells{{3, 1}}, Rows{1, 3},
         Rows{}, "2,0"},
        {"swap the focus row", [](CGridCtrl &g) { g.SwapRows(3, 1); }, 1, Cells{{1, 0}, {3, 1}}, Cells{{4, 1}},
         Rows{3, 4}, Rows{1}, "2,0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GridWindow w(6, 2);
        w.grid->SetFocusForTest(3, 0);
        w.grid->SetItemState(1, 1, GVIS_SELECTED);
        w.grid->SetItemState(3, 0, GVIS_SELECTED | GVIS_FOCUSED);
        w.grid->SelectRowForTest(1);
        w.grid->SelectRowForTest(4);
        // The previous sets are given directly and point at other rows than the current ones, so
        // that a change applied to just one pair of sets shows up.
        w.grid->SetPreviousForTest(Cells{{4, 1}}, Rows{3});
        c.change(*w.grid);
        EXPECT_EQ(w.grid->GetFocusRow(), c.focusRow);
        EXPECT_EQ(w.grid->GetSelectedCells(), c.cells);
        EXPECT_EQ(w.grid->PreviousCells(), c.previousCells);
        EXPECT_EQ(w.grid->GetSelectedRows(), c.rows);
        EXPECT_EQ(w.grid->PreviousRows(), c.previousRows);
        EXPECT_EQ(text(w.grid->GetItemText(2, 0)), c.row2text);
        // The state reported for a cell has to agree with the set of selected cells after the
        // change.
        for (const auto &cell : c.cells)
            EXPECT_TRUE(w.grid->GetItemState(cell.first, cell.second) & GVIS_SELECTED)
                << cell.first << "," << cell.second;
    }
}

// Width and flags start on column 0 and the data on column 2, so the swap is seen working in both
// directions. The selected cell (1, 0) becomes (1, 2) and the focus column goes from 2 to 0.
TEST(GridStructure, SwapColumnsMovesRecordsCellsAndSets)
{
    GridWindow w(3, 3);
    w.grid->ShowNewRow(true);
    w.grid->SetColumnWidth(0, 11);
    w.grid->SetColumnFlags(0, GVCF_NUMPREFIX);
    w.grid->SetColumnData(2, Variant(int32_t(2)));
    // Row 3 is the new-entry row. Its text has to stay in column 0 while the ordinary rows
    // exchange their cells.
    w.grid->SetItemText(3, 0, CString("new row"));
    w.grid->SetItemState(1, 0, GVIS_SELECTED);
    w.grid->SetFocusForTest(1, 2);
    ASSERT_TRUE(w.grid->SwapColumns(0, 2));
    EXPECT_EQ(w.grid->GetItemText(1, 0), CString("1,2"));
    EXPECT_EQ(w.grid->GetItemText(1, 2), CString("1,0"));
    EXPECT_EQ(w.grid->GetItemText(3, 0), CString("new row")) << "the new-entry row keeps its cells";
    EXPECT_EQ(w.grid->GetColumnWidth(2), 11);
    EXPECT_EQ(w.grid->GetColumnFlags(2), GVCF_NUMPREFIX);
    EXPECT_EQ(w.grid->GetColumnData(0), Variant(int32_t(2)));
    EXPECT_EQ(w.grid->GetSelectedCells(), (Cells{{1, 2}}));
    EXPECT_EQ(w.grid->GetFocusColumn(), 0);
    // The columns are 0 to 2, so 3 is out of range, as is row -1 below. Either bad index makes the
    // call return false.
    EXPECT_FALSE(w.grid->SwapColumns(0, 3));
    EXPECT_FALSE(w.grid->SwapRows(-1, 0));
}

TEST(GridStructure, CountsAndFixedCounts)
{
    GridWindow w(2, 2);
    w.grid->SetFocusForTest(1, 1);
    // Asking for more fixed rows than there are adds the missing ones. The focus was in row 1,
    // which is fixed from now on, so it is dropped.
    ASSERT_TRUE(w.grid->SetFixedRowCount(4));
    EXPECT_EQ(w.grid->GetRowCount(), 4) << "grown to hold the fixed rows";
    EXPECT_EQ(w.grid->GetFocusRow(), -1) << "a fixed row cannot have the focus";
    // The other direction: fewer rows than fixed rows pulls the fixed count down with them, from 4
    // to 1.
    w.grid->SetRowCount(1);
    EXPECT_EQ(w.grid->GetFixedRowCount(), 1);
    w.grid->SetFixedColumnCount(2);
    // Makes a sort pair for column 1, which the next call removes.
    w.grid->SortByColumn(1);
    w.grid->SetColumnCount(1);
    EXPECT_EQ(w.grid->GetFixedColumnCount(), 1);
    EXPECT_TRUE(w.grid->GetSortOrder().empty()) << "sort pairs of removed columns go";
    EXPECT_FALSE(w.grid->SetRowCount(-1));
    // The refused count of -1 has left the single row in place, so the appended row gets number 1.
    EXPECT_EQ(w.grid->InsertRow(u"x"), 1);

    GridWindow empty;
    EXPECT_EQ(empty.grid->InsertRow(u"first"), 0);
    EXPECT_EQ(empty.grid->GetColumnCount(), 1) << "a grid without columns gets one";

    GridWindow all(3, 3, 1);
    all.grid->ShowNewRow(true);
    all.grid->DeleteAllItems();
    EXPECT_EQ(all.grid->GetRowCount(), 0);
    EXPECT_EQ(all.grid->GetRowCount(false), 0);
    EXPECT_EQ(all.grid->GetColumnCount(), 0);
    EXPECT_EQ(all.grid->GetFixedRowCount(), 0);
    const std::vector<int> codes = all.codes();
    EXPECT_EQ(codes.front(), GVN_DELETEROW);
    // Three ordinary rows, the fixed one among them, and the new-entry row make four row notes.
    // DeleteAllItems leaves out neither kind and takes the columns too.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), GVN_DELETEROW), 4);

    GridWindow nonFixed(5, 2, 1);
    nonFixed.grid->DeleteNonFixedRows();
    EXPECT_EQ(nonFixed.grid->GetRowCount(), 1);
    EXPECT_EQ(nonFixed.grid->GetItemText(0, 1), CString("0,1"));
}

// Each row is made where one was and filled at once: the row there before is reported deleted just
// before, the new one is as fresh as SetRowCount's (column defaults, no data, the default height),
// rows beyond the count go first, last first, rows added come fresh, and the new-entry row stays last
// with what was typed in it.
TEST(GridStructure, RefillMakesEachRowFreshJustBeforeItsFill)
{
    struct Case {
        const char *what;
        int rows;
        // Before the refill rows 1 to 4 are the non-fixed ones. Refilling with 2 removes 4 and 3
        // first and then replaces 1 and 2 in turn. With 6, rows 5 and 6 had no row before them, so
        // nothing is reported for them.
        std::vector<int> deleted; // the rows reported deleted, in order
    } cases[] = {
        {"fewer rows", 2, {4, 3, 1, 2}},
        {"as many", 4, {1, 2, 3, 4}},
        {"more rows", 6, {1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GridWindow w(5, 3, 1);
        w.grid->ShowNewRow(true);
        w.grid->SetItemText(5, 1, CString("typed"));
        // The read-only state is a default of column 2, so finding it in a row during the fill
        // shows that the row was made from the column defaults.
        GRIDITEM readOnly;
        readOnly.mask = GVIF_STATE;
        readOnly.nState = GVIS_READONLY;
        w.grid->SetColumnDefaults(2, readOnly);
        // Makes the old rows differ from fresh ones in image, data and height, so anything left
        // over from them is caught by the checks in the fill.
        for (int row = 1; row <= 4; ++row) {
            w.grid->SetItemImage(row, 1, 2);
            w.grid->SetRowData(row, Variant(int32_t(row)));
            w.grid->SetRowHeight(row, 40);
        }
        w.grid->SetItemState(2, 1, GVIS_SELECTED);
        w.grid->SetFocusForTest(3, 1);
        w.grid->SelectRowForTest(2);
        w.owner.notes.clear();
        std::vector<int> filled;
        // The checks have to be made inside the callback, because only there is a row seen after
        // it was made and before it is filled.
        w.grid->RefillNonFixedRows(c.rows, [&](int row) {
            SCOPED_TRACE(row);
            filled.push_back(row);
            EXPECT_EQ(w.grid->GetItemText(row, 1), CString());
            EXPECT_EQ(w.grid->GetItemImage(row, 1), -1);
            EXPECT_EQ(w.grid->GetRowData(row).vt, VT_EMPTY);
            EXPECT_EQ(w.grid->GetRowHeight(row), w.grid->GetDefaultRowHeight());
            EXPECT_EQ(w.grid->GetItemState(row, 2), UINT(GVIS_READONLY));
            // Just rows 1 to 4 replace an old row. For them the latest note must be the deletion
            // of that row's last cell, in column 2, which shows that no later row was deleted
            // before this fill. A failing ASSERT leaves the lambda only, not the test.
            if (row <= 4) {
                ASSERT_FALSE(w.owner.notes.empty());
                EXPECT_EQ(w.owner.notes.back(), (Note{GVN_DELETEITEM, row, 2, -1}));
            }
            w.grid->SetItemText(row, 1, CString(QString("new %1").arg(row)));
        });
        std::vector<int> rows(size_t(c.rows)), deleted;
        std::iota(rows.begin(), rows.end(), 1);
        EXPECT_EQ(filled, rows);
        for (const Note &note : w.owner.notes)
            if (note.code == GVN_DELETEROW)
                deleted.push_back(note.row);
        EXPECT_EQ(deleted, c.deleted);
        // The fixed row and the refilled ones. The new-entry row follows at 1 + c.rows and still
        // has its typed text, although its number has changed with the count.
        ASSERT_EQ(w.grid->GetRowCount(false), 1 + c.rows);
        EXPECT_EQ(w.grid->GetItemText(c.rows, 1), CString(QString("new %1").arg(c.rows)));
        EXPECT_EQ(w.grid->GetItemText(1 + c.rows, 1), CString("typed"));
        EXPECT_EQ(w.grid->GetItemText(0, 1), CString("0,1"));
        // Selection and focus were on rows 2 and 3. They are gone even when as many rows or more
        // were filled, since the rows there now are new ones.
        EXPECT_TRUE(w.grid->GetSelectedCells().empty());
        EXPECT_TRUE(w.grid->GetSelectedRows().empty());
        EXPECT_EQ(w.grid->GetFocusRow(), -1);
        EXPECT_TRUE(w.grid->IsRedrawOn());
    }
}

TEST(GridStructure, RefillStopsAtAFailingFillKeepingTheRowsFilled)
{
    GridWindow w(5, 2, 1);
    w.grid->ShowNewRow(true);
    // Throws only after the text is written, so row 2 is already made and changed when the refill
    // breaks off.
    const auto fill = [&](int row) {
        w.grid->SetItemText(row, 1, CString("new"));
        if (row == 2)
            throw std::runtime_error("no such object");
    };
    EXPECT_THROW(w.grid->RefillNonFixedRows(6, fill), std::runtime_error);
    // The fixed row and rows 1 and 2 remain. The row whose fill threw is kept, while the old rows
    // 3 and 4 are gone and none of the six is made beyond it. The exception reaches the caller,
    // and redrawing must be on again by then.
    ASSERT_EQ(w.grid->GetRowCount(false), 3);
    EXPECT_EQ(w.grid->GetRowCount(), 4) << "the new-entry row stays";
    EXPECT_EQ(w.grid->GetItemText(1, 1), CString("new"));
    EXPECT_EQ(w.grid->GetItemText(2, 1), CString("new"));
    EXPECT_TRUE(w.grid->IsRedrawOn());
}

TEST(GridStructure, SizingModes)
{
    struct Case {
        const char *what;
        // The widths set before stretching serve as weights for the space beside the fixed column.
        // With 1, 1, 1 and 100 each share is 100 / 3 = 33, and the last column gets 34. With 50,
        // 0, 0 the first column takes 90 * 50 / 50 = 90, so nothing is left.
        std::vector<int> weights;
        int space;
        std::vector<int> widths;
    } cases[] = {
        {"weights 100 100 200 share 400", {100, 100, 200}, 400, {100, 100, 200}},
        {"integer division leaves the rest to the last", {1, 1, 1}, 100, {33, 33, 34}},
        {"zero weights after the first take everything left", {50, 0, 0}, 90, {90, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int fixedWidth = 30;
        GridWindow w(2, int(c.weights.size()) + 1, 1, fixedWidth + c.space, 200);
        // The sums below hold only if the client area is exactly the fixed column plus the space,
        // so this is checked first.
        ASSERT_EQ(w.grid->GetClientRect().Width(), fixedWidth + c.space);
        w.grid->SetColumnWidth(0, fixedWidth);
        for (size_t i = 0; i < c.weights.size(); ++i)
            w.grid->SetColumnWidth(int(i) + 1, c.weights[i]);
        w.grid->SetStretchAllColumns();
        for (size_t i = 0; i < c.widths.size(); ++i)
            EXPECT_EQ(w.grid->GetColumnWidth(int(i) + 1), c.widths[i]) << i;
        EXPECT_EQ(w.grid->GetColumnWidth(0), fixedWidth);
    }

    GridWindow one(2, 3, 0, 300, 200);
    one.grid->SetColumnWidth(0, 50);
    one.grid->SetColumnWidth(1, 70);
    // Column 1 takes what columns 0 and 2 leave, whatever width it had. Column 2 keeps its default
    // width, so that is read back and not written as a number.
    one.grid->SetStretchColumn(1);
    EXPECT_EQ(one.grid->GetColumnWidth(1), 300 - 50 - one.grid->GetColumnWidth(2));
    one.grid->resize(400, 200);
    EXPECT_EQ(one.grid->GetColumnWidth(1), 400 - 50 - one.grid->GetColumnWidth(2)) << "applied on resizing";
    one.grid->SetColumnCount(1);
    EXPECT_EQ(one.grid->GetSizingMode(), 0) << "the stretch column went";
}

TEST(GridStructure, AutoSizeFitsTheWidestText)
{
    GridWindow w(2, 2);
    w.grid->SetItemText(1, 1, CString("a considerably longer text than the others"));
    w.grid->AutoSizeColumn(1);
    // The second argument works as a lower limit: 500 is wider than the texts here, so the column
    // becomes 500 plus the same 2 pixels that are added to a measured text.
    w.grid->AutoSizeColumn(0, 500);
    // A memory device context is enough for measuring; nothing is painted on it.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    EXPECT_EQ(w.grid->GetColumnWidth(1), w.grid->GetCellExtent(1, 1, &dc).cx + 2);
    EXPECT_EQ(w.grid->GetColumnWidth(0), 502);
    EXPECT_GT(w.grid->GetCellExtent(1, 1, &dc).cx, w.grid->GetCellExtent(0, 1, &dc).cx);
    // Here the limit of 3 is below the text height, so the text decides.
    w.grid->AutoSizeRow(1, 3);
    EXPECT_EQ(w.grid->GetRowHeight(1), w.grid->GetCellExtent(1, 1, &dc).cy + 2);
}

TEST(GridStructure, RedrawSuspension)
{
    GridWindow w(3, 3);
    w.grid->SetRedraw(false);
    // While redrawing is off, RedrawCell reports false instead of drawing.
    EXPECT_FALSE(w.grid->RedrawCell(0, 0));
    w.grid->SetRedraw(true, true);
    EXPECT_TRUE(w.grid->IsRedrawOn());
}
