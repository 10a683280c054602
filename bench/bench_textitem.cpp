// Typing into a formatted text item one character at a time, as the text control does: n characters
// typed at the middle of an item of n characters in runs of 7 (alternately bold) and paragraphs of 60.
// Goal: the item stays within 5 times QString::insert of the same characters at the same places
// (counter typing_vs_qstring), for n up to 5,000; the growth over n is fitted.
#include "bench/benchsupport.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/textitem.h"
#include "platform/com/comclasses.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

using bench::Clock;

QString startText(int n)
{
    QString text(n, QChar('a'));
    for (int i = 59; i < n; i += 60)
        text[i] = QChar(13);
    return text;
}

ComPtr<ITextItem> formattedItem(const QString &text)
{
    ComPtr<ITextItem> item;
    if (FAILED(CoCreateInstance(CLSID_TextItem, nullptr, CLSCTX_ALL, IID_ITextItem,
                                reinterpret_cast<void **>(item.put()))))
        return item;
    item->SetText(reinterpret_cast<LPCWSTR>(text.utf16()), text.size());
    CharFormat96 bold;
    bold.mask = CharFormat96::MaskBold;
    bold.effects = CharFormat96::EffectBold;
    for (int i = 7; i < text.size(); i += 14)
        item->SetCharFormat(i, 7, &bold);
    return item;
}

void TypeIntoFormattedText(benchmark::State &state)
{
    RegisterImagingClasses();
    const int n = int(state.range(0));
    const QString text = startText(n);
    double itemTotal = 0, peerTotal = 0;
    for (auto _ : state) {
        const ComPtr<ITextItem> item = formattedItem(text);
        if (!item) {
            state.SkipWithError("no text item");
            return;
        }
        item->SetCaret(n / 2);
        auto start = Clock::now();
        for (int i = 0; i < n; ++i) {
            const WCHAR c = WCHAR('a' + i % 26);
            item->InsertText(&c, 1);
        }
        const double itemTime = bench::Seconds(start);

        QString peer = text;
        start = Clock::now();
        for (int i = 0; i < n; ++i)
            peer.insert(n / 2 + i, QChar('a' + i % 26));
        const double peerTime = bench::Seconds(start);
        benchmark::DoNotOptimize(peer.data());

        LONG length = 0;
        item->GetTextLength(&length);
        if (length != 2 * n + 1) {
            state.SkipWithError("typed text lost");
            return;
        }
        state.SetIterationTime(itemTime);
        itemTotal += itemTime;
        peerTotal += peerTime;
    }
    state.counters["typing_vs_qstring"] = itemTotal / peerTotal;
    state.SetComplexityN(n);
}
BENCHMARK(TypeIntoFormattedText)
    ->RangeMultiplier(2)
    ->Range(1250, 5000)
    ->UseManualTime()
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

} // namespace
