// Where cells lie (hit test, origins, visibility, scroll ranges) and what the grid paints, read back
// from pictures of the window: grid-line modes, highlight, the disabled look, boxes, one-cell redraws.
#include "controls/grid/gridctrl.h"
#include "controls/grid/inplaceedit.h"
#include "tests/controls/gridtest.h"
#include "tests/platform/ui/screenshotcheck.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using gridtest::GridWindow;

namespace {

// COLORREF keeps red in the low byte and QRgb keeps blue there, so colours are converted before
// they are compared with pixels. The result has full alpha, as pixels of an RGB32 picture do.
QRgb rgb(COLORREF colour)
{
    return ColorRefToQColor(colour).rgb();
}

QImage picture(CGridCtrl &grid)
{
    // Grabbing paints the viewport anew into a picture, without needing the window on screen. The
    // fixed format makes the pixels comparable whatever the screen uses.
    return grid.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Widths 30 (fixed), 50, 0, 40, 0 and heights 20 (fixed), 20, 0, 20.
struct Shaped : GridWindow {
    Shaped() : GridWindow(4, 5, 1)
    {
        // The columns start at x = 0, 30, 80, 80 and 120 and end at 120; the rows start at y = 0,
        // 20, 40 and 40 and end at 60. The hidden ones share their start with what follows them.
        const int widths[] = {30, 50, 0, 40, 0};
        const int heights[] = {20, 20, 0, 20};
        for (int c = 0; c < 5; ++c)
            grid->SetColumnWidth(c, widths[c]);
        for (int r = 0; r < 4; ++r)
            grid->SetRowHeight(r, heights[r]);
    }
};

} // namespace

TEST(GridDraw, HitTest)
{
    Shaped s;
    // Row and column are found separately, so one can be -1 while the other is good. Column 1
    // covers x 30 to 79; x = 80 is where both hidden column 2 and column 3 start, and column 3
    // wins. The hidden last column lies at 120 and can be hit up to 122, so 123 finds no column.
    // Row 3 ends at y = 59, which puts y = 60 below it.
    struct Case {
        const char *what;
        CPoint point;
        bool allowFixed;
        int col, row;
    } cases[] = {
        {"fixed corner allowed", {10, 10}, true, 0, 0},
        {"fixed corner not allowed", {10, 10}, false, -1, -1},
        {"first cell", {35, 25}, false, 1, 1},
        {"last pixel of a cell", {79, 39}, false, 1, 1},
        {"a hidden column gives way to the next", {80, 45}, false, 3, 3},
        {"within the grip past a hidden last column", {122, 25}, false, 4, 1},
        {"past the grip", {123, 25}, false, -1, 1},
        {"below the last row", {35, 60}, false, 1, -1},
        {"negative", {-1, -5}, true, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The point returned holds the column in x and the row in y, the reverse of the usual row,
        // column order.
        const CPoint hit = s.grid->HitTestCell(c.point, c.allowFixed);
        EXPECT_EQ(hit.x, c.col);
        EXPECT_EQ(hit.y, c.row);
    }
}

TEST(GridDraw, OriginsFollowTheScrollPosition)
{
    GridWindow w(20, 3, 1, 300, 100);
    for (int r = 0; r < 20; ++r)
        w.grid->SetRowHeight(r, 20);
    ui::SCROLLINFO info;
    w.grid->GetScrollInfo(ui::SB_VERT, info);
    // The range covers the 19 rows that scroll, 380 pixels, and its end is inclusive, hence 379.
    // The page leaves out the 20 pixels of the fixed row for the same reason.
    EXPECT_EQ(info.nMax, 19 * 20 - 1);
    EXPECT_EQ(int(info.nPage), w.grid->GetClientRect().Height() - 20);
    // Counted from the first scrolled row, position 25 falls in row 2, which covers 20 to 39. A
    // partly scrolled row is not drawn, so the view starts with row 3, right below the fixed row
    // at y = 20.
    w.grid->SetScrollPos(ui::SB_VERT, 25);
    EXPECT_EQ(w.grid->GetFirstScrolledCell().y, 3) << "the row after the one the position falls in";
    CPoint origin;
    EXPECT_FALSE(w.grid->GetCellOrigin(2, 1, origin)) << "scrolled out above";
    ASSERT_TRUE(w.grid->GetCellOrigin(3, 1, origin));
    EXPECT_EQ(origin.y, 20);
    ASSERT_TRUE(w.grid->GetCellOrigin(0, 1, origin)) << "fixed rows never scroll";
    EXPECT_EQ(origin.y, 0);
    CRect rect;
    ASSERT_TRUE(w.grid->GetCellRect(4, 2, rect));
    const int left = origin.x + w.grid->GetColumnWidth(1); // origin.x: where column 1 starts
    // Cell rectangles include their last pixel: row 4 is 20 high and runs from 40 to 59, and the
    // right edge is the start plus the width minus one.
    EXPECT_EQ(rect, CRect(left, 40, left + w.grid->GetColumnWidth(2) - 1, 59));
    const CGridCtrl::CellRange range = w.grid->GetVisibleRange();
    EXPECT_EQ(range.minRow, 3);
    // The last visible row is the one holding the last client pixel. With 80 pixels below the
    // fixed row, 79 / 20 = 3, so the range would end at row 6.
    EXPECT_EQ(range.maxRow, 3 + (w.grid->GetClientRect().Height() - 20 - 1) / 20);
}

// The first scrolled row a new grid finds with the fixed rows and row heights of `grid`, at the
// same scroll position; and its total height is that of `grid`.
int freshFirstRow(const CGridCtrl &grid)
{
    // The twin has found no row before, so its answer comes from a plain search and can serve as
    // the reference.
    GridWindow twin(grid.GetRowCount(), 2, 0, 300, 100);
    twin.grid->SetFixedRowCount(grid.GetFixedRowCount());
    for (int r = 0; r < grid.GetRowCount(); ++r)
        twin.grid->SetRowHeight(r, grid.GetRowHeight(r));
    // The order matters: heights first, then the range worked out from them, then a position
    // within that range.
    twin.grid->ResetScrollBars();
    twin.grid->SetScrollPos(ui::SB_VERT, grid.GetScrollPos(ui::SB_VERT));
    EXPECT_EQ(twin.grid->GetTotalHeight(), grid.GetTotalHeight());
    EXPECT_EQ(twin.grid->GetScrollPos(ui::SB_VERT), grid.GetScrollPos(ui::SB_VERT)) << "the same scroll range";
    return twin.grid->GetFirstScrolledCell().y;
}

// One step of the test: the change is made, the scroll bars are worked out again and the grid is
// searched at the given position.
struct RowsChange {
    const char *what;
    std::function<void(CGridCtrl &)> change;
    int pos; // the scroll position then
};

// The grid walks on from the first row it found last and keeps its total height: each change of
// the rows, made after a search at the position before, leaves it finding what a new grid finds.
TEST(GridDraw, TheFirstScrolledRowAndTotalHeightFollowEveryChangeOfTheRows)
{
    GridWindow w(200, 2, 1, 300, 100);
    // The heights vary from 10 to 39 (row 5 gets 10 + 35 % 30 = 15), so a search that starts from
    // the wrong row or offset does not come out right by luck, as it could with equal rows.
    for (int r = 0; r < 200; ++r)
        w.grid->SetRowHeight(r, 10 + r * 7 % 30);
    w.grid->ResetScrollBars();
    // The steps that use this change no rows and just move the position, so the walk from the row
    // found last is tried in both directions.
    const auto nothing = [](CGridCtrl &) {};
    // The changes pile up on one grid, so their order matters: the rows hidden here are still
    // hidden when others are inserted, swapped or sorted. Several steps keep the position at 900,
    // where a first row remembered from the step before would be wrong once heights above it have
    // changed.
    const RowsChange changes[] = {
        {"down the rows", nothing, 400},
        {"further down", nothing, 2400},
        {"back up", nothing, 300},
        {"to the top", nothing, 0},
        {"down again", nothing, 900},
        {"a row's height above", [](CGridCtrl &g) { g.SetRowHeight(3, 80); }, 900},
        {"rows hidden where the position falls",
         [](CGridCtrl &g) {
             for (int r = 30; r < 60; ++r)
                 g.SetRowHeight(r, 0);
         },
         900},
        {"a row inserted above", [](CGridCtrl &g) { g.InsertRow(CString("new"), 2); }, 900},
        {"a row deleted above", [](CGridCtrl &g) { g.DeleteRow(5); }, 900},
        {"rows swapped", [](CGridCtrl &g) { g.SwapRows(1, 120); }, 900},
        {"rows sorted", [](CGridCtrl &g) { g.SortByColumn(1, false); }, 900},
        {"another fixed row", [](CGridCtrl &g) { g.SetFixedRowCount(2); }, 900},
        {"fewer rows", [](CGridCtrl &g) { g.SetRowCount(100); }, 1200},
        {"more rows, at the default height", [](CGridCtrl &g) { g.SetRowCount(300); }, 1600},
        {"a row sized to its text", [](CGridCtrl &g) { g.AutoSizeRow(1, 90); }, 1600},
        {"the rows filled again",
         [](CGridCtrl &g) { g.RefillNonFixedRows(150, [&g](int r) { g.SetRowHeight(r, 5 + r % 4 * 10); }); }, 1000},
        {"no rows",
         [](CGridCtrl &g) {
             // The grid is emptied and both counts are set again. A first row or total height
             // remembered from the 150 rows before would not fit the 40 new ones.
             g.DeleteAllItems();
             g.SetColumnCount(2);
             g.SetRowCount(40);
         },
         200},
    };
    for (const RowsChange &c : changes) {
        SCOPED_TRACE(c.what);
        c.change(*w.grid);
        w.grid->ResetScrollBars();
        w.grid->SetScrollPos(ui::SB_VERT, c.pos);
        // The search also primes the next step, since the row found here is where the grid starts
        // walking after the next change.
        EXPECT_EQ(w.grid->GetFirstScrolledCell().y, freshFirstRow(*w.grid));
    }
}

TEST(GridDraw, VisibilityAllowsAFifthOfARowBelow)
{
    GridWindow w(5, 2, 0, 300, 100);
    const int client = w.grid->GetClientRect().Height();
    // A fifth of the default row height, rounded down: a height of 24 allows 4 pixels.
    const int tolerance = w.grid->GetDefaultRowHeight() * 20 / 100;
    // With a tolerance of zero the first two cases would be the same.
    ASSERT_GT(tolerance, 0);
    struct Case {
        const char *what;
        int lastHeight;
        bool visible;
    } cases[] = {
        {"ends at the bottom", 25, true},
        {"within the tolerance", 25 + tolerance, true},
        {"beyond it", 25 + tolerance + 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Rows 0 to 2 fill all but the last 25 pixels exactly, the remainder going to the first
        // rows: a client height of 98 leaves 73, split into 25, 24 and 24. Row 3 then starts 25
        // above the bottom, so its height beyond 25 is what sticks out below.
        for (int r = 0; r < 3; ++r)
            w.grid->SetRowHeight(r, (client - 25) / 3 + (r < (client - 25) % 3 ? 1 : 0));
        w.grid->SetRowHeight(3, c.lastHeight);
        EXPECT_EQ(bool(w.grid->IsCellVisible(3, 0)), c.visible);
    }
    // Column 0 is now wider than the window. It still counts as visible though cut off at the
    // right, so there is no tolerance for columns as there is for rows. Column 2 does not exist
    // and is not visible either.
    w.grid->SetColumnWidth(0, 400);
    EXPECT_FALSE(w.grid->IsCellVisible(0, 1)) << "starts right of the client";
    EXPECT_TRUE(w.grid->IsCellVisible(0, 0));
    EXPECT_FALSE(w.grid->IsCellVisible(0, 2));
}

TEST(GridDraw, GridLineModes)
{
    for (int mode = 0; mode <= 3; ++mode) {
        SCOPED_TRACE(mode);
        GridWindow w(3, 3, 1, 300, 200);
        // The texts are emptied so that no letter lies under the pixels read below.
        for (int r = 1; r < 3; ++r)
            for (int c = 1; c < 3; ++c)
                w.grid->SetItemText(r, c, CString());
        w.grid->m_nGridLines = mode;
        const QImage image = picture(*w.grid);
        CRect cell;
        ASSERT_TRUE(w.grid->GetCellRect(1, 1, cell));
        // Mode 0 draws no lines, 1 horizontal ones, 2 vertical ones and 3 both.
        const bool vertical = mode >= 2, horizontal = mode == 1 || mode == 3;
        const int midX = (cell.left + cell.right) / 2, midY = (cell.top + cell.bottom) / 2;
        // Lines lie on the last pixels inside the cell, its right column and bottom row. Each is
        // read at the middle of its length, away from the corner where both kinds meet.
        EXPECT_EQ(image.pixel(cell.right, midY), rgb(vertical ? w.grid->m_crGridColour : w.grid->m_crBkColour));
        EXPECT_EQ(image.pixel(midX, cell.bottom), rgb(horizontal ? w.grid->m_crGridColour : w.grid->m_crBkColour));
        EXPECT_EQ(image.pixel(midX, midY), rgb(w.grid->m_crBkColour));
    }
}

TEST(GridDraw, HighlightFocusAndTheDisabledLook)
{
    GridWindow w(3, 3, 1, 300, 200);
    for (int r = 1; r < 3; ++r)
        for (int c = 1; c < 3; ++c)
            w.grid->SetItemText(r, c, CString());
    // Three cells, three cases: plainly selected, selected but barred from the highlight, and
    // unselected with a colour of its own. The texts are empty, so the pixel near each corner
    // shows the background.
    w.grid->SetItemState(1, 1, GVIS_SELECTED);
    w.grid->SetItemState(2, 2, GVIS_SELECTED | GVIS_NOHIGHLIGHT);
    w.grid->SetItemBkColour(2, 1, RGB(10, 200, 30));
    CRect a, b, own;
    w.grid->GetCellRect(1, 1, a);
    w.grid->GetCellRect(2, 2, b);
    w.grid->GetCellRect(2, 1, own);
    QImage image = picture(*w.grid);
    EXPECT_EQ(image.pixel(a.left + 3, a.top + 3), rgb(GetSysColor(COLOR_HIGHLIGHT)));
    EXPECT_EQ(image.pixel(b.left + 3, b.top + 3), rgb(w.grid->m_crBkColour)) << "never highlighted";
    EXPECT_EQ(image.pixel(own.left + 3, own.top + 3), rgb(RGB(10, 200, 30)));
    w.grid->m_bNoSelectionHighlight = true;
    image = picture(*w.grid);
    EXPECT_EQ(image.pixel(a.left + 3, a.top + 3), rgb(w.grid->m_crBkColour));

    // The switch is turned off again first, so that the highlight would show in (1, 1) if the
    // disabled look did not override it.
    w.grid->m_bNoSelectionHighlight = false;
    w.grid->EnableWindow(false);
    image = picture(*w.grid);
    // One colour is expected for all three cells: being disabled beats the selection as well as a
    // cell's own background.
    for (const CRect &r : {a, b, own})
        EXPECT_EQ(image.pixel(r.left + 3, r.top + 3), rgb(w.grid->m_crBkColourDisabled));
}

TEST(GridDraw, CheckBoxesAndExpandButtons)
{
    GridWindow w(1, 4, 0, 300, 100);
    w.grid->SetRowHeight(0, 24);
    for (int c = 0; c < 4; ++c)
        w.grid->SetColumnWidth(c, 60);
    const CSize box = CGridCtrl::CheckBoxSize();
    // Odd sizes leave a true middle row and column for the strokes: in a box of 13, pixel 6 has
    // six on either side.
    EXPECT_EQ(box.cx % 2, 1);
    EXPECT_EQ(box.cy % 2, 1);
    const int types[] = {GVT_CHECKBOX, GVT_CHECKBOX, GVT_EXPAND, GVT_EXPAND};
    // For the expand buttons false means closed, shown by a plus, and true means open, shown by a
    // minus.
    const bool values[] = {true, false, false, true};
    for (int c = 0; c < 4; ++c) {
        w.grid->SetItemType(0, c, types[c]);
        // The text is removed so that the dark pixels counted below come from the box.
        w.grid->SetItemText(0, c, nullptr);
        w.grid->SetItemValue(0, c, Variant(values[c]));
    }
    const QImage image = picture(*w.grid);
    // Dark pixels inside each box (its frame left out): a tick, nothing, a plus, a minus.
    auto marks = [&](int col, bool row) {
        CRect cell;
        w.grid->GetCellRect(0, col, cell);
        // The box is centred in the cell but sits one pixel further left. A column of 60 gives a
        // rectangle width of 59, so a box of 13 would start (59 - 13) / 2 - 1 = 22 pixels in. This
        // must match the painting, or the frame would be counted as a mark.
        const int left = cell.left + (cell.Width() - box.cx) / 2 - 1;
        const int top = cell.top + (cell.Height() - box.cy) / 2;
        int count = 0;
        for (int y = top + 1; y < top + box.cy - 1; ++y)
            for (int x = left + 1; x < left + box.cx - 1; ++x)
                if (qGray(image.pixel(x, y)) < 100 && (!row || y == top + box.cy / 2))
                    ++count;
        return count;
    };
    EXPECT_GT(marks(0, false), 3) << "ticked";
    EXPECT_EQ(marks(1, false), 0) << "clear";
    // A plus is a minus with a vertical stroke, so it must have more dark pixels, and those of the
    // minus must all lie in the middle row.
    const int plus = marks(2, false), minus = marks(3, false);
    EXPECT_GT(plus, minus) << "closed shows a plus";
    EXPECT_EQ(minus, marks(3, true)) << "open shows only the horizontal stroke";
}

TEST(GridDraw, RedrawCellPaintsThatCellAlone)
{
    GridWindow w(4, 4, 1);
    // A window that is not yet exposed does not paint, and the counts below would stay at zero.
    ASSERT_TRUE(uitest::WaitExposed(&w.owner));
    w.grid->drawCalls = w.grid->drawAlls = 0;
    EXPECT_TRUE(w.grid->RedrawCell(2, 2));
    // Read without running the event loop, so the cell must have been painted inside the call.
    EXPECT_EQ(w.grid->drawCalls, 1);
    EXPECT_EQ(w.grid->drawAlls, 0);
    w.grid->SetScrollPos(ui::SB_VERT, 0);
    EXPECT_FALSE(w.grid->RedrawCell(9, 9));
}

TEST(GridDraw, RedrawCellPaintsAnUpdatePendingWithIt)
{
    GridWindow w(4, 4, 1);
    ASSERT_TRUE(uitest::WaitExposed(&w.owner));
    // Enabling the grid leaves the whole window to paint; the cell's immediate paint takes it along.
    w.grid->EnableWindow(false);
    // The paint for the disabled look is delivered here, which leaves the one from enabling as the
    // update still pending at the redraw.
    QApplication::processEvents();
    w.grid->EnableWindow(true);
    w.grid->drawCalls = w.grid->drawAlls = w.grid->fixedDrawCalls = 0;
    EXPECT_TRUE(w.grid->RedrawCell(2, 2));
    EXPECT_EQ(w.grid->drawAlls, 1);
    EXPECT_GT(w.grid->fixedDrawCalls, 0) << "the headings in their enabled look";
    // The same call again, now with nothing waiting, must fall back to painting the one cell.
    w.grid->drawCalls = w.grid->drawAlls = 0;
    EXPECT_TRUE(w.grid->RedrawCell(2, 2));
    EXPECT_EQ(w.grid->drawAlls, 0) << "nothing else pending";
    EXPECT_EQ(w.grid->drawCalls, 1);
}

TEST(GridDraw, AFocusChangeDrawsItsCellsAndHeadersInOnePaint)
{
    GridWindow w(10, 5, 1);
    ASSERT_TRUE(uitest::WaitExposed(&w.owner));
    w.grid->SetFocusCell(2, 1);
    // The first focus is drawn before the counters are cleared, so they count what the move from
    // (2, 1) to (7, 3) costs.
    QApplication::processEvents();
    w.grid->drawCalls = w.grid->drawAlls = w.grid->fixedDrawCalls = 0;
    w.grid->SetFocusCell(7, 3);
    EXPECT_EQ(w.grid->drawAlls, 1) << "the old focus waits to be drawn: one paint draws it all";
    EXPECT_EQ(w.grid->drawCalls, 2) << "the old and the new focus cell, none of those between";
    // Rows 2 and 7 and columns 1 and 3 each have one header to redraw, because headers mark where
    // the focus is.
    EXPECT_EQ(w.grid->fixedDrawCalls, 4) << "the row and column headers of both";
    QApplication::processEvents();
    EXPECT_EQ(w.grid->drawAlls, 1) << "nothing was left to draw later";
    // What the window shows is what a whole paint of the grid draws.
    const QPoint origin = w.grid->viewport()->mapTo(&w.owner, QPoint(0, 0));
    const QImage shown = w.owner.screen()
                             ->grabWindow(w.owner.winId())
                             .toImage()
                             .copy(QRect(origin, w.grid->viewport()->size()))
                             .convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, picture(*w.grid));

    // A focus cell scrolled out of view still has its headers drawn at once.
    w.grid->SetRowCount(200);
    w.grid->SetScrollPos(ui::SB_VERT, 0);
    QApplication::processEvents();
    w.grid->fixedDrawCalls = 0;
    w.grid->SetFocusCell(199, 2);
    EXPECT_EQ(w.grid->fixedDrawCalls, 3) << "both column headers and the old row's; the new row's is out of view";
}

// An owner that, hearing of an ended edit, writes its cell's row again, the edited cell in capitals.
class RowWritingOwner : public gridtest::Owner {
public:
    // Set by the test once the grid exists, as the grid needs its owner first.
    CGridCtrl *grid = nullptr;
    bool writeRow = false;

protected:
    bool OnNotify(NMHDR &record, LRESULT &result) override
    {
        // The base class goes first, so the notification is recorded before the row is changed.
        const bool handled = Owner::OnNotify(record, result);
        // The header is the first part of the grid's record, which is what makes this cast work
        // for the grid's notifications. The cell fields are read below for one code.
        const auto &cell = reinterpret_cast<const NM_GRIDVIEW &>(record);
        // The loop starts at column 1 to leave the fixed column alone. The edited cell already
        // holds the typed text when this notification arrives, so MakeUpper turns "typed" into
        // "TYPED".
        if (record.code == GVN_ENDLABELEDIT && writeRow)
            for (int c = 1; c < grid->GetColumnCount(); ++c)
                grid->SetItemText(cell.iRow, c,
                                  c == cell.iColumn ? grid->GetItemText(cell.iRow, c).MakeUpper()
                                                    : CString(QString("r%1").arg(c)));
        return handled;
    }
};

TEST(GridDraw, AnEndedEditDrawsWhatItsOwnerChangedInOnePaint)
{
    struct Case {
        const char *what;
        bool writeRow;
        int cells; // cells drawn, each once
        int wholePaints;
    };
    // With five columns, one of them fixed, the owner writes cells 1 to 4 of the row, and they
    // must be drawn together in one whole paint. Without its changes the edited cell is drawn
    // alone.
    const Case cases[] = {
        {"the owner writes the row again", true, 4, 1},
        {"the owner changes nothing", false, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        uitest::AppReady app;
        RowWritingOwner owner;
        auto *grid = new gridtest::TestGrid(&owner);
        owner.grid = grid;
        owner.writeRow = c.writeRow;
        owner.resize(420, 320);
        grid->Create(CRect(0, 0, 400, 300), &owner, 42);
        grid->SetColumnCount(5);
        grid->SetRowCount(6);
        grid->SetFixedRowCount(1);
        grid->SetFixedColumnCount(1);
        for (int col = 0; col < 5; ++col)
            grid->SetColumnWidth(col, 60);
        owner.show();
        QApplication::setActiveWindow(&owner);
        // The editor is looked up through the focus below, and no widget has the focus until the
        // window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
        grid->SetFocusCell(2, 2);
        grid->OnEditCell(2, 2, VK_LBUTTON);
        auto *editor = dynamic_cast<CInPlaceEdit *>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->setText("typed");
        // Paints caused by opening the editor and typing are delivered before the counters are
        // cleared, so what follows counts the end of the edit alone.
        QApplication::processEvents();
        grid->drawCalls = grid->drawAlls = 0;
        // This notifies the owner, takes in the cells it writes and paints before returning, since
        // the counts are checked without running the event loop.
        grid->EndEditing();
        EXPECT_EQ(grid->drawCalls, c.cells);
        EXPECT_EQ(grid->drawAlls, c.wholePaints);
        QApplication::processEvents();
        EXPECT_EQ(grid->drawCalls, c.cells) << "nothing was left to draw later";
        EXPECT_EQ(gridtest::text(grid->GetItemText(2, 2)), c.writeRow ? "TYPED" : "typed");
        // What the window shows is what a whole paint of the grid draws.
        const QPoint origin = grid->viewport()->mapTo(&owner, QPoint(0, 0));
        const QImage shown = owner.screen()
                                 ->grabWindow(owner.winId())
                                 .toImage()
                                 .copy(QRect(origin, grid->viewport()->size()))
                                 .convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown, picture(*grid));
        // Past the edit, a cell's redraw paints at once again.
        grid->drawCalls = 0;
        EXPECT_TRUE(grid->RedrawCell(3, 3));
        EXPECT_EQ(grid->drawCalls, 1);
    }
}

TEST(GridDraw, ParentDrawnCellsAskTheOwner)
{
    GridWindow w(2, 2, 1);
    w.grid->filterAll = true; // the draw record does not go through the filter
    w.grid->SetItemType(1, 1, GVT_PARENTDRAWN);
    (void)picture(*w.grid);
    ASSERT_EQ(w.owner.drawnRects.size(), 1u);
    CRect cell;
    w.grid->GetCellRect(1, 1, cell);
    // The owner gets the cell's rectangle moved in by the margin, not the full cell.
    EXPECT_EQ(w.owner.drawnRects[0].left, cell.left + w.grid->GetMargin());
    EXPECT_EQ(w.owner.notes.back().code, GVN_DRAWCELL);
}

TEST(GridDraw, DragImageOfTheFocusCell)
{
    GridWindow w(3, 3, 1);
    // A null size pointer is accepted here, and without a focus cell the image is null.
    EXPECT_TRUE(w.grid->CreateDragImage(nullptr).isNull()) << "no focus cell";
    w.grid->SetFocusForTest(1, 1);
    // Without text, the pixel read below belongs to the background, which must come out fully
    // transparent.
    w.grid->SetItemText(1, 1, CString());
    CSize size;
    const QImage image = w.grid->CreateDragImage(&size);
    CRect cell;
    w.grid->GetCellRect(1, 1, cell);
    EXPECT_EQ(size, CSize(cell.Width(), cell.Height()));
    EXPECT_EQ(image.size(), QSize(cell.Width(), cell.Height()));
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0) << "the cell background is the mask";
}

TEST(GridDraw, PaintsItsBackgroundWhereverItSitsInTheWindow)
{
    // A window paint, not a grab: the paint's clip lies in the window's backing store.
    uitest::AppReady app;
    gridtest::Owner owner;
    owner.resize(400, 300);
    gridtest::TestGrid *grid = new gridtest::TestGrid(&owner);
    // The grid lies at (40, 30) in its owner, so a paint that mixed up window and grid coordinates
    // would fill the wrong place.
    grid->Create(CRect(40, 30, 340, 230), &owner, 1);
    grid->SetColumnCount(2);
    grid->SetRowCount(2);
    grid->SetColumnWidth(0, 50);
    grid->SetColumnWidth(1, 50);
    owner.show();
    ASSERT_TRUE(uitest::WaitExposed(&owner));
    // Paints at once, so the screenshot below does not depend on an update still waiting.
    grid->RedrawNow();
    const QImage window = owner.screen()->grabWindow(owner.winId()).toImage();
    const QPoint origin = grid->viewport()->mapTo(&owner, QPoint(0, 0));
    // Two columns of 50 end at x = 100, so x = 250 lies beyond the cells, while (70, 5) falls in
    // column 1 of the first row. Both are shifted by the grid's place in the window.
    EXPECT_EQ(window.pixel(origin + QPoint(250, 150)), rgb(grid->m_crBeyondColour)) << "beyond the cells";
    EXPECT_EQ(window.pixel(origin + QPoint(70, 5)), rgb(grid->m_crBkColour)) << "an empty cell";
}

TEST(GridDraw, SystemColoursRenewedOnAPaletteChange)
{
    GridWindow w(2, 2);
    // The palette belongs to the whole application, so it is kept here and put back at the end;
    // otherwise later tests would paint in the changed colours.
    const QPalette before = QApplication::palette();
    const COLORREF disabledBefore = w.grid->m_crBkColourDisabled;
    QPalette changed = before;
    changed.setColor(QPalette::Base, QColor(250, 10, 20));
    changed.setColor(QPalette::Button, QColor(1, 2, 3));
    QApplication::setPalette(changed);
    EXPECT_EQ(w.grid->m_crBkColour, RGB(250, 10, 20));
    EXPECT_EQ(w.grid->m_crFixedBkColour, RGB(1, 2, 3));
    // The fixed cells follow the new button colour but the disabled background does not.
    EXPECT_EQ(w.grid->m_crBkColourDisabled, disabledBefore) << "the button face as at program start";
    QApplication::setPalette(before);
    // Putting the palette back is itself a change, and the grid must follow it to the system's
    // window colour.
    EXPECT_EQ(w.grid->m_crBkColour, GetSysColor(COLOR_WINDOW));
}
