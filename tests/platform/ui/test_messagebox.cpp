/*
 * Tests message boxes from the flags down to the button that answers them, then the wait cursor
 * and the delayed beep. ui::MessageBox blocks until it is answered, so withBox starts a timer
 * first, and the timer inspects and closes the real QMessageBox from inside the waiting call.
 * Where no real box is wanted, a ScriptedPrompter gives the answers and records boxes and beeps.
 */
#include "platform/ui/messagebox.h"

#include "platform/ui/prompter.h"
#include "platform/ui/strings.h"
#include "tests/platform/ui/uitest.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QPushButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs `act` on the first message box that opens, while ui::MessageBox waits for it.
int withBox(UINT flags, const std::function<void(QMessageBox &)> &act)
{
    uitest::App();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            // Top-level widgets include hidden ones, so a box counts only once it is visible.
            if (box && box->isVisible()) {
                // Stops before acting, so that events handled inside `act` cannot start it a
                // second time.
                poll.stop();
                act(*box);
                return;
            }
        }
    });
    // Has to run before the call below, which returns only when `act` has closed the box.
    poll.start(1);
    return ui::MessageBox(nullptr, "Question?", "Caption", flags);
}

TEST(MessageBox, FlagTable)
{
    struct Case {
        const char *what;
        UINT flags;
        QList<int> buttons;
        QMessageBox::Icon icon;
        int defaultId;
        int pressed;
    };
    // The last row asks for the third button of a box with two, and the default falls back to the
    // first, IDRETRY.
    const Case cases[] = {
        {"ok", MB_OK, {IDOK}, QMessageBox::NoIcon, IDOK, IDOK},
        {"ok cancel, error", MB_OKCANCEL | MB_ICONERROR, {IDOK, IDCANCEL}, QMessageBox::Critical, IDOK, IDCANCEL},
        {"abort retry ignore",
         MB_ABORTRETRYIGNORE | MB_ICONWARNING,
         {IDABORT, IDRETRY, IDIGNORE},
         QMessageBox::Warning,
         IDABORT,
         IDIGNORE},
        {"yes no cancel, second default",
         MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2,
         {IDYES, IDNO, IDCANCEL},
         QMessageBox::Question,
         IDNO,
         IDNO},
        {"yes no, information", MB_YESNO | MB_ICONINFORMATION, {IDYES, IDNO}, QMessageBox::Information, IDYES, IDYES},
        {"retry cancel, third default is none",
         MB_RETRYCANCEL | MB_ICONSTOP | MB_DEFBUTTON3,
         {IDRETRY, IDCANCEL},
         QMessageBox::Critical,
         IDRETRY,
         IDRETRY},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The description is compared in order. The real box is compared after sorting, since
        // `seen` follows the order of the probing loop.
        EXPECT_EQ(ui::DescribeMessageBox(c.flags).buttons, c.buttons);
        QList<int> seen;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // Both pointers are filled while the box is open and afterwards only compared with each
        // other, not followed.
        QAbstractButton *defaultButton = nullptr;
        QAbstractButton *expectedDefault = nullptr;
        const int answer = withBox(c.flags, [&](QMessageBox &box) {
            // Probes all seven ids, not just the expected ones, so a surplus button fails the test
            // as a missing one does.
            for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO})
                if (box.button(ui::QtMessageBoxButton(id)))
                    seen.push_back(id);
            icon = box.icon();
            defaultButton = static_cast<QAbstractButton *>(box.defaultButton());
            expectedDefault = box.button(ui::QtMessageBoxButton(c.defaultId));
            // The click ends the box and so comes last, after everything has been read from it.
            box.button(ui::QtMessageBoxButton(c.pressed))->click();
        });
        QList<int> expected = c.buttons;
        std::sort(expected.begin(), expected.end());
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(defaultButton, expectedDefault);
        EXPECT_EQ(answer, c.pressed);
    }
}

TEST(MessageBox, EscapeRules)
{
    struct Case {
        const char *what;
        UINT flags;
        int escapeAnswer; // 0: Escape does nothing
    };
    const Case cases[] = {
        {"ok", MB_OK, IDOK},
        {"ok cancel", MB_OKCANCEL, IDCANCEL},
        {"yes no cancel", MB_YESNOCANCEL, IDCANCEL},
        {"yes no", MB_YESNO, 0},
        {"abort retry ignore", MB_ABORTRETRYIGNORE, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ui::DescribeMessageBox(c.flags).escapeAnswer, c.escapeAnswer);
        bool stillOpen = false;
        const int answer = withBox(c.flags, [&](QMessageBox &box) {
            // Tries both ways out without a button, the key and the window's close. A box that
            // allows neither is still visible afterwards.
            QTest::keyClick(&box, Qt::Key_Escape);
            box.close();
            stillOpen = box.isVisible();
            // Without this click ui::MessageBox would keep waiting and the test would hang.
            if (stillOpen) // Windows would wait for a button: press the first one
                box.buttons().first()->click();
        });
        EXPECT_EQ(stillOpen, c.escapeAnswer == 0);
        // For 0 the answer is merely the button that the test itself pressed, so there is nothing
        // to compare.
        if (c.escapeAnswer) {
            EXPECT_EQ(answer, c.escapeAnswer);
        }
    }
}

TEST(MessageBox, AfxMessageBoxUsesTheStringTableAndTheAppName)
{
    uitest::App();
    uitest::ScriptedPrompter prompter;
    // One scripted answer for the one box that AfxMessageBox asks for.
    prompter.answers = {IDNO};
    EXPECT_EQ(ui::AfxMessageBox(ui::IDS_READY, MB_YESNO), IDNO);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Ready");
    EXPECT_EQ(prompter.boxes[0].caption, "Tessalin");
    EXPECT_EQ(prompter.boxes[0].flags, MB_YESNO);
    ui::MessageBeep(MB_ICONWARNING);
    EXPECT_EQ(prompter.beeps, 1);
    CString text("old");
    // InputText answers true and replaces the "old" text with this one.
    prompter.inputAnswer = "new";
    EXPECT_TRUE(ui::InputText(nullptr, "Name", "Enter a name", text));
    EXPECT_EQ(text, "new");
}

} // namespace

namespace {

TEST(WaitCursor, ShowsTheWaitCursorWhileItLives)
{
    uitest::App();
    {
        ui::WaitCursor outer;
        // An assertion that stops the test, because the next line follows the pointer.
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            // Made and destroyed at once. Its end must take away only its own cursor and leave the
            // outer one in force.
            ui::WaitCursor inner;
        }
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr) << "nested cursors unwind one at a time";
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace

TEST(MessageBox, BeepAfterBeepsOnceFromTheEventLoopAfterItsDelay)
{
    uitest::App();
    uitest::ScriptedPrompter prompter;
    QElapsedTimer clock;
    clock.start();
    ui::BeepAfter(200);
    // Nothing has run the event loop yet, so a beep here would have come from inside the call.
    EXPECT_EQ(prompter.beeps, 0) << "the caller goes on before the beep";
    // The limit of 5000 ms turns a beep that never comes into a failure instead of an endless
    // wait.
    while (prompter.beeps == 0 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(prompter.beeps, 1);
    // Only the lower bound is checked, since a busy machine may deliver the beep later than 200
    // ms.
    EXPECT_GE(clock.elapsed(), 200);
}
