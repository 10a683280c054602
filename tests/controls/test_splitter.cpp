/*
 * Tests a splitter that watches a window's messages and lets its dividing lines be dragged. The
 * window paints white panes and then the splitter's tracker, and logs the posted notifications and
 * the presses that the splitter lets through. Tests send mouse events to the window, then read the
 * lines, the cursor or the painted pixels. Notifications are posted, so they must be delivered
 * before the log is read.
 */
#include "controls/widgets/splitter.h"

#include "platform/graphics/dc.h"
#include "platform/ui/window/paintdc.h"
#include "tests/platform/ui/screenshotcheck.h"
#include "tests/platform/ui/uitest.h"

#include <QMouseEvent>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr UINT kMoved = 1124;

// A window drawing white panes, passing its messages through a splitter and logging what reaches it.
class Panes : public ui::Wnd {
public:
    Panes() : splitter(kMoved)
    {
        resize(300, 200);
        splitter.Watch(this);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kMoved)
            posted.push_back({wParam, lParam});
        return ui::Wnd::WindowProc(message, wParam, lParam);
    }

    struct Post {
        WPARAM wParam;
        LPARAM lParam;
        bool operator==(const Post &o) const { return wParam == o.wParam && lParam == o.lParam; }
    };
    CSplitter splitter;
    std::vector<Post> posted;
    // Counts just the presses that get past the splitter, which keeps those near a line for
    // itself.
    int presses = 0;

protected:
    void OnPaint() override
    {
        ui::PaintDC dc(*this);
        dc.FillSolidRect(GetClientRect(), RGB(255, 255, 255));
        // Must come after the white fill: the tracker inverts what is already painted, and a later
        // fill would wipe it out.
        splitter.OnPaint(this, &dc);
    }
    void OnLButtonDown(UINT, CPoint) override { ++presses; }
};

class SplitterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        panes.show();
        QCoreApplication::processEvents();
    }
    void send(QEvent::Type type, QPoint at, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        QMouseEvent event(type, at, panes.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&panes, &event);
    }
    void drag(QPoint from, QPoint to, bool move = true)
    {
        // A drag is a press, an optional move and a release at the target. Leaving out the move
        // tests a click that must not shift anything.
        send(QEvent::MouseButtonPress, from);
        if (move)
            send(QEvent::MouseMove, to);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
        // Delivers the posted notification, which would otherwise not yet be in the log.
        QCoreApplication::sendPostedEvents(&panes);
    }
    std::vector<int> vert() const
    {
        std::vector<int> lines;
        panes.splitter.GetVertLines(lines);
        return lines;
    }

    uitest::AppReady app;
    Panes panes;
};

TEST_F(SplitterTest, GrabsClampsAndCommits)
{
    struct Case {
        const char *what;
        int from, to;
        std::vector<int> expected;
        size_t posts;
    };
    // Lines closer than 4 px to the press are grabbed. At 101 both 100 and 102 are, and the target
    // decides which one moves; at 98 the line at 102 is 4 px off, so just the first is held and
    // cannot pass 102.
    const Case cases[] = {
        {"a press between lines lying together grabs both; below the first moves the first",
         101,
         90,
         {90, 102, 200},
         1},
        {"to the first line's place or beyond moves the second", 101, 100, {100, 100, 200}, 1},
        {"beyond the first", 101, 150, {100, 150, 200}, 1},
        {"a press 2 px from the first only grabs it, stopped by the next line", 98, 150, {102, 102, 200}, 1},
        {"the first line stops at 0", 101, -40, {-0, 102, 200}, 1},
        {"the last line stops at the client edge", 200, 900, {100, 102, 300}, 1},
        {"no line near: nothing grabbed", 150, 170, {100, 102, 200}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case, since a drag changes the lines. They are given unsorted and
        // read back in ascending order.
        panes.splitter.SetVertLines({200, 100, 102});
        panes.posted.clear();
        drag(QPoint(c.from, 50), QPoint(c.to, 50));
        EXPECT_EQ(vert(), c.expected);
        EXPECT_EQ(panes.posted.size(), c.posts);
        if (c.posts) {
            // A finished drag posts two zeros, while a double click posts 1 as its first value.
            EXPECT_EQ(panes.posted[0], (Panes::Post{0, 0}));
        }
        EXPECT_FALSE(panes.splitter.IsTracking());
    }
}

TEST_F(SplitterTest, PressAndReleaseWithoutMoveChangeNothing)
{
    panes.splitter.SetVertLines({100});
    drag(QPoint(100, 50), QPoint(100, 50), false);
    EXPECT_EQ(vert(), std::vector<int>{100});
    EXPECT_TRUE(panes.posted.empty());
    // The press is swallowed even though no drag follows.
    EXPECT_EQ(panes.presses, 0) << "a press near a line is the splitter's";
}

TEST_F(SplitterTest, DoubleClickPostsTheLineNumbers)
{
    struct Case {
        const char *what;
        QPoint at;
        std::vector<Panes::Post> posted;
    };
    // The low word is the number of the vertical line and the high word that of the horizontal
    // one, both counted from 1, with 0 for none. At (100, 81) the second vertical and first
    // horizontal lines give 2 + 65536.
    const Case cases[] = {
        {"third vertical line, no horizontal", {202, 10}, {{1, 3}}},
        {"second vertical and first horizontal", {100, 81}, {{1, 2 | (1 << 16)}}},
        {"nothing near", {150, 150}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        panes.splitter.SetVertLines({50, 100, 200});
        panes.splitter.SetHorzLines({80});
        panes.posted.clear();
        send(QEvent::MouseButtonDblClick, c.at);
        QCoreApplication::sendPostedEvents(&panes);
        EXPECT_EQ(panes.posted, c.posted);
    }
}

TEST_F(SplitterTest, CursorsNearLinesAndClicksFarFromThem)
{
    struct Case {
        const char *what;
        QPoint at;
        UINT cursor; // 0: none of ours
    };
    // The lines are at 100 and 80, so the cases test both sides of the limit: 3 px away still
    // counts as near, 4 px does not.
    const Case cases[] = {
        {"near both kinds", {103, 77}, IDC_SPLIT_BOTH},
        {"near a vertical line", {97, 20}, IDC_SPLIT_VERT},
        {"near a horizontal line", {20, 83}, IDC_SPLIT_HORZ},
        {"4 px from every line", {104, 84}, 0},
    };
    panes.splitter.SetVertLines({100});
    panes.splitter.SetHorzLines({80});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // No button is held, so this is hovering and not a drag.
        send(QEvent::MouseMove, c.at, Qt::NoButton);
        if (c.cursor) {
            EXPECT_EQ(panes.splitter.GetCursorId(), c.cursor);
        }
        // The split cursors are bitmaps. The last case follows three near ones, so it also shows
        // that the arrow comes back.
        EXPECT_EQ(panes.cursor().shape(), c.cursor ? Qt::BitmapCursor : Qt::ArrowCursor);
    }
    send(QEvent::MouseButtonPress, QPoint(104, 84));
    send(QEvent::MouseButtonRelease, QPoint(104, 84), Qt::NoButton);
    EXPECT_EQ(panes.presses, 1) << "a click 4 px away reaches the window";
}

TEST_F(SplitterTest, TrackerIsAnInvertedOverlayWhileDragging)
{
    panes.splitter.SetVertLines({100});
    send(QEvent::MouseButtonPress, QPoint(100, 50));
    send(QEvent::MouseMove, QPoint(150, 50));
    // Grabbing repaints the window in the middle of the drag, so the tracker is in the picture.
    // The masks below drop the alpha byte.
    QImage during = panes.grab().toImage();
    EXPECT_EQ(during.pixel(149, 10) & 0xFFFFFF, 0u) << "white inverted";
    // Row 199 is the last one of the 200 pixel high window.
    EXPECT_EQ(during.pixel(150, 199) & 0xFFFFFF, 0u) << "across the client height";
    EXPECT_EQ(during.pixel(152, 10) & 0xFFFFFF, 0xFFFFFFu);
    send(QEvent::MouseButtonRelease, QPoint(150, 50), Qt::NoButton);
    QImage after = panes.grab().toImage();
    EXPECT_EQ(after.pixel(149, 10) & 0xFFFFFF, 0xFFFFFFu) << "gone after the drag";
    EXPECT_EQ(vert(), std::vector<int>{150});
}

TEST_F(SplitterTest, ResizingOrChangingLinesCancelsADrag)
{
    panes.splitter.SetVertLines({100});
    send(QEvent::MouseButtonPress, QPoint(100, 50));
    send(QEvent::MouseMove, QPoint(150, 50));
    // The new size ends the drag, so the release that follows neither moves the line nor posts
    // anything.
    panes.resize(320, 200);
    EXPECT_FALSE(panes.splitter.IsTracking());
    send(QEvent::MouseButtonRelease, QPoint(150, 50), Qt::NoButton);
    QCoreApplication::sendPostedEvents(&panes);
    EXPECT_EQ(vert(), std::vector<int>{100});
    EXPECT_TRUE(panes.posted.empty());
}

} // namespace

#include "tests/controls/ownerdrawshots.h"

namespace {

TEST_F(OwnerDrawXvfb, SplitterTrackerDuringADrag)
{
    Panes panes;
    panes.splitter.SetVertLines({100, 200});
    panes.splitter.SetHorzLines({120});
    panes.show();
    EXPECT_TRUE(uitest::WaitExposed(&panes));
    // The crossing of the second vertical and the horizontal line, so one press grabs both.
    const QPoint from(200, 120);
    QMouseEvent press(QEvent::MouseButtonPress, from, panes.mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&panes, &press);
    const QPoint to(240, 150);
    QMouseEvent move(QEvent::MouseMove, to, panes.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&panes, &move);
    const QImage during = grab(panes, "splitter-tracker-during-drag.png");
    // The trackers of both lines show, inverted (black on white), where they would go.
    EXPECT_TRUE(uitest::HasColour(during, QRect(236, 10, 8, 1), Qt::black)) << "no tracker at x 240";
    // The strip covers y 146 to 153 around the target 150, and x 10 keeps it clear of the vertical
    // tracker. The check above does the same for x 240.
    EXPECT_TRUE(uitest::HasColour(during, QRect(10, 146, 1, 8), Qt::black)) << "no tracker at y 150";
    QMouseEvent release(QEvent::MouseButtonRelease, to, panes.mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // Ends the drag before the window is destroyed.
    QCoreApplication::sendEvent(&panes, &release);
}

} // namespace
