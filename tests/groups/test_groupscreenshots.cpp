// Pictures of the group windows over a job with groups and photographs, for a person to look at
// (ctest GroupsDialogsUnderXvfb writes them to build/screenshots/groups), checked for what they show.
#include "groups/groupimageselectdlg.h"

#include "tests/groups/grouplisttest.h"
#include "tests/platform/ui/screenshotcheck.h"

#include <QDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class ScreenshotsOfGroupWindows : public grouplisttest::GroupListTest {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            GTEST_SKIP() << "needs an X server: ctest -R GroupsDialogsUnderXvfb";
        GroupListTest::SetUp();
        uitest::App();
        folderPath = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
        QDir().mkpath(folderPath);
        CGroupVersions versions = base("");
        versions.AddVersion({CString("A"), CString("Version A"), CString(), CString(), false});
        versions.AddVersion({CString("B"), CString(), CString(), CString(), true});
        photo = photograph(600, 400, "photo");
        first = group(room, "Class", versions, {photo, photograph(400, 600, "second")});
        document->SetGroupPageDescription(first, {CString("Class"), CString("Staff")});
        group(folder("Room 2"), "Other", base(""));
    }

    // Runs the dialog modally, `shoot` called once it shows; the dialog is then cancelled.
    template <class Dialog> void shootModal(Dialog &dialog, const std::function<void(Dialog &)> &shoot)
    {
        QTimer::singleShot(0, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            QTest::qWait(100);
            shoot(dialog);
            dialog.EndDialog(IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }

    // Pixels of the photographs' orange quadrant (red high, blue low) inside the area.
    static int orangePixels(const QImage &shot, const QRect &area)
    {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                count += c.red() > 200 && c.blue() < 80 && c.green() < 180;
            }
        return count;
    }

    QString folderPath;
    CString photo, first;
};

TEST_F(ScreenshotsOfGroupWindows, SelectDialog)
{
    CGroupImageSelectDlg dialog(*document, first);
    shootModal<CGroupImageSelectDlg>(dialog, [&](CGroupImageSelectDlg &shown) {
        const QImage shot = uitest::ExpectWindowShot(shown, folderPath + "/groupimageselect.png");
        uitest::ExpectShowsText(shown, "Select Group");
        uitest::ExpectShowsText(shown, "Image");
        // The photograph's orange quadrant shows in the image cells.
        EXPECT_GT(orangePixels(shot, shown.Images().geometry()), 100);
    });
}

} // namespace
