// The images view's opening, its adds while it shows, and its cell painting.
// Opening: creating the view and loading it with a job of N group images (N = 2,000, 20,000 and
// 60,000, ids in no relation to the numbers, so the cells arrive out of order) against the floor of
// that work: the job's image list read and ordered by number with std::stable_sort, each number
// looked up once (open_vs_sortedlist); goal: flat open_us_per_image over the series.
// Adding: 50 images appended one by one to the same jobs while the view shows, each followed by the
// events the add posted (the view's redraws), against the same adds and event processing with no view
// (add_vs_noview); the view's part per add (add_view_us) should not grow with N.
// Painting: repainting a 6 x 5 page whose drafts the job's picture cache holds costs at most 1.5 times
// QPainter::drawImage of the same 30 pictures into the same display rectangles (counter
// repaint_vs_drawimage). The cells show their pictures resampled by the image component's quality
// filter: the area average where a side shrinks, bilinear samples where it grows, clipped to the
// display rectangle (the guides' aspect). The image component keeps the pictures it resampled for
// their placements, so a repaint does not scale them again; the peer keeps its copies too: made once
// at the rectangles' sizes with Qt's means (QImage::scaled with smooth transformation, an area average
// when shrinking, in the pictures' own format, as the component keeps them), drawn under the same
// clip. Also reported, against peers that do more or other work each repaint: scaling every picture
// again with QImage::scaled (repaint_vs_rescaled), drawImage with smooth pixmap transforms straight
// from the picture (repaint_vs_bilinear) and with the nearest pixels (repaint_vs_nearest). Also
// reported: the first full paint of the page, which reads, processes and caches the 30 drafts from
// the job file (first_paint_ms), and the image component's draws of the 30 pictures alone against
// the peer (component_vs_drawimage), the share of a repaint the view does not control.
// Sizes: the drafts' bytes as the argument (50 KB and 200 KB of 24-bit pixels); the page is 1200 x
// 900 pixels. The jobs are made in temporary folders under TMPDIR and deleted afterwards.
#include "controls/images/qtimagehelpers.h"
#include "bench/benchimagesview.h"
#include "bench/benchjobfile.h"
#include "bench/jobgenerator.h"
#include "document/document.h"
#include "foundation/graphics/fitsize.h"
#include "images/view/imagesview.h"
#include "model/images/aspectratios.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/graphics/dc.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "render/devices/renderdevice.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

namespace {

using namespace benchimagesview;

// The job file application, drawing offscreen so that the benchmark runs without a display.
void startApplication()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::StartJobFileApplication("bench_imagesview");
    RegisterImagingClasses();
}

void BM_RepaintCachedPage(benchmark::State &state)
{
    startApplication();
    QTemporaryDir dir;
    const CString file(dir.filePath("view.gqv"));
    CTheDocument document(2);
    if (!document.CreateJob(file, 0, {}, false)) {
        state.SkipWithError("no job");
        return;
    }
    for (int i = 0; i < kCells; ++i) {
        ImageSource source(jobgen::MakeThumbnail(UINT32(state.range(0))).get());
        source.imageFile = CString(QStringLiteral("IMG_%1.JPG").arg(i + 1));
        document.InsertImage(-1, -1, source, 1 | 2);
    }
    if (!document.SaveJob() || !document.CloseJob() || !document.OpenJob(file, 0)) {
        state.SkipWithError("the job did not reopen");
        return;
    }
    PageView view(&document, false);
    view.Create(nullptr, CRect(0, 0, kPage.width(), kPage.height()), 0);
    view.SetActive(true);
    view.OnJobOpened();
    Page page;

    QElapsedTimer timer;
    timer.start();
    const int loaded = paint(view, page, CELLPASS_FULL);
    const double first = double(timer.nsecsElapsed());
    if (loaded != kCells) {
        state.SkipWithError("pictures missing from the first paint");
        return;
    }

    // The peer: the same pictures as QImages, placed as the cells place them (fitted inside the
    // picture area) and shown through the display rectangle of the guides' aspect.
    const int y = ui::DialogUnits::Standard().BaseY();
    const int margin = y * 10 / 8;
    const int caption = y * 12 / 8;
    std::vector<QImage> pictures;
    std::vector<QRect> targets;
    std::vector<QRect> shown;
    for (int i = 0; i < kCells; ++i) {
        const QImage picture = BitmapToQImage(document.GetCachedImagePicture(view.GetCellText(i), 4));
        const CRect cell = cellRect(i);
        const QRect area(cell.left + margin, cell.top + margin, cell.Width() - 2 * margin,
                         cell.Height() - margin - caption);
        const GuideSize aspect =
            document.GetAspectRatios(-1).GuideForSize({LONG(picture.width()), LONG(picture.height())}, true);
        pictures.push_back(picture);
        targets.push_back(FitSizeInside(area, picture.width(), picture.height()));
        shown.push_back(FitSizeInside(area, int(aspect.cx), int(aspect.cy)));
    }
    QImage peerPage(kPage, page.bitmap.GetImage().format());
    std::vector<QImage> prescaled;
    for (size_t i = 0; i < pictures.size(); ++i)
        prescaled.push_back(pictures[i]
                                .scaled(targets[i].size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(pictures[i].format()));

    enum class PeerScaling { Average, Bilinear, Nearest, Prescaled };
    const auto peerPaint = [&](PeerScaling scaling) {
        QElapsedTimer peerTimer;
        peerTimer.start();
        QPainter p(&peerPage);
        p.setRenderHint(QPainter::SmoothPixmapTransform, scaling != PeerScaling::Nearest);
        for (size_t i = 0; i < size_t(kCells); ++i) {
            p.setClipRect(shown[i]);
            if (scaling == PeerScaling::Prescaled)
                p.drawImage(targets[i].topLeft(), prescaled[i]);
            else if (scaling == PeerScaling::Average)
                p.drawImage(targets[i], pictures[i].scaled(targets[i].size().boundedTo(pictures[i].size()),
                                                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            else
                p.drawImage(targets[i], pictures[i]);
        }
        p.end();
        benchmark::DoNotOptimize(peerPage.constBits());
        return double(peerTimer.nsecsElapsed());
    };

    // The image component's draws of the same pictures alone, through the screen device under the
    // same clips: the part of a repaint that the view does not control.
    double component = 0;
    {
        std::vector<IBitmapPtr> bitmaps;
        for (int i = 0; i < kCells; ++i)
            bitmaps.push_back(document.GetCachedImagePicture(view.GetCellText(i), 4));
        constexpr int kRounds = 20;
        for (int r = 0; r < kRounds; ++r) {
            timer.restart();
            DisplayDevice device(page.dc.GetSafeHdc());
            DocSourceSpace source(document);
            for (int i = 0; i < kCells; ++i) {
                const QRect t = targets[size_t(i)];
                const CRect d(t.left(), t.top(), t.left() + t.width(), t.top() + t.height());
                const CRect whole(0, 0, pictures[size_t(i)].width(), pictures[size_t(i)].height());
                const QRect c = shown[size_t(i)];
                const int saved = page.dc.SaveDC();
                page.dc.IntersectClipRect(CRect(c.left(), c.top(), c.left() + c.width(), c.top() + c.height()));
                if (FAILED(device.DrawImage(source, bitmaps[size_t(i)].get(), &d, &whole, SRCCOPY)))
                    state.SkipWithError("a draw failed");
                page.dc.RestoreDC(saved);
            }
            component += double(timer.nsecsElapsed());
        }
        component /= kRounds;
    }
    double ours = 0, peer = 0, rescaled = 0, bilinear = 0, nearest = 0;
    for (auto _ : state) {
        timer.restart();
        if (paint(view, page, CELLPASS_FIRST) != kCells)
            state.SkipWithError("a cached picture was missing");
        ours += double(timer.nsecsElapsed());
        peer += peerPaint(PeerScaling::Prescaled);
        rescaled += peerPaint(PeerScaling::Average);
        bilinear += peerPaint(PeerScaling::Bilinear);
        nearest += peerPaint(PeerScaling::Nearest);
    }
    state.counters["first_paint_ms"] = first / 1e6;
    state.counters["repaint_ms"] = ours / 1e6 / double(state.iterations());
    state.counters["repaint_vs_drawimage"] = ours / peer;
    state.counters["repaint_vs_rescaled"] = ours / rescaled;
    state.counters["repaint_vs_bilinear"] = ours / bilinear;
    state.counters["repaint_vs_nearest"] = ours / nearest;
    state.counters["component_vs_drawimage"] = component / (peer / double(state.iterations()));
    view.DestroyWindow();
    document.CloseJob();
}
BENCHMARK(BM_RepaintCachedPage)->Arg(50 * 1024)->Arg(200 * 1024)->Unit(benchmark::kMillisecond);

constexpr int kAdds = 50;

// A saved job of `images` group images without pictures, made once per size: image n's id is
// "B" and a shuffled number, so the ids' order tells nothing of the images' numbers. Empty when the
// job could not be made.
CString viewJob(int images)
{
    static QTemporaryDir dir;
    static std::map<int, CString> made;
    const auto found = made.find(images);
    if (found != made.end())
        return found->second;
    const CString file(dir.filePath(QStringLiteral("view%1.gqv").arg(images)));
    CTheDocument document(2);
    if (!document.CreateJob(file, 0, {}, false))
        return CString();
    std::vector<int> names(size_t(images), 0);
    std::iota(names.begin(), names.end(), 0);
    std::shuffle(names.begin(), names.end(), std::mt19937(186));
    for (int i = 0; i < images; ++i) {
        ImageSource source;
        source.id = CString(QStringLiteral("B%1").arg(names[size_t(i)], 6, 10, QLatin1Char('0')));
        source.imageFile = CString(QStringLiteral("IMG_%1.JPG").arg(i + 1));
        document.InsertImage(-1, -1, source, 1);
    }
    if (document.GetImageCount(-1) != images || !document.SaveJob() || !document.CloseJob())
        return CString();
    return made[images] = file;
}

// The job of state.range(0) images, open in `document`; false (the run skipped) when it failed.
bool openViewJob(benchmark::State &state, CTheDocument &document)
{
    startApplication();
    const CString file = viewJob(int(state.range(0)));
    if (file.IsEmpty() || !document.OpenJob(file, 0)) {
        state.SkipWithError("no job");
        return false;
    }
    return true;
}

// A view of the page's size, created, shown and loaded with the open job.
void openView(PageView &view)
{
    view.Create(nullptr, CRect(0, 0, kPage.width(), kPage.height()), 0);
    view.show();
    view.SetActive(true);
    view.OnJobOpened();
}

void BM_OpenView(benchmark::State &state)
{
    CTheDocument document(2);
    if (!openViewJob(state, document))
        return;
    const int images = int(state.range(0));
    double ours = 0, peer = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        {
            PageView view(&document, false);
            openView(view);
            QCoreApplication::processEvents();
            ours += double(timer.nsecsElapsed());
            if (view.GetList().GetCellCount() != images)
                state.SkipWithError("cells missing");
            view.DestroyWindow();
        }
        timer.restart();
        const IdList ids = document.GetImages(-1);
        std::vector<std::pair<int, CString>> numbered;
        numbered.reserve(size_t(ids.size()));
        for (const CString &id : ids)
            numbered.emplace_back(document.GetImageNumber(id), id);
        std::stable_sort(numbered.begin(), numbered.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        benchmark::DoNotOptimize(numbered.data());
        peer += double(timer.nsecsElapsed());
    }
    const double runs = double(state.iterations());
    state.counters["open_ms"] = ours / 1e6 / runs;
    state.counters["open_us_per_image"] = ours / 1e3 / runs / images;
    state.counters["open_vs_sortedlist"] = ours / peer;
    document.CloseJob();
}
BENCHMARK(BM_OpenView)->Arg(2000)->Arg(20000)->Arg(60000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Appends kAdds images one by one, processing the events each posts; the time taken. Then deletes
// them again (not timed).
double addImages(CTheDocument &document)
{
    IdList added;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kAdds; ++i) {
        ImageSource source;
        source.imageFile = CString(QStringLiteral("NEW_%1.JPG").arg(i + 1));
        added.append(document.InsertImage(-1, -1, source, 1));
        QCoreApplication::processEvents();
    }
    const double taken = double(timer.nsecsElapsed());
    document.DeleteImages(added);
    QCoreApplication::processEvents();
    return taken;
}

void BM_AddWhileShown(benchmark::State &state)
{
    CTheDocument document(2);
    if (!openViewJob(state, document))
        return;
    const int images = int(state.range(0));
    double ours = 0, peer = 0;
    for (auto _ : state) {
        {
            PageView view(&document, false);
            openView(view);
            QCoreApplication::processEvents();
            ours += addImages(document);
            if (view.GetList().GetCellCount() != images)
                state.SkipWithError("the added cells did not go with their images");
            view.DestroyWindow();
        }
        peer += addImages(document);
    }
    const double adds = double(state.iterations()) * kAdds;
    state.counters["add_ms"] = ours / 1e6 / adds;
    state.counters["add_view_us"] = (ours - peer) / 1e3 / adds;
    state.counters["add_vs_noview"] = ours / peer;
}
BENCHMARK(BM_AddWhileShown)->Arg(2000)->Arg(20000)->Arg(60000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
