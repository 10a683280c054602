// The barcode capture's inter-character timer in real time.
// Goal: a "/" typed alone reaches the focus field, re-typed, 150 +/- 20 ms after its key, in each of
// 200 runs. Counters: mean_ms, earliest_ms, latest_ms; the run fails when an arrival is outside.
#include "controls/barcodecapture.h"
#include "bench/benchsupport.h"
#include "platform/ui/window/winapp.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <string>
#include <benchmark/benchmark.h>

namespace {

using bench::app;

// Notes when the "/" arrives at the field.
class Arrival : public QObject {
public:
    QElapsedTimer clock;
    qint64 at = -1;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->text() == "/")
            at = clock.nsecsElapsed();
        return false;
    }
};

void BM_RetypedSlashAfterTheTimeout(benchmark::State &state)
{
    app();
    QLineEdit edit;
    edit.show();
    edit.activateWindow();
    if (!QTest::qWaitForWindowActive(&edit)) {
        state.SkipWithError("the field did not become active");
        return;
    }
    BarcodeCapture capture;
    capture.Install(app());
    Arrival arrival;
    edit.installEventFilter(&arrival);
    double sum = 0, earliest = 1e9, latest = 0;
    for (auto _ : state) {
        arrival.at = -1;
        arrival.clock.start();
        QTest::keyClick(&edit, '/');
        while (arrival.at < 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double ms = arrival.at / 1e6;
        sum += ms;
        earliest = std::min(earliest, ms);
        latest = std::max(latest, ms);
    }
    state.counters["mean_ms"] = sum / double(state.iterations());
    state.counters["earliest_ms"] = earliest;
    state.counters["latest_ms"] = latest;
    if (earliest < BarcodeCapture::kTimeoutMs - 20 || latest > BarcodeCapture::kTimeoutMs + 20) {
        static std::string error; // the library keeps the pointer
        error = "re-typed \"/\" arrived " + std::to_string(earliest) + " to " + std::to_string(latest) +
                " ms after its key, outside 150 +/- 20 ms";
        state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_RetypedSlashAfterTheTimeout)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace
