// The content digest of a design: HashDesignContent of a design of n text items, holes showing
// pictures and nested compositions of ten items each, against the parse it walks alone
// (IImage::Render into a renderer with the same flags). Goal: at most 1.5 times the parse at 600
// items (counter digest_vs_parse); sizes 150, 600 and 2,400.
#include "bench/benchsupport.h"
#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/render.h"
#include "imaging/include/hvz/textitem.h"
#include "platform/com/comclasses.h"
#include "render/digests/designdigest.h"
#include "render/devices/rendercontext.h"

#include "imaging/include/hvz/framemaths.h"

#include <benchmark/benchmark.h>

namespace {

using bench::Clock;
using hvzImage::THvzFrame;

// A nested composition counts as 11 items towards the size, its ten texts and itself. The same
// constant sets how often one comes up, at every tenth position.
constexpr int kItemsPerComposition = 10;
const THvzFrame kPage{4, 105, 148.5, 210, 297, 0};

// Works only after RegisterImagingClasses has run, which is why DigestOfDesign calls that before
// it builds anything.
template <class I> ComPtr<I> make(REFCLSID clsid)
{
    ComPtr<I> object;
    CoCreateInstance(clsid, nullptr, CLSCTX_ALL, I::iid(), reinterpret_cast<void **>(object.put()));
    return object;
}

void addItem(const ComPtr<IImageItems> &design, IImage *item, int i)
{
    // Items lie on a grid of 19 columns and 28 rows with a pitch of 10, and each is 8 wide, so
    // neighbours in a row leave a gap of 2. Item 20 falls in column 1, row 1, centred at 20, 20.
    // From item 532 on (19 x 28) the positions start over and items overlap earlier ones.
    const THvzFrame frame{4, 10.0 + i % 19 * 10, 10.0 + i / 19 % 28 * 10, 8, 8, i % 4 * 0.25};
    design->Add(Variant(int32_t(i)), nullptr, &frame, nullptr, item);
}

// n items: every tenth position a composition of ten texts, then holes and texts by turns.
ComPtr<IImageItems> makeDesign(int n)
{
    const auto design = make<IImageItems>(CLSID_ImageDocument);
    const PageSize size{4, 210, 297, 0};
    ComPtr<IImage> asImage;
    design.query(asImage);
    asImage->SetSize(&size);
    // One holder serves every hole of the design, and it is not counted in n.
    const auto holder = make<IImage>(CLSID_ImageHolder);
    int added = 0;
    for (int i = 0; added < n; ++i) {
        // At least 11 items must still be due, so the total ends exactly at n. With n = 150, seven
        // rounds of ten positions give 20 items each; at position 70 only ten are due, so a text
        // goes there instead of a composition.
        if (i % kItemsPerComposition == 0 && n - added > kItemsPerComposition) {
            const auto nested = make<IImageItems>(CLSID_ImageDocument);
            for (int k = 0; k < kItemsPerComposition; ++k)
                addItem(nested, make<IImage>(CLSID_TextItem).get(), k);
            ComPtr<IImage> nestedImage;
            nested.query(nestedImage);
            addItem(design, nestedImage.get(), i);
            added += kItemsPerComposition + 1;
        } else if (i % 2) {
            const auto hole = make<IHoleItem>(CLSID_HoleItem);
            hole->SetPicture(holder.get());
            ComPtr<IImage> holeImage;
            hole.query(holeImage);
            addItem(design, holeImage.get(), i);
            ++added;
        } else {
            addItem(design, make<IImage>(CLSID_TextItem).get(), i);
            ++added;
        }
    }
    return design;
}

// The parse the digest makes of the design and of each nested composition.
void parseAlone(IImage *design)
{
    const RECT rect{0, 0, LONG(kPage.w), LONG(kPage.h)};
    RenderContext context = MakeRenderContext(rect);
    hvzImage::SetFrameMapping(context.mapping, kPage, rect);
    const auto renderer = make<IImageRender>(CLSID_ImageRenderer);
    hvzImage::THvzRegion region;
    region.kind = 1;
    region.frame = kPage;
    // The shallow flag leaves the contents of nested compositions to the recursion below, which
    // gives each of them a renderer of its own.
    design->Render(renderer.get(), 0, &context, &kPage, &region, kRenderLayout | kRenderStructure | kRenderShallow);
    LONG count = 0;
    renderer->GetCount(&count);
    for (LONG i = 1; i < count; ++i) {
        ComPtr<IImageParseItem> part;
        renderer->Item(Variant(int32_t(i)), part.put());
        ComPtr<IImage> item;
        part->GetImage(item.put());
        ComPtr<IImageItems> nested;
        if (SUCCEEDED(item.query(nested)) && nested)
            parseAlone(item.get());
    }
}

// The design is built once, outside the clock. Each iteration then times the digest and the bare
// parse of the same design in turn.
void DigestOfDesign(benchmark::State &state)
{
    RegisterImagingClasses();
    const ComPtr<IImageItems> design = makeDesign(int(state.range(0)));
    ComPtr<IImage> image;
    design.query(image);
    double digestTotal = 0, parseTotal = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        MD5_CTX context;
        MD5Init(&context);
        HashDesignContent(image.get(), kPage, kPage, &context);
        uint8_t digest[16];
        MD5Final(&context, digest);
        const double digestTime = bench::Seconds(start);
        benchmark::DoNotOptimize(digest);

        start = Clock::now();
        parseAlone(image.get());
        const double parseTime = bench::Seconds(start);

        // Only the digest counts as the benchmark's reported time; the parse enters through the
        // counter alone.
        state.SetIterationTime(digestTime);
        digestTotal += digestTime;
        parseTotal += parseTime;
    }
    // A ratio of sums over all iterations, so one slow iteration weighs by its length: 3 ms
    // against 2 ms gives 1.5.
    state.counters["digest_vs_parse"] = digestTotal / parseTotal;
}

} // namespace

BENCHMARK(DigestOfDesign)->Arg(150)->Arg(600)->Arg(2400)->UseManualTime()->Unit(benchmark::kMicrosecond);
