// The masked selection's dialog: the fields loaded from the settings, the example as the user types
// (format signs shown as typed, an empty width as "<xxx>"), a range whose upper limit is below the
// lower one refused, and OK storing the folder with a trailing separator.
#include "images/import/imagesfromdiskmaskeddlg.h"

#include "tests/document/dialogs/dialogstest.h"

#include <QLineEdit>

namespace {

using Dlg = CImagesFromDiskMaskedDlg;

class MaskedDlgTest : public dialogtest::DialogTest {
protected:
    static void type(Dlg &d, UINT id, const char *text)
    {
        auto *edit = qobject_cast<QLineEdit *>(d.GetDlgItem(id));
        ASSERT_TRUE(edit);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    ImagesFromDiskSettings settings;
};

TEST_F(MaskedDlgTest, ExampleFollowsTheFields)
{
    settings.Path = u"/photos/";
    settings.FilenamePre = u"IMG_";
    settings.FilenameWidth = 4;
    settings.FilenameExt = u"jpg";
    Dlg dlg(settings, nullptr);
    run<Dlg>(dlg, [](Dlg &d) {
        EXPECT_EQ(d.windowTitle(), "Import From Disk Masked");
        EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_EXAMPLE), CString(u"IMG_0003.jpg"));
        EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_LOWEST), CString());
        type(d, Dlg::IDC_PRE, "%d%s_");
        EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_EXAMPLE), CString(u"%d%s_0003.jpg"));
        type(d, Dlg::IDC_WIDTH, "");
        EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_EXAMPLE), CString(u"%d%s_<xxx>.jpg"));
        d.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(settings.FilenamePre, CString(u"IMG_"));
}

TEST_F(MaskedDlgTest, OkChecksTheRangeAndStores)
{
    settings.Path = u"/photos";
    Dlg dlg(settings, nullptr);
    const int result = run<Dlg>(dlg, [](Dlg &d) {
        QApplication::setActiveWindow(&d); // the focus reaches a control of the active window only
        type(d, Dlg::IDC_LOWEST, "30");
        type(d, Dlg::IDC_HIGHEST, "20");
        d.SendMessage(WM_COMMAND, IDOK);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), d.GetDlgItem(Dlg::IDC_HIGHEST));
        type(d, Dlg::IDC_LOWEST, "0");
        type(d, Dlg::IDC_HIGHEST, "5");
        d.SendMessage(WM_COMMAND, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(prompter.beeps, 1);
    EXPECT_EQ(settings.Path, CString(u"/photos/"));
    EXPECT_EQ(settings.MaskLowest, 0);
    EXPECT_EQ(settings.MaskHighest, 5);
}

} // namespace
