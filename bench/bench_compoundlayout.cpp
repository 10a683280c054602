// Compound layouts. Goal: composing the page of a 20-component layout on its first request (reading
// the layout file, opening the components, parsing and placing their items) takes under 100 ms per
// iteration. compose_vs_components, the composition's time over that of opening the same 20
// templates and asking each for its image, shows what the layout adds to the work it cannot avoid.
// Sizes: 20 components from 4 pack-layout files of 254 x 203.2 mm with 24 items each (holes and
// labeled images, some clipped), on 300 mm paper. Files go to a temporary folder under TMPDIR.
#include "bench/benchsupport.h"
#include "imaging/include/hvz/imaging.h"
#include "templates/designcompoundlayout.h"
#include "templates/designfile.h"
#include "templates/designtemplate.h"
#include "templates/imagingobject.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using bench::Clock;
using bench::Seconds;

constexpr int kComponents = 20;
constexpr int kFiles = 4;
constexpr int kItems = 24;

// A pack layout with kItems items in a grid, written to `path`; false when something failed.
bool writeComponent(const QString &path)
{
    const std::unique_ptr<CDesignTemplate> design = NewDesignTemplate(0);
    const ComPtr<IImageItems> items = design->GetImage(false);
    ComPtr<IImage> image;
    if (!items || FAILED(items.query(image)))
        return false;
    const PageSize size{4, 254, 203.2, 0};
    image->SetSize(&size);
    for (int i = 0; i < kItems; ++i) {
        ComPtr<IImage> item;
        if (FAILED(CreateImagingObject(i % 3 ? CLSID_HoleItem : CLSID_LabeledImageItem, item)))
            return false;
        const hvzImage::THvzFrame frame{2, (i % 6 + 0.5) / 6, (i / 6 + 0.5) / 4, 0.15, 0.2, 0};
        hvzImage::THvzRegion clip;
        clip.kind = i % 2;
        clip.frame = frame;
        if (FAILED(items->Add(Variant(int32_t(i)), nullptr, &frame, &clip, item.get())))
            return false;
    }
    const ComPtr<IStorage> storage = CreateDesignFile(CDesignLocation(CString(path)));
    design->SaveContents(storage.get());
    CommitDesignStorage(storage.get());
    return true;
}

void BM_ComposeTwentyComponents(benchmark::State &state)
{
    RegisterImagingClasses();
    QTemporaryDir dir;
    QByteArray xml = "<QuorvaneDesign Type=\"CompoundLayout\">\n"
                     " <CompoundLayout Key=\"BENCH\" PaperSize=\"300 mm\" Orientation=\"LeftRight\">\n";
    std::vector<CDesignLocation> components;
    try {
        for (int i = 0; i < kFiles; ++i)
            if (!writeComponent(dir.filePath(QStringLiteral("c%1.tgt").arg(i)))) {
                state.SkipWithError("a component could not be written");
                return;
            }
    } catch (...) {
        state.SkipWithError("a component could not be written (is the image store registered?)");
        return;
    }
    for (int i = 0; i < kComponents; ++i) {
        const QString file = QStringLiteral("c%1.tgt").arg(i % kFiles);
        xml += "  <Layout File=\"" + file.toUtf8() + "\" CutAfter=\"" + (i % 5 ? "0" : "1") + "\"/>\n";
        components.emplace_back(CString(dir.filePath(file)));
    }
    xml += " </CompoundLayout>\n</QuorvaneDesign>\n";
    const QString layoutPath = dir.filePath(QStringLiteral("bench.cmp"));
    {
        QFile f(layoutPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size()) {
            state.SkipWithError("the layout file could not be written");
            return;
        }
    }

    double compose = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        try {
            const std::unique_ptr<CDesignCompoundLayout> layout =
                OpenCompoundLayout(CDesignLocation(CString(layoutPath)), true);
            const ComPtr<IImageItems> page = layout->GetImage(false);
            LONG count = 0;
            page->GetCount(&count);
            if (count != kComponents * kItems) {
                state.SkipWithError("the page does not hold every component's items");
                return;
            }
        } catch (...) {
            state.SkipWithError("the layout could not be composed");
            return;
        }
        compose += Seconds(start);
    }

    // The peer: the same 20 templates opened and asked for their images, as often.
    const auto start = Clock::now();
    for (int64_t n = 0; n < state.iterations(); ++n)
        for (const CDesignLocation &location : components) {
            const std::unique_ptr<CDesignTemplate> design = OpenDesignTemplate(location, false, true);
            PageSize size;
            ComPtr<IImage> image;
            design->GetImage(false).query(image);
            image->GetSize(&size);
            benchmark::DoNotOptimize(size);
        }
    state.counters["compose_vs_components"] = compose / Seconds(start);
}
BENCHMARK(BM_ComposeTwentyComponents)->Unit(benchmark::kMillisecond);

} // namespace
