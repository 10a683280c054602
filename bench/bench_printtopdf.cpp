// The PDF output: a job of full-page photograph pages (each a different crop) printed to PDF,
// against Qt's own PDF writer on the same pages. Both sides do the same work: each page rendered
// once through the same device into a white bitmap at the PDF resolution; ours embeds it as a JPEG
// image through the PDF output, the peer paints that bitmap onto a QPdfWriter at the same
// resolution (which embeds its pixels one for one). Both files are synced before the clock stops.
// Each side runs in a child process for its peak memory (its pages made before the fork count on
// both sides; *_added_mb leaves them out); the file sizes are recorded too. Sizes: 20 and 200 pages
// at 300 dpi, and 20 and 1,000 pages at 150 dpi (a quarter of the pixels, to keep the run's time),
// to show the cost and peak memory per page as the job grows. Everything is written in a temporary
// folder, gone at the end.
#include "foundation/files/bytestreams.h"
#include "foundation/graphics/bitmapdc.h"
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"
#include "platform/com/variant.h"
#include "print/print.h"
#include "print/dialogs/printingdlg.h"
#include "print/outputs/printtopdf.h"
#include "render/pages/pageondevice.h"
#include "render/devices/renderdevice.h"

#include "benchsupport.h"
#include "photopage.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

using namespace benchphoto;

constexpr int32_t kRelative = 2;
// The shift between two pages' crops, in page widths.
constexpr double kCropStep = 0.0004;

// An 8 x 10 page showing the photograph enlarged by a third, shifted by its crop number.
class CropPage : public CPage {
public:
    CropPage(IBitmap *picture, int crop) : CPage(nullptr)
    {
        const ComPtr<IImageItems> items = make<IImageItems>(CLSID_ImageDocument);
        if (!items || items.query(m_design) != S_OK)
            return;
        const PageSize size{kInches, kPageWidth, kPageHeight, 0};
        m_design->SetSize(&size);
        const ComPtr<IImageHolder> holder = make<IImageHolder>(CLSID_ImageHolder);
        ComPtr<IImage> item;
        holder->SetPicture(picture);
        holder.query(item);
        const double shift = kCropStep * crop;
        const hvzImage::THvzFrame frame{kRelative, 0.5 + shift, 0.5 - shift, 1.33, 1.33, 0};
        items->Add(Variant(), nullptr, &frame, nullptr, item.get());
    }
    bool ready() const { return bool(m_design); }
    hvzImage::THvzSize GetPageSize() override { return {kInches, kPageWidth, kPageHeight, 0}; }
    ComPtr<IImage> GetComposition(INT32) override { return m_design; }

private:
    ComPtr<IImage> m_design;
};

std::vector<std::unique_ptr<CropPage>> makePages(int count)
{
    const ComPtr<IBitmap> picture = make<IBitmap>(CLSID_Bitmap);
    HDC hdc = nullptr;
    std::vector<std::unique_ptr<CropPage>> pages;
    if (!picture || picture->Create(kWidth, kHeight, 24, 0) != S_OK || picture->GetDC(&hdc) != S_OK)
        return pages;
    QPainter *painter = GetDCPainter(hdc);
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->drawImage(0, 0, photoLike());
    picture->ReleaseDC(hdc);
    for (int i = 0; i < count; ++i) {
        pages.push_back(std::make_unique<CropPage>(picture.get(), i));
        if (!pages.back()->ready())
            return {};
    }
    return pages;
}

bool printToPdf(const std::vector<std::unique_ptr<CropPage>> &pages, int dpi, const QString &folder)
{
    CPrint &print = CPrint::GetInstance();
    print.ToScript = kOutputPdf;
    print.FilenamePathPDF = CString(folder);
    print.PDF_DPI = dpi;
    print.FilenameUse = 2;
    RegisterPrintSettings(&print);
    CPrintingDlg dialog;
    dialog.Create();
    CPrintToPdf output(nullptr);
    if (!output.BeginJob(&dialog, int(pages.size())))
        return false;
    bool ok = true;
    for (std::size_t i = 0; i < pages.size() && ok; ++i)
        ok = output.Print(*pages[i], 1, -1);
    return output.EndJob(ok) && ok;
}

// The file's data on the disk, as the PDF output leaves its own.
bool sync(const QString &path)
{
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = file >= 0 && ::fsync(file) == 0;
    return file >= 0 && ::close(file) == 0 && synced;
}

// The page rendered through the printer device into a white bitmap at `dpi`, as both sides render it.
bool renderPage(CPage &page, int dpi, CPrintTo::CBitmapDC &dc)
{
    const int width = int(kPageWidth * dpi);
    const int height = int(kPageHeight * dpi);
    if (!dc.Create(nullptr, dpi, dpi, width, height))
        return false;
    ThePrinterDevice device(dc.GetSafeHdc(), 1);
    RenderPrintPageRotated(device, RECT{0, 0, width, height}, page, {kInches, kPageWidth, kPageHeight, 0}, false);
    return true;
}

// How far renderAndEncode goes with each page.
enum class Stage { Render, Take, Encode };

// The work of the PDF output without its file: each page rendered, taken as a picture and encoded
// as the JPEG bytes the output embeds (quality code 2, 24 bits), or only up to `last`.
bool renderAndEncode(const std::vector<std::unique_ptr<CropPage>> &pages, int dpi, Stage last)
{
    constexpr LONG kOutputQuality = 2;
    for (const auto &page : pages) {
        CPrintTo::CBitmapDC dc;
        if (!renderPage(*page, dpi, dc))
            return false;
        if (last == Stage::Render)
            continue;
        const ComPtr<IBitmap> picture = CPrintTo::TakePicture(dc);
        if (last == Stage::Take)
            continue;
        QByteArray jpeg;
        if (picture->SaveToStream(MakeCom<CBytes_IStream>(&jpeg).get(), BITMAP_FILE_JPEG, 24, kOutputQuality) != S_OK)
            return false;
        benchmark::DoNotOptimize(jpeg.data());
    }
    return true;
}

// The peer: each page rendered through the same device into a white bitmap and painted by Qt.
bool printWithQt(const std::vector<std::unique_ptr<CropPage>> &pages, int dpi, const QString &path)
{
    const int width = int(kPageWidth * dpi);
    const int height = int(kPageHeight * dpi);
    QPdfWriter writer(path);
    writer.setResolution(dpi);
    writer.setPageSize(QPageSize(QSizeF(kPageWidth, kPageHeight), QPageSize::Inch));
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        CPrintTo::CBitmapDC dc;
        if (!renderPage(*pages[i], dpi, dc))
            return false;
        CBitmap bitmap;
        dc.Release(&bitmap);
        painter.drawImage(QRect(0, 0, width, height), bitmap.GetImage());
    }
    return painter.end() && sync(path);
}

// This process's resident memory now, which each child starts with (the pages made before the fork).
double residentMegabytes()
{
    long pages = 0, resident = 0;
    FILE *statm = std::fopen("/proc/self/statm", "r");
    const bool read = statm && std::fscanf(statm, "%ld %ld", &pages, &resident) == 2;
    if (statm)
        std::fclose(statm);
    return read ? double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1 << 20) : 0;
}

qint64 folderBytes(const QString &folder)
{
    qint64 total = 0;
    for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files))
        total += file.size();
    return total;
}

void PdfJob(benchmark::State &state)
{
    bench::app();
    RegisterImagingClasses();
    const int count = int(state.range(0));
    const int dpi = int(state.range(1));
    QTemporaryDir folder;
    qputenv("TMPDIR", folder.path().toUtf8());
    const auto pages = makePages(count);
    if (pages.empty())
        return state.SkipWithError("no pages");
    double ours = 0, theirs = 0, oursPeak = 0, theirsPeak = 0;
    for (auto _ : state) {
        QDir().mkpath(folder.filePath("qt"));
        const bench::ChildRun peer =
            bench::inChild([&] { return printWithQt(pages, dpi, folder.filePath("qt/peer.pdf")); });
        const bench::ChildRun own = bench::inChild([&] { return printToPdf(pages, dpi, folder.filePath("ours")); });
        if (!peer.ok || !own.ok)
            return state.SkipWithError("a run failed");
        ours += own.seconds;
        theirs += peer.seconds;
        oursPeak = std::max(oursPeak, own.peakMegabytes);
        theirsPeak = std::max(theirsPeak, peer.peakMegabytes);
        state.SetIterationTime(own.seconds);
    }
    state.counters["pdf_vs_qt"] = ours / theirs;
    state.counters["ours_s"] = ours;
    state.counters["qt_s"] = theirs;
    state.counters["ours_ms_per_page"] = ours * 1000 / count;
    state.counters["ours_bytes"] = double(folderBytes(folder.filePath("ours")));
    state.counters["qt_bytes"] = double(folderBytes(folder.filePath("qt")));
    state.counters["ours_peak_mb"] = oursPeak;
    state.counters["qt_peak_mb"] = theirsPeak;
    // What each side added to the memory it started with: flat in the page count when nothing is
    // kept per page.
    const double start = residentMegabytes();
    state.counters["ours_added_mb"] = oursPeak - start;
    state.counters["qt_added_mb"] = theirsPeak - start;
}
BENCHMARK(PdfJob)
    ->ArgNames({"pages", "dpi"})
    ->Args({20, 300})
    ->Args({200, 300})
    ->Args({20, 150})
    ->Args({1000, 150})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The floor of the PDF output: the same job with the PDF file switched off (rendering, taking the
// picture and encoding it), then without the encoding, then rendering alone, against the same peer
// as PdfJob.
void PdfJobFloor(benchmark::State &state)
{
    bench::app();
    RegisterImagingClasses();
    const int count = int(state.range(0));
    const int dpi = int(state.range(1));
    QTemporaryDir folder;
    qputenv("TMPDIR", folder.path().toUtf8());
    const auto pages = makePages(count);
    if (pages.empty())
        return state.SkipWithError("no pages");
    double floor = 0, take = 0, render = 0, theirs = 0;
    for (auto _ : state) {
        const bench::ChildRun peer =
            bench::inChild([&] { return printWithQt(pages, dpi, folder.filePath("peer.pdf")); });
        const bench::ChildRun encoded = bench::inChild([&] { return renderAndEncode(pages, dpi, Stage::Encode); });
        const bench::ChildRun taken = bench::inChild([&] { return renderAndEncode(pages, dpi, Stage::Take); });
        const bench::ChildRun rendered = bench::inChild([&] { return renderAndEncode(pages, dpi, Stage::Render); });
        if (!peer.ok || !encoded.ok || !taken.ok || !rendered.ok)
            return state.SkipWithError("a run failed");
        floor += encoded.seconds;
        take += taken.seconds;
        render += rendered.seconds;
        theirs += peer.seconds;
        state.SetIterationTime(encoded.seconds);
    }
    state.counters["floor_vs_qt"] = floor / theirs;
    state.counters["take_vs_qt"] = take / theirs;
    state.counters["render_vs_qt"] = render / theirs;
    state.counters["floor_s"] = floor;
    state.counters["take_s"] = take;
    state.counters["render_s"] = render;
    state.counters["qt_s"] = theirs;
}
BENCHMARK(PdfJobFloor)
    ->ArgNames({"pages", "dpi"})
    ->Args({20, 300})
    ->Args({20, 150})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
