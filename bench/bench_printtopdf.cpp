// The PDF output: a job of photograph pages (each a different crop) printed to PDF, against
// Qt's own PDF writer on the same pages: both render each page once through the same device at the
// PDF resolution; ours embeds JPEG images through pdf::Document, Qt's paints the bitmaps onto a
// QPdfWriter at that resolution. Each side runs in a child process for its peak memory; the file
// sizes are recorded too.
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
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace benchphoto;

constexpr int32_t kRelative = 2;
constexpr int kDpi = 100;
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

bool printToPdf(const std::vector<std::unique_ptr<CropPage>> &pages, const QString &folder)
{
    CPrint &print = CPrint::GetInstance();
    print.ToScript = kOutputPdf;
    print.FilenamePathPDF = CString(folder);
    print.PDF_DPI = kDpi;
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

// The peer: each page rendered through the same device into a white bitmap and painted by Qt.
bool printWithQt(const std::vector<std::unique_ptr<CropPage>> &pages, const QString &path)
{
    const int width = int(kPageWidth * kDpi);
    const int height = int(kPageHeight * kDpi);
    QPdfWriter writer(path);
    writer.setResolution(kDpi);
    writer.setPageSize(QPageSize(QSizeF(kPageWidth, kPageHeight), QPageSize::Inch));
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        CPrintTo::CBitmapDC dc;
        if (!dc.Create(nullptr, kDpi, kDpi, width, height))
            return false;
        {
            ThePrinterDevice device(dc.GetSafeHdc(), 1);
            RenderPrintPageRotated(device, RECT{0, 0, width, height}, *pages[i], {kInches, kPageWidth, kPageHeight, 0},
                                   false);
        }
        CBitmap bitmap;
        dc.Release(&bitmap);
        painter.drawImage(QRect(0, 0, width, height), bitmap.GetImage());
    }
    return painter.end();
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
    QTemporaryDir folder;
    qputenv("TMPDIR", folder.path().toUtf8());
    const auto pages = makePages(count);
    if (pages.empty())
        return state.SkipWithError("no pages");
    double ours = 0, theirs = 0, oursPeak = 0, theirsPeak = 0;
    for (auto _ : state) {
        QDir().mkpath(folder.filePath("qt"));
        const bench::ChildRun peer = bench::inChild([&] { return printWithQt(pages, folder.filePath("qt/peer.pdf")); });
        const bench::ChildRun own = bench::inChild([&] { return printToPdf(pages, folder.filePath("ours")); });
        if (!peer.ok || !own.ok)
            return state.SkipWithError("a run failed");
        ours += own.seconds;
        theirs += peer.seconds;
        oursPeak = std::max(oursPeak, own.peakMegabytes);
        theirsPeak = std::max(theirsPeak, peer.peakMegabytes);
        state.SetIterationTime(own.seconds);
    }
    state.counters["pdf_vs_qt"] = ours / theirs;
    state.counters["ours_bytes"] = double(folderBytes(folder.filePath("ours")));
    state.counters["qt_bytes"] = double(folderBytes(folder.filePath("qt")));
    state.counters["ours_peak_mb"] = oursPeak;
    state.counters["qt_peak_mb"] = theirsPeak;
}
BENCHMARK(PdfJob)->Arg(20)->Arg(100)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
