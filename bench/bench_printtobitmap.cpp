// The bitmap-file output: one 8 x 10 inch photograph page rendered and saved as JPEG, against the
// same page rendered through the same device into a bitmap and written by QImageWriter at the same
// quality; and a run of identical pages with reuse against the same run rendering every page.
#include "foundation/bitmapdc.h"
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/comclasses.h"
#include "platform/variant.h"
#include "print/print.h"
#include "print/printingdlg.h"
#include "print/printpagecache.h"
#include "print/printtobitmap.h"
#include "render/pageondevice.h"
#include "render/renderdevice.h"

#include "benchsupport.h"
#include "photolike.h"

#include <benchmark/benchmark.h>

#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

namespace {

using bench::Clock;
using namespace benchphoto;

constexpr double kPageWidth = 8;
constexpr double kPageHeight = 10;
constexpr int32_t kInches = 3;
constexpr int kJpegLevel = 2;    // the print settings' quality code
constexpr int kJpegQuality = 90; // what the image component makes of it (98 - 4 x level)

template <class I> ComPtr<I> make(REFCLSID clsid)
{
    ComPtr<IUnknown> unknown;
    CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::iid(), reinterpret_cast<void **>(unknown.put()));
    if (unknown)
        OleRun(unknown.get());
    ComPtr<I> result;
    if (unknown)
        unknown.query(result);
    return result;
}

// An 8 x 10 page holding a photograph over its whole area.
class PhotoPage : public CPage {
public:
    PhotoPage() : CPage(nullptr)
    {
        const ComPtr<IBitmap> picture = make<IBitmap>(CLSID_Bitmap);
        HDC hdc = nullptr;
        if (!picture || picture->Create(kWidth, kHeight, 24, 0) != S_OK || picture->GetDC(&hdc) != S_OK)
            return;
        QPainter *painter = GetDCPainter(hdc);
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->drawImage(0, 0, photoLike());
        picture->ReleaseDC(hdc);
        const ComPtr<IImageItems> items = make<IImageItems>(CLSID_ImageDocument);
        if (!items || items.query(m_design) != S_OK)
            return;
        const PageSize size{kInches, kPageWidth, kPageHeight, 0};
        m_design->SetSize(&size);
        const ComPtr<IImageHolder> holder = make<IImageHolder>(CLSID_ImageHolder);
        ComPtr<IImage> item;
        holder->SetPicture(picture.get());
        holder.query(item);
        const hvzImage::THvzFrame whole{2, 0.5, 0.5, 1, 1, 0};
        items->Add(Variant(), nullptr, &whole, nullptr, item.get());
    }
    bool ready() const { return bool(m_design); }
    hvzImage::THvzSize GetPageSize() override { return {kInches, kPageWidth, kPageHeight, 0}; }
    ComPtr<IImage> GetComposition(INT32) override { return m_design; }
    bool IsCacheable() override { return true; }

private:
    ComPtr<IImage> m_design;
};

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

// The peer: the page rendered through the same device into a white bitmap, written by Qt.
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
    QImageWriter writer(path, "jpeg");
    writer.setQuality(kJpegQuality);
    return writer.write(bitmap.GetImage());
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
