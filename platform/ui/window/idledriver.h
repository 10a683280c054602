#pragma once
// Idle processing as MFC runs it: after input, OnIdle(0), OnIdle(1), ... while it answers true and
// no input arrives. A 0 ms timer (Qt's "when the queue is empty") runs only while idle is armed;
// after every OnIdle call a single-shot 250 ms re-arm timer on the ui clock is restarted, so idle
// work recurs about four times a second with no input and nothing spins in between.
#include <QBasicTimer>
#include <QObject>
#include <functional>

namespace ui {

class IdleDriver : public QObject {
public:
    static constexpr int kRearmMilliseconds = 250;

    // `onIdle(count)` answers whether it wants more idle time; it runs inside the guard (a throw
    // counts as false).
    explicit IdleDriver(std::function<bool(long)> onIdle);
    ~IdleDriver() override;

    // Input arrived: counting starts again at 0 and the 0 ms timer runs.
    void Arm();
    bool IsArmed() const { return m_zero.isActive(); }
    bool IsRearmPending() const { return m_rearm != 0; }
    // Calls OnIdle with counts 0, 1, 2, ... until it answers false, without waiting for the loop.
    // A handler that always asks for more never returns.
    void RunUntilDone();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    bool step();
    void restartRearm();
    void stopRearm();

    std::function<bool(long)> m_onIdle;
    QBasicTimer m_zero;
    int m_rearm = 0; // ui clock timer id, 0 when none
    long m_count = 0;
};

} // namespace ui
