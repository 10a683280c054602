// Filling a rich text item from an info source: a template of n characters with n / 20 field
// references, in runs of 40 characters (alternately bold) and paragraphs of 200, filled with
// FillRichTextItem (reading the template, rebuilding it run by run, the new identity). Peer: the
// same filled item written directly, from an equal template item: emptied, the expanded text
// inserted with one InsertText, each run of the filled text given its format, each paragraph its
// format, the insertion format the fill leaves, and the identity the fill gives (MD5 of the old
// identity, the written text and the template's formats). The peer's item is checked to equal the
// filled one. Goal: at most 3 times the peer at 2,000 characters with 100 fields (counter
// fill_vs_insert); sizes 500, 2,000 and 8,000. Counter fill_vs_text_only: against the expanded text
// alone with one InsertText, without formats or identity.
#include "bench/benchsupport.h"
#include "document/subjects/fieldtext.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/textitem.h"
#include "platform/com/comclasses.h"
#include "render/composition/richtextfill.h"
#include "tests/render/fakefieldsource.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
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

// What a filled item shows: its text, runs, paragraphs and insertion format.
struct Shown {
    TextContent content;
    CharFormat96 insertion;
};

Shown shownBy(IRichText *item)
{
    Shown shown{ReadTextContent(item), CharFormat96()};
    shown.insertion.mask = kCharFormatAll;
    item->GetInsertionFormat(&shown.insertion);
    return shown;
}

template <class Map> bool sameMaps(const Map &a, const Map &b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const auto &x, const auto &y) {
               return x.first == y.first && std::memcmp(&x.second, &y.second, sizeof x.second) == 0;
           });
}

bool sameShown(const Shown &a, const Shown &b)
{
    return a.content.text == b.content.text && sameMaps(a.content.runs, b.content.runs) &&
           sameMaps(a.content.paragraphs, b.content.paragraphs) &&
           std::memcmp(&a.insertion, &b.insertion, sizeof a.insertion) == 0;
}

constexpr std::array<BYTE, kImageIdentityBytes> kFirstIdentity{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

void setIdentity(IRichText *item, const std::array<BYTE, kImageIdentityBytes> &identity)
{
    ComPtr<IImageIdentity> settable;
    ComPtr<IRichText>(item).query(settable);
    settable->SetIdentity(identity.data());
}

std::array<BYTE, kImageIdentityBytes> identityOf(IRichText *item)
{
    ComPtr<IImage> image;
    ComPtr<IRichText>(item).query(image);
    std::array<BYTE, kImageIdentityBytes> identity{};
    image->GetIdentity(identity.data());
    return identity;
}

// Writes what the fill shows straight into the item, with the identity the fill would give it
// from this template.
void writeDirectly(IRichText *item, const Shown &filled, const CString &expanded, const TextContent &templateText)
{
    LONG length = 0;
    item->GetTextLength(&length);
    item->DeleteRange(0, length - 1);
    item->SetCaret(0);
    const auto &runs = filled.content.runs;
    item->SetInsertionFormat(&runs.begin()->second);
    item->InsertText(expanded.GetString(), expanded.GetLength());
    for (auto run = std::next(runs.begin()); run != runs.end(); ++run) {
        const auto next = std::next(run);
        item->SetCharFormat(run->first, next == runs.end() ? -1 : next->first - run->first, &run->second);
    }
    ComPtr<IRichTextParagraphs> paragraphs;
    ComPtr<IRichText>(item).query(paragraphs);
    for (const auto &[start, format] : filled.content.paragraphs)
        paragraphs->SetFormat(start, 1, &format);
    item->SetInsertionFormat(&filled.insertion);
    SetFilledTextIdentity(templateText, item);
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
    const ComPtr<IRichText> model = templateItem(text);
    if (!model) {
        state.SkipWithError("no text item");
        return;
    }
    const TextContent templateContent = ReadTextContent(model.get());
    FillRichTextItem(model.get(), &source);
    const Shown filled = shownBy(model.get());
    double fillTotal = 0, peerTotal = 0, textOnlyTotal = 0;
    bool checked = false;
    for (auto _ : state) {
        const ComPtr<IRichText> item = templateItem(text);
        const ComPtr<IRichText> peer = templateItem(text);
        const ComPtr<IRichText> textOnly = templateItem(text);
        if (!checked) {
            // Equal old identities, so that the new ones must be equal too.
            setIdentity(item.get(), kFirstIdentity);
            setIdentity(peer.get(), kFirstIdentity);
        }
        auto start = Clock::now();
        FillRichTextItem(item.get(), &source);
        const double fillTime = bench::Seconds(start);

        start = Clock::now();
        writeDirectly(peer.get(), filled, expanded, templateContent);
        const double peerTime = bench::Seconds(start);

        start = Clock::now();
        textOnly->DeleteRange(0, n);
        textOnly->SetCaret(0);
        textOnly->InsertText(expanded.GetString(), expanded.GetLength());
        const double textOnlyTime = bench::Seconds(start);

        if (!checked) {
            if (!sameShown(shownBy(item.get()), shownBy(peer.get())) || identityOf(item.get()) != identityOf(peer.get())) {
                state.SkipWithError("the peer wrote another item than the fill");
                return;
            }
            checked = true;
        }
        state.SetIterationTime(fillTime);
        fillTotal += fillTime;
        peerTotal += peerTime;
        textOnlyTotal += textOnlyTime;
    }
    state.counters["fill_vs_insert"] = fillTotal / peerTotal;
    state.counters["fill_vs_text_only"] = fillTotal / textOnlyTotal;
}

} // namespace

BENCHMARK(FillTextItem)->Arg(500)->Arg(2000)->Arg(8000)->UseManualTime()->Unit(benchmark::kMicrosecond);
