// Start-up and mode switches of the program, offscreen.
// - start_to_frame: a new application object through start-up (no splash, a new job file) to the
//   shown main frame, then its exit steps; `vs_bare_window` is the ratio to making and showing a
//   bare QMainWindow with a menu bar in a fresh QApplication.
// - mode_switch: one mode switch with its menu bar rebuilt, pruned and its accelerators swapped;
//   goal below 20 ms (`ms` per switch, `under_goal` 1 when met).
#include "app/appstrings.h"
#include "app/mainframe.h"
#include "app/ostrelapp.h"
#include "filestore/filestore.h"
#include "foundation/errors/errorreport.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/luteditor.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

char programName[] = "bench_start";

struct Environment {
    Environment()
    {
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The layers the application stands on, started once as the program's main starts them.
        RegisterImagingClasses();
        RegisterImagingWidgetClasses();
        StartFoundation();
        StartFileStore();
        StartApp();
    }
    QTemporaryDir dir;
};

Environment &environment()
{
    static Environment env;
    return env;
}

double secondsOf(const std::function<void()> &fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_StartToFrame(benchmark::State &state)
{
    environment();
    double ours = 0, bare = 0;
    for (auto _ : state) {
        ours += secondsOf([&] {
            int argc = 1;
            char *argv[] = {programName, nullptr};
            COstrelApp app(argc, argv, {QStringLiteral("-Embedding")});
            if (!app.InitInstance() || !app.GetMainFrame() || !app.GetMainFrame()->isVisible()) {
                state.SkipWithError("start-up failed");
                return;
            }
            app.GetMainFrame()->DestroyWindow();
            app.ExitInstance();
        });
        bare += secondsOf([] {
            int argc = 1;
            char *argv[] = {programName, nullptr};
            QApplication app(argc, argv);
            QMainWindow window;
            window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("&New"));
            window.show();
            QCoreApplication::processEvents();
        });
    }
    state.counters["vs_bare_window"] = bare > 0 ? ours / bare : 0;
}
BENCHMARK(BM_StartToFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ModeSwitch(benchmark::State &state)
{
    environment();
    int argc = 1;
    char *argv[] = {programName, nullptr};
    COstrelApp app(argc, argv, {QStringLiteral("-Embedding")});
    if (!app.InitInstance()) {
        state.SkipWithError("start-up failed");
        return;
    }
    CMainFrame_Group &frame = *app.GetMainFrame();
    int mode = 1;
    double seconds = 0;
    for (auto _ : state) {
        seconds += secondsOf([&] {
            frame.SwitchMode(mode);
            QCoreApplication::processEvents();
        });
        if (frame.GetMode() != mode)
            state.SkipWithError("the mode did not change");
        mode = mode == 1 ? 3 : 1;
    }
    const double ms = 1000 * seconds / double(state.iterations());
    state.counters["ms"] = ms;
    state.counters["under_goal"] = ms < 20 ? 1 : 0;
    frame.DestroyWindow();
    app.ExitInstance();
}
BENCHMARK(BM_ModeSwitch)->Unit(benchmark::kMillisecond);

} // namespace
