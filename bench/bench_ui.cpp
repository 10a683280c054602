// The window layer's idle driver and text drawing.
// Goals: the process at rest (idle re-arming four times a second, no input) uses < 1 % CPU over 2 s
// (counter cpu_percent, from getrusage); 1,000 chained idle requests finish well under a second;
// DrawText of 10,000 texts with DT_END_ELLIPSIS costs a small multiple of QPainter::drawText of the
// same texts (counter drawtext_vs_qpainter; the ellipsis measurement is most of the difference).
#include "bench/benchsupport.h"
#include "platform/graphics/dc.h"
#include "platform/ui/window/idledriver.h"
#include "platform/ui/window/winapp.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

using bench::app;
using bench::cpuSeconds;

void BM_EmptyQueueToOnIdle(benchmark::State &state)
{
    app();
    bool called = false;
    ui::IdleDriver idle([&](long) {
        called = true;
        return false;
    });
    for (auto _ : state) {
        called = false;
        idle.Arm();
        while (!called)
            QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_EmptyQueueToOnIdle);

void BM_ThousandChainedIdleRequests(benchmark::State &state)
{
    app();
    long calls = 0;
    int wanted = 0;
    ui::IdleDriver idle([&](long) {
        ++calls;
        return wanted-- > 0;
    });
    for (auto _ : state) {
        calls = 0;
        wanted = 1000;
        idle.Arm();
        while (idle.IsArmed())
            QCoreApplication::processEvents();
        if (calls != 1001)
            state.SkipWithError("not every idle request ran");
    }
}
BENCHMARK(BM_ThousandChainedIdleRequests)->Unit(benchmark::kMillisecond);

void BM_CpuAtRest(benchmark::State &state)
{
    ui::WinApp &application = app();
    for (auto _ : state) {
        application.Idle().Arm();
        const double before = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        loop.exec();
        state.counters["cpu_percent"] = 100.0 * (cpuSeconds() - before) / (wall.elapsed() / 1000.0);
    }
}
BENCHMARK(BM_CpuAtRest)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

QStringList texts()
{
    QStringList made;
    for (int i = 0; i < 10000; ++i)
        made << QStringLiteral("Customer %1, order %2 of the spring school session").arg(i).arg(i * 7);
    return made;
}

void BM_DrawTextEndEllipsis(benchmark::State &state)
{
    app();
    const QStringList all = texts();
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, 400, 40);
    dc.SelectObject(&bitmap);
    dc.SetBkMode(TRANSPARENT);
    QImage image(400, 40, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setFont(QFont(ResolveFontFace(CString("MS Shell Dlg 2")), 8));
    double ours = 0, qt = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (const QString &text : all) {
            CRect rect(0, 0, 120, 20);
            dc.DrawText(text, rect, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        }
        ours += timer.nsecsElapsed();
        timer.restart();
        for (const QString &text : all)
            painter.drawText(QRect(0, 0, 120, 20), Qt::AlignLeft | Qt::TextSingleLine, text);
        qt += timer.nsecsElapsed();
    }
    state.counters["drawtext_vs_qpainter"] = ours / qt;
}
BENCHMARK(BM_DrawTextEndEllipsis)->Unit(benchmark::kMillisecond);

} // namespace
