// Pages of one printer job that ask for different copy counts, on Qt's PDF printer: the job keeps
// the count its first page set, and a page asking for more is issued again, looking as it was painted.
#include "platform/graphics/dc.h"
#include "platform/printing/devmode.h"
#include "tests/foundation/python.h"
#include "tests/platform/ui/uitest.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <vector>

namespace {

// A page with text, lines and a picture, set on the page as the page contexts do (a viewport origin).
void paintPage(CDC &dc, int number)
{
    dc.SetViewportOrg(-30, -40);
    dc.TextOut(300, 300, CString(QString("Page %1 of the job").arg(number)));
    dc.MoveTo(200, 500);
    dc.LineTo(1800, 900);
    QImage picture(48, 32, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 5, y * 7, (x * y) & 255));
    GetDCPainter(dc.GetSafeHdc())->drawImage(QRect(400, 1000, 960, 640), picture);
}

int pdfPages(const QString &path)
{
    QProcess info;
    info.start("pdfinfo", {path});
    if (!info.waitForFinished(30000))
        return -1;
    const QRegularExpressionMatch pages =
        QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromUtf8(info.readAllStandardOutput()));
    return pages.hasMatch() ? pages.captured(1).toInt() : -1;
}

// Prints one page for each count in copies, into a PDF at path, through a printer context on Qt's
// PDF printer at 300 dpi; each page shows its number, or 1 when all pages are alike. Answers the
// job's copy count as the printer holds it at the end.
void printCopies(const QString &path, const std::vector<int> &copies, bool numbered, int *jobCopies)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(300);
    CDC dc;
    ASSERT_TRUE(dc.CreatePrinterDC(&printer));
    ASSERT_GT(dc.StartDoc("Copies", path), 0);
    int number = 0;
    for (const int count : copies) {
        DEVMODE settings;
        settings.dmFields = DM_COPIES;
        settings.dmCopies = SHORT(count);
        ASSERT_TRUE(dc.ResetDC(settings));
        ASSERT_GT(dc.StartPage(), 0);
        paintPage(dc, numbered ? ++number : 1);
        ASSERT_GT(dc.EndPage(), 0);
    }
    ASSERT_GT(dc.EndDoc(), 0);
    *jobCopies = printer.copyCount();
}

} // namespace

TEST(PrinterCopies, APageAskingForMoreCopiesIsIssuedAgain)
{
    uitest::App();
    const struct {
        const char *what;
        std::vector<int> copies; // each page's
        int issued;                // pages in the document
    } cases[] = {
        {"all alike: the job's count", {2, 2, 2}, 3},
        {"later pages ask for more", {1, 3, 2}, 6},
        {"multiples of the job's count", {2, 4, 6}, 6},
        {"a count the job's does not divide is rounded up", {2, 3, 1}, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("copies.pdf");
        int jobCopies = 0;
        ASSERT_NO_FATAL_FAILURE(printCopies(path, c.copies, true, &jobCopies));
        EXPECT_EQ(jobCopies, c.copies.front()) << "the job's own count";
        EXPECT_EQ(pdfPages(path), c.issued);
    }
}

// Each issue of a recorded page looks as the same page painted straight onto the printer, its text
// included, and the pages after it are painted as they would be without it.
TEST(PrinterCopies, IssuedPagesLookAsPaintedStraight)
{
    uitest::App();
    QTemporaryDir dir;
    const QString path = dir.filePath("issues.pdf");
    int jobCopies = 0;
    ASSERT_NO_FATAL_FAILURE(printCopies(path, {1, 2, 1}, false, &jobCopies));
    ASSERT_EQ(pdfPages(path), 4);

    QProcess text;
    text.start("pdftotext", {"-f", "2", "-l", "3", path, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(text.readAllStandardOutput()).count("Page 1 of the job"), 2) << "text stays text";
    QProcess images;
    images.start("pdfimages", {"-list", path});
    ASSERT_TRUE(images.waitForFinished(30000));
    const QString listed = QString::fromUtf8(images.readAllStandardOutput());
    EXPECT_EQ(listed.count(QRegularExpression(" image +no ")), 4) << "pictures stay lossless " << listed.toStdString();
    QProcess raster;
    raster.start("pdftoppm", {"-r", "75", "-gray", path, dir.filePath("page")});
    ASSERT_TRUE(raster.waitForFinished(60000));
    ASSERT_EQ(raster.exitCode(), 0) << raster.readAllStandardError().toStdString();
    const QByteArray result = RunPython(QString(R"(
from PIL import Image, ImageChops, ImageStat
import glob
pages = [Image.open(p) for p in sorted(glob.glob('%1/page-*.pgm'))]
ink = ImageStat.Stat(ImageChops.invert(pages[0])).mean[0]
diffs = [ImageStat.Stat(ImageChops.difference(pages[0], p)).mean[0] for p in pages[1:]]
print(len(pages), ink > 1, max(diffs) <= 0.5, diffs)
)")
                                            .arg(dir.path()));
    EXPECT_TRUE(result.startsWith("4 True True")) << result.toStdString();
}
