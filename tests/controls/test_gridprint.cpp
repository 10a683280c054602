// Printing a grid to PDF, read back with poppler's tools: page count, footer, header and cells.
// With TESSALIN_SCREENSHOTS set the first page is also drawn as a picture for a person.
#include "tests/controls/gridinput.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace gridtest;

namespace {

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// Prints every page the grid asks for; answers the page count it set.
UINT printGrid(CGridCtrl &grid, const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    CDC dc;
    if (!dc.CreatePrinterDC(&printer) || dc.StartDoc("grid") <= 0)
        return 0;
    CPrintInfo info;
    grid.OnBeginPrinting(&dc, &info);
    for (UINT page = 1; page <= info.GetMaxPage(); ++page) {
        info.m_nCurPage = page;
        dc.StartPage();
        grid.OnPrint(&dc, &info);
        dc.EndPage();
    }
    grid.OnEndPrinting(&dc, &info);
    dc.EndDoc();
    return info.GetMaxPage();
}

TEST(GridPrint, TwoHundredRowsOfTwentyPixelsOnFourPages)
{
    LiveGrid g(200, 5, 0);
    g.owner.setWindowTitle("Printed grid");
    for (int col = 0; col < 5; ++col)
        g.grid->SetColumnWidth(col, 150);
    g.grid->SetItemText(0, 0, CString("top row"));
    g.grid->SetItemText(199, 4, CString("last row"));
    QTemporaryDir dir;
    const QString path = dir.filePath("grid.pdf");
    EXPECT_EQ(printGrid(*g.grid, path), 4u);

    EXPECT_TRUE(run("pdfinfo", {path}).contains(QRegularExpression("Pages:\\s+4\\n")));
    const QString words = run("pdftotext", {"-layout", path, "-"});
    for (const char *expected : {"Page 1 of 4", "Page 4 of 4", "Tessalin", "Printed grid", "top row", "last row"})
        EXPECT_TRUE(words.contains(expected)) << expected;
    EXPECT_EQ(words.count("Page "), 4);
    // Each page's rows follow on: the first row of page 2 is the row after page 1's last.
    const QString second = run("pdftotext", {"-f", "2", "-l", "2", "-layout", path, "-"});
    EXPECT_FALSE(second.contains("top row"));

    const QString folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    // The first page as a picture: the page's size at 60 dpi, with text (dark pixels) on it.
    run("pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", path, folder + "/printed-page"});
    const QRegularExpressionMatch size =
        QRegularExpression("Page size: +([0-9.]+) x ([0-9.]+) pts").match(run("pdfinfo", {path}));
    ASSERT_TRUE(size.hasMatch());
    const QImage page(folder + "/printed-page.png");
    ASSERT_FALSE(page.isNull());
    EXPECT_NEAR(page.width(), size.captured(1).toDouble() * 60 / 72, 1);
    EXPECT_NEAR(page.height(), size.captured(2).toDouble() * 60 / 72, 1);
    int dark = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 128;
    EXPECT_GT(dark, 100) << "a blank page";
}

TEST(GridPrint, AGridWithoutRowsPrintsNothing)
{
    LiveGrid g(1, 3, 1);
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("empty.pdf"));
    CDC dc;
    ASSERT_TRUE(dc.CreatePrinterDC(&printer));
    CPrintInfo info;
    info.SetMaxPage(7);
    g.grid->OnBeginPrinting(&dc, &info);
    EXPECT_EQ(info.GetMaxPage(), 7u) << "only fixed rows: the page count is left alone";
}

} // namespace
