/*
 * Keeps one process-wide stack of entries and decides which box shows the top one. Building an
 * indicator notes the Cancel state of the entry it covers, pushes its own and shows it; destroying
 * it removes the entry and shows the one below with the delay that is left. BusyDelay carries one
 * show time through the whole nesting, so nested operations do not restart the wait. The nesting
 * count, separate from the stack, drives the frame hook. Both boxes are ended when the stack runs
 * empty.
 */
#include "controls/busy/busyindicator.h"

#include "controls/busy/busydlg.h"
#include "controls/busy/busyprocess.h"
#include "platform/ui/window/clock.h"
#include "platform/ui/strings.h"
#include "platform/ui/window/winapp.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtGlobal>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Holds while the two times are less than 2^31 ms (about 24 days) apart. Across the wrap, a =
// 0xFFFFFFF0 and b = 0x10 differ by -32, so a is still the earlier one.
bool before(DWORD a, DWORD b)
{
    return int32_t(a - b) < 0;
}

DWORD milliseconds(int seconds)
{
    return DWORD(seconds) * 1000u;
}

struct BusyState {
    // Entries leave only from the end, so the place an indicator remembers stays valid while its
    // entry exists.
    std::vector<BusyEntry> stack; // innermost last
    BusyDelay delay;
    // Living indicators, including those that put no entry on the stack.
    int nesting = 0;
    // Becomes null by itself when the dialog object is deleted elsewhere, for instance along with
    // its parent.
    QPointer<CBusyDlg> dialog;
    std::unique_ptr<BusyProcess> process;
    QString executable;
    EnableFrameInputHook enableFrameInput;
};

BusyState &state()
{
    static BusyState s;
    return s;
}

// The box of an entry if it exists already.
BusyBox *existingBox(bool ownThread)
{
    BusyState &s = state();
    if (ownThread)
        return s.process && s.process->IsRunning() ? s.process.get() : nullptr;
    return s.dialog && !s.dialog->IsDestroyed() ? s.dialog.data() : nullptr;
}

// Showing an entry in one box hides the other.
void hideOtherBox(bool ownThread)
{
    if (BusyBox *other = existingBox(!ownThread))
        other->Hide();
}

void endBoxes()
{
    BusyState &s = state();
    if (s.dialog)
        s.dialog->DestroyWindow();
    s.dialog = nullptr;
    s.process.reset();
}

void repaintFrame()
{
    if (QWidget *frame = ui::AfxGetMainWnd())
        frame->repaint();
}

} // namespace

DWORD BusyDelay::First(DWORD now, int delaySeconds)
{
    const DWORD delay = milliseconds(delaySeconds);
    // At tick 1000 with 2 seconds the show time is 3000 and the answer 2000.
    m_showTime = now + delay;
    m_shown = delay == 0;
    return delay;
}

DWORD BusyDelay::Nested(DWORD now, int delaySeconds)
{
    if (m_shown)
        return 0;
    // With a show time of 5000 and now at 2000, a nested delay of 1 second moves the show time to
    // 3000 and answers 1000. A delay of 5 seconds would end at 7000, so 5000 stays and the answer
    // is 3000.
    if (delaySeconds != 0 && before(now, m_showTime)) {
        const DWORD own = now + milliseconds(delaySeconds);
        if (before(own, m_showTime))
            m_showTime = own;
        return m_showTime - now;
    }
    m_shown = true;
    return 0;
}

DWORD BusyDelay::Remaining(DWORD now)
{
    if (m_shown)
        return 0;
    if (before(now, m_showTime))
        return m_showTime - now;
    m_shown = true;
    return 0;
}

BusyBox *GetBusyWindow(bool ownThread)
{
    BusyState &s = state();
    if (!ownThread) {
        if (!s.dialog || s.dialog->IsDestroyed()) {
            auto *dialog = new CBusyDlg;
            if (!dialog->CreateBox(ui::AfxGetMainWnd())) {
                dialog->DestroyWindow();
                qWarning("The busy box could not be made.");
                return nullptr;
            }
            // Noted only once it is fully built, so after a failure the next call tries again.
            s.dialog = dialog;
        }
        return s.dialog;
    }
    if (s.process && !s.process->IsRunning())
        s.process.reset(); // it died: a new one takes its place
    if (!s.process) {
        auto process = std::make_unique<BusyProcess>();
        const QString executable = s.executable.isEmpty() ? QCoreApplication::applicationFilePath() : s.executable;
        if (!process->Start(executable)) {
            qWarning("The busy box process did not start: %s", qPrintable(executable));
            return nullptr;
        }
        // Kept only after a successful start; on failure the local pointer has already dropped the
        // process.
        s.process = std::move(process);
    }
    return s.process.get();
}

EnableFrameInputHook RegisterEnableFrameInput(EnableFrameInputHook hook)
{
    EnableFrameInputHook previous = std::move(state().enableFrameInput);
    state().enableFrameInput = std::move(hook);
    return previous;
}

void SetBusyBoxExecutable(const QString &path)
{
    state().executable = path;
}

qint64 BusyBoxProcessId()
{
    BusyState &s = state();
    return s.process && s.process->IsRunning() ? s.process->ProcessId() : 0;
}

CBusyIndicator::CBusyIndicator(const CString &message, int delaySeconds, bool ownThread, bool cancelAllowed)
{
    build(message, delaySeconds, ownThread, cancelAllowed);
}

CBusyIndicator::CBusyIndicator(UINT messageId, int delaySeconds, bool ownThread, bool cancelAllowed)
{
    build(ui::LoadString(messageId), delaySeconds, ownThread, cancelAllowed);
}

void CBusyIndicator::build(const CString &message, int delaySeconds, bool ownThread, bool cancelAllowed)
{
    BusyState &s = state();
    const bool hasMessage = !message.IsEmpty();
    BusyEntry entry;
    entry.message = message;
    entry.cancelAllowed = hasMessage && cancelAllowed;
    entry.ownThread = hasMessage && ownThread;

    // The covered entry's Cancel state has to be saved before anything is shown or hidden below,
    // because both overwrite the state held by the box.
    if (!s.stack.empty()) {
        BusyEntry &top = s.stack.back();
        if (BusyBox *box = existingBox(top.ownThread)) {
            top.cancelled = top.cancelled || box->IsCancelled();
            // The box comes up on its own timer, which BusyDelay does not see. Telling it here
            // makes the new entry replace the text at once.
            if (box->IsVisible())
                s.delay.SetShown();
        }
    }
    // For an indicator without a message, ownThread and cancelAllowed are both false here, so a
    // borrowed message appears in the main-thread box without Cancel.
    bool push = hasMessage;
    if (!hasMessage && !s.stack.empty() && s.stack.back().ownThread) {
        // Inside a helper-box entry a message-less indicator moves the message to the main-thread box.
        entry.message = s.stack.back().message;
        push = true;
    }
    if (push) {
        // Without a box nothing is pushed and m_place stays 0, which makes IsCancelled answer
        // false and SetText do nothing.
        if (BusyBox *box = GetBusyWindow(entry.ownThread)) {
            s.stack.push_back(entry);
            m_place = s.stack.size();
            const DWORD now = ui::GetTickCount();
            const DWORD delay = m_place == 1 ? s.delay.First(now, delaySeconds) : s.delay.Nested(now, delaySeconds);
            box->Show(delay, s.stack.back());
        }
        hideOtherBox(entry.ownThread);
    }
    if (s.nesting++ == 0 && s.enableFrameInput)
        s.enableFrameInput(true);
    repaintFrame();
}

CBusyIndicator::~CBusyIndicator()
{
    BusyState &s = state();
    if (m_place > 0 && m_place <= s.stack.size()) {
        const bool wasTop = m_place == s.stack.size();
        // An empty message marks an ended entry. No entry is pushed empty and SetText refuses
        // empty text, so the mark is unambiguous. With A, B and C on the stack, ending B leaves
        // its emptied entry under C; ending C then pops both and shows A again.
        s.stack[m_place - 1].message.Empty();
        while (!s.stack.empty() && s.stack.back().message.IsEmpty())
            s.stack.pop_back();
        if (wasTop && !s.stack.empty()) {
            const BusyEntry &top = s.stack.back();
            if (BusyBox *box = GetBusyWindow(top.ownThread))
                box->Show(s.delay.Remaining(ui::GetTickCount()), top);
            hideOtherBox(top.ownThread);
        }
        // Indicators without an entry may still be alive at this point, so the frame hook waits
        // for the nesting count instead.
        if (s.stack.empty())
            endBoxes();
    }
    if (--s.nesting == 0 && s.enableFrameInput)
        s.enableFrameInput(false);
    repaintFrame();
}

bool CBusyIndicator::IsCancelled() const
{
    BusyState &s = state();
    if (m_place == 0 || m_place > s.stack.size())
        return false;
    if (m_place < s.stack.size())
        return s.stack[m_place - 1].cancelled;
    // Looks only for an existing box, so that asking never starts a helper process.
    BusyBox *box = existingBox(s.stack.back().ownThread);
    return box && box->IsCancelled();
}

void CBusyIndicator::SetText(const CString &message)
{
    BusyState &s = state();
    if (m_place == 0 || m_place > s.stack.size())
        return;
    BusyEntry &entry = s.stack[m_place - 1];
    if (!message.IsEmpty())
        entry.message = message;
    if (m_place != s.stack.size())
        return; // shown when the newer entries have gone
    if (BusyBox *box = GetBusyWindow(entry.ownThread)) {
        // Showing gives the box the entry's Cancel state: a Cancel pressed meanwhile must stay.
        entry.cancelled = entry.cancelled || box->IsCancelled();
        box->Show(0, entry);
    }
}

void CBusyIndicator::SetText(UINT messageId)
{
    SetText(ui::LoadString(messageId));
}
