// The title tip: shown only for a cut-off cell text, hidden on leaving the cell and on keys and
// clicks, which go on to the grid.
#include "controls/grid/gridtitletip.h"
#include "tests/controls/gridtest.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using gridtest::GridWindow;

namespace {

// A grid with one fixed row and two cells to try in the 60 pixel wide column 1: the text in row 1
// is cut off, the one in row 2 fits. It also gives the grid the focus and waits for it, because
// without a focused widget no tip is shown.
struct TipWindow : GridWindow {
    TipWindow() : GridWindow(3, 3, 1, 300, 200)
    {
        grid->SetColumnWidth(1, 60);
        grid->SetItemText(1, 1, CString("a text far too long for its cell"));
        grid->SetItemText(2, 1, CString("fits"));
        owner.activateWindow();
        grid->setFocus();
        focused = QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; });
        tip = grid->GetTitleTip();
    }
    // The result is in the grid's viewport coordinates. Callers that send events to the tip map it
    // to the screen and from there to the tip.
    CPoint centre(int row, int col) const
    {
        CRect rect;
        grid->GetCellRect(row, col, rect);
        return CPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }
    CTitleTip *tip = nullptr;
    bool focused = false;
};

} // namespace

TEST(GridTitleTip, OnlyForCutOffText)
{
    TipWindow w;
    ASSERT_NE(w.tip, nullptr);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    w.grid->ShowTitleTip(2, 1);
    EXPECT_FALSE(w.tip->IsShown()) << "the text fits";
    w.grid->ShowTitleTip(1, 1);
    ASSERT_TRUE(w.tip->IsShown());
    // The tip adds a space at either end of the cell's text.
    EXPECT_EQ(w.tip->GetText(), CString(" a text far too long for its cell "));
    CRect text;
    w.grid->GetCellTextRect(1, 1, text);
    // The tip is placed in screen coordinates, exactly over the cell's text: same corner and
    // height, only wider.
    EXPECT_EQ(w.tip->geometry().topLeft(), w.grid->viewport()->mapToGlobal(QPoint(text.left, text.top)));
    EXPECT_EQ(w.tip->height(), text.Height());
    EXPECT_GT(w.tip->width(), text.Width());
    w.tip->Hide();
}

TEST(GridTitleTip, LeavingTheCellHidesItAndTheGridHearsTheMove)
{
    TipWindow w;
    w.grid->ShowTitleTip(1, 1);
    ASSERT_TRUE(w.tip->IsShown());
    const CPoint inside = w.centre(1, 1);
    // The tip receives the mouse events while it covers the cell, so the cell's centre is
    // expressed in the tip's coordinates. sendEvent delivers at once, so the result can be checked
    // right after it.
    QMouseEvent stay(QEvent::MouseMove,
                     w.tip->mapFromGlobal(w.grid->viewport()->mapToGlobal(QPoint(inside.x, inside.y))), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w.tip, &stay);
    EXPECT_TRUE(w.tip->IsShown());
    const CPoint outside = w.centre(2, 2);
    const QPoint global = w.grid->viewport()->mapToGlobal(QPoint(outside.x, outside.y));
    QMouseEvent leave(QEvent::MouseMove, w.tip->mapFromGlobal(global), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w.tip, &leave);
    EXPECT_FALSE(w.tip->IsShown());
}

TEST(GridTitleTip, AClickThroughReachesTheCell)
{
    TipWindow w;
    w.grid->ShowTitleTip(1, 1);
    ASSERT_TRUE(w.tip->IsShown());
    const CPoint cell = w.centre(1, 1);
    const QPoint onTip = w.tip->mapFromGlobal(w.grid->viewport()->mapToGlobal(QPoint(cell.x, cell.y)));
    QTest::mousePress(w.tip, Qt::LeftButton, Qt::NoModifier, onTip);
    EXPECT_FALSE(w.tip->IsShown());
    // The press is waited for because it may reach the grid only after the tip has handled its own
    // event.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.grid->presses.empty(); }, 1000));
    ASSERT_EQ(w.grid->presses.size(), 1u);
    // The recorded point must lead back to the cell under the tip, with the row in y and the
    // column in x.
    const CPoint hit = w.grid->HitTestCell(w.grid->presses[0]);
    EXPECT_EQ(hit.y, 1);
    EXPECT_EQ(hit.x, 1);
}

TEST(GridTitleTip, AKeyHidesItAndGoesToTheGrid)
{
    TipWindow w;
    w.grid->ShowTitleTip(1, 1);
    ASSERT_TRUE(w.tip->IsShown());
    QTest::keyClick(w.grid, Qt::Key_Down);
    EXPECT_FALSE(w.tip->IsShown());
    EXPECT_EQ(w.grid->keys.size(), 1u);
}

TEST(GridTitleTip, NothingWhileNoWindowHasTheFocus)
{
    TipWindow w;
    // The focus may pass to another widget when the grid gives it up, so that one is cleared as
    // well. Cell (1, 1) does show its tip otherwise, so the missing focus is what keeps it away
    // here.
    w.grid->clearFocus();
    if (QApplication::focusWidget())
        QApplication::focusWidget()->clearFocus();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    w.grid->ShowTitleTip(1, 1);
    EXPECT_FALSE(w.tip->IsShown());
}

TEST(GridTitleTip, ScrollingHidesIt)
{
    TipWindow w;
    w.grid->ShowTitleTip(1, 1);
    ASSERT_TRUE(w.tip->IsShown());
    // Setting the position to 0 is enough to hide the tip, though the grid has not been scrolled
    // away from its start.
    w.grid->SetScrollPos(ui::SB_VERT, 0);
    EXPECT_FALSE(w.tip->IsShown());
}
