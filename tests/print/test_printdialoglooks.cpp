// The five print dialogs built from their templates (captions, control texts, default buttons) and,
// under Xvfb, a screenshot of each with some content for a person to look at.
#include "print/indexline.h"
#include "print/dialogs/printbitmapsetupdlg.h"
#include "print/dialogs/printgroupdlg.h"
#include "print/dialogs/printingdlg.h"
#include "print/dialogs/printsetupdlg.h"

#include "model/render/colormanagementsettings.h"
#include "tests/platform/ui/screenshotcheck.h"
#include "tests/platform/ui/uitest.h"
#include "tests/print/printdlgtest.h"
#include "tests/print/printtesting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

using namespace printdlgtest;

namespace {

// A missing control or one that is not a button gives an empty string, so a wrong id shows up as a
// failed text comparison and not as a crash.
QString buttonText(const ui::Dialog &d, UINT id)
{
    auto *button = qobject_cast<QAbstractButton *>(d.GetDlgItem(id));
    return button ? button->text() : QString();
}

// Under Xvfb: the window as the X server shows it, saved as `name` in the screenshot folder, and
// showing `text`.
void shoot(QWidget &window, const QString &name, const QString &text)
{
    // Without this variable the helper does nothing, and the tests still check captions and
    // control texts on a machine with no X server.
    if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
        return;
    const QString folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
    QDir().mkpath(folder);
    QApplication::setActiveWindow(&window);
    // The picture is taken from the X server, so the window has to be exposed first; otherwise the
    // shot could show an empty or half-drawn one.
    EXPECT_TRUE(uitest::WaitExposed(&window));
    uitest::ExpectWindowShot(window, folder + "/" + name);
    uitest::ExpectShowsText(window, text);
}

class PrintDialogLooks : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        uitest::App();
        ResetPrintSettings();
        // A second printer with the same data as "Photo" gives the dialogs more than one to list.
        // The choice below is made before a test constructs its dialog.
        backend.printers["Studio Dye-Sub"] = photo();
        CPrint::GetInstance().SetPrinter(PrinterChoice(CString("Photo")));
    }
};

} // namespace

TEST_F(PrintDialogLooks, ThePrintDialog)
{
    GroupDocument doc;
    // The four groups differ on purpose: "Staff" has no image and "Choir" has the extra version
    // "Sepia", so the screenshot shows these kinds of row side by side.
    const char *titles[] = {"Class 1A", "Class 2B", "Staff", "Choir"};
    for (const char *title : titles) {
        GroupPageData page;
        page.key = CString(title);
        page.title = CString(title);
        page.hasImage = QString(title) != "Staff";
        page.copies.CopiesFrom = 3;
        page.copies.ExplicitCopies = 2;
        page.copies.ExtraCopies = 1;
        if (QString(title) == "Choir")
            page.versions = Versions({"Sepia"});
        doc.store.pages.push_back(page);
    }
    CPrintGroupDlg dialog(*doc.document);
    // The function runs while the dialog is open and has to finish with EndDialog, or the modal
    // loop would not return to the test.
    RunModal<CPrintGroupDlg>(dialog, [&](CPrintGroupDlg &d) {
        EXPECT_EQ(d.windowTitle(), "Print");
        EXPECT_EQ(buttonText(d, CPrintGroupDlg::IDC_SETUP), "&Setup");
        EXPECT_EQ(buttonText(d, CPrintGroupDlg::IDC_PREDEFINED), "as pre-&defined in Names mode");
        EXPECT_EQ(buttonText(d, CPrintGroupDlg::IDC_BY_ORDER), "according to subject's &order");
        EXPECT_EQ(buttonText(d, CPrintGroupDlg::IDC_THUMBNAILS), "Use internal (&thumbnail) images");
        EXPECT_EQ(buttonText(d, CPrintGroupDlg::IDC_ONE_GROUP_AT_A_TIME), "Print one group at a ti&me");
        EXPECT_TRUE(ui::IsDefaultButton(d.GetDlgItem(IDOK)));
        d.Grid().SetFocusCell(1, 0);
        QTest::keyClick(&d.Grid(), Qt::Key_F2);
        shoot(d, "print.png", "Photo");
        d.EndDialog(IDCANCEL);
    });
}

TEST_F(PrintDialogLooks, ThePrintSetupDialog)
{
    // The colour management settings are shared by the whole program, so the old value is kept
    // here and put back at the end. The checks between are EXPECTs, which do not return early and
    // skip that step.
    const bool colorManagement = GetColorManagementSettings().Enabled;
    GetColorManagementSettings().Enabled = true;
    PrinterChoice printer(CString("Photo"));
    printer.SetProfileName(CString("Studio Lustre.icc"));
    CPrint::GetInstance().SetPrinter(printer);
    CPrintSetupDlg dialog;
    RunModal<CPrintSetupDlg>(dialog, [&](CPrintSetupDlg &d) {
        EXPECT_EQ(d.windowTitle(), "Print setup");
        EXPECT_EQ(buttonText(d, CPrintSetupDlg::IDC_JOB_FILE), "Quorvane Print &Job file");
        EXPECT_EQ(buttonText(d, CPrintSetupDlg::IDC_SEPARATE_PAGES), "S&eparate pages (don't batch)");
        EXPECT_EQ(buttonText(d, CPrintSetupDlg::IDC_CUTTER), "Output cutter information (ZKR cutter)");
        EXPECT_EQ(buttonText(d, CPrintSetupDlg::IDC_PROPERTIES), "Pr&operties");
        EXPECT_EQ(buttonText(d, CPrintSetupDlg::IDC_INDEX_LINE), "Prin&t index line");
        EXPECT_EQ(buttonText(d, CPrintSetupDlg::IDC_INDEX_LINE_SETUP), "Index &line ...");
        EXPECT_EQ(d.GetDlgItemText(CPrintSetupDlg::IDC_PROFILE), "Studio Lustre.icc");
        // The template holds dialog units and not pixels, so these two sizes do not depend on the
        // font in use.
        EXPECT_EQ(d.Template().cx, 253);
        EXPECT_EQ(d.Template().cy, 353);
        shoot(d, "print-setup.png", "Studio Lustre.icc");
        d.EndDialog(IDCANCEL);
    });
    GetColorManagementSettings().Enabled = colorManagement;
}

TEST_F(PrintDialogLooks, TheBitmapSetupDialog)
{
    CPrint::GetInstance().Sharpen.On = true;
    CPrintBitmapSetupDlg dialog;
    RunModal<CPrintBitmapSetupDlg>(dialog, [&](CPrintBitmapSetupDlg &d) {
        EXPECT_EQ(d.windowTitle(), "Print Bitmap Setup");
        // The rotation buttons have consecutive ids: the one for 90 degrees is the first id plus
        // 1.
        EXPECT_EQ(buttonText(d, CPrintBitmapSetupDlg::IDC_ROTATE_0 + 1), QString::fromUtf8("&90\u00b0"));
        EXPECT_EQ(buttonText(d, CPrintBitmapSetupDlg::IDC_SHARPEN), "&Sharpen");
        EXPECT_EQ(d.Formats().GetItemText(MenuListInt(6)), "Windows bitmap (BMP)");
        shoot(d, "print-bitmap-setup.png", "Sharpen");
        d.EndDialog(IDCANCEL);
    });
}

TEST_F(PrintDialogLooks, TheIndexLineDialog)
{
    // The shared settings are overwritten with a default-constructed set, so the text expected
    // below is the default and not something an earlier test left.
    GetIndexLineSettings() = IndexLineSettings();
    CIndexLineSetupDlg dialog;
    RunModal<CIndexLineSetupDlg>(dialog, [&](CIndexLineSetupDlg &d) {
        EXPECT_EQ(d.windowTitle(), "Index Line");
        EXPECT_EQ(d.GetDlgItemText(CIndexLineSetupDlg::IDC_TEXT), "@f @D @T @n @q @p");
        shoot(d, "index-line.png", "@f @D @T @n @q @p");
        d.EndDialog(IDCANCEL);
    });
}

TEST_F(PrintDialogLooks, ThePrintingWindow)
{
    // This window is modeless and has no function run inside it, so the test drives it directly.
    // The frame gets its size and is shown first, since the dialog's place is measured against it.
    QWidget frame;
    frame.resize(900, 700);
    frame.show();
    CPrintingDlg dialog;
    ASSERT_TRUE(dialog.Create(&frame));
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Printing");
    EXPECT_EQ(buttonText(dialog, CPrintingDlg::IDC_ABORT), "&Abort");
    // The distance is the sum of both offsets: 2 pixels across and 2 down still pass, 3 and 2 do
    // not.
    EXPECT_LE((dialog.geometry().center() - frame.geometry().center()).manhattanLength(), 4) << "centred";
    dialog.SetPageText(CString("Class 1A (3 of 12)"));
    dialog.SetFileText(CString("/srv/prints/class-1A.jpg"));
    // The bar is set to agree with the page text above it: 3 of 12 is 25 percent.
    dialog.SetProgress(25);
    PlainPage page;
    dialog.ShowPreview(page, {3, 1.0, 1.0, 0});
    shoot(dialog, "printing.png", "class-1A.jpg");
}
