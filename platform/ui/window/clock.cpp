/*
 * Supplies time and timers through one replaceable pointer: callers go through GetClock, which
 * falls back to a system clock built on first use.
 */
#include "platform/ui/window/clock.h"

#include <QElapsedTimer>
#include <QObject>

namespace ui {
namespace {

class SystemClock : public Clock {
public:
    SystemClock() { m_start.start(); }
    qint64 Milliseconds() const override { return m_start.elapsed(); }
    int StartTimer(QObject *target, int ms, Qt::TimerType type) override { return target->startTimer(ms, type); }
    void StopTimer(QObject *target, int id) override { target->killTimer(id); }

private:
    QElapsedTimer m_start;
};

SystemClock &systemClock()
{
    static SystemClock clock;
    return clock;
}

Clock *installedClock = nullptr;

} // namespace

Clock &GetClock()
{
    return installedClock ? *installedClock : systemClock();
}

Clock *SetClock(Clock *clock)
{
    Clock *previous = installedClock;
    // Only the pointer is kept, so the caller must keep its clock alive while it is installed.
    installedClock = clock;
    return previous;
}

DWORD GetTickCount()
{
    // The cast keeps the low 32 bits: 4294967296 ms reads as 0.
    return DWORD(GetClock().Milliseconds());
}

} // namespace ui
