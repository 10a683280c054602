// Page pictures in final output and holder items filled on demand. Goals: 20 mode-2 pages showing
// one image take at most 1.3 times one full-resolution load of it (final_pages_vs_one_load: the
// final cache loads it once); a design of holes drawn with the page answering the access events
// takes at most 1.2 times the same design filled beforehand (events_vs_filled). Reported: the time
// of one pass and the ratio. Sizes: picture sides 500, 1,000 and 2,000 pixels; 10 and 50 holes.
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "document/document.h"
#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"
#include "platform/graphics/dc.h"
#include "render/pages/finalimages.h"
#include "render/colour/icm.h"
#include "render/composition/imageholderitem.h"
#include "render/devices/rendercontext.h"
#include "render/devices/renderdevice.h"
#include "tests/filestore/noisepicture.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

namespace {

using bench::Clock;
using bench::Seconds;

// Rendering the image once per page makes a lost cache visible: if each page loaded the picture
// itself, the ratio would come out near 20 instead of near 1.
constexpr int kPages = 20;

// Stands in for a document page with a composition fixed at construction. FinalPagesOfOneImage
// passes null because it only calls RenderImage, while DesignDrawnThroughEvents passes the design
// that DrawBackground is to show.
class Page : public CPage {
public:
    Page(CTheDocument *document, ComPtr<IImage> composition) : CPage(document), m_composition(std::move(composition)) {}
    hvzImage::THvzSize GetPageSize() override { return {}; }
    ComPtr<IImage> GetComposition(INT32) override { return m_composition; }

private:
    ComPtr<IImage> m_composition;
};

// One job file shared by both benchmarks. The constructor starts the application and registers the
// imaging classes before it creates the document, and those same classes are what make() later
// creates by CLSID, so TheJob() has to run before HoleDesign().
struct Job {
    Job()
    {
        bench::StartJobFileApplication("bench_pageimages");
        RegisterImagingClasses();
        document = std::make_unique<CTheDocument>(kFileStoreKind);
        made = document->CreateJob(CString(dir.filePath("pictures.gqv")), 0, {}, false);
    }
    // An image of a square noise picture of that side, made once.
    CString image(int side)
    {
        // Keyed by side length, so a repeated request returns the stored key and inserts nothing
        // into the job. DesignDrawnThroughEvents asks for side 500 and reuses the image if the
        // first benchmark already made it.
        auto found = images.find(side);
        if (found == images.end())
            found = images
                        .emplace(side, document->InsertImage(-2, -1,
                                                             ImageSource(gqvtest::MakeNoisePicture(side, side).get())))
                        .first;
        return found->second;
    }

    // Declared before the document so that it is destroyed after it: the folder holding the job
    // file is removed only once the document is gone.
    QTemporaryDir dir;
    std::unique_ptr<CTheDocument> document;
    // Stays false when CreateJob fails; both benchmarks test it and skip.
    bool made = false;
    std::map<int, CString> images;
};

Job &TheJob()
{
    // Built on the first call, so the set-up cost falls outside the timed sections.
    static Job job;
    return job;
}

// Creates the object as IUnknown, then queries it for I. The result is null if either step yields
// nothing.
template <class I> ComPtr<I> make(REFCLSID clsid)
{
    ComPtr<IUnknown> made;
    CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::iid(), reinterpret_cast<void **>(made.put()));
    ComPtr<I> result;
    if (made)
        made.query(result);
    return result;
}

void FinalPagesOfOneImage(benchmark::State &state)
{
    Job &job = TheJob();
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    CTheDocument &document = *job.document;
    const CString key = job.image(int(state.range(0)));
    if (!document.GetImageFullPicture(key)) {
        state.SkipWithError("no picture");
        return;
    }
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        {
            // The scope sits inside the timed block, so entering and leaving it counts towards the
            // pass, and every pass opens a fresh one.
            CPage::FinalImageModeScope final(&document, 2);
            for (int i = 0; i < kPages; ++i) {
                Page page(&document, nullptr);
                benchmark::DoNotOptimize(page.RenderImage({key, CString()}, CString(), 2, true));
            }
        }
        ours += Seconds(t);
        t = Clock::now();
        benchmark::DoNotOptimize(document.GetImageFullPicture(key));
        peer += Seconds(t);
    }
    // Seconds summed over all passes become milliseconds per pass: 0.5 s over 10 passes gives 50.
    state.counters["pass_ms"] = ours / double(state.iterations()) * 1e3;
    state.counters["final_pages_vs_one_load"] = ours / peer;
}
BENCHMARK(FinalPagesOfOneImage)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// A row of holes over a design of that many inches.
ComPtr<IImage> HoleDesign(int holes, std::vector<ComPtr<IImage>> &items)
{
    const auto design = make<IImage>(CLSID_ImageDocument);
    const PageSize size{3, double(holes), 1, 0};
    design->SetSize(&size);
    ComPtr<IImageItems> list;
    design.query(list);
    for (int i = 0; i < holes; ++i) {
        const auto hole = make<IImage>(CLSID_HoleItem);
        // Unit squares side by side, given by their centres: hole 0 is centred at 0.5 and spans 0
        // to 1, hole 9 is centred at 9.5 and spans 9 to 10.
        const hvzImage::THvzFrame frame{3, i + 0.5, 0.5, 1, 1, 0};
        list->Add(Variant(int32_t(i)), nullptr, &frame, nullptr, hole.get());
        items.push_back(hole);
    }
    return design;
}

void DesignDrawnThroughEvents(benchmark::State &state)
{
    Job &job = TheJob();
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    CTheDocument &document = *job.document;
    const int holes = int(state.range(0));
    const CString key = job.image(500);
    std::vector<ComPtr<IImage>> bound, filled;
    const ComPtr<IImage> boundDesign = HoleDesign(holes, bound);
    const ComPtr<IImage> filledDesign = HoleDesign(holes, filled);
    Page page(&document, boundDesign);
    // These holes are only tied to the image key here; no picture is put into them, unlike the
    // filled ones below.
    for (const auto &hole : bound)
        page.SetImageFromHolder(hole.get(), 0, {key, CString()}, 0);
    const IBitmapPtr picture = document.GetImagePicture(key, 4);
    if (!boundDesign || !picture) {
        state.SkipWithError("no design or picture");
        return;
    }
    for (const auto &hole : filled) {
        ComPtr<IHoleItem> item;
        hole.query(item);
        item->SetPicture(CreateImageHolderItem(picture.get(), nullptr, nullptr, PicturePlacement()).get());
    }
    // Forty pixels per inch of design: 10 holes give a 400 x 40 bitmap, 50 holes 2000 x 40.
    const int width = holes * 40;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, width, 40);
    dc.SelectObject(&bitmap);
    RenderContext context = MakeRenderContext(RECT{0, 0, width, 40});
    // Covers the whole design: for 10 holes the centre is (5, 0.5) and the size 10 x 1. Both draws
    // use this frame, record and device, so they differ only in how the holes get their pictures.
    const hvzImage::THvzFrame frame{3, holes / 2.0, 0.5, double(holes), 1, 0};
    hvzImage::SetFrameMapping(context.mapping, frame, RECT{0, 0, width, 40});
    const DrawingRecord record{context, RECT{0, 0, width, 40}, 0};
    sRgbDevice device(dc.GetSafeHdc());
    ImageSourceSpace source(&document);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        page.DrawBackground(device, 0, &record, &frame, nullptr, 0, 0);
        ours += Seconds(t);
        t = Clock::now();
        device.DrawImageRect(source, filledDesign.get(), &record, &frame, nullptr, 0);
        peer += Seconds(t);
    }
    // Undoes SetImageFromHolder while the page still exists; the holes are held by the vector,
    // which outlives the page.
    for (const auto &hole : bound)
        page.ReleaseImageEvents(hole.get());
    state.counters["pass_ms"] = ours / double(state.iterations()) * 1e3;
    state.counters["events_vs_filled"] = ours / peer;
}
BENCHMARK(DesignDrawnThroughEvents)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

} // namespace
