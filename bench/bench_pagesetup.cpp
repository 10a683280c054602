// Page set-up for a printer job: the paper picker's choice, the reset of the printer to it and the
// drawing origin, per page, through Qt's printer device on a PDF-format QPrinter, beside the same
// number of QPrinter::setPageLayout calls with the layouts the picker ends at (the work Qt itself
// must do). Goal: setup_vs_layout at most 1.5. Series of 50 and 200 pages (a class's group pages),
// the page sizes cycling through a studio's 4 x 6, 6 x 4, 8 x 10 and 10 x 8. Nothing is printed;
// the PDF's folder is deleted afterwards.
#include "bench/benchsupport.h"
#include "platform/printing/qtprinters.h"
#include "print/pagecontexts/pgcontext.h"

#include <QPageLayout>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using bench::Clock;
using bench::Seconds;

constexpr char kPrinter[] = "Studio PDF";
// Sizes in inches compare to a hundredth.
constexpr double kInchTolerance = 0.01;
// The page sizes printed in turn, in inches.
constexpr double kPages[][2] = {{4, 6}, {6, 4}, {8, 10}, {10, 8}};

// Qt's device over one PDF-format QPrinter, as the printer of a queue with a studio's papers.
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
    // Letter, A4, A5, A3 and 10 x 15 cm; 8 x 10 inches has no Windows code of its own here.
    std::vector<WORD> PaperCodes(const QString &) override { return {1, kA4, 11, 8, 70}; }
    std::vector<CSize> PaperSizes(const QString &) override
    {
        return {CSize(2159, 2794), CSize(2100, 2970), CSize(1480, 2100), CSize(2970, 4200), CSize(1000, 1480)};
    }
    std::optional<PaperExtents> Extents(const QString &) override { return PaperExtents{}; }
    bool SupportsOrientation(const QString &) override { return true; }
    QString ProfileFile(const QString &) override { return {}; }
    std::unique_ptr<PrinterDevice> CreateDevice(const QString &, const DEVMODE &settings) override
    {
        std::unique_ptr<PrinterDevice> device = MakeQtPrinterDevice(&m_printer);
        return device->Reset(settings) ? std::move(device) : nullptr;
    }

private:
    static constexpr SHORT kA4 = 9;
    QPrinter &m_printer;
};

void BM_PageSetup(benchmark::State &state)
{
    bench::app();
    const int pages = int(state.range(0));
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("pages.pdf"));
    PdfPrinterBackend backend(printer);
    PrinterBackend *previous = SetPrinterBackend(&backend);
    PgContextSettings settings;
    settings.printer = PrinterChoice(CString(kPrinter));
    CPaperPickerPgContext context(settings);
    if (!context.Open()) {
        SetPrinterBackend(previous);
        state.SkipWithError("the PDF printer did not open");
        return;
    }
    // The layouts the set-ups end at, for the peer.
    std::vector<QPageLayout> layouts;
    for (int i = 0; i < pages; ++i) {
        const double *page = kPages[i % std::size(kPages)];
        if (!context.SetupPage(page[0], page[1], 1, 0)) {
            SetPrinterBackend(previous);
            state.SkipWithError("a page set-up failed");
            return;
        }
        layouts.push_back(printer.pageLayout());
    }
    const QSizeF last = printer.pageLayout().fullRect(QPageLayout::Inch).size();
    double ours = 0;
    double peer = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (int i = 0; i < pages; ++i) {
            const double *page = kPages[i % std::size(kPages)];
            benchmark::DoNotOptimize(context.SetupPage(page[0], page[1], 1, 0));
        }
        ours += Seconds(start);
        start = Clock::now();
        for (const QPageLayout &layout : layouts)
            benchmark::DoNotOptimize(printer.setPageLayout(layout));
        peer += Seconds(start);
    }
    SetPrinterBackend(previous);
    // The paper the picker ended at holds the last page.
    const double *lastPage = kPages[(pages - 1) % std::size(kPages)];
    if (last.width() + kInchTolerance < lastPage[0] || last.height() + kInchTolerance < lastPage[1])
        state.SkipWithError("the picker chose a paper that does not hold the page");
    state.counters["setup_vs_layout"] = peer > 0 ? ours / peer : 0;
    state.counters["pages"] = pages;
}

} // namespace

BENCHMARK(BM_PageSetup)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);
