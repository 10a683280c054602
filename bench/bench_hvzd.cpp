// Saving a design and loading it back against copying it: a document of 600 items without pictures
// (holes showing holders, labeled images, page areas and texts, each with two properties and a frame,
// every tenth hole shared with the entry before). Goal: save plus load within 3 times IImage::Clone of
// the same design (counter store_vs_clone).
#include "bench/benchsupport.h"
#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/textitem.h"
#include "platform/com/comclasses.h"
#include "platform/com/globalmemory.h"
#include "platform/com/persist.h"

#include <benchmark/benchmark.h>

namespace {

using bench::Clock;
// Fills the 20 by 30 grid of frames that `design` lays out.
constexpr int kItems = 600;

// The result code is dropped, so a class that can't be created shows only as an empty pointer. The
// interface asked for comes from `I`, which keeps it in step with the pointer's type.
template <class I> ComPtr<I> make(REFCLSID clsid)
{
    ComPtr<I> object;
    CoCreateInstance(clsid, nullptr, CLSCTX_ALL, I::iid(), reinterpret_cast<void **>(object.put()));
    return object;
}

// Builds the design once for the whole run; an empty result means that an item could not be made,
// and the caller then skips the benchmark.
ComPtr<IImageItems> design()
{
    ComPtr<IImageItems> document = make<IImageItems>(CLSID_ImageDocument);
    ComPtr<IImage> previous;
    for (int i = 0; i < kItems; ++i) {
        ComPtr<IImage> item;
        switch (i % 4) {
        case 0: {
            // Entry 0 has nothing before it, so entries 40, 80 and on to 560 share: 14 of the 600,
            // leaving 586 separate items. Entry 40 takes the text item of entry 39, and its
            // properties are then set again with index 40.
            if (i % 40 == 0 && previous) {
                item = previous;
                break;
            }
            ComPtr<IHoleItem> hole = make<IHoleItem>(CLSID_HoleItem);
            ComPtr<IImage> holder = make<IImage>(CLSID_ImageHolder);
            hole->SetPicture(holder.get());
            hole.query(item);
            break;
        }
        case 1:
            item = make<IImage>(CLSID_LabeledImageItem);
            break;
        case 2:
            item = make<IImage>(CLSID_PageAreaItem);
            break;
        default: {
            ComPtr<ITextItem> text = make<ITextItem>(CLSID_TextItem);
            // The length is in characters, without the terminating zero.
            text->SetText(u"Class of 2026, row 3", 20);
            text.query(item);
        }
        }
        if (!item)
            return nullptr;
        const Variant index{int32_t(i)}, kind{u"portrait"};
        item->SetProperty(u"index", &index);
        item->SetProperty(u"kind", &kind);
        hvzImage::THvzFrame frame;
        frame.units = 2;
        // The column is i % 20 and the row the whole part of i / 20: entry 45 is in column 5, row
        // 2, so cx is 0.25 and cy about 0.067.
        frame.cx = (i % 20) / 20.0;
        frame.cy = (i / 20) / 30.0;
        frame.w = frame.h = 0.04;
        document->Add(Variant(int32_t(i)), u"item", &frame, nullptr, item.get());
        previous = item;
    }
    return document;
}

void SaveAndLoadAgainstClone(benchmark::State &state)
{
    // Must come before `design`, which creates its objects by class id.
    RegisterImagingClasses();
    const ComPtr<IImageItems> document = design();
    ComPtr<IPersistStream> persist;
    ComPtr<IImage> image;
    // Two interfaces of the one design: the first saves it, the second clones it, so both sides
    // work on the same items.
    if (!document || FAILED(document.query(persist)) || FAILED(document.query(image))) {
        state.SkipWithError("no design");
        return;
    }
    double storeTotal = 0, cloneTotal = 0;
    for (auto _ : state) {
        // The stream and the empty document to load into are made before the clock starts; the
        // clone's target is made within its timed span.
        ComPtr<IStream> stream;
        CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
        ComPtr<IPersistStream> loaded = make<IPersistStream>(CLSID_ImageDocument);
        auto start = Clock::now();
        // FALSE leaves the design's changed mark as it is, so saving doesn't alter it for the next
        // pass.
        const HRESULT saved = persist->Save(stream.get(), FALSE);
        // Saving leaves the stream at the end of the record; without the rewind, loading would
        // find nothing to read.
        stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
        const HRESULT read = loaded->Load(stream.get());
        storeTotal += bench::Seconds(start);

        start = Clock::now();
        ComPtr<IImage> copy;
        const HRESULT cloned = image->Clone(copy.put());
        cloneTotal += bench::Seconds(start);

        ComPtr<IImageItems> items;
        LONG count = 0;
        // Looked at after both times are taken. The loaded design must have all 600 entries,
        // shared ones counted each time; the clone is judged by its result code alone.
        if (FAILED(saved) || FAILED(read) || FAILED(cloned) || FAILED(loaded.query(items)) ||
            FAILED(items->GetCount(&count)) || count != kItems) {
            state.SkipWithError("the design did not come back");
            return;
        }
    }
    state.counters["store_vs_clone"] = storeTotal / cloneTotal;
}
BENCHMARK(SaveAndLoadAgainstClone)->Unit(benchmark::kMillisecond);

} // namespace
