/*
 * Checks a control that hands drawing, mouse and key input to an optional owner object and uses
 * its own virtual hooks when there is none. The parent, the owner and the control write short
 * texts into one shared log, so comparing it with an expected list proves the order of calls and
 * the absence of others. Drawing is counted in the owner instead, which keeps paints out of those
 * lists. In the fixture tests a manual clock drives delayed redraws and timers, and events are
 * processed afterwards so that queued paints arrive before the counts are read. Registration and
 * subclassing are tested without the fixture.
 */
#include "controls/widgets/ownerctl.h"

#include "controls/widgets/ownercellctl.h"

#include "controls/appchannel.h"
#include "platform/ui/dialogs/dialogtemplate.h"
#include "tests/platform/ui/uitest.h"

#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// A parent that logs the notification records of its children.
class LoggingParent : public ui::Wnd {
public:
    explicit LoggingParent(Log *log) : m_log(log) {}

protected:
    bool OnNotify(NMHDR &record, LRESULT &) override
    {
        // The code must print as a signed number: the expected texts hold "notify -2", where an
        // unsigned 32-bit value would give 4294967294.
        m_log->push_back("notify " + std::to_string(record.code));
        return true;
    }

private:
    Log *m_log;
};

class Owner : public COwnerCtlOwner {
public:
    explicit Owner(Log *log) : m_log(log) {}
    void OwnerDraw(ownerctl::Core *, CDC *, const CRect &client, const CRect &update) override
    {
        // Counted before the possible throw, so a failed drawing still counts as one.
        ++draws;
        lastClient = client;
        lastUpdate = update;
        if (throwOnDraw)
            throw std::runtime_error("drawing failed");
    }
    void OwnerLButtonDown(ownerctl::Core *, UINT, CPoint) override { m_log->push_back("owner ldown"); }
    void OwnerLButtonUp(ownerctl::Core *, UINT, CPoint) override { m_log->push_back("owner lup"); }
    void OwnerLButtonDblClk(ownerctl::Core *, UINT, CPoint) override { m_log->push_back("owner ldbl"); }
    void OwnerRButtonDown(ownerctl::Core *, UINT, CPoint) override { m_log->push_back("owner rdown"); }
    void OwnerRButtonUp(ownerctl::Core *, UINT, CPoint) override { m_log->push_back("owner rup"); }
    void OwnerKeyDown(ownerctl::Core *, UINT vk, UINT, UINT) override
    {
        m_log->push_back("owner key " + std::to_string(vk));
    }

    int draws = 0;
    bool throwOnDraw = false;
    CRect lastClient;
    CRect lastUpdate;

private:
    Log *m_log;
};

// A control whose own hooks log, to show they are skipped when there is an owner.
class Logged : public COwnerCtl {
public:
    Logged(COwnerCtlOwner *owner, Log *log) : COwnerCtl(owner), m_log(log) {}
    // The button-up hook is not overridden, so without an owner a release leaves just the parent's
    // notification in the log.
    void CtlLButtonDown(UINT, CPoint) override { m_log->push_back("hook ldown"); }
    void CtlKeyDown(UINT vk, UINT, UINT) override { m_log->push_back("hook key " + std::to_string(vk)); }
    void CtlTimer(UINT_PTR id) override { m_log->push_back("timer " + std::to_string(id)); }
    void CtlSetFocus(QWidget *) override { m_log->push_back("hook setfocus"); }
    void InitCtl() override { m_log->push_back("init"); }
    int OnEvent(EventSource *, Event &) override
    {
        m_log->push_back("event");
        return 0;
    }

private:
    Log *m_log;
};

// Member order matters: the log comes before the parent, owner and control that keep pointers to
// it, and the control comes last so that it is destroyed before everything it refers to.
class OwnerCtlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent.resize(200, 100);
        ctl.Create(0, CRect(10, 10, 110, 60), &parent, 77);
        parent.show();
        // Handles the paints caused by showing the windows, so that the resets below give each
        // test a zero count and an empty log.
        QCoreApplication::processEvents();
        owner.draws = 0;
        log.clear();
    }
    void sendMouse(QEvent::Type type, Qt::MouseButton button)
    {
        // A release carries no held buttons because Qt reports the state after the event, while a
        // press or double click includes its own button.
        QMouseEvent event(type, QPointF(5, 5), QPointF(5, 5), QPointF(ctl.mapToGlobal(QPoint(5, 5))), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
        QCoreApplication::sendEvent(&ctl, &event);
    }

    uitest::AppReady app;
    uitest::ManualClock clock;
    uitest::ScriptedPrompter prompter;
    Log log;
    LoggingParent parent{&log};
    Owner owner{&log};
    Logged ctl{&owner, &log};
};

TEST_F(OwnerCtlTest, ButtonsNotifyTheParentBeforeTheOwnerAndDoubleClicksDoNot)
{
    sendMouse(QEvent::MouseButtonPress, Qt::LeftButton);
    sendMouse(QEvent::MouseButtonRelease, Qt::LeftButton);
    // Qt sends a double click in place of the second press. It reaches the owner without a
    // notification, yet the release after it notifies the parent like any other.
    sendMouse(QEvent::MouseButtonDblClick, Qt::LeftButton);
    sendMouse(QEvent::MouseButtonRelease, Qt::LeftButton);
    sendMouse(QEvent::MouseButtonPress, Qt::RightButton);
    sendMouse(QEvent::MouseButtonRelease, Qt::RightButton);
    EXPECT_EQ(log, (Log{"notify -2", "owner ldown", "notify -3", "owner lup", "owner ldbl", "notify -3", "owner lup",
                        "notify -5", "owner rdown", "notify -6", "owner rup"}))
        << "the own hooks are never called beside the owner";
}

TEST_F(OwnerCtlTest, WithoutOwnerTheHooksTakeInputAndTheWheelIsHandled)
{
    Logged plain(nullptr, &log);
    plain.Create(0, CRect(0, 0, 50, 50), &parent, 5);
    plain.show();
    QTest::mouseClick(&plain, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::keyClick(&plain, Qt::Key_Left);
    EXPECT_EQ(log, (Log{"notify -2", "hook ldown", "notify -3", "hook key 37"}));

    QWheelEvent wheel(QPointF(3, 3), QPointF(plain.mapToGlobal(QPoint(3, 3))), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Cleared first so that acceptance seen below cannot be left over from constructing the event.
    wheel.setAccepted(false);
    QCoreApplication::sendEvent(&plain, &wheel);
    EXPECT_TRUE(wheel.isAccepted()) << "the wheel counts as handled though nobody does anything";
}

TEST_F(OwnerCtlTest, DelayedRedrawIsOneShotRestartedAndCancelledByPaint)
{
    struct Case {
        const char *what;
        std::vector<UINT> delays; // RedrawCtlAfter calls in a row
        bool paintBefore;         // a paint arrives before the timer
        qint64 advance;           // then the clock moves
        // State right after the advance: with delays 100 and 300 and an advance of 150, the first
        // deadline has passed without a paint and the second request is still waiting.
        bool pendingAfter;
        int paintsAfter; // paints from the timer
    };
    const Case cases[] = {
        {"one request paints once after its delay", {100}, false, 100, false, 1},
        {"not yet due", {100}, false, 99, true, 0},
        {"the later of two requests wins", {100, 300}, false, 150, true, 0},
        {"the later request paints once", {100, 300}, false, 300, false, 1},
        {"a paint cancels the pending redraw", {100}, true, 500, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (UINT ms : c.delays)
            ctl.RedrawCtlAfter(ms);
        if (c.paintBefore) {
            // repaint() paints before it returns, so the pending flag can be checked at once.
            ctl.repaint();
            EXPECT_FALSE(ctl.IsRedrawPending());
        }
        // Reset after the forced paint, so that only paints from the timer are counted.
        owner.draws = 0;
        clock.Advance(c.advance);
        QCoreApplication::processEvents();
        EXPECT_EQ(ctl.IsRedrawPending(), c.pendingAfter);
        EXPECT_EQ(owner.draws, c.paintsAfter);
        // Lets a waiting redraw fire and leaves nothing pending for the next case. The count is
        // cumulative: "not yet due" goes from 0 to max(0, 1) = 1, a finished redraw stays at 1 and
        // a cancelled one at 0.
        clock.Advance(1000);
        QCoreApplication::processEvents();
        EXPECT_EQ(owner.draws, std::max(c.paintsAfter, c.pendingAfter ? 1 : 0)) << "never a second paint";
    }
}

TEST_F(OwnerCtlTest, ForeignTimersReachCtlTimerAndLeaveTheRedrawPending)
{
    ctl.RedrawCtlAfter(100);
    ctl.SetTimer(7, 30);
    // 40 passes the 30 period once but neither its second tick at 60 nor the redraw due at 100,
    // hence a single log entry.
    clock.Advance(40);
    EXPECT_EQ(log, (Log{"timer 7"}));
    EXPECT_TRUE(ctl.IsRedrawPending());
    ctl.KillTimer(7);
}

TEST_F(OwnerCtlTest, RedrawNowDrawsTheWholeClientAtOnceAndDrawingFailuresAreDropped)
{
    ctl.RedrawCtlNow();
    // No events are processed in between, so this count shows that the drawing happened inside the
    // call.
    EXPECT_EQ(owner.draws, 1);
    // The control was created at (10, 10, 110, 60); client coordinates start at zero, which leaves
    // 100 by 50.
    EXPECT_EQ(owner.lastClient, CRect(0, 0, 100, 50));
    EXPECT_EQ(owner.lastUpdate, owner.lastClient);

    owner.throwOnDraw = true;
    ctl.RedrawCtlNow();
    ctl.repaint();
    // One successful drawing plus two that threw.
    EXPECT_EQ(owner.draws, 3);
    EXPECT_TRUE(prompter.boxes.empty()) << "drawing exceptions are swallowed";
}

TEST_F(OwnerCtlTest, EnablingRepaintsWithoutErasing)
{
    // With this attribute and no automatic fill, Qt does not clear the background before a paint,
    // so the drawing code has to cover the whole update area.
    EXPECT_TRUE(ctl.testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_FALSE(ctl.autoFillBackground());
    // Disabling comes first so that the enabling after it is a real change of state.
    for (bool enable : {false, true}) {
        SCOPED_TRACE(enable ? "enable" : "disable");
        owner.draws = 0;
        ctl.EnableWindow(enable);
        QCoreApplication::processEvents();
        EXPECT_EQ(owner.draws, 1);
    }
}

TEST_F(OwnerCtlTest, FocusGoesToTheHooksNeverToTheOwner)
{
    ctl.setFocusPolicy(Qt::StrongFocus);
    // Qt gives a widget keyboard focus only inside the active window, so the parent is activated
    // before setFocus().
    parent.activateWindow();
    ctl.setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(&ctl, Qt::Key_Down);
    EXPECT_EQ(log, (Log{"hook setfocus", "owner key 40"}));
}

TEST_F(OwnerCtlTest, AttachedToTheApplicationChannelUntilDestroyed)
{
    // A separate log, because the fixture's control records its events in the shared one.
    Log own;
    auto *attached = new Logged(nullptr, &own);
    // The control has had no Create call, so the event shows that construction alone attaches it
    // to the channel.
    AppChannel().Broadcast(Event());
    EXPECT_EQ(own, (Log{"event"}));
    attached->DestroyWindow();
    AppChannel().Broadcast(Event());
    EXPECT_EQ(own, (Log{"event"})) << "a destroyed window takes no events while it waits for deletion";
    // Carries out the deferred deletion here, while the log the control points to still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(OwnerCtlClass, RegisteredItemsAreSubclassedThenInitialised)
{
    uitest::AppReady app;
    EXPECT_TRUE(RegisterOwnerCtlClass());
    EXPECT_TRUE(RegisterOwnerCtlClass()) << "a second registration finds the class";
    EXPECT_TRUE(RegisterOwnerCellCtlClass());
    ui::Wnd dialog;
    QWidget *item = ui::ControlFactory::Make(CString("HVZOWNERCTL"), &dialog);
    ASSERT_NE(item, nullptr);
    EXPECT_NE(ui::ControlFactory::Make(CString("hvzOwnerCellCtl"), &dialog), nullptr);
    ui::SetDlgCtrlID(item, 1200);

    Log log;
    Logged missing(nullptr, &log);
    // No item of the dialog was given id 1201, so the call reports 0.
    EXPECT_EQ(missing.SubclassOwnerCtl(1201, &dialog), 0);
    EXPECT_TRUE(log.empty()) << "no InitCtl after a failed subclass";

    auto *ctl = new Logged(nullptr, &log);
    EXPECT_EQ(ctl->SubclassOwnerCtl(1200, &dialog), 1);
    EXPECT_EQ(log, (Log{"init"}));
    // The id now leads to the new control instead of the item the factory made.
    EXPECT_EQ(ui::GetDlgItem(&dialog, 1200), ctl);
    EXPECT_EQ(ctl->GetDlgCtrlID(), 1200u);
}

} // namespace
