/*
 * Checks the application object: the settings it makes at start, its handling of exceptions that
 * escape an event handler, the order in which keys pass hooks, windows and shortcuts, and its idle
 * work. The key tests send QTest events to real widgets and count who saw them. The idle tests
 * give a ui::IdleDriver a recording callback and move time by a manual clock. The tests work on
 * the application of uitest::App(), so a hook added by one must be removed again.
 */
#include "platform/ui/window/winapp.h"

#include "platform/ui/window/idledriver.h"
#include "platform/ui/window/keys.h"
#include "platform/ui/window/wnd.h"
#include "tests/platform/ui/uitest.h"

#include <QLineEdit>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <stdexcept>
#include <QTest>
#include <QVBoxLayout>
#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

class TestApplication : public ::testing::Test {
protected:
    void SetUp() override { app = &uitest::App(); }
    ui::WinApp *app = nullptr;
};

TEST_F(TestApplication, ConstructionSetsTheRunEnvironment)
{
    // The "%g" format uses the decimal sign of the C numeric locale, so a locale with a decimal
    // comma would print "2,5" here.
    char text[32];
    std::snprintf(text, sizeof text, "%g", 2.5);
    EXPECT_STREQ(text, "2.5");
    EXPECT_EQ(app->style()->objectName().toLower(), "fusion");
    EXPECT_EQ(app->font().family(), "DejaVu Sans");
    EXPECT_EQ(app->font().pointSize(), 8);
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_DisableHighDpiScaling));
    EXPECT_FALSE(app->quitOnLastWindowClosed());
    EXPECT_EQ(app->GetAppName(), "Tessalin");
    EXPECT_EQ(ui::AfxGetApp(), app);
}

TEST_F(TestApplication, NotifyIsTheLastNet)
{
    // An object outside the window layer whose event handling throws.
    class Throwing : public QObject {
    public:
        bool event(QEvent *) override { throw std::runtime_error("unguarded handler"); }
    };
    uitest::ScriptedPrompter prompter;
    Throwing object;
    QEvent event(QEvent::User);
    // The exception does not reach this line: it is caught during delivery, its text goes to the
    // prompter, and the event is answered with false.
    EXPECT_FALSE(QCoreApplication::sendEvent(&object, &event)) << "the event counts as not handled";
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "unguarded handler");
    bool ran = false;
    // A timer that still fires shows that the event loop goes on working after the exception.
    QTimer::singleShot(0, [&] { ran = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }));
}

// A view that takes F5 in pre-translation, as views do with their own keys.
class KeyView : public ui::Wnd {
public:
    int pretranslated = 0;
    int keyDowns = 0;

    bool PreTranslateMessage(const ui::Msg &msg) override
    {
        // Function keys have consecutive codes, so VK_F1 + 4 is F5. Returning true consumes the
        // key; false lets it travel on.
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_F1 + 4) {
            ++pretranslated;
            return true;
        }
        return false;
    }

protected:
    void OnKeyDown(UINT, UINT, UINT) override { ++keyDowns; }
};

TEST_F(TestApplication, PreTranslatingWindowConsumesAKeyThatIsAlsoAShortcut)
{
    QWidget top;
    auto *layout = new QVBoxLayout(&top);
    auto *view = new KeyView;
    auto *edit = new QLineEdit;
    layout->addWidget(view);
    layout->addWidget(edit);
    int fired = 0;
    QShortcut f5(QKeySequence(Qt::Key_F5), &top);
    QObject::connect(&f5, &QShortcut::activated, [&] { ++fired; });
    QShortcut f6(QKeySequence(Qt::Key_F6), &top);
    QObject::connect(&f6, &QShortcut::activated, [&] { ++fired; });
    top.show();
    top.activateWindow();
    // A shortcut of this kind fires only in the active window. Without this wait, the later check
    // that F5 fired nothing would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
    view->setFocusPolicy(Qt::StrongFocus);
    view->setFocus();

    QTest::keyClick(view, Qt::Key_F5);
    EXPECT_EQ(view->pretranslated, 1) << "once per key";
    EXPECT_EQ(fired, 0) << "the shortcut must not fire";
    EXPECT_EQ(view->keyDowns, 0) << "a consumed key is not delivered";

    QTest::keyClick(view, Qt::Key_F6);
    EXPECT_EQ(fired, 1) << "keys the view does not take still reach shortcuts";
    QTest::keyClick(view, Qt::Key_X);
    EXPECT_EQ(view->keyDowns, 1);
    EXPECT_EQ(view->pretranslated, 1);

    // The edit is a sibling of the view, not its child, so the view is not asked about this F5 and
    // the shortcut takes it, raising fired from 1 to 2.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F5);
    EXPECT_EQ(fired, 2) << "the walk goes up from the receiver only";
}

TEST_F(TestApplication, HooksRunInOrderBeforeTheWindowWalk)
{
    std::vector<int> seen;
    // The first argument sets the place in the order: this hook is added first, yet runs after the
    // one added below with 1.
    const int second = app->AddPreTranslateHook(2, [&](QObject *, QEvent *, const ui::Msg &msg) {
        seen.push_back(2);
        // A letter's virtual-key code is its capital, so this consumes the Q key, which is why "q"
        // is missing from the edit's text.
        return msg.wParam == 'Q' ? ui::WinApp::HookAnswer::Consume : ui::WinApp::HookAnswer::Pass;
    });
    const int first = app->AddPreTranslateHook(1, [&](QObject *, QEvent *, const ui::Msg &) {
        seen.push_back(1);
        return ui::WinApp::HookAnswer::Pass;
    });
    QLineEdit edit;
    edit.show();
    QTest::keyClick(&edit, Qt::Key_Q);
    QTest::keyClick(&edit, Qt::Key_W);
    // Both hooks write to the local variable seen, so they must be gone before the test ends. The
    // E typed afterwards adds nothing to seen.
    app->RemovePreTranslateHook(first);
    app->RemovePreTranslateHook(second);
    QTest::keyClick(&edit, Qt::Key_E);
    EXPECT_EQ(edit.text(), "we");
    // Key down and key up of each key: Q, then W.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 1, 2, 1, 2, 1, 2}));
}

class IdleTest : public TestApplication {
protected:
    void SetUp() override
    {
        TestApplication::SetUp();
        // Records each count and answers whether another call is wanted. With wanted at 0 it says
        // yes to count 0 and no to count 1, so a plain round gives the counts 0 and 1.
        m_idle = std::make_unique<ui::IdleDriver>([this](long count) {
            calls.push_back(count);
            if (wanted > 0) {
                --wanted;
                return true;
            }
            return count == 0;
        });
    }
    // Runs the event loop until the driver rests. The limit on passes turns a driver that never
    // rests into a failed test instead of a hang.
    void runQueue()
    {
        // The 0 ms timer runs once per pass over an otherwise empty queue.
        for (int pass = 0; pass < 100000 && m_idle->IsArmed(); ++pass)
            QCoreApplication::processEvents();
        ASSERT_FALSE(m_idle->IsArmed());
    }
    // Declared before m_idle, so it is made before the driver and destroyed after it.
    uitest::ManualClock clock;
    std::unique_ptr<ui::IdleDriver> m_idle;
    std::vector<long> calls;
    int wanted = 0;
};

TEST_F(IdleTest, RecursEvery250MillisecondsAndRestsBetween)
{
    m_idle->Arm();
    runQueue();
    EXPECT_EQ(calls, (std::vector<long>{0, 1}));
    EXPECT_FALSE(m_idle->IsArmed()) << "no idle timer stays armed";
    EXPECT_TRUE(m_idle->IsRearmPending()) << "only the re-arm waits";

    calls.clear();
    // Tests both sides of the limit: nothing runs at 249 ms, and one more millisecond starts the
    // next round.
    clock.Advance(249);
    QCoreApplication::processEvents();
    EXPECT_TRUE(calls.empty());
    clock.Advance(1);
    runQueue();
    EXPECT_EQ(calls, (std::vector<long>{0, 1}));
    calls.clear();
    clock.Advance(250);
    runQueue();
    EXPECT_EQ(calls, (std::vector<long>{0, 1}));
}

TEST_F(IdleTest, AThousandChainedRequestsAllRun)
{
    wanted = 1000;
    m_idle->Arm();
    runQueue();
    // The counts 0 to 999 use up the 1000 requests; the call with count 1000 finds none left and
    // answers false, which makes 1001 calls.
    ASSERT_EQ(calls.size(), 1001u);
    EXPECT_EQ(calls.back(), 1000);
    calls.clear();
    wanted = 1000;
    // Does the whole chain within this call, with no pass of the event loop in between.
    m_idle->RunUntilDone();
    EXPECT_EQ(calls.size(), 1001u);
}

TEST_F(IdleTest, InputArmsTheApplicationsIdle)
{
    ui::IdleDriver &idle = app->Idle();
    // Brings the idle work to rest first, so that the armed state seen below comes from the new
    // window and its key press.
    app->RunIdleUntilDone();
    EXPECT_FALSE(idle.IsArmed());
    QLineEdit edit;
    edit.show();
    QTest::keyClick(&edit, Qt::Key_A);
    EXPECT_TRUE(idle.IsArmed());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !idle.IsArmed(); }, 5000));
}

} // namespace
