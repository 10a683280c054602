// Filling a design for a page: RenderComposition of a design of n items (holders the page fills
// with a picture, texts with a field, barcodes and fills with colour fields by turns, every tenth
// position a nested composition of ten such items) against IImage::Clone of the same design, which the fill's
// private copies of each item amount to. Goal: at most 3 times the clone at 200 items (counter
// fill_vs_clone); sizes 50, 200 and 800.
#include "bench/benchsupport.h"
#include "document/subjects/infosource.h"
#include "imaging/include/hvz/barcodes.h"
#include "imaging/include/hvz/fillgrid.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/textitem.h"
#include "platform/com/comclasses.h"
#include "render/composition/compositionfill.h"
#include "render/composition/itemproperties.h"

#include <benchmark/benchmark.h>

namespace {

using bench::Clock;
using hvzImage::THvzFrame;

constexpr int kItemsPerComposition = 10;
constexpr int kKinds = 4;

template <class I> ComPtr<I> make(REFCLSID clsid)
{
    ComPtr<I> object;
    CoCreateInstance(clsid, nullptr, CLSCTX_ALL, I::iid(), reinterpret_cast<void **>(object.put()));
    return object;
}

template <class I> ComPtr<IImage> image(const ComPtr<I> &item)
{
    ComPtr<IImage> result;
    item.query(result);
    return result;
}

// Answers every text field with one text and every holder with one picture.
class BenchSource : public CInfoSource {
public:
    BenchSource() : CInfoSource(nullptr), m_picture(image(make<IImageItems>(CLSID_ImageDocument))) {}
    bool GetItemValue(const ItemProperties *, const CString *, const CString &, UINT32, VARIANT *value,
                      int kind) override
    {
        if (kind != 1)
            return false;
        *value = Variant(static_cast<IUnknown *>(m_picture.get())).detach();
        return true;
    }
    bool GetValue(const CString *, const CString &field, UINT32, VARIANT *value, int) override
    {
        *value = Variant(field == m_tintField ? m_tint : m_name).detach();
        return true;
    }

private:
    ComPtr<IImage> m_picture;
    // Made once, as a page holds its values: the fill, not the source, is measured.
    const CString m_tintField{u"tint"}, m_tint{u"/C:20 40 60"}, m_name{u"Ada Lovelace"};
};

void addItem(const ComPtr<IImageItems> &design, const ComPtr<IImage> &item, int i)
{
    const THvzFrame frame{4, 10.0 + i % 19 * 10, 10.0 + i / 19 % 28 * 10, 8, 8, 0};
    design->Add(Variant(int32_t(i)), nullptr, &frame, nullptr, item.get());
}

ComPtr<IImage> text()
{
    const auto item = make<IRichText>(CLSID_TextItem);
    const std::u16string content = u"Dear @name,";
    item->SetText(content.data(), LONG(content.size()));
    return image(item);
}

ComPtr<IImage> oneItem(int i)
{
    switch (i % kKinds) {
    case 0:
        return image(make<IHoleItem>(CLSID_HoleItem));
    case 1:
        return text();
    case 2: {
        const auto barcode = make<IBarcodeItem>(CLSID_BarcodeItem);
        barcode->SetData(u"@name");
        return image(barcode);
    }
    default: {
        const auto fill = image(make<IFillItem>(CLSID_FillItem));
        const Variant field(u"tint");
        fill->SetProperty(u"color1field", &field);
        return fill;
    }
    }
}

ComPtr<IImage> makeDesign(int n)
{
    const auto design = make<IImageItems>(CLSID_ImageDocument);
    const PageSize size{4, 210, 297, 0};
    image(design)->SetSize(&size);
    int added = 0;
    for (int i = 0; added < n; ++i) {
        if (i % kItemsPerComposition == 0 && n - added > kItemsPerComposition) {
            const auto nested = make<IImageItems>(CLSID_ImageDocument);
            for (int k = 0; k < kItemsPerComposition; ++k)
                addItem(nested, oneItem(k), k);
            addItem(design, image(nested), i);
            added += kItemsPerComposition + 1;
        } else {
            addItem(design, oneItem(i), i);
            ++added;
        }
    }
    return image(design);
}

void FillDesign(benchmark::State &state)
{
    RegisterImagingClasses();
    const ComPtr<IImage> design = makeDesign(int(state.range(0)));
    BenchSource source;
    double fillTotal = 0, cloneTotal = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        ComPtr<IImage> copy;
        design->Clone(copy.put());
        const double cloneTime = bench::Seconds(start);

        start = Clock::now();
        RenderComposition(copy.get(), &source, false, kFillFitOrientation);
        const double fillTime = bench::Seconds(start);
        benchmark::DoNotOptimize(copy.get());

        state.SetIterationTime(fillTime);
        fillTotal += fillTime;
        cloneTotal += cloneTime;
    }
    state.counters["fill_vs_clone"] = fillTotal / cloneTotal;
}

} // namespace

BENCHMARK(FillDesign)->Arg(50)->Arg(200)->Arg(800)->UseManualTime()->Unit(benchmark::kMicrosecond);
