// Filling a rich text item from an info source: a template of n characters with n / 20 field
// references, in runs of 40 characters (alternately bold) and paragraphs of 200, filled with
// FillRichTextItem (reading the template, rebuilding it run by run, the new identity). Peer: the
// same item emptied and given the expanded text with one InsertText. Goal: at most 3 times the peer
// at 2,000 characters with 100 fields (counter fill_vs_insert); sizes 500, 2,000 and 8,000.
#include "bench/benchsupport.h"
#include "document/subjects/fieldtext.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/textitem.h"
#include "platform/comclasses.h"
#include "render/richtextfill.h"
#include "tests/render/fakefieldsource.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using bench::Clock;

constexpr int kCharactersPerField = 20;
constexpr int kRunLength = 40;
constexpr int kParagraphLength = 200;

// n characters: every 20th starts "@f<k>", the rest letters, a carriage return every 200.
std::u16string templateText(int n)
{
    std::u16string text;
    int field = 0;
    while (int(text.size()) < n) {
        if (text.size() % kCharactersPerField == 0) {
            const std::string name = "@f" + std::to_string(field++ % 10) + " ";
            text.append(name.begin(), name.end());
        } else {
            text += text.size() % kParagraphLength == kParagraphLength - 1 ? u'\r' : char16_t(u'a' + text.size() % 26);
        }
    }
    text.resize(size_t(n));
    return text;
}

ComPtr<IRichText> templateItem(const std::u16string &text)
{
    ComPtr<IRichText> item;
    if (FAILED(CoCreateInstance(CLSID_TextItem, nullptr, CLSCTX_ALL, IID_IRichText,
                                reinterpret_cast<void **>(item.put()))))
        return item;
    item->SetText(text.data(), LONG(text.size()));
    CharFormat96 bold;
    bold.mask = CharFormat96::MaskBold;
    bold.effects = CharFormat96::EffectBold;
    for (int i = kRunLength; i < int(text.size()); i += 2 * kRunLength)
        item->SetCharFormat(i, kRunLength, &bold);
    return item;
}

void FillTextItem(benchmark::State &state)
{
    RegisterImagingClasses();
    const int n = int(state.range(0));
    const std::u16string text = templateText(n);
    rendertest::FakeFieldSource source;
    for (int k = 0; k < 10; ++k)
        source.fields()[u"f" + std::u16string(1, char16_t(u'0' + k))] =
            u"Value " + std::u16string(1, char16_t(u'A' + k));
    const CString expanded = ExpandFieldText(source, CString(text));
    double fillTotal = 0, peerTotal = 0;
    for (auto _ : state) {
        const ComPtr<IRichText> item = templateItem(text);
        const ComPtr<IRichText> peer = templateItem(text);
        if (!item || !peer) {
            state.SkipWithError("no text item");
            return;
        }
        auto start = Clock::now();
        FillRichTextItem(item.get(), &source);
        const double fillTime = bench::Seconds(start);

        start = Clock::now();
        peer->DeleteRange(0, n);
        peer->SetCaret(0);
        peer->InsertText(expanded.GetString(), expanded.GetLength());
        const double peerTime = bench::Seconds(start);

        LONG filled = 0, inserted = 0;
        item->GetTextLength(&filled);
        peer->GetTextLength(&inserted);
        if (filled != inserted) {
            state.SkipWithError("the fill wrote another text");
            return;
        }
        state.SetIterationTime(fillTime);
        fillTotal += fillTime;
        peerTotal += peerTime;
    }
    state.counters["fill_vs_insert"] = fillTotal / peerTotal;
}

} // namespace

BENCHMARK(FillTextItem)->Arg(500)->Arg(2000)->Arg(8000)->UseManualTime()->Unit(benchmark::kMicrosecond);
