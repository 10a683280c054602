// The bug dialog as the application shows internal-error reports: registered at start-up, its
// caption, message, detail and Close, and nothing shown off the application's thread.
#include "tests/app/apptest.h"

#include "app/bugdialog.h"
#include "model/internalerror.h"

#include <QAbstractButton>
#include <QTimer>

#include <thread>

namespace {

using BugDialog = AppTest;

TEST_F(BugDialog, TheApplicationRegistersItAsTheInternalErrorDisplay)
{
    make();
    // Registering hands back the display that was set before, so passing null is the way to read
    // it. The next line puts it back, or later reports would find no display.
    const InternalErrorDisplay registered = RegisterInternalErrorDisplay(nullptr);
    RegisterInternalErrorDisplay(registered);
    EXPECT_EQ(registered, &CBugDialog::Show);
}

TEST_F(BugDialog, ShowsTheReportUntilClosed)
{
    make();
    int shown = 0;
    QString caption, message, detail;
    QTimer closer;
    // Show() does not return until the dialog is closed, so the dialog is read and closed from a
    // timer tick that runs inside its event loop.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<CBugDialog *>(w); dialog && dialog->isVisible()) {
                ++shown;
                caption = dialog->windowTitle();
                message = dialog->message();
                detail = dialog->detail();
                for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
                    if (button->text() == "Close")
                        button->click();
            }
    });
    closer.start(5);
    EXPECT_TRUE(CBugDialog::Show(CString("Sorry! An internal error occurred."), CString("detailsvalues.cpp(42): x")));
    // The timer repeats every 5 ms, so a count of 1 also says that the first click on Close was
    // enough.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(caption, QApplication::applicationName());
    EXPECT_EQ(message, "Sorry! An internal error occurred.");
    EXPECT_EQ(detail, "detailsvalues.cpp(42): x");
}

TEST_F(BugDialog, ShowsNothingOffTheApplicationsThread)
{
    make();
    // Starts as true, so the check below passes only if Show() really returned false.
    bool shown = true;
    std::thread([&] { shown = CBugDialog::Show(CString("message"), CString("detail")); }).join();
    EXPECT_FALSE(shown);
}

} // namespace
