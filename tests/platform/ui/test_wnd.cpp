/*
 * Checks the window layer over Qt: how mouse, key, timer and posted messages reach a window's
 * handlers, how windows notify their parents and are destroyed, what happens when a handler
 * throws, and how Qt keys become virtual-key codes. Small subclasses record what their handlers
 * receive, either in a log shared between windows or in lists of their own. The WindowTest fixture
 * provides the application, a scripted prompter that collects message boxes, and flush(), which
 * delivers what waits in the event queue.
 */
#include "platform/ui/window/wnd.h"

#include "platform/ui/window/guard.h"
#include "platform/ui/window/keys.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/strings.h"
#include "tests/platform/ui/uitest.h"

#include <QTest>
#include <QCoreApplication>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace {

// An edit that refuses "/" in its character handler.
class FilterEdit : public ui::EditWnd {
public:
    QString seenWhenFiltering;

protected:
    void OnChar(UINT ch, UINT repeat, UINT flags) override
    {
        if (ch == '/') {
            // Keeps the text as it stands when the slash arrives. Returning without calling the
            // base class is what drops the character.
            seenWhenFiltering = text();
            return;
        }
        ui::EditWnd::OnChar(ch, repeat, flags);
    }
};

// Writes mouse and destroy calls under its name to a log that several windows can share, which
// shows the order between them. Timer ids and user messages are kept per window.
class Recorder : public ui::Wnd {
public:
    explicit Recorder(std::vector<QString> *log, QString name, QWidget *parent = nullptr)
        : ui::Wnd(parent), m_log(log), m_name(std::move(name))
    {
    }
    std::vector<UINT_PTR> timers;
    std::vector<std::pair<UINT, WPARAM>> messages;

protected:
    void OnLButtonDown(UINT, CPoint) override { m_log->push_back(m_name + " down"); }
    void OnLButtonUp(UINT, CPoint) override { m_log->push_back(m_name + " up"); }
    void OnLButtonDblClk(UINT, CPoint) override { m_log->push_back(m_name + " dblclk"); }
    void OnDestroy() override { m_log->push_back(m_name + " destroy"); }
    void OnTimer(UINT_PTR id) override { timers.push_back(id); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Messages from WM_USER upwards are answered here with twice their wParam, so a sender can
        // recognise the answer. Anything lower must go on to the base class, or the window would
        // lose its normal handling.
        if (message >= WM_USER) {
            messages.emplace_back(message, wParam);
            return LRESULT(wParam * 2);
        }
        return ui::Wnd::WindowProc(message, wParam, lParam);
    }

private:
    std::vector<QString> *m_log;
    QString m_name;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { uitest::App(); }
    // Delivers posted events, then carries out the deletions asked for by deleteLater(). The
    // second call names the type because, outside a running event loop, the general call leaves
    // such deletions waiting.
    void flush()
    {
        QCoreApplication::sendPostedEvents(nullptr, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    uitest::ScriptedPrompter prompter;
};

TEST_F(WindowTest, CharacterFilterSeesTheCharacterBeforeTheEditInsertsIt)
{
    FilterEdit edit;
    edit.show();
    QTest::keyClicks(&edit, "a/b");
    EXPECT_EQ(edit.seenWhenFiltering, "a");
    EXPECT_EQ(edit.text(), "ab") << "the slash is filtered, the others inserted once";
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "a") << "a key without text reaches the edit through OnKeyDown's default";
}

TEST_F(WindowTest, DoubleClickDependsOnTheClassStyle)
{
    struct Case {
        const char *what;
        UINT style;
        std::vector<QString> expected;
    };
    // The two styles differ only in the second press: with CS_DBLCLKS it arrives as a
    // double-click, without it as an ordinary press.
    const Case cases[] = {
        {"with CS_DBLCLKS", CS_DBLCLKS, {"w down", "w up", "w dblclk", "w up"}},
        {"without", 0, {"w down", "w up", "w down", "w up"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<QString> log;
        Recorder window(&log, "w");
        window.SetClassStyle(c.style);
        window.resize(50, 50);
        window.show();
        // Qt's order: press, release, double-click (in place of the second press), release.
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseDClick(&window, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(WindowTest, DestroyRunsOnDestroyParentFirstThenDeletes)
{
    std::vector<QString> log;
    auto *top = new Recorder(&log, "top");
    auto *plain = new QWidget(top); // a non-ui widget between windows
    auto *child = new Recorder(&log, "child", plain);
    new Recorder(&log, "grandchild", child);
    new Recorder(&log, "second", top);
    // A QPointer becomes null when its object is deleted, so it can be tested later without
    // touching freed memory.
    QPointer<QWidget> watch = top;
    // The handle is fetched while the child is alive, to be looked up after the destruction.
    const ui::HWND childHandle = child->GetSafeHwnd();

    EXPECT_TRUE(top->DestroyWindow());
    // Each window comes before its descendants, and a whole branch before the next sibling. The
    // plain widget logs nothing but does not stop the walk from reaching the windows below it.
    EXPECT_EQ(log, (std::vector<QString>{"top destroy", "child destroy", "grandchild destroy", "second destroy"}));
    EXPECT_FALSE(top->DestroyWindow()) << "a second call does nothing";
    EXPECT_EQ(ui::WindowFromHandle(childHandle), nullptr) << "handles are given back at once";
    EXPECT_TRUE(watch) << "deletion waits for the loop";
    flush();
    EXPECT_FALSE(watch);
}

TEST_F(WindowTest, DestroyingTheMainWindowEndsTheLoop)
{
    auto *frame = new ui::FrameWnd;
    uitest::App().SetMainWnd(frame);
    EXPECT_EQ(ui::AfxGetMainWnd(), frame);
    // Queued before exec() so that it runs inside the loop. Destroying the main window is what
    // makes exec() return.
    QTimer::singleShot(0, [&] { frame->DestroyWindow(); });
    // The application's own loop, as the program runs: a plain QEventLoop would leave Qt's quit flag
    // set, and every later loop of this process would return at once.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(ui::AfxGetMainWnd(), nullptr);
    flush();
}

TEST_F(WindowTest, PostedMessagesAreRemovedByNumber)
{
    std::vector<QString> log;
    Recorder window(&log, "w");
    window.PostMessage(WM_USER + 1, 1);
    window.PostMessage(WM_USER + 2, 2);
    window.PostMessage(WM_USER + 1, 3);
    // Removes the first and the third message, which share a number, and leaves the second in the
    // queue.
    ui::RemovePostedMessages(&window, WM_USER + 1);
    flush();
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0], std::make_pair(WM_USER + 2, WPARAM(2)));
    // Recorder answers with twice the wParam, 2 * 21 = 42, and no flush is needed.
    EXPECT_EQ(window.SendMessage(WM_USER + 5, 21), 42) << "a sent message answers at once";
}

TEST_F(WindowTest, WorkerPostToADestroyedWindowIsDropped)
{
    std::vector<QString> log;
    auto *window = new Recorder(&log, "w");
    const ui::HWND handle = window->GetSafeHwnd();
    bool postedWhileAlive = false;
    // The worker thread uses the handle instead of the pointer, as a handle can still be looked up
    // when the window is gone. join() ends the thread before the flag is read, so the flag needs
    // no lock.
    std::thread([&] { postedWhileAlive = ui::PostMessage(handle, WM_USER, 7); }).join();
    EXPECT_TRUE(postedWhileAlive);
    flush();
    ASSERT_EQ(window->messages.size(), 1u);

    window->DestroyWindow();
    flush();
    // Starts as true, so only the answer of PostMessage can make it false.
    bool postedWhenDead = true;
    std::thread([&] { postedWhenDead = ui::PostMessage(handle, WM_USER, 8); }).join();
    EXPECT_FALSE(postedWhenDead);
    flush(); // nothing may arrive anywhere (a crash here would be the fault)
}

class Thrower : public ui::Wnd {
public:
    int clicks = 0;

protected:
    void OnLButtonDown(UINT, CPoint) override
    {
        // Counted before the throw, so clicks shows that the handler was entered even though it
        // never finishes.
        ++clicks;
        throw std::runtime_error("handler failed");
    }
};

TEST_F(WindowTest, AThrowingHandlerIsReportedOnceAndTheLoopGoesOn)
{
    Thrower window;
    window.resize(40, 40);
    window.show();
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "handler failed");
    EXPECT_EQ(prompter.boxes[0].caption, "Tessalin");
    // The mask separates the icon bits from the bits for the buttons.
    EXPECT_EQ(prompter.boxes[0].flags & MB_ICONMASK, MB_ICONERROR);

    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }));
    // The handler is called again after its failure, and each throw brings its own box: two
    // clicks, two boxes.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(window.clicks, 2);
    EXPECT_EQ(prompter.boxes.size(), 2u);
}

TEST_F(WindowTest, GuardPolicies)
{
    // Guard answers false when the function threw. Swallow shows no box, ReportAs calls the given
    // function instead of showing one, and Guard without a policy shows a box.
    EXPECT_FALSE(ui::Guard(ui::Policy::Swallow(), [] { throw std::runtime_error("x"); }));
    EXPECT_TRUE(prompter.boxes.empty());
    int custom = 0;
    // Throwing an int shows that the guard does not depend on std::exception.
    ui::Guard(ui::Policy::ReportAs([&] { ++custom; }), [] { throw 5; });
    EXPECT_EQ(custom, 1);
    EXPECT_TRUE(prompter.boxes.empty());
    // Running out of memory is reported with a text from the string table, not with the
    // exception's own what().
    ui::Guard([] { throw std::bad_alloc(); });
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, ui::LoadString(ui::IDS_OUT_OF_MEMORY));
    // With GuardResult the second argument is the value returned when the function throws.
    EXPECT_EQ(ui::GuardResult(ui::Policy::Swallow(), -1, []() -> int { throw 1; }), -1);
}

TEST_F(WindowTest, TimersRunOnTheInjectedClock)
{
    uitest::ManualClock clock;
    std::vector<QString> log;
    Recorder window(&log, "w");
    window.SetTimer(7, 100);
    window.SetTimer(9, 250);
    clock.Advance(99);
    EXPECT_TRUE(window.timers.empty());
    clock.Advance(401);
    // The clock now stands at 500 ms. Timer 7 was due at 100, 200, 300, 400 and 500, timer 9 at
    // 250 and 500. One large step still runs each of these in order of time, and at 500 timer 7
    // comes before 9.
    EXPECT_EQ(window.timers, (std::vector<UINT_PTR>{7, 7, 9, 7, 7, 7, 9}));
    window.timers.clear();
    // The new period counts from now, 500 ms, so the timer is due at 800: not after 299 ms, but
    // after one more.
    window.SetTimer(7, 300); // setting again restarts
    EXPECT_TRUE(window.KillTimer(9));
    // The timer is already gone, so there is nothing to stop and the answer is false.
    EXPECT_FALSE(window.KillTimer(9));
    clock.Advance(299);
    EXPECT_TRUE(window.timers.empty());
    clock.Advance(1);
    EXPECT_EQ(window.timers, (std::vector<UINT_PTR>{7}));
}

TEST_F(WindowTest, NotificationsReachTheParentAndAnswer)
{
    class Parent : public ui::Wnd {
    public:
        Parent()
        {
            // Registered for code -2 from control 12. The value put in result is what NotifyParent
            // returns to the control.
            OnNotifyCode(-2, 12, [this](NMHDR &record, LRESULT &result) {
                from = record.hwndFrom;
                result = 99;
            });
            OnBnClicked(12, [this] { ++clicked; });
        }
        QWidget *from = nullptr;
        int clicked = 0;
    };
    Parent parent;
    auto *control = new ui::Wnd(&parent);
    control->SetDlgCtrlID(12);
    EXPECT_EQ(control->NotifyParent(-2), 99);
    EXPECT_EQ(parent.from, control);
    // Only -2 has a handler, so the result keeps its default of 0.
    EXPECT_EQ(control->NotifyParent(-3), 0) << "nobody handles it";
    EXPECT_TRUE(control->CommandParent(ui::BN_CLICKED));
    EXPECT_EQ(parent.clicked, 1);
    EXPECT_TRUE(ui::PostCommand(parent.GetSafeHwnd(), 12));
    flush();
    EXPECT_EQ(parent.clicked, 2) << "a posted command runs from the queue";
}

TEST_F(WindowTest, EnabledIsTheWindowsOwnFlag)
{
    ui::Wnd parent;
    auto *child = new ui::Wnd(&parent);
    parent.EnableWindow(false);
    // Qt's isEnabled() also takes the parent's state into account, while IsWindowEnabled() reports
    // only what was set on the window itself.
    EXPECT_FALSE(child->isEnabled());
    EXPECT_TRUE(child->IsWindowEnabled());
    EXPECT_FALSE(parent.IsWindowEnabled());
}

TEST_F(WindowTest, BroadcastReachesHiddenDescendants)
{
    std::vector<QString> log;
    Recorder top(&log, "top");
    auto *hidden = new Recorder(&log, "hidden", &top);
    hidden->hide();
    auto *deep = new Recorder(&log, "deep", hidden);
    // The message goes down through all levels, from the hidden child on to its own child, but not
    // to the window where the broadcast starts.
    ui::BroadcastToDescendants(&top, WM_USER + 9, 1);
    EXPECT_EQ(hidden->messages.size(), 1u);
    EXPECT_EQ(deep->messages.size(), 1u);
    EXPECT_TRUE(top.messages.empty());
}

TEST_F(WindowTest, TitleSuffix)
{
    ui::FrameWnd frame;
    EXPECT_TRUE(ui::SetWindowTitleSuffix(&frame, "job 7"));
    EXPECT_EQ(frame.windowTitle(), "Tessalin - job 7");
    // An empty suffix removes the separator too, and a new suffix replaces the old one.
    EXPECT_TRUE(ui::SetWindowTitleSuffix(&frame, ""));
    EXPECT_EQ(frame.windowTitle(), "Tessalin");
    EXPECT_FALSE(ui::SetWindowTitleSuffix(nullptr, "x"));
}

TEST(VirtualKeys, Table)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        UINT vk;
    };
    // A shifted character stands for the key that carries it on a US keyboard: the colon gives the
    // semicolon key, the question mark the slash key and the exclamation mark '1'. The keypad
    // modifier separates the 7 of the number pad from the 7 of the top row.
    const Case cases[] = {
        {Qt::Key_Return, {}, VK_RETURN},
        {Qt::Key_Escape, {}, VK_ESCAPE},
        {Qt::Key_PageUp, {}, VK_PRIOR},
        {Qt::Key_Down, {}, VK_DOWN},
        {Qt::Key_Delete, {}, VK_DELETE},
        {Qt::Key_A, {}, 'A'},
        {Qt::Key_7, {}, '7'},
        {Qt::Key_7, Qt::KeypadModifier, VK_NUMPAD0 + 7},
        {Qt::Key_Slash, Qt::KeypadModifier, VK_DIVIDE},
        {Qt::Key_F12, {}, VK_F1 + 11},
        {Qt::Key_Semicolon, {}, VK_OEM_1},
        {Qt::Key_Colon, {}, VK_OEM_1},
        {Qt::Key_Slash, {}, VK_OEM_2},
        {Qt::Key_Question, {}, VK_OEM_2},
        {Qt::Key_BracketLeft, {}, VK_OEM_4},
        {Qt::Key_Apostrophe, {}, VK_OEM_7},
        {Qt::Key_Exclam, {}, '1'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ui::VkFromQtKey(c.key, c.modifiers), c.vk);
    }
    // Buttons and modifier keys are joined in a single mask, as Windows passes them with mouse
    // messages.
    EXPECT_EQ(ui::MkFlags(Qt::LeftButton | Qt::MiddleButton, Qt::ShiftModifier | Qt::ControlModifier),
              MK_LBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL);
}

} // namespace
