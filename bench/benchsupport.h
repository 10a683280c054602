#pragma once
// What the benchmarks share: a steady clock with the seconds since a point of it, the processor time
// used, sizes a run may set through the environment, and the application object of the benchmarks
// that need windows.
#include "platform/ui/window/winapp.h"

#include <QByteArray>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The benchmark's one application, made on first use under the first caller's name; windows are
// drawn offscreen, so that no benchmark needs a display.
inline ui::WinApp &app(const char *name = program_invocation_short_name)
{
    static int argc = 1;
    static char *argv[] = {const_cast<char *>(name), nullptr};
    static ui::WinApp *made = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new ui::WinApp(argc, argv);
    }();
    return *made;
}

struct ChildRun {
    bool ok = false;
    double seconds = 0;
    double peakMegabytes = 0;
};

// Runs `work` in a child process: its success and time come back through a pipe, its peak resident
// memory from the kernel.
template <typename Work> ChildRun inChild(Work work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const auto start = Clock::now();
        const double seconds = work() ? Seconds(start) : -1;
        const bool sent = ::write(channel[1], &seconds, sizeof seconds) == sizeof seconds;
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    ChildRun run;
    double seconds = -1;
    const bool read = child > 0 && ::read(channel[0], &seconds, sizeof seconds) == sizeof seconds;
    ::close(channel[0]);
    int status = 0;
    rusage usage{};
    if (child > 0 && ::wait4(child, &status, 0, &usage) == child && WIFEXITED(status) && read && seconds >= 0) {
        run.ok = true;
        run.seconds = seconds;
        run.peakMegabytes = double(usage.ru_maxrss) / 1024.0;
    }
    return run;
}

} // namespace bench
