// Laying a text item out again after a keystroke, as the text control does for each key: one
// character typed into the middle of an item of n characters (runs of 7 alternately bold, paragraphs
// of 60), then its line count asked in a 400 x 300 frame, which makes the layout anew.
// Goals: for n = 5,000 the relayout fits one 60 Hz frame (counter relayout_vs_frame = seconds per
// relayout / 16.7 ms, at most 1), and it stays within 1.5 times a plain QTextLayout of the same
// paragraphs, formats and width (counter relayout_vs_qtextlayout). Sizes 1,000, 2,000 and 5,000.
#include "bench/benchsupport.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/textitem.h"
#include "platform/com/comclasses.h"

#include <benchmark/benchmark.h>

#include <QFont>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <vector>

namespace {

using bench::Clock;

constexpr double kFrameSeconds = 1.0 / 60;
constexpr int kParagraph = 60;
constexpr int kRun = 7;
constexpr double kFramePixels = 300;
constexpr double kFontPixels = 30; // one size unit, a tenth of the frame

QString startText(int n)
{
    QString text(n, QChar('a'));
    for (int i = 5; i < n; i += 6)
        text[i] = QChar(' ');
    for (int i = kParagraph - 1; i < n; i += kParagraph)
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
    CharFormat96 size;
    size.mask = CharFormat96::MaskSize;
    size.fontSize = 1;
    item->SetCharFormat(0, -1, &size);
    CharFormat96 bold;
    bold.mask = CharFormat96::MaskBold;
    bold.effects = CharFormat96::EffectBold;
    for (int i = kRun; i < text.size(); i += 2 * kRun)
        item->SetCharFormat(i, kRun, &bold);
    ComPtr<IRichText> rich;
    const SizeMeasure tenth{2, kFontPixels / kFramePixels};
    if (SUCCEEDED(item.query(rich)))
        rich->PutSizeMeasure(&tenth);
    return item;
}

// The peer: the same paragraphs laid out by QTextLayout with the same fonts, formats and width.
int plainLayout(const QString &text, double width)
{
    QFont font("Times New Roman");
    font.setPixelSize(int(kFontPixels));
    font.setHintingPreference(QFont::PreferNoHinting);
    QFont boldFont = font;
    boldFont.setBold(true);
    QTextCharFormat bold;
    bold.setFont(boldFont);
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int lines = 0;
    std::vector<std::unique_ptr<QTextLayout>> paragraphs;
    for (int start = 0; start < text.size();) {
        int mark = text.indexOf(QChar(13), start);
        if (mark < 0)
            mark = text.size();
        auto layout = std::make_unique<QTextLayout>(text.mid(start, mark - start), font);
        layout->setTextOption(option);
        QVector<QTextLayout::FormatRange> ranges;
        for (int i = (start / (2 * kRun)) * 2 * kRun + kRun; i < mark; i += 2 * kRun) {
            const int from = std::max(i, start), to = std::min(i + kRun, mark);
            if (to > from)
                ranges.append({from - start, to - from, bold});
        }
        layout->setFormats(ranges);
        layout->beginLayout();
        double y = 0;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
            ++lines;
        }
        layout->endLayout();
        paragraphs.push_back(std::move(layout));
        start = mark + 1;
    }
    return lines;
}

void RelayoutAfterAKeystroke(benchmark::State &state)
{
    bench::app();
    RegisterImagingClasses();
    const int n = int(state.range(0));
    const QString text = startText(n);
    const ComPtr<ITextItem> item = formattedItem(text);
    if (!item) {
        state.SkipWithError("no text item");
        return;
    }
    RenderContext context{};
    context.frame = {0, 200, 150, 400, kFramePixels, 0};
    context.mapping.scale = {0, 1.0, 1.0, 0};
    item->SetCaret(n / 2);
    double itemTotal = 0, peerTotal = 0;
    int64_t relayouts = 0;
    for (auto _ : state) {
        const WCHAR typed = 'x';
        item->InsertText(&typed, 1);
        LONG lines = 0;
        auto start = Clock::now();
        const HRESULT hr = item->GetLineCount(nullptr, &context, &context.frame, 0, &lines);
        const double itemTime = bench::Seconds(start);
        item->DeleteRange(n / 2, 1);

        start = Clock::now();
        const int peerLines = plainLayout(text, context.frame.w);
        const double peerTime = bench::Seconds(start);
        if (FAILED(hr) || lines < n / kParagraph || peerLines < n / kParagraph) {
            state.SkipWithError("the text was not laid out");
            break;
        }
        state.SetIterationTime(itemTime);
        itemTotal += itemTime;
        peerTotal += peerTime;
        ++relayouts;
    }
    if (relayouts == 0)
        return;
    state.counters["relayout_vs_frame"] = itemTotal / relayouts / kFrameSeconds;
    state.counters["relayout_vs_qtextlayout"] = itemTotal / peerTotal;
}

} // namespace

BENCHMARK(RelayoutAfterAKeystroke)->Arg(1000)->Arg(2000)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);
