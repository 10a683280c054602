// The printing progress window: its destination and file lines, the bar, "&Abort" with the
// process-wide cancel flag, and the preview with its frame, kept when a page fails to draw.
#include "print/dialogs/printingdlg.h"

#include "platform/graphics/dc.h"
#include "tests/platform/ui/uitest.h"
#include "tests/print/printdlgtest.h"
#include "tests/print/printtesting.h"

#include <QProgressBar>
#include <QTest>

#include <memory>

using namespace printdlgtest;

namespace {

using PrintingDlg = CPrintingDlg;

QRgb colourOf(COLORREF colour)
{
    return qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

class PrintingDlgTest : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        uitest::App();
        ResetPrintSettings();
    }
    // A shown modeless dialog.
    std::unique_ptr<PrintingDlg> open()
    {
        auto dialog = std::make_unique<PrintingDlg>();
        EXPECT_TRUE(dialog->Create());
        dialog->show();
        return dialog;
    }
};

} // namespace

// "&Abort" sets the flag once and disables itself; the flag outlives the window until the next
// one opens.
TEST_F(PrintingDlgTest, AbortSetsTheCancelFlagAndDisablesItself)
{
    {
        std::unique_ptr<PrintingDlg> d = open();
        EXPECT_FALSE(PrintingDlg::IsCancelled());
        ClickControl(d->GetDlgItem(PrintingDlg::IDC_ABORT));
        EXPECT_TRUE(PrintingDlg::IsCancelled());
        EXPECT_FALSE(d->GetDlgItem(PrintingDlg::IDC_ABORT)->isEnabled());
        EXPECT_TRUE(d->isVisible()) << "the print loop closes it";
    }
    EXPECT_TRUE(PrintingDlg::IsCancelled());
    std::unique_ptr<PrintingDlg> next = open();
    EXPECT_FALSE(PrintingDlg::IsCancelled());
    EXPECT_TRUE(next->GetDlgItem(PrintingDlg::IDC_ABORT)->isEnabled());
}

TEST_F(PrintingDlgTest, TheFileLineShowsTheNameOnly)
{
    std::unique_ptr<PrintingDlg> d = open();
    const struct {
        const char *path, *shown;
    } cases[] = {
        {"/a/b/c.jpg", "c.jpg"}, {"C:\\prints\\p1.tif", "p1.tif"}, {"lab:p2.png", "p2.png"}, {"plain.bmp", "plain.bmp"},
        {"/a/b/", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        d->SetFileText(CString(c.path));
        EXPECT_EQ(d->GetDlgItemText(PrintingDlg::IDC_FILE), c.shown);
    }
    d->SetPageText(CString("Class 1 (2 of 9)"));
    EXPECT_EQ(d->GetDlgItemText(PrintingDlg::IDC_PAGE), "Class 1 (2 of 9)");
    EXPECT_EQ(d->GetDlgItemText(PrintingDlg::IDC_FILE), "") << "the fields are shown together";
}

// The destination by output type; an upload without a name shows its program identifier.
TEST_F(PrintingDlgTest, TheDestinationFollowsTheOutputType)
{
    CPrint &print = CPrint::GetInstance();
    print.SetPrinter(PrinterChoice(CString("Photo")));
    CPrinterPluginInfo unnamed;
    unnamed.valid = true;
    unnamed.progId = CString("Lab.Upload");
    const struct {
        int type;
        const char *shown;
    } cases[] = {{kOutputPrinter, "Photo"},       {kOutputPrintJobFile, "Quorvane Print Job file"},
                 {kOutputBitmaps, "Bitmap file"}, {kOutputUpload, "Lab.Upload"},
                 {kOutputPdf, "PDF file"},        {7, "Photo"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        print.SetBmpDumpPlugin(c.type == kOutputUpload ? unnamed : CPrinterPluginInfo());
        print.ToScript = c.type;
        std::unique_ptr<PrintingDlg> d = open();
        EXPECT_EQ(d->GetDlgItemText(PrintingDlg::IDC_DESTINATION), c.shown);
    }
}

// The bar holds its position to 0-100, as the Windows bar holds it to its range.
TEST_F(PrintingDlgTest, TheProgressStaysInItsRange)
{
    std::unique_ptr<PrintingDlg> d = open();
    for (const auto &[set, shown] : std::vector<std::pair<int, int>>{{40, 40}, {150, 100}, {-5, 0}, {100, 100}}) {
        d->SetProgress(set);
        EXPECT_EQ(d->Progress().value(), shown) << set;
    }
}

// The page drawn on the button face inside a 3-D frame; a failing draw keeps the last picture.
TEST_F(PrintingDlgTest, ThePreviewIsFramedAndKeptWhenADrawFails)
{
    std::unique_ptr<PrintingDlg> d = open();
    PlainPage page;
    page.fails = true;
    d->ShowPreview(page, {3, 1.0, 1.0, 0});
    EXPECT_TRUE(d->Preview().Picture().isNull()) << "nothing drawn yet";
    page.fails = false;
    d->ShowPreview(page, {3, 1.0, 1.0, 0});
    const QImage shown = d->Preview().Picture();
    ASSERT_EQ(shown.size(), d->Preview().size());
    EXPECT_EQ(page.draws, 2);
    const int w = shown.width(), h = shown.height();
    EXPECT_EQ(shown.pixel(0, 0) | 0xFF000000u, colourOf(GetSysColor(COLOR_BTNHIGHLIGHT)));
    EXPECT_EQ(shown.pixel(w - 1, h - 1) | 0xFF000000u, colourOf(GetSysColor(COLOR_BTNSHADOW)));
    EXPECT_EQ(shown.pixel(2, h / 2) | 0xFF000000u, colourOf(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(shown.pixel(w / 2, h / 2) | 0xFF000000u, qRgb(255, 255, 255)) << "the sheet";
    page.fails = true;
    d->ShowPreview(page, {3, 1.0, 1.0, 0});
    EXPECT_EQ(page.draws, 3);
    EXPECT_EQ(d->Preview().Picture(), shown);
}
