#pragma once
// The busy indicator: a scoped announcement of a long operation on the main thread. Indicators
// nest; the innermost one with a message is shown in a small box with, when the operation allows
// it, a Cancel button. The box appears only after a delay, so quick operations show nothing; it is
// the main-thread box (repainted only when the operation lets events through) or the helper-process
// box (painting and taking Cancel while the main thread is blocked). While any indicator lives the
// main frame's input is greyed through the hook the frame registers. Main thread only.
#include "controls/busy/busybox.h"
#include "platform/text/cstring.h"
#include "platform/types.h"

#include <QString>
#include <functional>

class CBusyIndicator {
public:
    // Announces an operation. `message` is a text (empty: none) or a string number; the box shows
    // after `delaySeconds` (0 at once) in the helper-process box when `ownThread`, with Cancel when
    // `cancelAllowed`. A box that cannot be had (helper not started within its limit) leaves the
    // operation going on without one.
    explicit CBusyIndicator(const CString &message, int delaySeconds = 0, bool ownThread = false,
                            bool cancelAllowed = false);
    explicit CBusyIndicator(UINT messageId, int delaySeconds = 0, bool ownThread = false, bool cancelAllowed = false);
    // Ends the announcement; an indicator ended before newer ones only empties its entry, which
    // leaves with them.
    ~CBusyIndicator();
    CBusyIndicator(const CBusyIndicator &) = delete;
    CBusyIndicator &operator=(const CBusyIndicator &) = delete;

    // Whether the user pressed Cancel: the box's answer while this indicator's entry is shown, the
    // state noted when it was covered while a newer one is. False without an entry. Never waits.
    bool IsCancelled() const;
    // Replaces this indicator's message (empty text or an unknown number: keeps it) and, when its
    // entry is the one shown, shows the box at once.
    void SetText(const CString &message);
    void SetText(UINT messageId);

private:
    void build(const CString &message, int delaySeconds, bool ownThread, bool cancelAllowed);

    size_t m_place = 0; // place in the stack, from 1; 0 when the indicator put nothing on it
};

// The box of the main thread or of the helper process, made on demand; null when it cannot be had.
BusyBox *GetBusyWindow(bool ownThread);

// The main frame's greying: called with true when the first indicator of a nesting begins and with
// false when the last one ends. Answers the hook it replaces; an empty hook greys nothing.
using EnableFrameInputHook = std::function<void(bool busy)>;
EnableFrameInputHook RegisterEnableFrameInput(EnableFrameInputHook hook);

// The program the helper-process box runs from (started with "--busy-box"); empty: this program.
void SetBusyBoxExecutable(const QString &path);
// The running helper process's id, 0 when there is none.
qint64 BusyBoxProcessId();

// The delay rule of a nesting, on 32-bit tick counts that wrap: compared by the sign of their
// difference.
class BusyDelay {
public:
    // The first entry of a nesting: its own delay, in ms.
    DWORD First(DWORD now, int delaySeconds);
    // A nested entry: 0 once the box is shown; an earlier show time when its own delay ends first;
    // the time left until the show time.
    DWORD Nested(DWORD now, int delaySeconds);
    // An entry shown again when a newer one ended: the time left, 0 once the show time has come.
    DWORD Remaining(DWORD now);
    // The box became visible: every later entry shows at once.
    void SetShown() { m_shown = true; }
    bool IsShown() const { return m_shown; }

private:
    bool m_shown = false;
    DWORD m_showTime = 0;
};
