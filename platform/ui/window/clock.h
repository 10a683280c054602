#pragma once
// The monotonic clock of the window layer and the timers that run on it. Production uses Qt's
// timers; tests install a clock of their own and move time by hand, so nothing waits for real time.
#include "platform/types.h"

#include <Qt>
#include <QtGlobal>

class QObject;

namespace ui {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; never goes back.
    virtual qint64 Milliseconds() const = 0;
    // Delivers a QTimerEvent with the answered id (never 0) to `target` every `ms` until stopped.
    // Call on the target's thread.
    virtual int StartTimer(QObject *target, int ms, Qt::TimerType type) = 0;
    virtual void StopTimer(QObject *target, int id) = 0;
};

// The clock in use: the one installed with SetClock, else the system's (QElapsedTimer, QObject timers).
Clock &GetClock();
// Installs `clock` (null: the system's) and answers the one installed before. Timers already
// running stay on the clock that started them.
Clock *SetClock(Clock *clock);

// GetTickCount: the clock's milliseconds cut to 32 bits, wrapping as on Windows.
DWORD GetTickCount();

} // namespace ui
