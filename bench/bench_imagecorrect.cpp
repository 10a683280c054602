// The correction bar's intensity step on a multiple selection. Goal: one keypad step of the
// intensity with every image of the job selected and a 6 x 5 page of the images view shown (the
// bar's document writes, the picture cache's setters, then the repaint that processes the 30
// visible drafts again) costs at most 1.2 times the same document writes made directly followed by
// the same repaint (counter step_vs_direct).
// Sizes: the selected images as the argument (50, 100, 200), drafts of 50 KB of 24-bit pixels;
// the page is 1200 x 900 pixels. The job is made in a temporary folder under TMPDIR and deleted
// afterwards.
#include "bench/benchjobfile.h"
#include "bench/jobgenerator.h"
#include "document/document.h"
#include "images/imagecorrectdlg.h"
#include "images/view/imagesview.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/graphics/dc.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kAcross = 6;
constexpr int kDown = 5;
constexpr int kCells = kAcross * kDown;
constexpr QSize kPage(1200, 900);
constexpr UINT32 kDraftBytes = 50 * 1024;
constexpr int kIntensityChannel = 4;

class PageView : public CImagesView {
public:
    PageView(CTheDocument *document, IdList images) : CImagesView(document, false), m_images(std::move(images)) {}
    IdList GetImageIds() override { return m_images; }

private:
    IdList m_images;
};

struct Page {
    CDC dc;
    CBitmap bitmap;
    Page()
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(nullptr, kPage.width(), kPage.height());
        dc.SelectObject(&bitmap);
    }
};

// Draws the page's 30 cells in full (pictures processed again where a setting changed).
int paint(PageView &view, Page &page)
{
    const int w = kPage.width() / kAcross;
    const int h = kPage.height() / kDown;
    int drawn = 0;
    for (int i = 0; i < kCells; ++i) {
        const CRect cell((i % kAcross) * w, (i / kAcross) * h, (i % kAcross + 1) * w, (i / kAcross + 1) * h);
        drawn += view.OwnerDrawCell(&view.GetList(), &page.dc, i, cell, cell, CELLPASS_FULL);
    }
    return drawn;
}

void BM_IntensityStep(benchmark::State &state)
{
    bench::StartJobFileApplication("bench_imagecorrect");
    RegisterImagingClasses();
    QTemporaryDir dir;
    const CString file(dir.filePath("correct.gqv"));
    CTheDocument document(2);
    if (!document.CreateJob(file, 0, {}, false)) {
        state.SkipWithError("no job");
        return;
    }
    jobgen::JobSize size;
    size.folders = 0;
    size.subjects = 0;
    size.images = int(state.range(0));
    size.thumbnailBytes = kDraftBytes;
    const std::vector<CString> images = jobgen::MakeJob(*document.GetImplementation(), size).images;

    const IdList ids(images.begin(), images.end());
    PageView view(&document, ids);
    view.Create(nullptr, CRect(0, 0, kPage.width(), kPage.height()), 0);
    view.SetActive(true);
    view.OnJobOpened();
    QMainWindow frame;
    auto *bar = new CImageCorrectDlg(&document);
    if (!bar->CreateDocked(&frame, CImageCorrectDlg::IDD, CString("Image Corrections"), Qt::LeftDockWidgetArea)) {
        state.SkipWithError("no bar");
        return;
    }
    document.RaiseEvent(FileOpenEvent());
    view.SelectImages(ids);
    Page page;
    if (bar->GetSelectionMode() != 2 || paint(view, page) != kCells) {
        state.SkipWithError("the selection or the page is not there");
        return;
    }

    // The bar's step moves the shown intensity between 1 and 2; the direct writes then put every image
    // two steps away from it, so each write of either side changes every image and no side writes
    // the cheaper zero correction.
    constexpr LONG kDirectOffset = 2;
    double ours = 0, direct = 0;
    int shown = 1;
    document.RaiseEvent(ImageDoColorCorrectEvent(kIntensityChannel, shown));
    for (auto _ : state) {
        const int amount = shown == 1 ? 1 : -1;
        shown += amount;
        QElapsedTimer timer;
        timer.start();
        document.RaiseEvent(ImageDoColorCorrectEvent(kIntensityChannel, amount));
        paint(view, page);
        ours += double(timer.nsecsElapsed());

        ColourCorrection steps;
        steps.Intensity = shown + kDirectOffset;
        timer.restart();
        for (const CString &id : images)
            document.SetImageColourCorrection(id, steps);
        paint(view, page);
        direct += double(timer.nsecsElapsed());
    }
    state.counters["step_ms"] = ours / 1e6 / double(state.iterations());
    state.counters["step_vs_direct"] = ours / direct;
    bar->DestroyWindow();
    view.DestroyWindow();
    document.CloseJob();
}
BENCHMARK(BM_IntensityStep)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
