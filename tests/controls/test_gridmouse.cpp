// The grid's mouse: the mode machine, header clicks that select and sort, border drags and double
// clicks that size columns, and the auto-scroll timer.
#include "tests/controls/gridinput.h"

#include <gtest/gtest.h>
#include <functional>

using namespace gridtest;

namespace {

// Plays mouse presses, moves and releases on the grid's viewport and checks the mode it enters,
// the selection, the sort order and the column widths. Each row of the mode table has a grid of
// its own: setUp, if there is one, prepares it, where gives the point, and the mode is read after
// the press and again after the release. Borders are hovered before they are pressed. The sort and
// drag tables instead run on one grid, each step building on the last. The auto-scroll timer is
// stepped by a manual clock.
struct ModeCase {
    const char *what;
    std::function<void(LiveGrid &)> setUp;
    QPoint (*where)(LiveGrid &);
    bool hoverFirst;
    int modeAfterPress;
    // After the release the mouse hovers where it was (a border keeps its mode).
    int modeAfterRelease = CGridCtrl::MOUSE_NOTHING;
};

QPoint cell22(LiveGrid &g)
{
    return g.at(2, 2);
}
QPoint corner(LiveGrid &g)
{
    return g.at(0, 0);
}
QPoint columnHeader(LiveGrid &g)
{
    return g.at(0, 2);
}
QPoint rowHeader(LiveGrid &g)
{
    return g.at(2, 0);
}
// Just inside the right edge of column 1's header, and the bottom edge of row 1's header.
QPoint columnBorder(LiveGrid &)
{
    // Columns 0 and 1 are 60 wide and fill x 0 to 119, so x is 119; y 5 lies in the header row.
    return QPoint(2 * LiveGrid::kWidth - 1, 5);
}
QPoint rowBorder(LiveGrid &)
{
    return QPoint(5, 2 * LiveGrid::kHeight - 1);
}

TEST(GridMouse, PressesEnterTheirModes)
{
    // The same column border point sizes or selects depending on m_bAllowColumnResize, and the
    // same cell 2, 2 prepares an edit, prepares a drag or just selects depending on the focus, the
    // selection and the drag flag.
    const ModeCase cases[] = {
        {"cell press selects and returns to idle", {}, cell22, false, CGridCtrl::MOUSE_NOTHING},
        {"corner selects everything", {}, corner, false, CGridCtrl::MOUSE_SELECT_ALL},
        {"column header selects columns", {}, columnHeader, false, CGridCtrl::MOUSE_SELECT_COL},
        {"row header selects rows", {}, rowHeader, false, CGridCtrl::MOUSE_SELECT_ROW},
        {"column border sizes", [](LiveGrid &g) { g.grid->m_bAllowColumnResize = true; }, columnBorder, true,
         CGridCtrl::MOUSE_SIZING_COL, CGridCtrl::MOUSE_OVER_COL_DIVIDE},
        {"row border sizes", [](LiveGrid &g) { g.grid->m_bAllowRowResize = true; }, rowBorder, true,
         CGridCtrl::MOUSE_SIZING_ROW, CGridCtrl::MOUSE_OVER_ROW_DIVIDE},
        {"column border without resizing is a header", {}, columnBorder, true, CGridCtrl::MOUSE_SELECT_COL},
        {"press on the focus cell prepares an edit", [](LiveGrid &g) { g.grid->SetFocusCell(2, 2); }, cell22, false,
         CGridCtrl::MOUSE_PREPARE_EDIT},
        {"press on a selected cell with drag and drop prepares a drag",
         [](LiveGrid &g) {
             g.grid->m_bAllowDragAndDrop = true;
             g.grid->SetSelectedRange(2, 2, 3, 3);
         },
         cell22, false, CGridCtrl::MOUSE_PREPARE_DRAG},
    };
    for (const ModeCase &c : cases) {
        SCOPED_TRACE(c.what);
        LiveGrid g(5, 5);
        if (c.setUp)
            c.setUp(g);
        const QPoint point = c.where(g);
        if (c.hoverFirst)
            moveTo(g.client(), point);
        press(g.client(), point);
        EXPECT_EQ(g.grid->GetMouseMode(), c.modeAfterPress);
        release(g.client(), point);
        EXPECT_EQ(g.grid->GetMouseMode(), c.modeAfterRelease);
    }
}

TEST(GridMouse, HeaderPressesSelectAndDragsExtend)
{
    LiveGrid g(5, 5);
    press(g.client(), g.at(0, 2));
    EXPECT_EQ(g.grid->GetSelectedCells().size(), 4u) << "column 2, rows 1 to 4";
    // The held button makes this move a drag: columns 2 and 3 with 4 rows each give the 8 cells
    // below.
    moveTo(g.client(), g.at(0, 3), Qt::LeftButton);
    const CGridCtrl::CellRange range = g.grid->GetSelectedCellRange();
    EXPECT_EQ(range.minCol, 2);
    EXPECT_EQ(range.maxCol, 3);
    EXPECT_EQ(g.grid->GetSelectedCells().size(), 8u);
    release(g.client(), g.at(0, 3));

    press(g.client(), g.at(1, 1));
    press(g.client(), g.at(3, 3), Qt::ShiftModifier);
    EXPECT_EQ(g.grid->GetSelectedCells().size(), 9u) << "Shift extends from the start cell";
    EXPECT_TRUE(g.noted(GVN_SELECTIONCHANGED));
}

TEST(GridMouse, HeaderClicksSortWithCtrlAndShift)
{
    LiveGrid g(6, 3);
    g.grid->m_bListMode = true;
    // The first column has ties and the second none, so the second shows how equal rows are
    // ordered.
    const char *first[] = {"b", "a", "b", "a", "c"};
    const char *second[] = {"1", "2", "3", "4", "5"};
    for (int r = 1; r <= 5; ++r) {
        g.grid->SetItemText(r, 1, CString(first[r - 1]));
        g.grid->SetItemText(r, 2, CString(second[r - 1]));
    }
    using Order = std::vector<std::pair<int, bool>>;
    auto order = [&] {
        Order out;
        for (const auto &p : g.grid->GetSortOrder())
            out.push_back({p.column, p.ascending});
        return out;
    };
    auto column = [&](int col) {
        std::string out;
        for (int r = 1; r <= 5; ++r)
            out += text(g.grid->GetItemText(r, col));
        return out;
    };
    struct Click {
        const char *what;
        int col;
        Qt::KeyboardModifiers keys;
        Order expected;
        std::string firstColumn, secondColumn;
    };
    // Each click acts on the order the one before left. For {{1, false}, {2, false}} the rows sort
    // to c5, b3, b1, a4, a2, which reads "cbbaa" and "53142"; inverting the second pair makes it
    // c5, b1, b3, a2, a4. An empty secondColumn leaves the order of ties open.
    const Click clicks[] = {
        {"a click sorts ascending", 1, {}, {{1, true}}, "aabbc", ""},
        {"again inverts a one-column order", 1, {}, {{1, false}}, "cbbaa", ""},
        {"Ctrl+Shift appends descending",
         2,
         Qt::ControlModifier | Qt::ShiftModifier,
         {{1, false}, {2, false}},
         "cbbaa",
         "53142"},
        {"Ctrl on the last pair inverts it", 2, Qt::ControlModifier, {{1, false}, {2, true}}, "cbbaa", "51324"},
        {"Ctrl on an earlier column drops the pairs from it", 1, Qt::ControlModifier, {{1, true}}, "aabbc", ""},
        {"without Ctrl the order restarts", 2, Qt::ShiftModifier, {{2, false}}, "cabab", "54321"},
    };
    for (const Click &c : clicks) {
        SCOPED_TRACE(c.what);
        press(g.client(), g.at(0, c.col), c.keys);
        release(g.client(), g.at(0, c.col), c.keys);
        EXPECT_EQ(order(), c.expected);
        EXPECT_EQ(column(1), c.firstColumn);
        if (!c.secondColumn.empty()) { // rows equal on the keys are ordered by the rest
            EXPECT_EQ(column(2), c.secondColumn);
        }
    }
    // The press on the flagged column must leave the order of the last click, {2, false}, as it
    // was.
    g.grid->SetColumnFlags(1, GVCF_NOSORT);
    press(g.client(), g.at(0, 1));
    EXPECT_EQ(order(), (Order{{2, false}})) << "a column flagged not to sort";
}

TEST(GridMouse, ColumnDragSizesAndAReleaseAtThePressKeepsTheWidth)
{
    LiveGrid g(5, 5);
    g.grid->m_bAllowColumnResize = true;
    const QPoint border = columnBorder(g);
    struct Drag {
        const char *what;
        int releaseX;
        int expected;
    };
    // The drags run in turn on one grid. The first releases at 149, and less the column's left
    // edge at 60 that makes 89. The second presses and releases at 148, where the same sum would
    // give 88, so a release at the press point has to keep 89. The third would give -60 and stops
    // at 0.
    const Drag drags[] = {
        {"wider: the release x less the column's left", border.x() + 30, border.x() + 30 - LiveGrid::kWidth},
        {"back at the press point", -1, border.x() + 30 - LiveGrid::kWidth},
        {"left of the column stops at its left edge", 0, 0},
    };
    for (const Drag &d : drags) {
        SCOPED_TRACE(d.what);
        const int width = g.grid->GetColumnWidth(1);
        // The border moves with each drag, so the press point comes from the current width.
        const QPoint from(LiveGrid::kWidth + width - 1, 5);
        moveTo(g.client(), from);
        press(g.client(), from);
        ASSERT_EQ(g.grid->GetMouseMode(), CGridCtrl::MOUSE_SIZING_COL);
        const QPoint to = d.releaseX < 0 ? from : QPoint(d.releaseX, 5);
        moveTo(g.client(), to, Qt::LeftButton);
        release(g.client(), to);
        EXPECT_EQ(g.grid->GetColumnWidth(1), d.expected);
        EXPECT_NE(g.grid->GetMouseMode(), CGridCtrl::MOUSE_SIZING_COL);
    }
}

TEST(GridMouse, DoubleClickOnABorderAutoSizes)
{
    LiveGrid g(5, 5);
    g.grid->m_bAllowColumnResize = true;
    g.grid->SetItemText(2, 1, CString("a text much wider than sixty pixels"));
    const QPoint border = columnBorder(g);
    moveTo(g.client(), border);
    doubleClick(g.client(), border);
    const int sized = g.grid->GetColumnWidth(1);
    EXPECT_GT(sized, LiveGrid::kWidth);
    // Narrowed first, so that AutoSizeColumn has to work out the width again and cannot pass by
    // leaving it.
    g.grid->SetColumnWidth(1, 10);
    g.grid->AutoSizeColumn(1);
    EXPECT_EQ(g.grid->GetColumnWidth(1), sized);
    EXPECT_TRUE(g.noted(GVN_DBLCLICK));
}

TEST(GridMouse, DraggingBelowTheWindowMovesTheFocusOneRowPerTick)
{
    // The test sets the time itself through Advance; declared first, the clock also outlives the
    // grid and its timer.
    uitest::ManualClock clock;
    LiveGrid g(40, 3, 1, 300, 200);
    press(g.client(), g.at(2, 1));
    ASSERT_EQ(g.focus(), CPoint(1, 2));
    moveTo(g.client(), QPoint(g.at(2, 1).x(), 230), Qt::LeftButton);
    // A tick is due every 25: nothing happens at 24, the next unit moves the focus from row 2 to
    // 3, and four more ticks bring it to 7.
    clock.Advance(24);
    EXPECT_EQ(g.focus(), CPoint(1, 2));
    clock.Advance(1);
    EXPECT_EQ(g.focus(), CPoint(1, 3));
    clock.Advance(25 * 4);
    EXPECT_EQ(g.focus(), CPoint(1, 7));
    release(g.client(), QPoint(g.at(2, 1).x(), 230));
    clock.Advance(100);
    EXPECT_EQ(g.focus(), CPoint(1, 7)) << "the release stops the timer";
}

TEST(GridMouse, ReleaseTellsTheOwnerByACommand)
{
    LiveGrid g(4, 4);
    struct CommandOwner : ui::Wnd {
        int commands = 0;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            // Counts only commands with wParam 42; every message, counted or not, goes on to the
            // base class.
            if (message == WM_COMMAND && wParam == 42)
                ++commands;
            return ui::Wnd::WindowProc(message, wParam, lParam);
        }
    };
    CommandOwner owner;
    g.grid->SetOwner(&owner);
    press(g.client(), g.at(1, 1));
    release(g.client(), g.at(1, 1));
    EXPECT_EQ(owner.commands, 0) << "posted, not sent";
    QCoreApplication::processEvents();
    EXPECT_EQ(owner.commands, 1);
}

} // namespace
