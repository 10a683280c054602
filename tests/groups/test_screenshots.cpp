// A picture of the row names dialog with every optional row for a person to look at (ctest
// GroupsDialogsUnderXvfb writes it to build/screenshots/groups).
#include "groups/names/rownamesdlg.h"

#include "tests/foundation/widgetapplication.h"
#include "tests/platform/ui/screenshotcheck.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

// Opens the row names dialog with its optional rows shown and, from a zero-delay timer, saves a
// picture of it, checks three of its texts and cancels it. It skips unless TESSALIN_XVFB is set;
// TESSALIN_SCREENSHOTS names the output folder.
TEST(Screenshots, RowNamesDialog)
{
    if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
        GTEST_SKIP() << "needs an X server: ctest -R GroupsDialogsUnderXvfb";
    ASSERT_TRUE(EnsureWidgetApplication());
    RowNamesSettings s;
    s.Naming = RowNamesSettings::OrdinalWords;
    s.FrontNameOn = true;
    s.FrontName = "Front";
    s.Prepend = "The ";
    RowNamesDlg dialog(nullptr, s, RowNamesDlg::ShowOn | RowNamesDlg::ShowDelimiter | RowNamesDlg::ShowPrependAppend);
    // Queued before Run, whose event loop fires it while the dialog is open; without the Cancel
    // click at its end nothing here would make Run return.
    QTimer::singleShot(0, [&] {
        const QString folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
        QDir().mkpath(folder);
        EXPECT_TRUE(uitest::WaitExposed(&dialog));
        uitest::ExpectWindowShot(dialog, folder + "/rownames.png");
        for (const char *text : {"Row naming", "Override names", "Front"})
            uitest::ExpectShowsText(dialog, text);
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_FALSE(dialog.Run());
}
