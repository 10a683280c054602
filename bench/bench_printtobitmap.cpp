// The bitmap-file output: one 8 x 10 inch photograph page rendered and saved as JPEG, against the
// same page rendered through the same device into a bitmap and compressed by libjpeg-turbo as the
// output compresses it (quality 90 keeps the chroma whole; Qt's writer would halve it), written through
// a save file that syncs as the output's does; and a run of identical pages with reuse against the
// same run rendering every page.
#include "foundation/graphics/bitmapdc.h"
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"
#include "platform/com/variant.h"
#include "print/print.h"
#include "print/dialogs/printingdlg.h"
#include "print/outputs/printpagecache.h"
#include "print/outputs/printtobitmap.h"
#include "render/pages/pageondevice.h"
#include "render/devices/renderdevice.h"

#include "benchsupport.h"
#include "jpegreference.h"
#include "photolike.h"
#include "photopage.h"

#include <benchmark/benchmark.h>

#include <QPainter>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

using bench::Clock;
using namespace benchphoto;

constexpr int kJpegLevel = 2;    // the print settings' quality code
constexpr int kJpegQuality = 90; // what the image component makes of it (98 - 4 x level)
constexpr bool kWholeChroma = true; // the writer keeps the chroma whole from quality 90

// The print settings of a bitmap run into the folder.
void setUp(const QString &folder, int dpi, bool rerender)
{
    CPrint &print = CPrint::GetInstance();
    print.ToScript = kOutputBitmaps;
    print.FilenamePathBitmap = CString(folder);
    print.BitmapDPI = dpi;
    print.BitmapFormat = BITMAP_FILE_JPEG;
    print.BitmapQuality = kJpegLevel;
    print.FilenameUse = 2;
    print.FilenameExt = CString("jpg");
    print.ToFileRerender = rerender;
    RegisterPrintSettings(&print);
}

bool printPages(CPage &page, int count, CPrintingDlg &dialog)
{
    CPrintToBitmap output(nullptr);
    if (!output.BeginJob(&dialog, count))
        return false;
    bool ok = true;
    for (int i = 0; i < count && ok; ++i)
        ok = output.Print(page, 1, -1);
    return output.EndJob(ok) && ok;
}

// The peer: the page rendered through the same device into a white bitmap, compressed and saved.
bool renderWithQt(CPage &page, int dpi, const QString &path)
{
    const int width = int(kPageWidth * dpi);
    const int height = int(kPageHeight * dpi);
    CPrintTo::CBitmapDC dc;
    if (!dc.Create(nullptr, dpi, dpi, width, height))
        return false;
    {
        ThePrinterDevice device(dc.GetSafeHdc(), 1);
        RenderPrintPageRotated(device, RECT{0, 0, width, height}, page,
                               {kInches, double(width) / dpi, double(height) / dpi, 0}, false);
    }
    CBitmap bitmap;
    dc.Release(&bitmap);
    const QByteArray bytes = jpegbench::compress(bitmap.GetImage().convertToFormat(QImage::Format_RGB888),
                                                 kJpegQuality, kWholeChroma);
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

void RenderAndSavePage(benchmark::State &state)
{
    bench::app();
    RegisterImagingClasses();
    const int dpi = int(state.range(0));
    QTemporaryDir folder;
    PhotoPage page;
    if (!page.ready())
        return state.SkipWithError("no page");
    CPrintingDlg dialog;
    dialog.Create();
    setUp(folder.path(), dpi, true);
    double ours = 0, theirs = 0;
    // Both draw the page once untimed, so that neither pays for the picture's first preparation.
    if (!printPages(page, 1, dialog) || !renderWithQt(page, dpi, folder.filePath("peer.jpg")))
        return state.SkipWithError("the first rendition failed");
    for (auto _ : state) {
        auto start = Clock::now();
        if (!renderWithQt(page, dpi, folder.filePath("peer.jpg")))
            return state.SkipWithError("the peer failed");
        theirs += bench::Seconds(start);
        start = Clock::now();
        if (!printPages(page, 1, dialog))
            return state.SkipWithError("the output failed");
        const double t = bench::Seconds(start);
        ours += t;
        state.SetIterationTime(t);
    }
    RegisterPrintSettings(nullptr);
    state.counters["output_vs_qt"] = ours / theirs;
}
BENCHMARK(RenderAndSavePage)
    ->Arg(100)
    ->Arg(200)
    ->Arg(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Identical pages: rendered once and copied, against rendered every time.
void IdenticalPages(benchmark::State &state)
{
    bench::app();
    RegisterImagingClasses();
    const int count = int(state.range(0));
    QTemporaryDir folder;
    qputenv("TMPDIR", folder.path().toUtf8());
    PhotoPage page;
    if (!page.ready())
        return state.SkipWithError("no page");
    CPrintingDlg dialog;
    dialog.Create();
    double reused = 0, rendered = 0;
    for (auto _ : state) {
        ReleasePrintPageCache();
        setUp(folder.filePath("reuse"), 100, false);
        auto start = Clock::now();
        if (!printPages(page, count, dialog))
            return state.SkipWithError("the reusing run failed");
        const double t = bench::Seconds(start);
        reused += t;
        state.SetIterationTime(t);
        setUp(folder.filePath("render"), 100, true);
        start = Clock::now();
        if (!printPages(page, count, dialog))
            return state.SkipWithError("the rendering run failed");
        rendered += bench::Seconds(start);
    }
    ReleasePrintPageCache();
    RegisterPrintSettings(nullptr);
    state.counters["reuse_vs_render"] = reused / rendered;
}
BENCHMARK(IdenticalPages)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
