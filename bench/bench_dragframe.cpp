// The designer's drag frame, the outline of the selected items, at selections of 50, 100 and 500
// rectangles of 20 to 200 pixels on a 2,000-pixel canvas.
// Changes: adding the rectangles one by one, then removing them one by one in another order,
// against rebuilding the segment lists from scratch after each change (every edge collected, sorted
// and merged); vs_rebuild is the frame's time over the rebuilds' (goal: at most 0.2 at 500).
// Drawing: the outline drawn in and out again (two inverting passes, the first also cutting the
// column segments at the rows they cross) against QPainter::drawRect of the same rectangles with the
// same RasterOp_NotDestination on the same QImage; vs_drawrect is the frame's time over drawRect's
// (goal: at most 2 at 500). Both check their answer: the lists equal the rebuild's, and two
// drawings leave the picture as it was.
#include "bench/benchsupport.h"
#include "designer/dragframe.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using bench::Clock;
using Segment = CDragFrame::Segment;

constexpr int kCanvas = 2000;

std::vector<CRect> randomRects(std::size_t count)
{
    std::mt19937 random(189);
    std::uniform_int_distribution<int> position(0, kCanvas - 200);
    std::uniform_int_distribution<int> size(20, 200);
    std::vector<CRect> rects;
    for (std::size_t i = 0; i < count; ++i) {
        const int left = position(random);
        const int top = position(random);
        rects.push_back({left, top, left + size(random), top + size(random)});
    }
    return rects;
}

// The peer: every edge of the rectangles and of their bounds, sorted and merged where they touch.
void rebuildFromScratch(const std::vector<CRect> &rects, std::vector<Segment> &rows, std::vector<Segment> &columns)
{
    rows.clear();
    columns.clear();
    if (rects.empty())
        return;
    CRect bounds = rects.front();
    for (const CRect &r : rects)
        bounds = {std::min(bounds.left, r.left), std::min(bounds.top, r.top), std::max(bounds.right, r.right),
                  std::max(bounds.bottom, r.bottom)};
    const auto addEdges = [&](const CRect &r) {
        rows.push_back({r.top, r.left, r.right});
        rows.push_back({r.bottom - 1, r.left, r.right});
        columns.push_back({r.left, r.top, r.bottom});
        columns.push_back({r.right - 1, r.top, r.bottom});
    };
    addEdges(bounds);
    for (const CRect &r : rects)
        addEdges(r);
    for (std::vector<Segment> *list : {&rows, &columns}) {
        std::sort(list->begin(), list->end(), [](const Segment &a, const Segment &b) {
            return a.line != b.line ? a.line < b.line : a.from < b.from;
        });
        std::vector<Segment> merged;
        for (const Segment &s : *list) {
            if (!merged.empty() && merged.back().line == s.line && s.from <= merged.back().to)
                merged.back().to = std::max(merged.back().to, s.to);
            else
                merged.push_back(s);
        }
        list->swap(merged);
    }
}

void Changes(benchmark::State &state)
{
    const std::vector<CRect> rects = randomRects(std::size_t(state.range(0)));
    std::vector<CRect> removals = rects;
    std::shuffle(removals.begin(), removals.end(), std::mt19937(7));
    double frameTime = 0;
    double rebuildTime = 0;
    std::vector<Segment> rows;
    std::vector<Segment> columns;
    for (auto _ : state) {
        CDragFrame frame(CDragFrame::kSolidHandles);
        auto start = Clock::now();
        for (const CRect &r : rects)
            frame.AddRect(r);
        const double added = bench::Seconds(start);
        rebuildFromScratch(frame.Rects(), rows, columns);
        if (rows != frame.Rows() || columns != frame.Columns())
            return state.SkipWithError("the frame's lists differ from a rebuild's");
        start = Clock::now();
        for (const CRect &r : removals)
            frame.RemoveRect(r);
        const double t = added + bench::Seconds(start);
        if (!frame.Rows().empty())
            return state.SkipWithError("segments left after removing every rectangle");
        frameTime += t;
        state.SetIterationTime(t);

        start = Clock::now();
        std::vector<CRect> current;
        for (const CRect &r : rects) {
            current.push_back(r);
            rebuildFromScratch(current, rows, columns);
        }
        for (const CRect &r : removals) {
            current.erase(std::find(current.begin(), current.end(), r));
            rebuildFromScratch(current, rows, columns);
        }
        benchmark::DoNotOptimize(rows.data());
        rebuildTime += bench::Seconds(start);
    }
    state.counters["vs_rebuild"] = frameTime / rebuildTime;
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0) * 2);
}

void Drawing(benchmark::State &state)
{
    const std::vector<CRect> rects = randomRects(std::size_t(state.range(0)));
    CDragFrame built(0);
    for (const CRect &r : rects)
        built.AddRect(r);
    QImage image(kCanvas, kCanvas, QImage::Format_RGB32);
    image.fill(QColor(200, 120, 40));
    const QImage original = image.copy();
    double frameTime = 0;
    double peerTime = 0;
    for (auto _ : state) {
        CDragFrame frame = built; // not drawn yet: the first drawing cuts the column segments
        auto start = Clock::now();
        {
            QPainter painter(&image);
            frame.Draw(painter);
            frame.Draw(painter);
        }
        const double t = bench::Seconds(start);
        frameTime += t;
        state.SetIterationTime(t);
        if (image != original)
            return state.SkipWithError("two drawings did not restore the picture");

        start = Clock::now();
        {
            QPainter painter(&image);
            painter.setCompositionMode(QPainter::RasterOp_NotDestination);
            painter.setPen(QPen(Qt::black, 0));
            painter.setBrush(Qt::NoBrush);
            for (int pass = 0; pass < 2; ++pass)
                for (const CRect &r : rects)
                    painter.drawRect(r.left, r.top, r.Width() - 1, r.Height() - 1);
        }
        peerTime += bench::Seconds(start);
    }
    state.counters["vs_drawrect"] = frameTime / peerTime;
}

} // namespace

BENCHMARK(Changes)->UseManualTime()->Unit(benchmark::kMillisecond)->Arg(50)->Arg(100)->Arg(500);
BENCHMARK(Drawing)->UseManualTime()->Unit(benchmark::kMillisecond)->Arg(50)->Arg(100)->Arg(500);
