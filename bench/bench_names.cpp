// Laying out a names item: the block of a horizontal names item of n names over four rows in a 6 x 2
// inch frame (its texts measured, the scale that fits found, every text laid out and placed), against
// laying out the same strings (the four labels and each row's names joined) with QTextLayout alone,
// once each at the same font. Drawing is left out of both.
// Goal: names_vs_qtextlayout at most 3 for n = 40. Sizes 10, 20 and 40.
#include "bench/benchsupport.h"
#include "imaging/src/text/namesblock.h"
#include "imaging/src/text/textspace.h"

#include <benchmark/benchmark.h>

#include <QFont>
#include <QTextLayout>

#include <memory>
#include <vector>

namespace {

using bench::Clock;

constexpr int kRows = 4;
constexpr double kWidthInches = 6, kHeightInches = 2;
constexpr double kPointsPerInch = 72;

QString nameOf(int i)
{
    return QString("Name%1 Surname").arg(i + 1);
}

// The peer: the labels and each row's names joined, laid out by QTextLayout on one line each.
int plainLayouts(int n)
{
    QFont font("Times New Roman");
    font.setPointSizeF(imaging::defaultNamesFont().points);
    font.setHintingPreference(QFont::PreferNoHinting);
    std::vector<QStringList> rows(kRows);
    for (int i = 0; i < n; ++i)
        rows[size_t(i % kRows)] << nameOf(i);
    int lines = 0;
    for (int r = 0; r < kRows; ++r) {
        for (const QString &text : {QString("Row %1:").arg(r + 1), rows[size_t(r)].join(", ")}) {
            QTextLayout layout(text, font);
            QTextOption option;
            option.setUseDesignMetrics(true);
            option.setWrapMode(QTextOption::NoWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            lines += layout.createLine().isValid() ? 1 : 0;
            layout.endLayout();
        }
    }
    return lines;
}

void NamesLayoutAgainstQTextLayout(benchmark::State &state)
{
    bench::app();
    const int n = int(state.range(0));
    imaging::NamesContent content;
    content.settings.labelsFont = content.settings.namesFont = imaging::defaultNamesFont();
    for (int r = 0; r < kRows; ++r)
        content.rows.push_back(imaging::NamesRow{QString("Row %1:").arg(r + 1), {}});
    for (int i = 0; i < n; ++i)
        content.rows[size_t(i % kRows)].names << nameOf(i);
    // The frame's design space: kDesignHeight units for 2 inches, so a point is this long.
    const double point = imaging::kDesignHeight / (kHeightInches * kPointsPerInch);
    const double width = imaging::kDesignHeight * kWidthInches / kHeightInches;

    double itemTotal = 0, peerTotal = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const imaging::NamesLayout layout(content, false, width, imaging::kDesignHeight, point);
        const double itemTime = bench::Seconds(start);
        start = Clock::now();
        const int lines = plainLayouts(n);
        const double peerTime = bench::Seconds(start);
        if (!(layout.scale() > 0) || lines != 2 * kRows) {
            state.SkipWithError("the names were not laid out");
            break;
        }
        state.SetIterationTime(itemTime);
        itemTotal += itemTime;
        peerTotal += peerTime;
    }
    if (peerTotal > 0)
        state.counters["names_vs_qtextlayout"] = itemTotal / peerTotal;
}

} // namespace

BENCHMARK(NamesLayoutAgainstQTextLayout)->Arg(10)->Arg(20)->Arg(40)->UseManualTime()->Unit(benchmark::kMillisecond);
