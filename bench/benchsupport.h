#pragma once
// What the benchmarks share: a steady clock with the seconds since a point of it, the processor time
// used, sizes a run may set through the environment, and the application object of the benchmarks
// that need windows.
#include "platform/ui/winapp.h"

#include <QByteArray>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sys/resource.h>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The number in the environment variable `name`, else `fallback`.
inline int SizeFromEnvironment(const char *name, int fallback)
{
    const char *value = std::getenv(name);
    return value ? std::atoi(value) : fallback;
}

// The processor time, user and system, this process has used so far.
inline double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The benchmark's one application, made on first use; windows are drawn offscreen.
inline ui::WinApp &app()
{
    static int argc = 1;
    static char *argv[] = {program_invocation_short_name, nullptr};
    static ui::WinApp *made = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new ui::WinApp(argc, argv);
    }();
    return *made;
}

} // namespace bench
