/*
 * Checks when the busy box appears, whose text and Cancel state it shows as indicators nest, and
 * when the frame's input is switched off and on. The delay rule is first tried alone with explicit
 * tick counts, then through CBusyIndicator objects, whose construction and destruction open and
 * close the nesting under a manual clock. The fixture's hook appends to a list, in which {true,
 * false} stands for one outermost nesting from its start to its end.
 */
#include "controls/busy/busyindicator.h"

#include "controls/busy/busydlg.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "tests/platform/ui/uitest.h"

#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

TEST(BusyDelay, RuleOnWrappingTicks)
{
    struct Row {
        const char *what;
        DWORD start; // when the first entry began (delay `outer`)
        int outer;
        DWORD nestedAt; // ms after start
        int inner;
        DWORD expectNested;    // the nested entry's delay
        DWORD expectRemaining; // the outer entry shown again at nestedAt + 100
    };
    // The box is due at the earlier of the outer entry's show time and the nested one's. In the
    // second row the outer is due at 1000 + 2000 = 3000 and the inner, starting at 1500, at 11500:
    // 3000 wins, so 1500 ms are left, and 1400 a hundred ms later. In the first wrapping row the
    // start lies 1000 ms before the wrap; the inner begins 500 ms before it and is due 500 ms
    // after it, which is still 1000 ms.
    const Row rows[] = {
        {"inner at once shows the box", 1000, 5, 1000, 0, 0, 0},
        {"inner longer than the outer waits for the outer's time", 1000, 2, 500, 10, 1500, 1400},
        {"inner shorter than the outer brings the time forward", 1000, 5, 1000, 1, 1000, 900},
        {"inner after the show time shows at once", 1000, 1, 1500, 3, 0, 0},
        {"the outer shown again waits for the earlier time", 1000, 5, 200, 4, 4000, 3900},
        {"the tick count wraps inside the delay", 0xFFFFFC18u, 5, 500, 1, 1000, 900},
        {"the tick count wraps: time left counted across it", 0xFFFFFF00u, 3, 100, 2, 2000, 1900},
        {"wrapped and past the show time", 0xFFFFFF00u, 1, 2000, 5, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        BusyDelay delay;
        EXPECT_EQ(delay.First(r.start, r.outer), DWORD(r.outer) * 1000);
        EXPECT_FALSE(delay.IsShown());
        // The DWORD sum wraps modulo 2^32, which is how the rows with a high start value get past
        // zero.
        EXPECT_EQ(delay.Nested(r.start + r.nestedAt, r.inner), r.expectNested);
        EXPECT_EQ(delay.Remaining(r.start + r.nestedAt + 100), r.expectRemaining);
    }
    // A delay of 0 counts as shown from the start, so a nested entry asking for 9 seconds gets 0:
    // the box is already up.
    BusyDelay atOnce;
    EXPECT_EQ(atOnce.First(5, 0), 0u);
    EXPECT_TRUE(atOnce.IsShown());
    EXPECT_EQ(atOnce.Nested(6, 9), 0u);
}

class BusyIndicatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame.resize(600, 400);
        frame.show();
        uitest::App().SetMainWnd(&frame);
        // The lambda captures this, so TearDown has to put the previous hook back before the
        // fixture goes; otherwise a later indicator would call into a dead object.
        previousHook = RegisterEnableFrameInput([this](bool busy) { greying.push_back(busy); });
    }
    void TearDown() override
    {
        RegisterEnableFrameInput(previousHook);
        // The frame is a member and is about to be destroyed, so the application must not keep
        // pointing to it.
        uitest::App().SetMainWnd(nullptr);
    }
    // The main-thread box when it exists (asking GetBusyWindow would make one).
    CBusyDlg *box()
    {
        // A dialog that reports IsDestroyed is passed over, so a box already closed but still
        // listed by Qt counts as no box.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dlg = dynamic_cast<CBusyDlg *>(w))
                if (!dlg->IsDestroyed())
                    return dlg;
        return nullptr;
    }
    bool visible() { return box() && box()->isVisible(); }
    QString text() { return box() ? box()->GetDlgItemText(IDC_BUSY_MESSAGE).qstring() : QString("<no box>"); }
    // Call this only while a box exists: visible and text cope with a missing one, this does not.
    QPushButton *cancel() { return qobject_cast<QPushButton *>(box()->GetDlgItem(IDCANCEL)); }

    uitest::AppReady ready;
    uitest::ManualClock clock;
    QMainWindow frame;
    EnableFrameInputHook previousHook;
    std::vector<bool> greying;
};

TEST_F(BusyIndicatorTest, DelayHidesQuickWork)
{
    {
        CBusyIndicator busy(CString("Merging file ... please wait."), 1);
        clock.Advance(500);
        EXPECT_FALSE(visible());
    }
    EXPECT_EQ(box(), nullptr) << "the box goes with the last entry";
    {
        CBusyIndicator busy(CString("Merging file ... please wait."), 1);
        clock.Advance(999);
        EXPECT_FALSE(visible());
        clock.Advance(1);
        EXPECT_TRUE(visible());
        EXPECT_EQ(text(), "Merging file ... please wait.");
        EXPECT_FALSE(box()->isActiveWindow()) << "shown without activation";
        EXPECT_TRUE(box()->windowFlags() & Qt::FramelessWindowHint);
        clock.Advance(2000);
    }
    // The first indicator ended without its box ever showing, yet it gives a pair too: the input
    // is switched off at once, whatever the delay.
    EXPECT_EQ(greying, (std::vector<bool>{true, false, true, false}));
}

TEST_F(BusyIndicatorTest, NestedEntriesFollowTheDelayRule)
{
    {
        CBusyIndicator outer(CString("outer"), 5);
        clock.Advance(1000);
        {
            CBusyIndicator inner(CString("inner"), 0);
            EXPECT_TRUE(visible());
            EXPECT_EQ(text(), "inner");
            clock.Advance(1000);
        }
        // The outer entry alone would be due at 5000 ms and the clock stands at 2000, but a box
        // once shown stays up for the rest of the nesting.
        EXPECT_TRUE(visible()) << "the box is already shown";
        EXPECT_EQ(text(), "outer");
    }
    {
        CBusyIndicator outer(CString("outer"), 2);
        CBusyIndicator inner(CString("inner"), 10);
        // Both begin at the same tick, so the outer's 2 seconds decide when the box appears, while
        // the text is the inner's because it is on top.
        clock.Advance(1999);
        EXPECT_FALSE(visible());
        clock.Advance(1);
        EXPECT_TRUE(visible());
        EXPECT_EQ(text(), "inner");
    }
    EXPECT_EQ(greying, (std::vector<bool>{true, false, true, false}));
}

TEST_F(BusyIndicatorTest, OuterEndedFirstLeavesWithTheInner)
{
    // Held by pointer so that the outer can end before the inner, an order that plain scopes
    // cannot give.
    auto outer = std::make_unique<CBusyIndicator>(CString("outer"), 0);
    auto inner = std::make_unique<CBusyIndicator>(CString("inner"), 0);
    outer.reset();
    EXPECT_TRUE(visible());
    EXPECT_EQ(text(), "inner");
    // Ending the outer first must not switch the input back on; that waits until the last entry
    // has gone.
    EXPECT_EQ(greying, (std::vector<bool>{true}));
    inner.reset();
    EXPECT_EQ(box(), nullptr);
    EXPECT_EQ(greying, (std::vector<bool>{true, false}));
    // The emptied outer entry left with the inner one: a new nesting starts afresh.
    CBusyIndicator again(CString("again"), 1);
    EXPECT_FALSE(visible());
}

TEST_F(BusyIndicatorTest, MessagelessIndicatorOnlyGreys)
{
    CBusyIndicator outer(CString("outer"), 0);
    {
        // An indicator without a message takes part in the nesting count but puts nothing on the
        // box, so SetText has no effect on it and the outer's text stays.
        CBusyIndicator silent{CString()};
        EXPECT_EQ(text(), "outer");
        EXPECT_FALSE(silent.IsCancelled());
        silent.SetText(CString("ignored"));
        EXPECT_EQ(text(), "outer");
    }
    EXPECT_EQ(text(), "outer");
    EXPECT_EQ(greying, (std::vector<bool>{true}));
    {
        CBusyIndicator alone{CString()};
    }
    EXPECT_EQ(greying, (std::vector<bool>{true})) << "the nesting still counts the outer one";
}

TEST_F(BusyIndicatorTest, HeightEndsAboveCancelWhenCancelIsNotAllowed)
{
    const ui::DialogUnits &units = ui::DialogUnits::Standard();
    {
        CBusyIndicator busy(CString("with Cancel"), 0, false, true);
        EXPECT_EQ(box()->size(), QSize(units.X(186), units.Y(51)));
        EXPECT_TRUE(cancel()->isEnabled());
    }
    {
        CBusyIndicator busy(CString("without Cancel"), 0, false, false);
        // The box is cut from 51 to 30 units high to leave out the button, which still exists and
        // is disabled.
        EXPECT_EQ(box()->size(), QSize(units.X(186), units.Y(30)));
        EXPECT_FALSE(cancel()->isEnabled());
    }
}

TEST_F(BusyIndicatorTest, SetTextShowsAtOnceAndKeepsAPressedCancel)
{
    CBusyIndicator busy(CString("Connecting to lab ... please wait."), 5, false, true);
    EXPECT_FALSE(visible());
    // Setting a text ends the wait: the box appears although the clock has not moved and 5 seconds
    // were asked for.
    busy.SetText(CString("Sending ..."));
    EXPECT_TRUE(visible());
    EXPECT_EQ(text(), "Sending ...");
    QTest::mouseClick(cancel(), Qt::LeftButton);
    EXPECT_TRUE(busy.IsCancelled());
    EXPECT_FALSE(cancel()->isEnabled()) << "greyed once pressed";
    busy.SetText(CString("Still sending ..."));
    EXPECT_TRUE(busy.IsCancelled());
    EXPECT_FALSE(cancel()->isEnabled());
    busy.SetText(CString());
    EXPECT_EQ(text(), "Still sending ...") << "no message keeps the text";
}

TEST_F(BusyIndicatorTest, CoveredIndicatorAnswersItsNotedCancel)
{
    CBusyIndicator outer(CString("outer"), 0, false, true);
    // The press belongs to the outer entry. When the inner covers it, the state is kept with that
    // entry and the button starts enabled for the inner; when the inner leaves, text and pressed
    // state go back into the box.
    QTest::mouseClick(cancel(), Qt::LeftButton);
    {
        CBusyIndicator inner(CString("inner"), 0, false, true);
        EXPECT_TRUE(outer.IsCancelled()) << "noted when covered";
        EXPECT_FALSE(inner.IsCancelled());
        EXPECT_TRUE(cancel()->isEnabled());
        outer.SetText(CString("outer, later"));
        EXPECT_EQ(text(), "inner") << "a covered indicator's text waits for its turn";
    }
    EXPECT_EQ(text(), "outer, later");
    EXPECT_TRUE(outer.IsCancelled()) << "restored into the box";
    EXPECT_FALSE(cancel()->isEnabled());
}

TEST_F(BusyIndicatorTest, BoxAnswersItsPrivateMessages)
{
    CBusyDlg *dlg = static_cast<CBusyDlg *>(GetBusyWindow(false));
    ASSERT_NE(dlg, nullptr);
    BusyEntry entry{CString("by message"), true, true, false};
    // The entry travels as a pointer in lParam, so it has to stay alive for the whole call. It
    // arrives already cancelled, which is why the query answers 1 without a click.
    dlg->SendMessage(WM_BUSY_SHOW, 0, reinterpret_cast<LPARAM>(&entry));
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->SendMessage(WM_BUSY_QUERY_CANCEL), 1) << "takes the entry's cancelled state";
    EXPECT_FALSE(cancel()->isEnabled());
    // A null entry hides the box and also clears its text and cancelled state, so nothing carries
    // over to the next entry.
    dlg->SendMessage(WM_BUSY_SHOW, 0, 0);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->SendMessage(WM_BUSY_QUERY_CANCEL), 0);
    EXPECT_EQ(dlg->GetDlgItemText(IDC_BUSY_MESSAGE), CString());
    // No indicator holds this box, so the test destroys it itself; left alive, it would be found
    // by box() in a later test.
    dlg->DestroyWindow();
}

} // namespace
