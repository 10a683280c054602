// The images view's chroma-key tool. Goals: a click sample with 10 selected images (the sample taken,
// one keyer's calls for each image, the 10 writes through the document and the repaint of the 10
// cells at draft size) costs at most 1.3 times keying each of the 10 drafts alone with its profile
// (a copy and IBitmapChromaKey::ApplyProfile; counter click_vs_apply ≤ 1.3); a fine-tune tracking
// step (the page's keyer given the working profile again, Tune and the moved profile taken back, the preview
// event raised) at most 1.2 times one Tune on a keyer that holds the profile (counter track_vs_tune
// ≤ 1.2). Sizes: the drafts' pixels across as the argument (320 and 640, 4:3 green screens). The job
// is made in a temporary folder under TMPDIR and deleted afterwards.
#include "bench/benchjobfile.h"
#include "document/document.h"
#include "foundation/graphics/bitmapobject.h"
#include "foundation/files/bytestreams.h"
#include "images/chromakey/imagekeyerdlg.h"
#include "images/chromakey/keyerobject.h"
#include "images/chromakey/keyerpages.h"
#include "images/chromakey/keyertool.h"
#include "images/view/imagesview.h"
#include "imaging/include/hvz/bitmapchromakey.h"
#include "imaging/include/hvz/bitmapstream.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/graphics/dc.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The job gets this many images and repaint draws this many cells, so it must match the 5 by 2
// grid laid out in Job::make.
constexpr int kImages = 10;
constexpr QSize kView(1200, 900);

// Lists the images with the same GetImages(-1) call that Job::make selects from and the peer takes
// its drafts from, so both sides work on the same ones.
class KeyerView : public CImagesView {
public:
    explicit KeyerView(CTheDocument *document) : CImagesView(document, false) {}
    IdList GetImageIds() override { return GetDocument()->GetImages(-1); }
};

// A hard-edged ellipse in the middle of a flat green ground, without antialiasing. For width 320
// the picture is 320 x 240 and the shape has a radius of 80 around (160, 120).
QImage greenScreen(int width)
{
    const int height = width * 3 / 4;
    QImage pixels(width, height, QImage::Format_RGB888);
    pixels.fill(QColor(40, 170, 60));
    QPainter p(&pixels);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 120, 100));
    p.drawEllipse(QPointF(width / 2.0, height / 2.0), height / 3.0, height / 3.0);
    return pixels;
}

// Hands the pixels over through a BMP held in memory, which keeps the colours exactly as drawn.
// The stream is given the address of the local array, so loading has to be finished before the
// function returns.
IBitmapPtr pictureOf(const QImage &pixels)
{
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    pixels.save(&buffer, "BMP");
    IBitmapPtr picture = CreateBitmapObject();
    ComPtr<IBitmapStream> loader;
    picture.query(loader);
    loader->LoadFromStream(MakeCom<CBytes_IStream>(&file).get(), 0);
    return picture;
}

// Computed once per job; the result goes to every image and also to the peer, so both sides key
// with the same profile.
std::string autoProfile(IBitmap *picture)
{
    ComPtr<IBitmapSampler> sampler;
    ComPtr<IBitmap>(picture).query(sampler);
    const ComPtr<IChromaKeyerTuning> k = keyer::CreateKeyer();
    k->AutoCompute(sampler.get(), 0, 0);
    return keyer::TakeProfile(k.get());
}

// The folder is declared first and therefore destroyed last, after the destructor has closed the
// job file inside it.
struct Job {
    QTemporaryDir dir;
    CTheDocument document{2};
    std::unique_ptr<KeyerView> view;
    std::string profile;

    bool make(int width)
    {
        if (!document.CreateJob(CString(dir.filePath("keyer.gqv")), 0, {}, false))
            return false;
        const QImage pixels = greenScreen(width);
        profile = autoProfile(pictureOf(pixels).get());
        ChromaKeyParameters key;
        key.Method = ChromaKeyParameters::ProfileKey;
        key.IsOn = 1;
        key.Profile = profile;
        for (int i = 0; i < kImages; ++i) {
            ImageSource source(pictureOf(pixels).get());
            source.imageFile = CString(QStringLiteral("KEY_%1.JPG").arg(i + 1));
            const CString id = document.InsertImage(-1, -1, source, 1 | 2);
            document.SetImageChromaKey(id, key);
        }
        document.CloseUndoStep();
        // The view is built only after the images are in the document, so OnJobOpened finds all
        // ten of them.
        view = std::make_unique<KeyerView>(&document);
        view->Create(nullptr, CRect(0, 0, kView.width(), kView.height()), 0);
        view->resize(kView);
        view->SetActive(true);
        view->OnJobOpened();
        view->show();
        // Five across and two down give a cell for each of the 10 images. The fields are only
        // settings until UpdateCellGrid is called, so that call comes after all three.
        view->GetCellLayout().Arrange = true;
        view->GetCellLayout().NoAcross = 5;
        view->GetCellLayout().NoDown = 2;
        view->UpdateCellGrid();
        view->SetKeyerViewMode(keyer::ViewKeyed);
        // With all images selected, a click in one cell works on ten images instead of one.
        view->SelectImages(document.GetImages(-1));
        return true;
    }
    // The view was given a pointer to the document, so it goes before the job is closed. The test
    // for null covers a make that returned early, before a view existed.
    ~Job()
    {
        if (view)
            view->DestroyWindow();
        view.reset();
        document.CloseJob();
    }
};

// Draws the 10 cells as the grid would.
void repaint(KeyerView &view, CDC &dc)
{
    for (int i = 0; i < kImages; ++i) {
        const CRect cell = view.GetList().GetCellRect(i);
        view.OwnerDrawCell(&view.GetList(), &dc, i, cell, cell, CELLPASS_FULL);
    }
}

void BM_ClickSample(benchmark::State &state)
{
    // Qt chooses its platform when the application object is built, so this has to be set before
    // the application starts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::StartJobFileApplication("bench_keyertool");
    RegisterImagingClasses();
    Job job;
    if (!job.make(int(state.range(0)))) {
        state.SkipWithError("no job");
        return;
    }
    KeyerView &view = *job.view;
    view.SetKeyerOperation(keyer::OpCleanForeground);
    CDC dc;
    CBitmap bitmap;
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(nullptr, kView.width(), kView.height());
    dc.SelectObject(&bitmap);
    // One drawing before the clock starts, so that work needed only for the cells' first drawing
    // is not charged to the first click.
    repaint(view, dc);
    QWidget *grid = view.GetList().viewport();
    const CString first = view.GetCellText(0);
    // The click goes to the centre of the first cell's preview, because the ellipse lies at the
    // centre of the picture.
    const QRect preview = view.PreviewRect(first, view.GetList().GetCellRect(0));
    const QPoint at(preview.left() + preview.width() / 2, preview.top() + preview.height() / 2);

    // The peer: each draft keyed alone by its profile.
    std::vector<IBitmapPtr> drafts;
    // The drafts and the profile string are fetched before the loop, so the peer's time holds only
    // copying and keying.
    for (const CString &id : job.document.GetImages(-1))
        drafts.push_back(job.document.GetImagePicture(id, 3));
    const Bstr profile(CString(QString::fromLatin1(job.profile.c_str())));

    double ours = 0, peer = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        // sendEvent returns after the handlers have run, so their work falls inside the timed
        // span. The release reports no buttons held, since Qt gives the state after the event.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, grid->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(grid, &event);
        }
        repaint(view, dc);
        ours += double(timer.nsecsElapsed());
        timer.restart();
        for (const IBitmapPtr &draft : drafts) {
            // Each pass keys a new copy, so the draft stays unkeyed for the next iteration.
            IBitmapPtr copy = CreateBitmapObject();
            copy->CopyFrom(draft.get());
            ComPtr<IBitmapChromaKey> key;
            copy.query(key);
            key->ApplyProfile(profile.get());
            benchmark::DoNotOptimize(copy.get());
        }
        peer += double(timer.nsecsElapsed());
    }
    // The timer counts nanoseconds: 500,000,000 over 10 iterations gives 50 ms per click. The time
    // the library itself reports spans both sides, so compare by these counters.
    state.counters["click_ms"] = ours / 1e6 / double(state.iterations());
    state.counters["click_vs_apply"] = ours / peer;
}
BENCHMARK(BM_ClickSample)->Arg(320)->Arg(640)->Unit(benchmark::kMillisecond);

// Only the first image is selected. Each iteration times one slider movement on the page, then one
// Tune on a separate keyer with the same colour and position.
void BM_FineTuneTrack(benchmark::State &state)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::StartJobFileApplication("bench_keyertool");
    RegisterImagingClasses();
    Job job;
    if (!job.make(int(state.range(0)))) {
        state.SkipWithError("no job");
        return;
    }
    KeyerView &view = *job.view;
    view.SelectImage(view.GetCellText(0));
    view.SetKeyerOperation(keyer::OpFineTune);
    CImageKeyerDlg::FineTune &page = view.GetKeyerBar()->GetFineTune();
    constexpr LONG kSample = RGB(70, 160, 80);
    page.SetSample(kSample);
    QSlider &slider = page.GetSlider(CImageKeyerDlg::FineTune::IDC_MIDDLE);
    // While the slider counts as held down, setSliderPosition also emits sliderMoved, as in a real
    // drag.
    slider.setSliderDown(true);

    const ComPtr<IChromaKeyerTuning> peerKeyer = keyer::CreateKeyer();
    // The peer's keyer receives its profile once, outside the loop, whereas the page's is given it
    // again at every step.
    keyer::PutProfile(peerKeyer.get(), job.profile);
    const Variant colour{int32_t(kSample)};
    double ours = 0, peer = 0;
    int position = 1000;
    QElapsedTimer timer;
    for (auto _ : state) {
        // The sign flips each time because Qt ignores a position equal to the current one. The
        // peer gets the same values divided by 10000: -0.1 first, then 0.1.
        position = -position;
        timer.start();
        slider.setSliderPosition(position);
        ours += double(timer.nsecsElapsed());
        timer.restart();
        COLORREF keyed = 0;
        float alpha = 0;
        peerKeyer->Tune(colour, 0, position / 10000.0, 0, &keyed, &alpha);
        benchmark::DoNotOptimize(alpha);
        peer += double(timer.nsecsElapsed());
    }
    // Let go after the loop, so that whatever the release sets off is not timed.
    slider.setSliderDown(false);
    state.counters["track_us"] = ours / 1e3 / double(state.iterations());
    state.counters["track_vs_tune"] = ours / peer;
}
BENCHMARK(BM_FineTuneTrack)->Arg(320)->Unit(benchmark::kMicrosecond);

} // namespace
