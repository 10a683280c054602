// The grid's keyboard table, Tab handled by the grid, the scroll messages and the wheel, and what a
// key that scrolls the focus into view paints.
#include "tests/controls/gridinput.h"
#include "tests/platform/ui/screenshotcheck.h"

#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <functional>
#include <gtest/gtest.h>

using namespace gridtest;

namespace {

// Sends keys, scroll messages and wheel turns to a live grid and checks the focus, the selection
// and the scroll position they lead to. The focus tests run tables of cases with a fresh grid for
// each row, so that no case inherits the state of another. Points hold the column in x and the row
// in y, while the grid's own calls take the row first, hence SetFocusCell(from.y, from.x). The
// last test also records what a key repaints and compares the screen with a whole paint, because
// scrolling may move pixels already drawn.
struct KeyCase {
    const char *what;
    CPoint from; // x column, y row
    Qt::Key key;
    Qt::KeyboardModifiers keys;
    CPoint expected;
};

// Rows: 0 fixed, 1-3, 4 the new-entry row; columns: 0 fixed, 1-3.
TEST(GridKeys, TheKeyboardTableMovesTheFocus)
{
    // Tab wraps between rows and stops at the very last cell, {3, 4}, while an arrow at the edge
    // stays where it is. Ctrl+Home and Ctrl+End change the row and keep the column: {2, 3} goes to
    // {2, 1}.
    const KeyCase cases[] = {
        {"Tab", {1, 1}, Qt::Key_Tab, {}, {2, 1}},
        {"Tab in the last column wraps", {3, 1}, Qt::Key_Tab, {}, {1, 2}},
        {"Tab wraps into the new-entry row", {3, 3}, Qt::Key_Tab, {}, {1, 4}},
        {"Tab at the last cell stays", {3, 4}, Qt::Key_Tab, {}, {3, 4}},
        {"Shift+Tab wraps back", {1, 2}, Qt::Key_Backtab, Qt::ShiftModifier, {3, 1}},
        {"Shift+Tab at the first cell stays", {1, 1}, Qt::Key_Backtab, Qt::ShiftModifier, {1, 1}},
        {"Left stays out of the fixed column", {1, 2}, Qt::Key_Left, {}, {1, 2}},
        {"Right", {1, 2}, Qt::Key_Right, {}, {2, 2}},
        {"Right at the last column stays", {3, 2}, Qt::Key_Right, {}, {3, 2}},
        {"Up stays out of the fixed row", {2, 1}, Qt::Key_Up, {}, {2, 1}},
        {"Down into the new-entry row", {2, 3}, Qt::Key_Down, {}, {2, 4}},
        {"Home", {3, 2}, Qt::Key_Home, {}, {1, 2}},
        {"End", {1, 2}, Qt::Key_End, {}, {3, 2}},
        {"Ctrl+Home", {2, 3}, Qt::Key_Home, Qt::ControlModifier, {2, 1}},
        {"Ctrl+End", {2, 1}, Qt::Key_End, Qt::ControlModifier, {2, 4}},
        {"Page Down with nothing to scroll", {2, 1}, Qt::Key_PageDown, {}, {2, 4}},
        {"Page Up with nothing to scroll", {2, 3}, Qt::Key_PageUp, {}, {2, 1}},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.what);
        LiveGrid g(4, 4);
        g.grid->ShowNewRow(true);
        g.grid->SetRowHeight(4, LiveGrid::kHeight);
        g.grid->SetFocusCell(c.from.y, c.from.x);
        key(g.grid, c.key, c.keys);
        EXPECT_EQ(g.focus(), c.expected);
        // Qt itself moves the focus to another widget on Tab, so the grid has to take the key
        // first.
        EXPECT_TRUE(g.grid->hasFocus()) << "Tab does not leave the grid";
        EXPECT_TRUE(g.noted(GVN_KEYDOWN));
    }
}

TEST(GridKeys, HiddenRowsAndColumnsArePassedOver)
{
    const KeyCase cases[] = {
        {"Right over a hidden column", {1, 1}, Qt::Key_Right, {}, {3, 1}},
        {"Left over a hidden column", {3, 1}, Qt::Key_Left, {}, {1, 1}},
        {"Tab over a hidden column", {1, 1}, Qt::Key_Tab, {}, {3, 1}},
        {"Down over a hidden row", {1, 1}, Qt::Key_Down, {}, {1, 3}},
        {"Up over a hidden row", {1, 3}, Qt::Key_Up, {}, {1, 1}},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.what);
        LiveGrid g(4, 4);
        // A size of 0 hides column 2 and row 2, so a step from 1 must land on 3.
        g.grid->SetColumnWidth(2, 0);
        g.grid->SetRowHeight(2, 0);
        g.grid->SetFocusCell(c.from.y, c.from.x);
        key(g.grid, c.key, c.keys);
        EXPECT_EQ(g.focus(), c.expected);
    }
}

TEST(GridKeys, MovingSelectsAndShiftExtends)
{
    LiveGrid g(5, 5);
    g.grid->SetFocusCell(1, 1);
    key(g.grid, Qt::Key_Right);
    // Selected cells are pairs of row and column; a plain move leaves just the new focus cell
    // selected.
    EXPECT_EQ(g.grid->GetSelectedCells(), (std::set<std::pair<int, int>>{{1, 2}}));
    key(g.grid, Qt::Key_Down, Qt::ShiftModifier);
    key(g.grid, Qt::Key_Right, Qt::ShiftModifier);
    // Shift extends from row 1, column 2 to row 2, column 3, which makes 2 x 2 cells.
    EXPECT_EQ(g.grid->GetSelectedCells().size(), 4u);
    key(g.grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(g.grid->GetSelectedCells().size(), 16u) << "Ctrl+A selects every non-fixed cell";
}

TEST(GridKeys, ScrollMessagesMoveByRowsAndPages)
{
    LiveGrid g(100, 3, 1, 300, 200);
    // A page is the height under the fixed header row, which does not scroll.
    const int page = g.grid->viewport()->height() - LiveGrid::kHeight;
    struct Step {
        UINT code;
        int expected;
    };
    // The highest position at which the last page still fills the view, by the Win32 rule that
    // nMax is inclusive: nMax 99 with a page of 10 would give 90.
    const int last = [&] {
        ui::SCROLLINFO info;
        g.grid->GetScrollInfo(ui::SB_VERT, info);
        return info.nMax - int(info.nPage) + 1;
    }();
    // The steps share one grid and each starts where the one before ended, so their order matters.
    // At the bottom a further line down stays at last, and at the top a line up stays at 0.
    const Step steps[] = {{ui::SB_LINEDOWN, 20},        {ui::SB_LINEDOWN, 40}, {ui::SB_LINEUP, 20},
                          {ui::SB_PAGEDOWN, 20 + page}, {ui::SB_PAGEUP, 20},   {ui::SB_BOTTOM, last},
                          {ui::SB_LINEDOWN, last},      {ui::SB_TOP, 0},       {ui::SB_LINEUP, 0}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.code);
        g.grid->SendMessage(WM_VSCROLL, s.code);
        EXPECT_EQ(g.grid->GetScrollPos(ui::SB_VERT), s.expected);
        EXPECT_EQ(g.grid->verticalScrollBar()->value(), s.expected) << "the bar shows the position";
    }
}

TEST(GridKeys, WheelNotchPostsItsLinesOrAPage)
{
    LiveGrid g(100, 3, 1, 300, 200);
    auto turn = [&](int delta) {
        // An angle delta of 120 is one notch; a negative one scrolls down.
        QWheelEvent wheel(QPointF(50, 50), QPointF(g.client()->mapToGlobal(QPoint(50, 50))), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        sendSpontaneous(g.client(), wheel);
    };
    g.grid->m_nWheelLines = 3;
    turn(-120);
    EXPECT_EQ(g.grid->GetScrollPos(ui::SB_VERT), 0) << "posted, not yet handled";
    QCoreApplication::processEvents();
    EXPECT_EQ(g.grid->GetScrollPos(ui::SB_VERT), 3 * LiveGrid::kHeight);
    turn(120);
    QCoreApplication::processEvents();
    EXPECT_EQ(g.grid->GetScrollPos(ui::SB_VERT), 0);
    // UINT(-1) stands for a whole page instead of a number of lines; the turn back above has left
    // the position at 0.
    g.grid->m_nWheelLines = UINT(-1);
    turn(-120);
    QCoreApplication::processEvents();
    EXPECT_EQ(g.grid->GetScrollPos(ui::SB_VERT), g.grid->viewport()->height() - LiveGrid::kHeight);
}

TEST(GridKeys, EnsureVisibleScrollsTheCellIntoView)
{
    LiveGrid g(100, 20, 1, 300, 200);
    g.grid->EnsureVisible(60, 15);
    EXPECT_TRUE(g.grid->IsCellVisible(60, 15));
    CRect rect;
    ASSERT_TRUE(g.grid->GetCellRect(60, 15, rect));
    // The cell's lower right corner must lie in the viewport too, so a cell that is cut off does
    // not pass.
    EXPECT_LE(rect.bottom, g.grid->viewport()->height());
    EXPECT_LE(rect.right, g.grid->viewport()->width());
    g.grid->EnsureVisible(1, 1);
    EXPECT_EQ(g.grid->GetFirstScrolledCell(), CPoint(1, 1));
}

// The region of the paints a widget receives.
class PaintedRegion : public QObject {
public:
    explicit PaintedRegion(QWidget *widget) { widget->installEventFilter(this); }
    // Grows with each paint and is never cleared, so the filter has to be installed after earlier
    // paints are done.
    QRegion region;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent *>(event)->region();
        // False lets the event go on to the widget, which still has to paint.
        return false;
    }
};

struct ScrollingKeyCase {
    const char *what;
    bool listMode;
    CPoint scrolledTo; // the first scrolled cell before the key: x column, y row
    // The focus before the key, from the visible range at that scroll position.
    std::function<CPoint(const CGridCtrl::CellRange &)> from;
    Qt::Key key;
    Qt::KeyboardModifiers keys;
    bool partly; // the paint covers less than the viewport: the drawn cells moved
};

// The cells 60 x 20 in a viewport of about 280 x 180: about 8 rows and 4 columns in view below and
// right of the headers.
TEST(GridKeys, AKeyThatScrollsShowsWhatAWholePaintDraws)
{
    // These choose a cell at an edge of the view, so that one step past it has to scroll. The
    // range is known only once the grid is scrolled, hence functions and not fixed points.
    const auto bottom = [](const CGridCtrl::CellRange &v) { return CPoint(v.minCol + 1, v.maxRow); };
    const auto top = [](const CGridCtrl::CellRange &v) { return CPoint(v.minCol + 1, v.minRow); };
    const auto right = [](const CGridCtrl::CellRange &v) { return CPoint(v.maxCol, v.minRow + 2); };
    const auto left = [](const CGridCtrl::CellRange &v) { return CPoint(v.minCol, v.minRow + 2); };
    const ScrollingKeyCase cases[] = {
        {"Down from the last row in view", false, {1, 1}, bottom, Qt::Key_Down, {}, true},
        {"Down from the last row in view, whole rows", true, {1, 1}, bottom, Qt::Key_Down, {}, true},
        {"Shift+Down past the last row in view", true, {1, 1}, bottom, Qt::Key_Down, Qt::ShiftModifier, true},
        {"Down further down the rows", true, {1, 40}, bottom, Qt::Key_Down, {}, true},
        {"Up from the first row in view", true, {1, 40}, top, Qt::Key_Up, {}, true},
        {"Right from the last column in view", false, {1, 1}, right, Qt::Key_Right, {}, true},
        {"Left from the first column in view", false, {5, 1}, left, Qt::Key_Left, {}, true},
        {"Ctrl+End to the last row", true, {1, 1}, top, Qt::Key_End, Qt::ControlModifier, false},
        {"Page Down", true, {1, 1}, top, Qt::Key_PageDown, {}, false},
    };
    for (const ScrollingKeyCase &c : cases) {
        SCOPED_TRACE(c.what);
        LiveGrid g(100, 20, 1, 300, 200);
        ASSERT_TRUE(uitest::WaitExposed(&g.owner));
        g.grid->m_bListMode = c.listMode;
        g.grid->EnsureVisible(c.scrolledTo.y, c.scrolledTo.x);
        // Positions are pixels counted from the first cell after the header: row 40 gives 39 * 20
        // = 780. The assertion below makes sure the scroll range did not cut the value short.
        g.grid->SetScrollPos(ui::SB_VERT, (c.scrolledTo.y - 1) * LiveGrid::kHeight);
        g.grid->SetScrollPos(ui::SB_HORZ, (c.scrolledTo.x - 1) * LiveGrid::kWidth);
        ASSERT_EQ(g.grid->GetFirstScrolledCell(), c.scrolledTo);
        const CPoint from = c.from(g.grid->GetVisibleRange());
        g.grid->SetFocusCell(from.y, from.x);
        g.grid->SetSelectedRange(from.y, c.listMode ? 1 : from.x, from.y, c.listMode ? 19 : from.x);
        // Paints still due from the setup are done here, before the recorder starts, or they would
        // count as the key's.
        g.grid->Invalidate();
        QApplication::processEvents();
        const PaintedRegion painted(g.client());
        key(g.grid, c.key, c.keys);
        QApplication::processEvents();
        EXPECT_NE(g.grid->GetFirstScrolledCell(), c.scrolledTo) << "the key scrolled";
        EXPECT_TRUE(g.grid->IsCellVisible(g.grid->GetFocusRow(), g.grid->GetFocusColumn()));
        const QRect viewport = g.client()->rect();
        if (c.partly)
            EXPECT_NE(painted.region.intersected(viewport), QRegion(viewport)) << "the whole viewport was painted";
        // What the window shows is what a whole paint of the grid draws.
        const QPoint origin = g.client()->mapTo(&g.owner, QPoint(0, 0));
        // The grab holds the whole owner window, so the viewport's part is cut out of it. Cells
        // that were moved to a wrong place, or left stale, differ from the fresh grab it is
        // compared with.
        const QImage shown = g.owner.screen()
                                 ->grabWindow(g.owner.winId())
                                 .toImage()
                                 .copy(QRect(origin, viewport.size()))
                                 .convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown, g.client()->grab().toImage().convertToFormat(QImage::Format_RGB32));
    }
}

} // namespace
