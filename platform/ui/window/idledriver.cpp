/*
 * Calls an idle callback with a rising count from a 0 ms timer while it asks for more, then leaves
 * a slower timer to start the next round. Arm, RunUntilDone and timerEvent share the count and the
 * timers.
 */
#include "platform/ui/window/idledriver.h"

#include "platform/ui/window/clock.h"
#include "platform/ui/window/guard.h"

#include <QTimerEvent>

namespace ui {

IdleDriver::IdleDriver(std::function<bool(long)> onIdle) : m_onIdle(std::move(onIdle)) {}

IdleDriver::~IdleDriver()
{
    stopRearm();
}

void IdleDriver::Arm()
{
    m_count = 0;
    if (!m_zero.isActive())
        m_zero.start(0, this);
}

void IdleDriver::RunUntilDone()
{
    m_count = 0;
    while (step()) {
    }
    m_zero.stop();
}

bool IdleDriver::step()
{
    // The count moves on before the callback runs, so an Arm made inside it leaves the next count
    // at 0.
    const long count = m_count++;
    const bool more = GuardResult(Policy::Report(), false, [&] { return m_onIdle(count); });
    restartRearm();
    return more;
}

void IdleDriver::restartRearm()
{
    stopRearm();
    m_rearm = GetClock().StartTimer(this, kRearmMilliseconds, Qt::CoarseTimer);
}

void IdleDriver::stopRearm()
{
    if (m_rearm)
        GetClock().StopTimer(this, m_rearm);
    m_rearm = 0;
}

void IdleDriver::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_zero.timerId()) {
        if (!step())
            m_zero.stop();
    } else if (m_rearm && event->timerId() == m_rearm) {
        // Clock timers repeat, so stopping it here makes it fire once.
        stopRearm();
        Arm();
    } else {
        QObject::timerEvent(event);
    }
}

} // namespace ui
