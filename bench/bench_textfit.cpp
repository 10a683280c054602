// The cost of fitting a text item to its frame: ITextFit::MeasureFit of an item of n characters
// (words of five letters, a paragraph mark every 100) in a 300 x 100 mm frame, against 12 plain
// layouts of the same item, each asked for its line count at another size (what the bisection could
// cost at most to stay within the goal).
// Goal: measurefit_vs_12_layouts at most 1.5 for n = 500. Sizes 125, 250, 500 and 1,000.
#include "bench/benchsupport.h"
#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/textitem.h"
#include "platform/com/comclasses.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

using bench::Clock;

constexpr int kPeerLayouts = 12;
constexpr int kParagraph = 100;
constexpr int kWord = 6;
// The frame in millimetres and the device rectangle it is measured on.
const hvzImage::THvzFrame kFrame{4, 150, 50, 300, 100, 0};
const RECT kRect{0, 0, 3000, 1000};

QString textOf(int n)
{
    QString text(n, QChar('a'));
    for (int i = kWord - 1; i < n; i += kWord)
        text[i] = QChar(' ');
    for (int i = kParagraph - 1; i < n; i += kParagraph)
        text[i] = QChar(13);
    return text;
}

void MeasureFitAgainstPlainLayouts(benchmark::State &state)
{
    bench::app();
    RegisterImagingClasses();
    const QString text = textOf(int(state.range(0)));
    ComPtr<ITextItem> item;
    ComPtr<ITextFit> fit;
    ComPtr<ITextItem2> settings;
    if (FAILED(CoCreateInstance(CLSID_TextItem, nullptr, CLSCTX_ALL, IID_ITextItem,
                                reinterpret_cast<void **>(item.put()))) ||
        FAILED(item.query(fit)) || FAILED(item.query(settings))) {
        state.SkipWithError("no text item");
        return;
    }
    item->SetText(reinterpret_cast<LPCWSTR>(text.utf16()), text.size());
    RenderContext context{};
    context.deviceRect = kRect;
    context.frame = kFrame;
    hvzImage::SetFrameMapping(context.mapping, kFrame, kRect);

    double fitTotal = 0, peerTotal = 0;
    for (auto _ : state) {
        double size = 0;
        auto start = Clock::now();
        const HRESULT hr = fit->MeasureFit(nullptr, &context.mapping, &kFrame, &kRect, 0, &size);
        const double fitTime = bench::Seconds(start);

        start = Clock::now();
        LONG lines = 0;
        for (int i = 0; i < kPeerLayouts; ++i) {
            const SizeMeasure reference{2, 0.02 + 0.005 * i}; // a new size: a new layout
            settings->SetSizeReference(&reference);
            item->GetLineCount(nullptr, &context, &kFrame, 0, &lines);
        }
        const double peerTime = bench::Seconds(start);
        if (FAILED(hr) || !(size > 0) || lines < 1) {
            state.SkipWithError("the text was not measured");
            break;
        }
        state.SetIterationTime(fitTime);
        fitTotal += fitTime;
        peerTotal += peerTime;
    }
    if (peerTotal > 0)
        state.counters["measurefit_vs_12_layouts"] = fitTotal / peerTotal;
}

} // namespace

BENCHMARK(MeasureFitAgainstPlainLayouts)
    ->Arg(125)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
