// A printed report: a grouped report (groups of 100 subjects, with group totals) printed through
// the report generator on Qt's printer device over a PDF-format QPrinter at 1200 dpi, beside
// painting the same texts (titles, headers, cells, totals) with QPainter::drawText onto a
// QPdfWriter at the same resolution, the same number of rows a page. Goal: report_vs_drawtext at
// most 1.5 at 10,000 rows (fixed costs weigh more at 1,000), and each font made once (fonts_made:
// the title, group and every-page fonts and one size of each cell style). Series of 1,000 and
// 10,000 rows. The PDF files' folder is deleted afterwards.
#include "bench/benchsupport.h"
#include "platform/printing/qtprinters.h"
#include "print/printerchoice.h"
#include "print/reports/reportgenerator.h"

#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using bench::Clock;
using bench::Seconds;

constexpr char kPrinter[] = "Report PDF";
constexpr int kGroupSize = 100;
constexpr int kDpi = 1200;
constexpr SHORT kA4 = 9;
// Rows on a page of the peer: about what the report fits on A4.
constexpr int kRowsPerPage = 45;
// Title, group and every-page fonts, the header and total fonts and the rows' font.
constexpr int kFontsExpected = 6;

// Qt's device over one PDF-format QPrinter.
class PdfPrinterBackend : public PrinterBackend {
public:
    explicit PdfPrinterBackend(QPrinter &printer) : m_printer(printer) {}

    QStringList Printers() override { return {kPrinter}; }
    std::optional<QString> DriverName(const QString &) override { return QStringLiteral("Qt PDF"); }
    std::optional<DEVMODE> DefaultSettings(const QString &) override
    {
        DEVMODE settings;
        settings.dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES;
        settings.dmPaperSize = kA4;
        settings.dmOrientation = DMORIENT_PORTRAIT;
        settings.dmCopies = 1;
        return settings;
    }
    int EditSettings(QWidget *, const QString &, DEVMODE &) override { return 2; }
    std::vector<WORD> PaperCodes(const QString &) override { return {kA4}; }
    std::vector<CSize> PaperSizes(const QString &) override { return {CSize(2100, 2970)}; }
    std::optional<PaperExtents> Extents(const QString &) override { return PaperExtents{}; }
    bool SupportsOrientation(const QString &) override { return true; }
    QString ProfileFile(const QString &) override { return {}; }
    std::unique_ptr<PrinterDevice> CreateDevice(const QString &, const DEVMODE &settings) override
    {
        std::unique_ptr<PrinterDevice> device = MakeQtPrinterDevice(&m_printer);
        return device->Reset(settings) ? std::move(device) : nullptr;
    }

private:
    QPrinter &m_printer;
};

QString nameOf(int row)
{
    return QStringLiteral("Surname%1, Firstname%2").arg(row).arg(row % 97);
}

QString commentOf(int row)
{
    return QStringLiteral("Retake requested, row %1").arg(row);
}

// Groups of subjects with a name, a comment, a count and an amount.
class SubjectsReport : public CReportGenerator {
public:
    explicit SubjectsReport(int rows) : CReportGenerator(true, false, true, true), m_rows(rows)
    {
        SetTitle(CString("Benchmark job - Subjects Report"));
        SetHeaderText(CString("Autumn term\tPrinted for the office"));
        AddColumn(CString("Name"), 4, VT_BSTR);
        AddColumn(CString("Comments"), 8, VT_BSTR);
        AddColumn(CString("Count"), 1, VT_I4);
        AddColumn(CString("Amount"), 2, VT_CY);
    }

protected:
    bool NextGroup() override { return m_next < m_rows; }
    bool GetGroupTitle(CString &title) override
    {
        title = CString(QStringLiteral("Class %1").arg(m_next / kGroupSize));
        m_groupEnd = std::min(m_rows, m_next + kGroupSize);
        return true;
    }
    bool NextRow() override { return m_next < m_groupEnd; }
    bool GetRow(std::vector<Variant> &values) override
    {
        values[0] = Variant(CString(nameOf(m_next)));
        values[1] = Variant(CString(commentOf(m_next)));
        values[2] = Variant(int32_t(m_next % 5));
        CY amount;
        amount.int64 = (m_next % 50) * 10000;
        values[3] = Variant::fromCy(amount);
        ++m_next;
        return true;
    }

private:
    int m_rows;
    int m_next = 0;
    int m_groupEnd = 0;
};

// The same texts drawn one by one in cells of a fixed grid, a page every kRowsPerPage rows.
void drawTexts(const QString &file, int rows)
{
    QPdfWriter writer(file);
    writer.setResolution(kDpi);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    const int line = kDpi / 6;
    const int width = writer.width();
    QFont title(QStringLiteral("Liberation Sans"));
    title.setPixelSize(kDpi * 13 / 72);
    title.setBold(true);
    QFont cell(QStringLiteral("Liberation Sans"));
    cell.setPixelSize(kDpi * 10 / 72);
    auto header = [&] {
        painter.setFont(title);
        painter.drawText(QRect(0, 0, width, line), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Benchmark job - Subjects Report"));
        painter.setFont(cell);
        painter.drawText(QRect(0, line, width, line), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Autumn term"));
        painter.drawText(QRect(0, 2 * line, width, line), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Printed for the office"));
        for (int c = 0; c < 4; ++c)
            painter.drawText(QRect(c * width / 4, 3 * line, width / 4, line), Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("Column"));
    };
    header();
    int onPage = 0;
    for (int row = 0; row < rows; ++row) {
        if (onPage == kRowsPerPage) {
            writer.newPage();
            header();
            onPage = 0;
        }
        const int y = (4 + onPage) * line;
        const QString texts[] = {nameOf(row), commentOf(row), QString::number(row % 5),
                                 QStringLiteral("£%1.00").arg(row % 50)};
        for (int c = 0; c < 4; ++c)
            painter.drawText(QRect(c * width / 4, y, width / 4, line), Qt::AlignLeft | Qt::AlignVCenter, texts[c]);
        ++onPage;
    }
}

void BM_Report(benchmark::State &state)
{
    bench::app();
    const int rows = int(state.range(0));
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("report.pdf"));
    PdfPrinterBackend backend(printer);
    PrinterBackend *previous = SetPrinterBackend(&backend);
    const PrinterChoice choice{CString(kPrinter)};
    double ours = 0;
    double peer = 0;
    int fonts = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        SubjectsReport report(rows);
        if (!report.Print(choice, CString("Benchmark"))) {
            SetPrinterBackend(previous);
            state.SkipWithError("the report did not print");
            return;
        }
        ours += Seconds(start);
        fonts = report.GetFontsMade();
        start = Clock::now();
        drawTexts(dir.filePath("peer.pdf"), rows);
        peer += Seconds(start);
    }
    SetPrinterBackend(previous);
    if (fonts != kFontsExpected)
        state.SkipWithError("a font was made more than once");
    state.counters["report_vs_drawtext"] = peer > 0 ? ours / peer : 0;
    state.counters["fonts_made"] = fonts;
    state.counters["rows"] = rows;
}

} // namespace

BENCHMARK(BM_Report)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
