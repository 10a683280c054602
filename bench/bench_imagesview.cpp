// The images view's cell painting. Goal: repainting a 6 x 5 page whose drafts the job's picture cache
// holds costs at most 1.5 times QPainter::drawImage of the same 30 pictures into the same display
// rectangles (counter repaint_vs_drawimage). The cells show their pictures resampled by the image
// component's quality filter: the area average where a side shrinks, bilinear samples where it
// grows, clipped to the display rectangle (the guides' aspect). The peer scales the same way with
// Qt's means (QImage::scaled with smooth transformation, an area average when shrinking, then
// drawImage with smooth pixmap transforms) under the same clip. Also reported, against peers that
// sample instead of averaging: drawImage with smooth pixmap transforms straight from the picture
// (repaint_vs_bilinear) and with the nearest pixels (repaint_vs_nearest). The image component keeps
// the pictures it resampled for their placements, so a repaint does not scale them again; the peer
// that does the same, drawing copies made once at the rectangles' sizes (in the pictures' own
// format, as the component keeps them), is reported too (repaint_vs_prescaled). Also reported: the first
// full paint of the page, which reads, processes and caches the 30 drafts from the job file
// (first_paint_ms), and the image component's draws of the 30 pictures alone against the peer
// (component_vs_drawimage), the share of a repaint the view does not control.
// Sizes: the drafts' bytes as the argument (50 KB and 200 KB of 24-bit pixels); the page is 1200 x
// 900 pixels. The job is made in a temporary folder under TMPDIR and deleted afterwards.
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

#include <vector>

namespace {

using namespace benchimagesview;

void BM_RepaintCachedPage(benchmark::State &state)
{
    bench::StartJobFileApplication("bench_imagesview");
    RegisterImagingClasses();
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
    double ours = 0, peer = 0, bilinear = 0, nearest = 0, kept = 0;
    for (auto _ : state) {
        timer.restart();
        if (paint(view, page, CELLPASS_FIRST) != kCells)
            state.SkipWithError("a cached picture was missing");
        ours += double(timer.nsecsElapsed());
        peer += peerPaint(PeerScaling::Average);
        bilinear += peerPaint(PeerScaling::Bilinear);
        nearest += peerPaint(PeerScaling::Nearest);
        kept += peerPaint(PeerScaling::Prescaled);
    }
    state.counters["first_paint_ms"] = first / 1e6;
    state.counters["repaint_ms"] = ours / 1e6 / double(state.iterations());
    state.counters["repaint_vs_drawimage"] = ours / peer;
    state.counters["repaint_vs_bilinear"] = ours / bilinear;
    state.counters["repaint_vs_nearest"] = ours / nearest;
    state.counters["repaint_vs_prescaled"] = ours / kept;
    state.counters["component_vs_drawimage"] = component / (peer / double(state.iterations()));
    view.DestroyWindow();
    document.CloseJob();
}
BENCHMARK(BM_RepaintCachedPage)->Arg(50 * 1024)->Arg(200 * 1024)->Unit(benchmark::kMillisecond);

} // namespace
