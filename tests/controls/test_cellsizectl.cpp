/*
 * Drives the modal pop-up that picks a number of columns and rows, and checks its metrics,
 * placement, keys, mouse handling and idling. DoModalAt blocks in its own loop until the pop-up
 * ends, so a test first queues its actions with a zero-delay timer, which that loop then runs.
 * Checks on the open window belong inside the queued script; the resulting counts are read after
 * the call has returned. A hand-made Screen keeps the pixel numbers independent of the real
 * display, except in the screenshot test at the end.
 */
#include "controls/grid/cellsizectl.h"

#include "platform/ui/window/idledriver.h"
#include "tests/platform/ui/screenshotcheck.h"
#include "tests/platform/ui/uitest.h"

#include <QAbstractEventDispatcher>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// 96 dpi: cells 30 x 30 pixels, gaps 1 pixel.
CCellSizeCtl::Screen screen()
{
    CCellSizeCtl::Screen s;
    s.virtualScreen = QRect(0, 0, 1280, 1024);
    // The work area is 24 pixels shorter than the screen, so a window that only fits the screen
    // fails the containment check.
    s.workArea = QRect(0, 0, 1280, 1000);
    return s;
}

class CellSizeTest : public ::testing::Test {
protected:
    // Opens the pop-up at `point` and runs `script` inside its loop; Escape closes it afterwards
    // if the script left it open.
    void run(CCellSizeCtl &popup, CPoint point, const std::function<void()> &script)
    {
        // Queued before DoModalAt, because nothing after that call runs until the pop-up has
        // ended. The captured references stay valid for the same reason: this frame is still
        // waiting while the script runs. Without the Escape, a script that leaves the pop-up open
        // would block the test for good.
        QTimer::singleShot(0, [&] {
            script();
            if (popup.IsOpen())
                QTest::keyClick(&popup, Qt::Key_Escape);
        });
        // True is expected after Escape as well as after Enter, so the return value does not tell
        // whether the user accepted. Tests look at the counts for that.
        EXPECT_TRUE(popup.DoModalAt(point, nullptr));
        EXPECT_FALSE(popup.isVisible());
    }
    // Delivers the event synchronously to the pop-up. Press and release use the same local point,
    // so the pair is a click without movement.
    void mouse(CCellSizeCtl &popup, QEvent::Type type)
    {
        const QPoint at(5, 5);
        // The last button argument is the state after the event: the left button is still down
        // after a press, and none is down after a release.
        QMouseEvent event(type, at, popup.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&popup, &event);
    }

    // As a member of the fixture it exists before a test body creates its pop-up and outlives that
    // pop-up.
    uitest::AppReady app;
};

TEST(CellSize, MetricsFollowTheDpi)
{
    uitest::AppReady app;
    struct Case {
        int dpi, cell, gap, maxColumns;
    };
    // Cell and gap match 30 and 1 scaled by dpi / 96 and rounded: at 120 dpi 37.5 gives 38 and
    // 1.25 gives 1, at 144 dpi 1.5 gives 2. The column limit is what fits into 1280 pixels: 1280 /
    // 31 gives 41, 1280 / 39 gives 32 and 1280 / 47 gives 27.
    for (const Case &c : {Case{96, 30, 1, 41}, Case{120, 38, 1, 32}, Case{144, 45, 2, 27}}) {
        SCOPED_TRACE(c.dpi);
        CCellSizeCtl::Screen s = screen();
        s.dpiX = s.dpiY = c.dpi;
        CCellSizeCtl popup(s);
        EXPECT_EQ(popup.GetCellWidth(), c.cell);
        EXPECT_EQ(popup.GetGapWidth(), c.gap);
        EXPECT_EQ(popup.GetMaxColumns(), c.maxColumns);
        // SetCounts was not called, so this is the starting count, and it does not depend on the
        // dpi.
        EXPECT_EQ(popup.GetColumns(), 2);
    }
}

TEST_F(CellSizeTest, AClickOutsideThatHidesThePopupEndsItUnchanged)
{
    CCellSizeCtl popup(screen());
    popup.SetCounts(3, 2);
    bool stuck = false;
    // Qt closes a pop-up itself when the user clicks outside it; the guard ends a loop left running.
    QTimer::singleShot(0, [&] {
        // Takes the counts from 3 x 2 to 5 x 3 first; otherwise the final check could not tell
        // restored counts from untouched ones.
        popup.ChangeBy(2, 1);
        // The cast makes this QWidget's own close(), whatever the derived class declares under
        // that name.
        static_cast<QWidget &>(popup).close();
    });
    QTimer::singleShot(2000, [&] {
        if (popup.Loop()) {
            stuck = true;
            popup.Loop()->quit();
        }
    });
    EXPECT_TRUE(popup.DoModalAt(CPoint(300, 200), nullptr));
    EXPECT_FALSE(stuck);
    EXPECT_EQ(popup.GetColumns(), 3);
    EXPECT_EQ(popup.GetRows(), 2);
}

TEST_F(CellSizeTest, PlacementFromEachQuarterPutsThePointOnTheFreeCorner)
{
    struct Case {
        const char *what;
        CPoint point;
        int corner;
    };
    // The points lie on either side of the work area's middle, (640, 500), once in each quarter.
    // Corner codes 1 and 3 grow left, 2 and 3 grow up.
    const Case cases[] = {
        {"top left: grows right and down", {300, 200}, 0},
        {"top right: grows left and down", {1000, 200}, 1},
        {"bottom left: grows right and up", {300, 800}, 2},
        {"bottom right: grows left and up", {1000, 800}, 3},
    };
    {
        SCOPED_TRACE("at the work area's corner the window stays inside");
        CCellSizeCtl popup(screen());
        // The starting block is 63 pixels wide, so ending it at x = 10 would need a left edge of
        // -53. The window is moved back to the work area's edge instead, and the block starts 3
        // pixels inside it.
        run(popup, CPoint(10, 10), [&] {
            EXPECT_EQ(popup.GetCorner(), 0);
            EXPECT_EQ(popup.GetSelectionRect().left, 3);
            EXPECT_EQ(popup.GetSelectionRect().top, 3);
        });
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CCellSizeCtl popup(screen());
        run(popup, c.point, [&] {
            EXPECT_EQ(popup.GetCorner(), c.corner);
            const CRect sel = popup.GetSelectionRect();
            const bool growsRight = c.corner == 0 || c.corner == 2;
            const bool growsDown = c.corner == 0 || c.corner == 1;
            // The free corner is the one that moves as the block grows. For the point (300, 200)
            // it is the bottom right one, so the block spans x from 237 to 300.
            const CPoint free(growsRight ? sel.right : sel.left, growsDown ? sel.bottom : sel.top);
            EXPECT_EQ(free, c.point);
            EXPECT_TRUE(screen().workArea.contains(popup.geometry()));
            // One leading gap pixel, then two columns of 30 pixels, each followed by its gap: 63.
            EXPECT_EQ(sel.Width(), 1 + 31 * 2);
            // Growing keeps the fixed corner where it was.
            const QRect before = popup.geometry();
            popup.ChangeBy(1, 1);
            const QRect after = popup.geometry();
            // The edge away from the growth must not move: the left one when growing right, the
            // right one when growing left.
            EXPECT_EQ(growsRight ? after.left() : after.right(), growsRight ? before.left() : before.right());
            EXPECT_EQ(growsDown ? after.top() : after.bottom(), growsDown ? before.top() : before.bottom());
            EXPECT_EQ(after.width(), before.width() + 31);
        });
    }
}

TEST_F(CellSizeTest, KeysAndClicksEndThePopup)
{
    struct Case {
        const char *what;
        CPoint point;
        std::function<void(CCellSizeCtl &)> script;
        bool openAfterScript; // then Escape closes it
        int columns, rows;
    };
    const Case cases[] = {
        {"Escape after enlarging restores the counts",
         {300, 200},
         [](CCellSizeCtl &p) {
             p.ChangeBy(2, 1);
             QTest::keyClick(&p, Qt::Key_Escape);
         },
         false,
         3,
         2},
        {"arrows grow toward the free corner, Enter accepts",
         {300, 200},
         [](CCellSizeCtl &p) {
             // Starting from 3 x 2, Right gives 4 columns and Down gives 3 rows.
             QTest::keyClick(&p, Qt::Key_Right);
             QTest::keyClick(&p, Qt::Key_Down);
             QTest::keyClick(&p, Qt::Key_Return);
         },
         false,
         4,
         3},
        {"growing up and left, Left adds a column",
         {1000, 800},
         [](CCellSizeCtl &p) {
             // At (1000, 800) the block grows left and up, so the arrows swap their meaning: Left
             // takes 3 columns to 4, and two Ups take 2 rows to 4.
             QTest::keyClick(&p, Qt::Key_Left);
             QTest::keyClick(&p, Qt::Key_Up);
             QTest::keyClick(&p, Qt::Key_Up);
             QTest::keyClick(&p, Qt::Key_Return);
         },
         false,
         4,
         4},
        {"counts never go below 1 x 1",
         {300, 200},
         [](CCellSizeCtl &p) {
             p.ChangeBy(-9, -9);
             QTest::keyClick(&p, Qt::Key_Return);
         },
         false,
         1,
         1},
        {"press and release without moving accept the counts",
         {300, 200},
         [this](CCellSizeCtl &p) {
             // The release accepts only because the pop-up has seen the press before it; the next
             // case sends a release alone and must not end anything.
             mouse(p, QEvent::MouseButtonPress);
             mouse(p, QEvent::MouseButtonRelease);
         },
         false,
         3,
         2},
        {"the opening click's release leaves it open",
         {300, 200},
         [this](CCellSizeCtl &p) { mouse(p, QEvent::MouseButtonRelease); },
         true,
         3,
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new pop-up for each case, so counts changed by one script do not reach the next.
        CCellSizeCtl popup(screen());
        popup.SetCounts(3, 2);
        run(popup, c.point, [&] {
            c.script(popup);
            // Has to be checked inside the loop, before run() sends its own Escape; afterwards the
            // pop-up is closed in either case.
            EXPECT_EQ(popup.IsOpen(), c.openAfterScript);
        });
        EXPECT_EQ(popup.GetColumns(), c.columns);
        EXPECT_EQ(popup.GetRows(), c.rows);
    }
}

TEST_F(CellSizeTest, ShrinkingBelowTheInitialSizeKeepsShowingIt)
{
    CCellSizeCtl popup(screen());
    popup.SetCounts(3, 3);
    run(popup, CPoint(300, 200), [&] {
        const QSize opened = popup.size();
        // Goes from 3 x 3 to 2 x 1. The selection shrinks to 63 x 32 pixels while the window keeps
        // the size it opened with.
        popup.ChangeBy(-1, -2);
        EXPECT_EQ(popup.size(), opened);
        EXPECT_EQ(popup.GetSelectionRect().Width(), 1 + 31 * 2);
        EXPECT_EQ(popup.GetSelectionRect().Height(), 1 + 31);
        QTest::keyClick(&popup, Qt::Key_Return);
    });
    EXPECT_EQ(popup.GetColumns(), 2);
    EXPECT_EQ(popup.GetRows(), 1);
}

TEST_F(CellSizeTest, MovingThePointerGrowsAndShrinksTheBlock)
{
    struct Step {
        const char *what;
        int fromEdge; // pixels right of the block's current free edge (the gap after the last cell)
        int columns;
    };
    // The order matters: each step starts from the block the previous one left. Measured from the
    // block's left edge, the second step points at 63 + 31 = 94, the first pixel of the fourth
    // cell. The third points at 125 - 40 = 85 and the last at 94 - 10 = 84, both inside the third
    // cell.
    const Step steps[] = {
        {"the starting position on the corner changes nothing", 0, 2},
        {"one cell and gap beyond the edge adds two columns", 31, 4},
        {"back 40 pixels removes one", -40, 3},
        {"less than a cell back removes none", -10, 3},
    };
    CCellSizeCtl popup(screen());
    run(popup, CPoint(300, 200), [&] {
        for (const Step &s : steps) {
            SCOPED_TRACE(s.what);
            const QPoint origin = popup.geometry().topLeft() + QPoint(3, 3);
            const CRect sel = popup.GetSelectionRect();
            // The x position is the block's width plus the step's offset. The y position stays 5
            // pixels above the lower edge, inside the last row, so the row count must remain 2.
            const QPoint at(sel.right - origin.x() + s.fromEdge, sel.bottom - origin.y() - 5);
            QMouseEvent move(QEvent::MouseMove, at, popup.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&popup, &move);
            EXPECT_EQ(popup.GetColumns(), s.columns);
            EXPECT_EQ(popup.GetRows(), 2);
        }
        QTest::keyClick(&popup, Qt::Key_Return);
    });
    EXPECT_EQ(popup.GetColumns(), 3);
}

TEST_F(CellSizeTest, AnOpenPopupWaitsWithoutWork)
{
    uitest::ManualClock clock;
    CCellSizeCtl popup(screen());
    run(popup, CPoint(300, 200), [&] {
        // Let the opening settle: idle runs until done, then nothing is left to do.
        uitest::App().RunIdleUntilDone();
        // processEvents returns true as long as it handled something, so this ends at the first
        // pass that finds nothing. A pop-up that kept posting events to itself would never get
        // past this loop.
        while (QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents)) {
        }
        EXPECT_FALSE(uitest::App().Idle().IsArmed()) << "no idle work at rest";
        EXPECT_FALSE(QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents))
            << "nothing is pending: the loop blocks";
        // The checks above mean something only if the pop-up was still open while they ran.
        EXPECT_TRUE(popup.IsOpen());
    });
}

} // namespace

#include "tests/controls/ownerdrawshots.h"

namespace {

TEST_F(OwnerDrawXvfb, CellCountPopupFromEachQuarter)
{
    struct Case {
        const char *file;
        CPoint point;
    };
    const Case cases[] = {
        {"cellcount-top-left.png", {400, 300}},
        {"cellcount-top-right.png", {900, 300}},
        {"cellcount-bottom-left.png", {400, 700}},
        {"cellcount-bottom-right.png", {900, 700}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        CCellSizeCtl popup;
        popup.SetCounts(3, 2);
        // The picture has to be taken from inside the modal loop, and only after the window is
        // exposed. The Escape then lets DoModalAt return, so the next case can start.
        QTimer::singleShot(0, [&] {
            EXPECT_TRUE(uitest::WaitExposed(&popup));
            popup.ChangeBy(1, 0); // one column more toward the free corner
            screen(c.file);
            QTest::keyClick(&popup, Qt::Key_Escape);
        });
        popup.DoModalAt(c.point, nullptr);
    }
}

} // namespace
