// The printer device context over the printer layer: the scripted backend, and Qt's over a PDF file.
#include "platform/graphics/dc.h"
#include "platform/com/hresult.h"
#include "platform/com/lasterror.h"
#include "tests/platform/fakeprinters.h"
#include "tests/platform/ui/uitest.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Paper codes of the photo printer.
constexpr SHORT k6x4 = 300;
constexpr SHORT k10x8 = 301;

// Installs a scripted backend with one printer, "Photo", for each test. Tests change the printer
// through backend.printers and read what was printed from backend.pages.
class PrinterDCTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::App();
        FakePrinter photo;
        photo.codes = {WORD(k6x4), WORD(k10x8)};
        // Sizes pair with the codes by index and are in tenths of a millimetre: 1016 by 1524 is 4
        // by 6 inches, 2032 by 2540 is 8 by 10.
        photo.sizes = {CSize(1016, 1524), CSize(2032, 2540)};
        photo.defaults = FakePaperSettings(k6x4, DMORIENT_PORTRAIT);
        // The unprintable margin in pixels, taken off on both sides of the page.
        photo.offset = QPoint(5, 7);
        backend.printers["Photo"] = photo;
    }

    FakePrinterBackend backend;
    // Declared after backend and so destroyed before it, while the backend it points at still
    // exists.
    ScopedPrinterBackend installed{&backend};
};

TEST_F(PrinterDCTest, PagesTakeTheLayoutOfTheLastReset)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateDC("Photo", nullptr)) << "the printer's defaults";
    EXPECT_EQ(backend.resets.front(), backend.printers["Photo"].defaults);
    EXPECT_EQ(dc.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
    // 4 inches at 100 dpi; the height is 6 inches, 600 pixels.
    EXPECT_EQ(dc.GetDeviceCaps(PHYSICALWIDTH), 400);
    EXPECT_EQ(dc.GetDeviceCaps(PHYSICALHEIGHT), 600);
    EXPECT_EQ(dc.GetDeviceCaps(PHYSICALOFFSETX), 5);
    EXPECT_EQ(dc.GetDeviceCaps(PHYSICALOFFSETY), 7);
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 100);
    // 400 less the 5-pixel margin on both sides.
    EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 390);
    CFont font;
    // The size is in tenths of a point: 720 is 72 points, one inch, so 100 pixels here. A line of
    // text is somewhat taller than that, hence the factor of 1.15 and the wide tolerance.
    ASSERT_TRUE(font.CreatePointFont(720, "Arial", &dc));
    dc.SelectObject(&font);
    const CSize measured = dc.GetTextExtent("Measured");
    EXPECT_NEAR(measured.cy, 100 * 1.15, 15) << "72 points at the printer's 100 dpi, outside a page too";

    ASSERT_GT(dc.StartDoc("Job", "/tmp/out.prn"), 0);
    ASSERT_TRUE(dc.ResetDC(FakePaperSettings(k6x4, DMORIENT_LANDSCAPE))) << "before the first page shapes it";
    // Landscape swaps the sides of the 4 by 6 inch paper.
    EXPECT_EQ(dc.GetDeviceCaps(PHYSICALWIDTH), 600);
    ASSERT_GT(dc.StartPage(), 0);
    EXPECT_FALSE(dc.ResetDC(FakePaperSettings(k10x8, DMORIENT_PORTRAIT))) << "not inside a page";
    // Neither the accepted reset nor the refused one disturbed the selected font or the
    // resolution.
    EXPECT_EQ(dc.GetTextExtent("Measured"), measured);
    dc.FillSolidRect(CRect(0, 0, 10, 10), RGB(255, 0, 0));
    ASSERT_GT(dc.EndPage(), 0);
    ASSERT_TRUE(dc.ResetDC(FakePaperSettings(k10x8, DMORIENT_PORTRAIT)));
    ASSERT_GT(dc.StartPage(), 0);
    ASSERT_GT(dc.EndPage(), 0);
    ASSERT_GT(dc.EndDoc(), 0);

    ASSERT_EQ(backend.pages.size(), 2u);
    // 600 - 2 * 5 by 400 - 2 * 7, the landscape page without its margins. The second page is 800 -
    // 10 by 1000 - 14, which shows that the reset between the pages reached it and left the first
    // one alone.
    EXPECT_EQ(backend.pages[0].picture.size(), QSize(590, 386));
    // Drawing starts at the corner of the printable area. If (0, 0) were the corner of the paper,
    // the 7-pixel top margin would leave only rows 0 to 2 red and this pixel white.
    EXPECT_EQ(backend.pages[0].picture.pixelColor(3, 3), QColor(255, 0, 0));
    EXPECT_EQ(backend.pages[0].picture.pixelColor(20, 20), QColor(Qt::white));
    EXPECT_EQ(backend.pages[1].picture.size(), QSize(790, 986));
    EXPECT_EQ(backend.pages[1].document, "Job");
    EXPECT_EQ(backend.pages[1].outputFile, "/tmp/out.prn");
    EXPECT_EQ(backend.documentsSent, 1);
}

TEST_F(PrinterDCTest, APrinterThatCannotBeOpenedLeavesTheContext)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateDC("Photo", nullptr));
    const HDC held = dc.GetSafeHdc();
    // Clears the code left by earlier calls, so the check below can only pass on an error set by
    // this failure.
    SetLastError(0);
    EXPECT_FALSE(dc.CreateDC("Missing", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
    backend.printers["Photo"].refusesDevice = true;
    EXPECT_FALSE(dc.CreateDC("Photo", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    // Both failed calls left the context with the device it already had.
    EXPECT_EQ(dc.GetSafeHdc(), held);
}

TEST_F(PrinterDCTest, TheAbortCallbackDropsTheDocument)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateDC("Photo", nullptr));
    int asked = 0;
    // Answers go on to the first question and stop from the second one on. The count also shows
    // whether questions are still asked after the abort.
    dc.SetAbortProc([&asked] { return ++asked < 2; });
    ASSERT_GT(dc.StartDoc("Job"), 0);
    ASSERT_GT(dc.StartPage(), 0);
    EXPECT_EQ(dc.EndPage(), SP_APPABORT) << "the second question says stop";
    EXPECT_EQ(dc.StartPage(), SP_ERROR) << "the document is gone";
    EXPECT_EQ(backend.documentsAborted, 1);
    EXPECT_EQ(backend.documentsSent, 0);
    EXPECT_TRUE(backend.pages.empty());
    EXPECT_EQ(asked, 2) << "asked only while the document was open";
}

TEST_F(PrinterDCTest, EscapesReachTheDriverWithTheirAnswers)
{
    // The key 7 matches the first byte of the input below. The entry holds the return value and
    // the bytes the driver answers with, eight of them against a buffer of four.
    backend.printers["Photo"].escapeAnswers[7] = {1, QByteArray("ABCDEFGH")};
    CDC dc;
    ASSERT_TRUE(dc.CreateDC("Photo", nullptr));
    char in[4] = {7, 0, 0, 0};
    char out[4] = {};
    EXPECT_EQ(dc.ExtEscape(kStudioDriverEscape, 4, in, 4, out), 1);
    EXPECT_EQ(QByteArray(out, 4), "ABCD") << "no more than the room given";
    // No answer is scripted for 8, which gives 0, unlike the -1 for a call without input or
    // without a printer.
    in[0] = 8;
    EXPECT_EQ(dc.ExtEscape(kStudioDriverEscape, 4, in, 4, out), 0);
    EXPECT_EQ(dc.ExtEscape(kStudioDriverEscape, 4, nullptr, 0, nullptr), -1);
    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(nullptr));
    EXPECT_EQ(memory.ExtEscape(kStudioDriverEscape, 4, in, 0, nullptr), -1) << "no printer";
}

// Prints two pages of different sizes to a real PDF and lets pdfinfo measure them, so the check
// does not depend on what the context says about itself.
TEST(PrinterDCQt, AResetBetweenPagesSizesTheNextPageOnly)
{
    uitest::App();
    QTemporaryDir dir;
    const QString path = dir.filePath("pages.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    CDC dc;
    ASSERT_TRUE(dc.CreatePrinterDC(&printer));
    char in[20] = {};
    EXPECT_EQ(dc.ExtEscape(kStudioDriverEscape, 20, in, 0, nullptr), 0) << "Qt knows no driver escapes";
    ASSERT_GT(dc.StartDoc("Sizes"), 0);
    DEVMODE letter;
    letter.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
    letter.dmPaperSize = 1; // Letter
    letter.dmOrientation = DMORIENT_PORTRAIT;
    ASSERT_TRUE(dc.ResetDC(letter));
    ASSERT_GT(dc.StartPage(), 0);
    dc.TextOut(100, 100, "Letter");
    ASSERT_GT(dc.EndPage(), 0);
    DEVMODE photo;
    // Gives the paper by its measures in tenths of a millimetre instead of by a code; dmFields
    // says which members count.
    photo.dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH | DM_ORIENTATION;
    photo.dmPaperWidth = 1016;
    photo.dmPaperLength = 1524;
    photo.dmOrientation = DMORIENT_LANDSCAPE;
    ASSERT_TRUE(dc.ResetDC(photo));
    // Landscape makes the 6-inch side the width. The tolerance allows for rounding to whole
    // pixels.
    EXPECT_NEAR(dc.GetDeviceCaps(PHYSICALWIDTH), 6 * printer.resolution(), 2);
    ASSERT_GT(dc.StartPage(), 0);
    dc.TextOut(100, 100, "Photo");
    ASSERT_GT(dc.EndPage(), 0);
    ASSERT_GT(dc.EndDoc(), 0);

    QProcess info;
    info.start("pdfinfo", {"-f", "1", "-l", "2", path});
    ASSERT_TRUE(info.waitForFinished(30000));
    // Both outputs are joined so that a complaint from pdfinfo appears in the failure message.
    const QString out = QString::fromUtf8(info.readAllStandardOutput() + info.readAllStandardError());
    // A point is 1/72 inch: 8.5 * 72 = 612 and 11 * 72 = 792 for Letter, 6 * 72 = 432 and 4 * 72 =
    // 288 for the photo.
    EXPECT_TRUE(out.contains(QRegularExpression("Page\\s+1 size:\\s+612 x 792 pts"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("Page\\s+2 size:\\s+432 x 288 pts"))) << out.toStdString();
}

TEST(PrinterDCQt, EachResetLeavesThePrinterAsItsCapsSay)
{
    uitest::App();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    CDC dc;
    ASSERT_TRUE(dc.CreatePrinterDC(&printer));
    // The order matters: it returns to A5 landscape after another size, then changes the
    // orientation alone, then both size and orientation, so a setting left over from an earlier
    // step would show.
    const struct {
        SHORT code;
        SHORT orientation;
        QPageSize::PageSizeId size;
    } steps[] = {{11, DMORIENT_LANDSCAPE, QPageSize::A5},
                 {1, DMORIENT_PORTRAIT, QPageSize::Letter},
                 {11, DMORIENT_LANDSCAPE, QPageSize::A5},
                 {11, DMORIENT_PORTRAIT, QPageSize::A5},
                 {9, DMORIENT_LANDSCAPE, QPageSize::A4}};
    for (const auto &step : steps) {
        // Puts code and orientation in one number: A5 landscape is 11 * 10 + 2 = 112.
        SCOPED_TRACE(step.code * 10 + step.orientation);
        DEVMODE settings;
        settings.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
        settings.dmPaperSize = step.code;
        settings.dmOrientation = step.orientation;
        ASSERT_TRUE(dc.ResetDC(settings));
        const QPageLayout layout = printer.pageLayout();
        EXPECT_EQ(layout.pageSize().id(), step.size);
        EXPECT_EQ(layout.orientation(),
                  step.orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait);
        const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
        EXPECT_EQ(dc.GetDeviceCaps(PHYSICALWIDTH), paper.width());
        EXPECT_EQ(dc.GetDeviceCaps(PHYSICALHEIGHT), paper.height());
        EXPECT_EQ(dc.GetDeviceCaps(PHYSICALOFFSETX), int(printer.pageRect(QPrinter::DevicePixel).left()));
    }
}

// Pictures drawn onto a printer's pages go into a PDF as they are: Qt would store them as JPEG
// unless asked for lossless rendering.
TEST(PrinterDCQt, PicturesStayLosslessInAPdf)
{
    uitest::App();
    QTemporaryDir dir;
    const QString path = dir.filePath("picture.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    CDC dc;
    ASSERT_TRUE(dc.CreatePrinterDC(&printer));
    ASSERT_GT(dc.StartDoc("Picture", path), 0);
    ASSERT_GT(dc.StartPage(), 0);
    // The colours change from pixel to pixel, which lossy compression would not keep.
    QImage noise(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            noise.setPixel(x, y, qRgb((x * 37 + y * 11) & 255, (x * y) & 255, (x * 5 + y * 97) & 255));
    GetDCPainter(dc.GetSafeHdc())->drawImage(QRect(100, 100, 640, 640), noise);
    ASSERT_GT(dc.EndPage(), 0);
    ASSERT_GT(dc.EndDoc(), 0);

    QProcess images;
    images.start("pdfimages", {"-list", path});
    ASSERT_TRUE(images.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(images.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // pdfimages prints two header lines and then one line for each image, so three lines mean a
    // single picture.
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    const QStringList columns = lines[2].simplified().split(' ');
    // Column 3 is the stored width: still 64, although the picture was drawn 640 wide. Column 8 is
    // the encoding, which would read "jpeg" for a JPEG.
    EXPECT_EQ(columns.value(3).toInt(), 64);
    EXPECT_EQ(columns.value(8), "image") << lines[2].toStdString();
}

} // namespace
