/*
 * Checks how dialogs end and answer keys, how a window is disabled while dialogs over it stay
 * usable, and how the anchor layout and the spin button compute their results. The dialog tests
 * count calls of OnOK and OnCancel in CountingDialog, which passes them on to the base class so
 * that the dialog really closes. The other tests build small widgets directly and compare state,
 * geometry or text after each step.
 */
#include "platform/ui/dialogs/dialog.h"

#include "platform/ui/dialogs/anchorlayout.h"
#include "platform/ui/dialogs/spinbutton.h"
#include "tests/platform/ui/dialogfixture.h"
#include "tests/platform/ui/uitest.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace uitest;

// Counts before handing on to the base class. With refuseCancel set the base OnCancel is skipped,
// so the cancel is counted but the dialog stays open.
class CountingDialog : public ui::Dialog {
public:
    explicit CountingDialog(const ui::DialogTemplate *tpl) : ui::Dialog(tpl) {}
    int oks = 0;
    int cancels = 0;
    bool refuseCancel = false;

protected:
    void OnOK() override
    {
        ++oks;
        ui::Dialog::OnOK();
    }
    void OnCancel() override
    {
        ++cancels;
        if (!refuseCancel)
            ui::Dialog::OnCancel();
    }
};

// Runs `fn` inside the dialog's modal loop.
template <class Fn> void whileModal(QObject *context, Fn fn)
{
    // The queued call waits until an event loop runs, here the one DoModal starts. A direct call
    // would run fn before the dialog was modal.
    QMetaObject::invokeMethod(context, fn, Qt::QueuedConnection);
}

TEST(Dialog, DoModalAnswersTheEndDialogNumber)
{
    App();
    for (int result : {IDOK, IDCANCEL, IDYES, IDNO, IDRETRY}) {
        SCOPED_TRACE(result);
        CountingDialog dialog(&FixtureTemplate());
        // Capturing by reference works because DoModal returns after the call has run, while
        // dialog and result still exist.
        whileModal(&dialog, [&] { dialog.EndDialog(result); });
        EXPECT_EQ(dialog.DoModal(), result);
    }
}

TEST(Dialog, EnterAndEscapeRules)
{
    App();
    using K = ui::ControlKind;
    // Without a default button Enter sends IDOK.
    const ui::DialogTemplate plain{2,
                                   CString("Plain"),
                                   100,
                                   50,
                                   CString("MS Shell Dlg 2"),
                                   8,
                                   false,
                                   true,
                                   {{10, K::Edit, CString(), 5, 5, 60, 12, WS_TABSTOP | WS_BORDER},
                                    {11, K::PushButton, CString("Other"), 5, 25, 40, 14, WS_TABSTOP}}};
    const struct {
        const char *what;
        const ui::DialogTemplate *tpl;
        UINT focus;
        Qt::Key key;
        bool refuseCancel;
        int oks, cancels;
        bool open;
        bool greyOk = false;
    } cases[] = {
        {"Enter in an edit presses the default button", &FixtureTemplate(), IDC_NAME, Qt::Key_Return, false, 1, 0,
         false},
        {"Enter on a push button presses it", &FixtureTemplate(), IDCANCEL, Qt::Key_Return, false, 0, 1, false},
        {"Enter without default button sends IDOK", &plain, 10, Qt::Key_Return, false, 1, 0, false},
        {"Enter with the default button grey does nothing", &FixtureTemplate(), IDC_NAME, Qt::Key_Return, false, 0, 0,
         true, true},
        {"Escape sends IDCANCEL", &FixtureTemplate(), IDC_NAME, Qt::Key_Escape, false, 0, 1, false},
        {"OnCancel may keep the dialog", &FixtureTemplate(), IDC_NAME, Qt::Key_Escape, true, 0, 1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for each case, so the counters start at zero and a closed or greyed state
        // doesn't carry over.
        CountingDialog dialog(c.tpl);
        dialog.refuseCancel = c.refuseCancel;
        dialog.Create();
        // Only for cases on the fixture template: the plain one has no IDOK control to grey.
        if (c.greyOk)
            dialog.GetDlgItem(IDOK)->setEnabled(false);
        dialog.show();
        // Without an active window QApplication::focusWidget() may be null, and the key press
        // below would have no target.
        QApplication::setActiveWindow(&dialog);
        dialog.GetDlgItem(c.focus)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), c.key);
        EXPECT_EQ(dialog.oks, c.oks);
        EXPECT_EQ(dialog.cancels, c.cancels);
        EXPECT_EQ(dialog.isVisible(), c.open);
        dialog.hide();
    }
}

TEST(Dialog, CloseButtonIsCancel)
{
    App();
    CountingDialog dialog(&FixtureTemplate());
    dialog.Create();
    dialog.show();
    // Closing without a modal loop still goes through OnCancel, once, and leaves IDCANCEL as the
    // result.
    dialog.close();
    EXPECT_EQ(dialog.cancels, 1);
    EXPECT_EQ(dialog.result(), IDCANCEL);
}

TEST(WindowDisabler, RestoresOnlyWhatItDisabled)
{
    App();
    QWidget enabled, disabled;
    disabled.setEnabled(false);
    {
        // Both live until the end of the block, where their destructors restore the widgets. The
        // second meets a widget that was already disabled and must leave it that way.
        ui::WindowDisabler a(&enabled), b(&disabled);
        EXPECT_FALSE(enabled.isEnabled());
    }
    EXPECT_TRUE(enabled.isEnabled());
    EXPECT_FALSE(disabled.isEnabled());
}

TEST(WindowDisabler, DialogsOverTheWindowStayUsable)
{
    App();
    QWidget window;
    auto *page = new QWidget(&window);
    auto *before = new QDialog(&window);
    auto *overChild = new QDialog(page);
    auto *ownDisabled = new QDialog(&window);
    ownDisabled->setEnabled(false);
    // A window of its own like the dialogs, but not a QDialog, so it is disabled along with the
    // page.
    auto *tool = new QWidget(&window, Qt::Tool);
    window.show();
    {
        const ui::WindowDisabler disabler(&window);
        EXPECT_FALSE(page->isEnabled());
        EXPECT_FALSE(tool->isEnabled()) << "only dialogs stay usable";
        EXPECT_TRUE(before->isEnabled());
        EXPECT_TRUE(overChild->isEnabled());
        EXPECT_FALSE(ownDisabled->isEnabled());

        // One made meanwhile (as Create does) was never disabled; Escape closes it.
        QDialog meanwhile;
        auto *ok = new QPushButton(QStringLiteral("OK"), &meanwhile);
        // The Qt::Dialog flag keeps it a separate window. Without it, setParent would make it a
        // plain child of the disabled page, and it would be disabled too.
        meanwhile.setParent(page, Qt::Dialog);
        meanwhile.show();
        EXPECT_TRUE(ok->isEnabled());
        QTest::keyClick(&meanwhile, Qt::Key_Escape);
        EXPECT_FALSE(meanwhile.isVisible()) << "Escape closes it";
    }
    EXPECT_TRUE(page->isEnabled());
    EXPECT_TRUE(tool->isEnabled());
    EXPECT_FALSE(ownDisabled->isEnabled());
}

TEST(AnchorLayout, StretchesAndMovesByAnchors)
{
    App();
    QWidget host;
    host.resize(200, 100);
    QWidget fixed(&host), stretched(&host), moved(&host);
    for (QWidget *w : {&fixed, &stretched, &moved})
        w->setGeometry(10, 10, 50, 20);
    // The widgets are added after their geometry is set and before the host grows, so 200 by 100
    // is the size the later growth is measured from.
    ui::AnchorLayout layout(&host);
    layout.Add(&fixed, ui::AnchorLayout::TopLeft);
    layout.Add(&stretched, ui::AnchorLayout::All);
    layout.Add(&moved, ui::AnchorLayout::Right | ui::AnchorLayout::Bottom);
    host.resize(260, 130);
    // The host is not shown, and Qt holds back the resize event of a hidden widget, so the test
    // sends one itself. The host grows by 60 and 30: the stretched widget goes from 50 by 20 to
    // 110 by 50, and the moved one from (10, 10) to (70, 40) at its old size.
    QResizeEvent resize(QSize(260, 130), QSize(200, 100));
    QApplication::sendEvent(&host, &resize);
    EXPECT_EQ(fixed.geometry(), QRect(10, 10, 50, 20));
    EXPECT_EQ(stretched.geometry(), QRect(10, 10, 110, 50));
    EXPECT_EQ(moved.geometry(), QRect(70, 40, 50, 20));
}

TEST(SpinButton, StepsTheBuddyWithinTheRange)
{
    App();
    QLineEdit buddy;
    ui::SpinButton spin;
    spin.SetBuddy(&buddy);
    spin.SetRange(0, 3);
    spin.SetPos(2);
    EXPECT_EQ(buddy.text(), "2");
    // From 2 the first step reaches the upper end 3, and the second stays there.
    spin.Step(+1);
    spin.Step(+1);
    EXPECT_EQ(buddy.text(), "3");
    buddy.setText("x"); // not a number: the last position stays
    spin.Step(-1);
    EXPECT_EQ(buddy.text(), "2");
    spin.SetRange(10, 0); // reversed: up counts down
    spin.SetPos(5);
    // With the ends reversed, a step of +1 moves towards 0, so 5 becomes 4.
    spin.Step(+1);
    EXPECT_EQ(spin.GetPos(), 4);
}

} // namespace
