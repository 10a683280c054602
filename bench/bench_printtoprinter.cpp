// The printer output: pages of a photograph printed as one job into Qt's PDF output (the scripted
// printer of the tests, whose device is a QPdfWriter), against the same page pictures painted
// straight onto a QPrinter in PDF format, page after page. Both make the page picture once: the
// output keeps its rendition of the photograph from the untimed first print, the peer its scaled
// copy; both write pictures losslessly, as the printer context asks of its device. Sizes: 10 and
// 50 pages.
#include "print/print.h"
#include "print/dialogs/printingdlg.h"
#include "print/outputs/printtoprinter.h"
#include "tests/platform/fakeprinters.h"

#include "benchsupport.h"
#include "photopage.h"

#include <benchmark/benchmark.h>

#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

namespace {

using bench::Clock;
using namespace benchphoto;

constexpr int kDpi = 100;
constexpr WORD kLetterCode = 1;
const CSize kLetterTenths(2159, 2794);

bool printPages(CPage &page, int count, CPrintingDlg &dialog)
{
    CPrintToPrinterOne output(nullptr, false);
    if (!output.BeginJob(&dialog, count))
        return false;
    bool ok = true;
    for (int i = 0; i < count && ok; ++i)
        ok = output.Print(page, 1, -1);
    return output.EndJob(ok) && ok;
}

// The photograph scaled to the page's size in pixels.
QImage pagePicture(const QImage &photograph)
{
    return photograph.scaled(QSize(int(kPageWidth * kDpi), int(kPageHeight * kDpi)), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
}

// The peer: the page picture painted on every page, centred on Letter.
bool paintWithQt(const QImage &scaled, int count, const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setResolution(kDpi);
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setRenderHint(QPainter::LosslessImageRendering);
    const QRect sheet = printer.pageRect();
    QRect target(QPoint(0, 0), scaled.size());
    target.moveCenter(sheet.center());
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !printer.newPage())
            return false;
        painter.drawImage(target, scaled);
    }
    return painter.end();
}

void OneJobToPdf(benchmark::State &state)
{
    bench::app();
    RegisterImagingClasses();
    const int count = int(state.range(0));
    QTemporaryDir folder;
    FakePrinterBackend backend;
    FakePrinter pdf;
    pdf.codes = {kLetterCode};
    pdf.sizes = {kLetterTenths};
    pdf.defaults = FakePaperSettings(kLetterCode, DMORIENT_PORTRAIT);
    pdf.dpi = kDpi;
    pdf.pdfFile = folder.filePath("output.pdf");
    backend.printers["Pdf"] = pdf;
    ScopedPrinterBackend installed(&backend);
    CPrint &print = CPrint::GetInstance();
    print.SetPrinter(PrinterChoice(CString("Pdf")));
    print.BackprintText = CString();
    RegisterPrintSettings(&print);
    PhotoPage page;
    if (!page.ready())
        return state.SkipWithError("no page");
    const QImage picture = pagePicture(photoLike());
    CPrintingDlg dialog;
    dialog.Create();
    // Both print once untimed, so that neither pays for first preparations.
    if (!printPages(page, 1, dialog) || !paintWithQt(picture, 1, folder.filePath("peer.pdf")))
        return state.SkipWithError("the first print failed");
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (!paintWithQt(picture, count, folder.filePath("peer.pdf")))
            return state.SkipWithError("the peer failed");
        theirs += bench::Seconds(start);
        start = Clock::now();
        if (!printPages(page, count, dialog))
            return state.SkipWithError("the output failed");
        const double t = bench::Seconds(start);
        ours += t;
        state.SetIterationTime(t);
    }
    RegisterPrintSettings(nullptr);
    state.counters["output_vs_qprinter"] = ours / theirs;
}
BENCHMARK(OneJobToPdf)->Arg(10)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace
