/*
 * Drives a small ui::ScrollWnd subclass and checks how Windows-style scroll ranges, pages and
 * positions come out on Qt's scroll bars. Ranges go in through SetScrollInfo, and the results are
 * read back from the QScrollBar objects, the scroll bar policy and GetScrollPos. User actions
 * travel the other way, from the bar to OnVScroll, where the subclass records them. An event
 * filter counts paints, queued calls and enable changes, so the tests can also show what must not
 * happen. Each test calls uitest::App() first, because Qt widgets need the application object to
 * exist.
 */
#include "platform/ui/window/wnd.h"

#include "tests/platform/ui/screenshotcheck.h"
#include "tests/platform/ui/uitest.h"

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Records scroll actions; moves by one line only when told to.
class Scroller : public ui::ScrollWnd {
public:
    std::vector<std::pair<UINT, UINT>> actions;
    bool follow = false;

protected:
    // The action is recorded before follow is looked at, so it is counted even when the position
    // stays put.
    void OnVScroll(UINT code, UINT pos, QScrollBar *) override
    {
        actions.emplace_back(code, pos);
        // Only a line down is ever followed. A page down is recorded but moves nothing, even with
        // follow set, and the next test but one relies on that to see the bar stay.
        if (follow && code == ui::SB_LINEDOWN)
            SetScrollPos(ui::SB_VERT, GetScrollPos(ui::SB_VERT) + 1);
    }
};

// With a page, the bar's maximum is the last position that still shows a full page: nMax - nPage +
// 1, so 99 - 10 + 1 = 90. Without a page it is nMax itself, here 20. A page of 10 over 0..9 covers
// all ten values, which leaves nothing to scroll and hides the bar.
TEST(ScrollWnd, WindowsValuesMapOntoTheBar)
{
    uitest::App();
    // One window serves all rows, so the last row must also bring back the bar that the row before
    // it hid.
    Scroller window;
    struct Case {
        const char *what;
        int min, max;
        UINT page;
        int pos;
        int barMax;
        int shownPos;
        bool visible;
    };
    const Case cases[] = {
        {"page inside range", 0, 99, 10, 5, 90, 5, true},
        {"position past the last page", 0, 99, 10, 95, 90, 90, true},
        {"page covers the range", 0, 9, 10, 0, 0, 0, false},
        {"no page", 0, 20, 0, 20, 20, 20, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ui::SCROLLINFO info;
        info.fMask = ui::SIF_ALL;
        info.nMin = c.min;
        info.nMax = c.max;
        info.nPage = c.page;
        info.nPos = c.pos;
        // The return value is the position after clamping, not the one asked for: 95 comes back as
        // 90.
        EXPECT_EQ(window.SetScrollInfo(ui::SB_VERT, info), c.shownPos);
        QScrollBar *bar = window.verticalScrollBar();
        EXPECT_EQ(bar->maximum(), c.barMax);
        EXPECT_EQ(bar->value(), c.shownPos);
        // The policy is compared because the window is never shown, and isVisible() would be false
        // in every row.
        EXPECT_EQ(window.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn, c.visible);
    }
}

TEST(ScrollWnd, TheBarMovesOnlyWhenTheHandlerMovesIt)
{
    uitest::App();
    Scroller window;
    ui::SCROLLINFO info;
    info.fMask = ui::SIF_ALL;
    info.nMax = 99;
    info.nPage = 10;
    window.SetScrollInfo(ui::SB_VERT, info);
    QScrollBar *bar = window.verticalScrollBar();

    // triggerAction takes the same path as a click on the bar's arrow. Qt moves the slider
    // position, emits actionTriggered and then adopts that position as the value, so an ordinary
    // bar would have moved by now.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // An assertion rather than an expectation, since the next line indexes the first entry.
    ASSERT_EQ(window.actions.size(), 1u);
    EXPECT_EQ(window.actions[0].first, ui::SB_LINEDOWN);
    EXPECT_EQ(bar->value(), 0) << "a Windows bar does not move by itself";
    EXPECT_EQ(window.GetScrollPos(ui::SB_VERT), 0);

    window.follow = true;
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(bar->value(), 1);
    EXPECT_EQ(window.GetScrollPos(ui::SB_VERT), 1);
    // follow is still on, but the handler does not act on a page down, so the value stays at 1.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(window.actions.back().first, ui::SB_PAGEDOWN);
    EXPECT_EQ(bar->value(), 1);
    window.SetScrollPos(ui::SB_VERT, 50);
    // The three are two line downs and one page down; the jump to 50 adds no fourth.
    EXPECT_EQ(window.actions.size(), 3u) << "setting the position sends nothing";
}

// Two fingers dragged up over the client: Qt's pan gesture would set the bar's value itself.
TEST(ScrollWnd, TwoFingersDraggedOverTheClientLeaveTheBarToTheHandler)
{
    uitest::App();
    Scroller window;
    window.resize(200, 100);
    ui::SCROLLINFO info;
    info.fMask = ui::SIF_ALL;
    info.nMax = 99;
    info.nPage = 10;
    window.SetScrollInfo(ui::SB_VERT, info);
    window.show();
    ASSERT_TRUE(uitest::WaitExposed(&window));
    QWidget *client = window.viewport();
    // Qt delivers touch events only to widgets that carry this attribute.
    client->setAttribute(Qt::WA_AcceptTouchEvents);
    QTouchDevice *device = QTest::createTouchDevice();
    const QPoint first(60, 70), second(120, 70);
    // The sequence is sent when the temporary dies at the end of the statement, so both fingers
    // travel in one event.
    QTest::touchEvent(client, device).press(0, first, client).press(1, second, client);
    // Four steps of 10 pixels take both fingers from y 70 to y 30, inside the 100 pixel high
    // window. Their distance stays 60, so the movement is a pan and not a pinch.
    for (int step = 1; step <= 4; ++step) {
        const QPoint up(0, 10 * step);
        QTest::touchEvent(client, device).move(0, first - up, client).move(1, second - up, client);
    }
    const QPoint end(0, 40);
    QTest::touchEvent(client, device).release(0, first - end, client).release(1, second - end, client);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window.verticalScrollBar()->value(), 0);
    EXPECT_EQ(window.GetScrollPos(ui::SB_VERT), 0);
}

// Counts the events of one type an object receives.
class EventCount : public QObject {
public:
    explicit EventCount(QEvent::Type type) : m_type(type) {}
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            ++count;
        // Returning false lets the event go on to the watched object, so counting does not change
        // its behaviour.
        return false;
    }

private:
    QEvent::Type m_type;
};

TEST(ScrollWnd, ARangeShowsOrHidesTheBarAtOnceAndQueuesNothing)
{
    uitest::App();
    Scroller window;
    window.resize(200, 100);
    window.show();
    // MetaCall is the event behind queued slot calls. The filter sits on the window, so calls
    // queued to other objects are not counted.
    EventCount queued(QEvent::MetaCall);
    window.installEventFilter(&queued);
    QCoreApplication::sendPostedEvents();
    // Whatever showing the window queued has just been delivered; the count starts afresh for the
    // ranges.
    queued.count = 0;
    for (const int max : {99, 5, 99}) {
        SCOPED_TRACE(max);
        ui::SCROLLINFO info;
        info.fMask = ui::SIF_RANGE | ui::SIF_PAGE;
        info.nMax = max;
        info.nPage = 10;
        window.SetScrollInfo(ui::SB_VERT, info);
        // The range 0..max needs scrolling once it holds more than the page's ten values, that is
        // from max 10 on. The check comes before posted events run, to prove the change is
        // immediate, and is repeated after them.
        EXPECT_EQ(window.verticalScrollBar()->isVisible(), max > 9);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(queued.count, 0);
        EXPECT_EQ(window.verticalScrollBar()->isVisible(), max > 9);
    }
}

TEST(ScrollWnd, ARangeSetWhileHiddenShowsWithTheWindow)
{
    uitest::App();
    for (const bool parentHidden : {false, true}) {
        SCOPED_TRACE(parentHidden ? "its parent hidden" : "itself hidden");
        QWidget parent;
        parent.resize(300, 200);
        auto *window = new Scroller;
        // The parent now owns the window and deletes it at the end of each pass. Parenting must
        // precede parent.show(), which shows only the children it already has.
        window->setParent(&parent);
        window->resize(200, 100);
        parent.show();
        QCoreApplication::sendPostedEvents();
        QWidget &hidden = parentHidden ? parent : static_cast<QWidget &>(*window);
        hidden.hide();
        ui::SCROLLINFO info;
        info.fMask = ui::SIF_RANGE | ui::SIF_PAGE;
        info.nMax = 99;
        info.nPage = 10;
        window->SetScrollInfo(ui::SB_VERT, info);
        QCoreApplication::sendPostedEvents();
        hidden.show();
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(window->verticalScrollBar()->isVisible());
    }
}

// A bar is enabled exactly while its range needs scrolling and the window is enabled; a bar with
// nothing to scroll, set or never set, takes no part in the window's disabling and enabling: neither
// it nor the widget holding it receives an enable change.
TEST(ScrollWnd, ABarFollowsTheWindowsEnablingOnlyWhileItsRangeNeedsIt)
{
    uitest::App();
    struct Case {
        const char *name;
        int max; // -1: no range set
        bool needed;
    };
    const Case cases[] = {
        {"no range", -1, false},
        {"a range that fits", 5, false},
        {"a range to scroll", 99, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scroller window;
        window.resize(200, 100);
        if (c.max >= 0) {
            ui::SCROLLINFO info;
            info.fMask = ui::SIF_RANGE | ui::SIF_PAGE;
            info.nMax = c.max;
            info.nPage = 10;
            window.SetScrollInfo(ui::SB_VERT, info);
        }
        QScrollBar *vertical = window.verticalScrollBar();
        QScrollBar *horizontal = window.horizontalScrollBar();
        EXPECT_EQ(vertical->isEnabled(), c.needed);
        EXPECT_FALSE(horizontal->isEnabled());
        // The filters go on after the range is set, so the bar's first enabling is not counted.
        EventCount verticalChanges(QEvent::EnabledChange), horizontalChanges(QEvent::EnabledChange),
            verticalHolderChanges(QEvent::EnabledChange), horizontalHolderChanges(QEvent::EnabledChange);
        vertical->installEventFilter(&verticalChanges);
        horizontal->installEventFilter(&horizontalChanges);
        vertical->parentWidget()->installEventFilter(&verticalHolderChanges);
        horizontal->parentWidget()->installEventFilter(&horizontalHolderChanges);
        window.setEnabled(false);
        EXPECT_FALSE(vertical->isEnabled());
        window.setEnabled(true);
        EXPECT_EQ(vertical->isEnabled(), c.needed);
        EXPECT_FALSE(horizontal->isEnabled());
        // Two changes are one for disabling the window and one for enabling it again.
        EXPECT_EQ(verticalChanges.count, c.needed ? 2 : 0);
        EXPECT_EQ(verticalHolderChanges.count, c.needed ? 2 : 0);
        EXPECT_EQ(horizontalChanges.count, 0);
        EXPECT_EQ(horizontalHolderChanges.count, 0);
        // A range that needs scrolling enables its bar afterwards, and only in an enabled window.
        ui::SCROLLINFO scroll;
        scroll.fMask = ui::SIF_RANGE | ui::SIF_PAGE;
        scroll.nMax = 99;
        scroll.nPage = 10;
        window.setEnabled(false);
        window.SetScrollInfo(ui::SB_HORZ, scroll);
        EXPECT_FALSE(horizontal->isEnabled());
        window.setEnabled(true);
        EXPECT_TRUE(horizontal->isEnabled());
    }
}

// Ranges set one after the other: a shown bar is enabled exactly while it has something to scroll
// (a range kept shown with SIF_DISABLENOSCROLL shows it disabled), and a range that hides the bar
// and one that shows it again send no enable change.
TEST(ScrollWnd, ABarChangesItsEnabledStateOnlyAsItIsShown)
{
    uitest::App();
    struct Range {
        int max;
        bool keepShown; // SIF_DISABLENOSCROLL
    };
    struct Case {
        const char *name;
        std::vector<Range> ranges; // after the first, the enable changes are counted
        // enabled is compared only when shown is true; in the rows that end hidden it is not
        // checked.
        bool shown, enabled;
        int changes; // of the bar and of its holder, each
    };
    // In "scroll, fit kept shown" 99 enables the bar and 5 disables it while it stays visible: one
    // change. In "scroll, fit, scroll" the bar is hidden in between and keeps its enabled state:
    // none.
    const Case cases[] = {
        {"scroll, fit, scroll", {{99, false}, {5, false}, {99, false}}, true, true, 0},
        {"scroll, fit", {{99, false}, {5, false}}, false, true, 0},
        {"scroll, fit kept shown", {{99, false}, {5, true}}, true, false, 1},
        {"fit kept shown, scroll", {{5, true}, {99, false}}, true, true, 1},
        {"fit kept shown, fit", {{5, true}, {5, false}}, false, false, 0},
        {"fit, fit kept shown", {{5, false}, {5, true}}, true, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scroller window;
        window.resize(200, 100);
        QScrollBar *bar = window.verticalScrollBar();
        EventCount barChanges(QEvent::EnabledChange), holderChanges(QEvent::EnabledChange);
        for (size_t i = 0; i < c.ranges.size(); ++i) {
            // Counting starts just before the second range, so the first one only sets the
            // starting state.
            if (i == 1) {
                bar->installEventFilter(&barChanges);
                bar->parentWidget()->installEventFilter(&holderChanges);
            }
            ui::SCROLLINFO info;
            info.fMask = ui::SIF_RANGE | ui::SIF_PAGE | (c.ranges[i].keepShown ? ui::SIF_DISABLENOSCROLL : 0);
            info.nMax = c.ranges[i].max;
            info.nPage = 10;
            window.SetScrollInfo(ui::SB_VERT, info);
        }
        EXPECT_EQ(window.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn, c.shown);
        if (c.shown) {
            EXPECT_EQ(bar->isEnabled(), c.enabled);
        }
        EXPECT_EQ(barChanges.count, c.changes);
        EXPECT_EQ(holderChanges.count, c.changes);
    }
}

// An editor or list opened over the client and closed again does not lay the bars out anew, which
// would repaint them and the frame; the bars still follow the window's size.
TEST(ScrollWnd, AChildOfTheClientShownOrHiddenLeavesTheBarsAlone)
{
    uitest::App();
    Scroller window;
    window.resize(200, 100);
    ui::SCROLLINFO info;
    info.fMask = ui::SIF_RANGE | ui::SIF_PAGE;
    info.nMax = 99;
    info.nPage = 10;
    window.SetScrollInfo(ui::SB_VERT, info);
    window.SetScrollInfo(ui::SB_HORZ, info);
    window.show();
    ASSERT_TRUE(uitest::WaitExposed(&window));
    QScrollBar *bar = window.verticalScrollBar();
    ASSERT_TRUE(bar->isVisible() && window.horizontalScrollBar()->isVisible());
    EventCount paints(QEvent::Paint);
    bar->installEventFilter(&paints);
    // Twice: a relayout's repaint waits for an update request it posts.
    const auto flush = [] {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
    };
    auto *child = new QWidget(window.viewport());
    child->setGeometry(10, 10, 50, 20);
    // The last pass leaves the child visible, so the delete below also covers a child that
    // disappears by being destroyed.
    for (const bool shown : {true, false, true}) {
        SCOPED_TRACE(shown);
        child->setVisible(shown);
        flush();
        EXPECT_EQ(child->isVisible(), shown);
        EXPECT_EQ(paints.count, 0);
    }
    delete child;
    flush();
    EXPECT_EQ(paints.count, 0);
    // The counterpart: a real resize must still lay the bars out, with the holder at the right
    // edge of the contents and the bar as high as the viewport.
    window.resize(240, 150);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(bar->parentWidget()->geometry().right(), window.contentsRect().right());
    EXPECT_EQ(bar->height(), window.viewport()->height());
}

} // namespace
