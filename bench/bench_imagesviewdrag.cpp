// One step of a crop drag in the images view. Goal: with 50 selected images, a mouse move of the
// crop tool (each image's display rectangle and starting values, 50 document writes with their
// change events, then the repaint of the 6 x 5 page shown) costs at most 1.3 times the same 50
// SetImageCropScale calls and one repaint made directly (counter drag_vs_direct).
// Sizes: the drafts' bytes as the argument (20 KB and 80 KB of 24-bit pixels). The job is made in a
// temporary folder under TMPDIR and deleted afterwards.
#include "bench/benchimagesview.h"
#include "bench/benchjobfile.h"
#include "bench/jobgenerator.h"
#include "imaging/include/hvz/imaging.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace benchimagesview;

constexpr int kSelected = 50;
// The two points a step moves between, in pixels right of the press.
constexpr int kNear = 10;
constexpr int kFar = 20;

void send(QWidget *grid, QEvent::Type type, QPoint at)
{
    QMouseEvent event(type, at, grid->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid, &event);
}

void BM_CropDragStep(benchmark::State &state)
{
    bench::StartJobFileApplication("bench_imagesviewdrag");
    RegisterImagingClasses();
    QTemporaryDir dir;
    CTheDocument document(2);
    if (!document.CreateJob(CString(dir.filePath("drag.gqv")), 0, {}, false)) {
        state.SkipWithError("no job");
        return;
    }
    for (int i = 0; i < kSelected; ++i) {
        ImageSource source(jobgen::MakeThumbnail(UINT32(state.range(0))).get());
        source.imageFile = CString(QStringLiteral("IMG_%1.JPG").arg(i + 1));
        document.InsertImage(-1, -1, source, 1 | 2);
    }
    PageView view(&document, true);
    view.Create(nullptr, CRect(0, 0, kPage.width(), kPage.height()), 0);
    view.SetActive(true);
    view.OnJobOpened();
    view.GetCellLayout().NoAcross = kAcross;
    view.GetCellLayout().NoDown = kDown;
    view.UpdateCellGrid();
    view.SetTool(CImagesView::ToolCrop);
    view.SelectImages(document.GetImages(-1));
    const IdList ids = view.GetSelectedIds();
    Page page;
    if (ids.size() != kSelected || paint(view, page, CELLPASS_FULL) != kCells) {
        state.SkipWithError("the page is not ready");
        return;
    }
    QWidget *grid = view.GetList().viewport();
    const QPoint press = view.GetList().GetCellRect(0).toQRect().center();
    send(grid, QEvent::MouseButtonPress, press);

    QElapsedTimer timer;
    double drag = 0, direct = 0;
    bool far = false;
    for (auto _ : state) {
        far = !far;
        timer.start();
        send(grid, QEvent::MouseMove, press + QPoint(far ? kFar : kNear, 0));
        paint(view, page, CELLPASS_FIRST);
        drag += double(timer.nsecsElapsed());

        // The same writes made directly, alternating as the drag's do, and the same repaint.
        timer.restart();
        for (const CString &id : ids) {
            CImageCropScale crop = document.GetImageCropScale(id);
            crop.x = far ? 0.5 : 0.25;
            document.SetImageCropScale(id, crop);
        }
        paint(view, page, CELLPASS_FIRST);
        direct += double(timer.nsecsElapsed());
    }
    send(grid, QEvent::MouseButtonRelease, press);
    state.counters["drag_step_ms"] = drag / 1e6 / double(state.iterations());
    state.counters["drag_vs_direct"] = drag / direct;
    view.DestroyWindow();
    document.CloseJob();
}
BENCHMARK(BM_CropDragStep)->Arg(20 * 1024)->Arg(80 * 1024)->Unit(benchmark::kMillisecond);

} // namespace
