// The owner cell control and the cell count pop-up.
// Goals: SetCells(20000) < 50 ms (peer: filling a std::vector of 20,000 VARIANT copies, counter
// setcells_vs_vector); sorting 2,000, 20,000 and 60,000 shuffled cells by an owner comparison of
// their integer data at a flat cost per cell, near std::stable_sort of the same data pointers with
// the same comparison (sort_vs_stablesort; the control also moves the cells and their ids and
// marks, 1 in 16 cells marked); painting a 6 x 5 page < 5 ms; 1,000 deferred cells completed at idle time
// with a cheap draw < 2 s; an open cell count pop-up at rest uses < 1 % CPU (counter cpu_percent,
// from getrusage over 1 s with no input, after 300 ms to settle).
#include "controls/appchannel.h"
#include "controls/grid/cellsizectl.h"
#include "controls/widgets/ownercellctl.h"
#include "bench/benchsupport.h"
#include "foundation/events/events.h"
#include "platform/graphics/dc.h"
#include "platform/ui/window/idledriver.h"
#include "platform/ui/window/winapp.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace {

using bench::app;
using bench::cpuSeconds;

// A cheap owner: fills the cell, and leaves first passes unfinished when asked.
class Owner : public COwnerCellCtlOwner {
public:
    bool OwnerDrawCell(COwnerCellCtl *, CDC *dc, int, const CRect &, const CRect &clip, int pass) override
    {
        ++draws;
        dc->FillSolidRect(clip, pass == CELLPASS_COMPLETE ? 0x808080 : 0xFFFFFF);
        return !(defer && pass == CELLPASS_FIRST);
    }
    long draws = 0;
    bool defer = false;
};

void BM_SetCells20000(benchmark::State &state)
{
    app();
    COwnerCellCtl ctl(6, 5, 0);
    double ours = 0, peer = 0;
    Variant zero(int32_t(0));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(ctl.SetCells(20000, nullptr, nullptr));
        ours += timer.nsecsElapsed();
        timer.restart();
        std::vector<Variant> plain;
        for (int i = 0; i < 20000; ++i)
            plain.push_back(zero);
        benchmark::DoNotOptimize(plain.data());
        peer += timer.nsecsElapsed();
    }
    if (ctl.GetCellCount() != 20000)
        state.SkipWithError("wrong count");
    state.counters["setcells_ms"] = ours / 1e6 / double(state.iterations());
    state.counters["setcells_vs_vector"] = ours / peer;
}
BENCHMARK(BM_SetCells20000)->Unit(benchmark::kMillisecond);

// Compares the cells' integer data as the images view compares numbers (never 0).
class KeyOwner : public COwnerCellCtlOwner {
public:
    int OwnerCompareCells(COwnerCellCtl *, int, void *a, int, void *b) override
    {
        return *static_cast<int *>(b) < *static_cast<int *>(a) ? 1 : -1;
    }
};

void BM_SortCells(benchmark::State &state)
{
    app();
    const int count = int(state.range(0));
    constexpr int kMarkEvery = 16;
    std::vector<int> keys(size_t(count), 0);
    std::iota(keys.begin(), keys.end(), 0);
    std::shuffle(keys.begin(), keys.end(), std::mt19937(186));
    std::vector<void *> data;
    for (int &key : keys)
        data.push_back(&key);
    KeyOwner owner;
    COwnerCellCtl ctl(6, 5, OCS_MULTIMARK, &owner);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ctl.SetCells(count, data.data(), nullptr);
        for (int i = 0; i < count; i += kMarkEvery)
            ctl.SetCellMark(i, true);
        std::vector<void *> plain = data;
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        ctl.SortCells();
        ours += double(timer.nsecsElapsed());
        timer.restart();
        std::stable_sort(plain.begin(), plain.end(),
                         [&owner](void *a, void *b) { return owner.OwnerCompareCells(nullptr, 0, b, 0, a) >= 1; });
        benchmark::DoNotOptimize(plain.data());
        peer += double(timer.nsecsElapsed());
    }
    if (*static_cast<int *>(ctl.GetCellData(count - 1)) != count - 1)
        state.SkipWithError("not sorted");
    state.counters["sort_us_per_cell"] = ours / 1e3 / double(state.iterations()) / count;
    state.counters["sort_vs_stablesort"] = ours / peer;
}
BENCHMARK(BM_SortCells)->Arg(2000)->Arg(20000)->Arg(60000)->Unit(benchmark::kMillisecond);

void BM_PaintPage6x5(benchmark::State &state)
{
    app();
    Owner owner;
    COwnerCellCtl ctl(6, 5, 0, &owner);
    ctl.Create(WS_VSCROLL, CRect(0, 0, 720, 600), nullptr, 1);
    ctl.SetCells(100, nullptr, nullptr);
    ctl.show();
    QCoreApplication::processEvents();
    for (auto _ : state)
        ctl.viewport()->repaint();
    if (owner.draws < 30)
        state.SkipWithError("nothing drawn");
}
BENCHMARK(BM_PaintPage6x5)->Unit(benchmark::kMillisecond);

void BM_ThousandDeferredCellsAtIdle(benchmark::State &state)
{
    app();
    Owner owner;
    owner.defer = true;
    // 40 x 25 cells of 20 x 20 pixels: 1,000 visible cells.
    COwnerCellCtl ctl(40, 25, OCS_DEFERRED, &owner);
    ctl.Create(WS_VSCROLL, CRect(0, 0, 800, 500), nullptr, 1);
    ctl.SetCells(1000, nullptr, nullptr);
    ctl.show();
    QCoreApplication::processEvents();
    ui::IdleDriver idle([](long) {
        IdleTimeEvent event;
        AppChannel().Broadcast(event);
        return event.moreIdle;
    });
    for (auto _ : state) {
        state.PauseTiming();
        ctl.viewport()->repaint();
        state.ResumeTiming();
        idle.RunUntilDone();
    }
    if (ctl.HasPendingCells())
        state.SkipWithError("cells left");
}
BENCHMARK(BM_ThousandDeferredCellsAtIdle)->Unit(benchmark::kMillisecond);

void BM_CellCountPopupAtRest(benchmark::State &state)
{
    app();
    for (auto _ : state) {
        CCellSizeCtl popup;
        double cpu = 0;
        // Measured after the opening (first paint, fonts) has settled.
        QTimer::singleShot(300, [&] {
            const double start = cpuSeconds();
            QTimer::singleShot(1000, [&, start] {
                cpu = cpuSeconds() - start;
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(&popup, &escape);
            });
        });
        popup.DoModalAt(CPoint(200, 200), nullptr);
        state.counters["cpu_percent"] = cpu * 100.0;
    }
}
BENCHMARK(BM_CellCountPopupAtRest)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
