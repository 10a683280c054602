/*
 * Holds an object's command map as a list of entries and dispatches calls through it. The
 * registering methods wrap handlers of several shapes into one signature that answers a bool, and
 * OnCmdMsg walks the entries until one takes the call. CmdUI notes what an update handler says and
 * applies it to the action or control, if either still exists.
 */
#include "platform/ui/window/cmdtarget.h"

#include <QAction>
#include <QWidget>

namespace ui {

CmdUI::CmdUI(UINT id, QAction *action, QWidget *control) : m_nID(id), m_action(action), m_control(control) {}

void CmdUI::Enable(bool on)
{
    handled = true;
    enabled = on;
    if (m_action)
        m_action->setEnabled(on);
    if (m_control)
        m_control->setEnabled(on);
}

void CmdUI::SetCheck(int state)
{
    handled = true;
    check = state;
    if (m_action) {
        // An action ignores setChecked until it is checkable, so this comes first. It has just two
        // states, so state 2 shows as checked.
        m_action->setCheckable(true);
        m_action->setChecked(state != 0);
    }
}

void CmdUI::SetRadio(bool on)
{
    handled = true;
    radio = on;
    if (m_action) {
        m_action->setCheckable(true);
        m_action->setChecked(on);
    }
}

void CmdUI::SetText(const CString &newText)
{
    handled = true;
    text = newText;
    if (m_action)
        m_action->setText(newText.qstring());
    if (m_control)
        m_control->setWindowTitle(newText.qstring());
}

bool CmdTarget::OnCmdMsg(UINT id, CmdCall &call)
{
    // Entries are tried in the order they were added, so the earlier of two overlapping ranges
    // wins. A handler must not add entries while it runs: push_back could move the vector under
    // this loop.
    for (const Entry &entry : m_map) {
        if (entry.code != call.code || id < entry.first || id > entry.last)
            continue;
        if (call.code == CN_UPDATE_COMMAND_UI) {
            if (!call.ui)
                continue;
            // Set before the handler runs, so one that changes nothing still counts as an answer
            // and auto-disable stays out.
            call.ui->handled = true;
            call.ui->m_continueRouting = false;
            entry.fn(id, call.ui);
            if (!call.ui->m_continueRouting)
                return true;
            continue;
        }
        if (call.query || entry.fn(id, nullptr))
            return true;
    }
    return false;
}

bool CmdTarget::OnCmdMsg(UINT id, int code)
{
    CmdCall call{code, nullptr};
    return OnCmdMsg(id, call);
}

bool CmdTarget::HasCommandHandler(UINT id, int code) const
{
    for (const Entry &entry : m_map)
        if (entry.code == code && id >= entry.first && id <= entry.last)
            return true;
    return false;
}

void CmdTarget::OnCommand(UINT id, std::function<void()> fn)
{
    m_map.push_back({CN_COMMAND, id, id, [fn = std::move(fn)](UINT, CmdUI *) {
                         fn();
                         return true;
                     }});
}

void CmdTarget::OnCommandRange(UINT first, UINT last, std::function<void(UINT)> fn)
{
    m_map.push_back({CN_COMMAND, first, last, [fn = std::move(fn)](UINT id, CmdUI *) {
                         fn(id);
                         return true;
                     }});
}

void CmdTarget::OnCommandEx(UINT id, std::function<bool(UINT)> fn)
{
    // A false answer lets OnCmdMsg go on to later entries.
    m_map.push_back({CN_COMMAND, id, id, [fn = std::move(fn)](UINT id, CmdUI *) { return fn(id); }});
}

void CmdTarget::OnUpdate(UINT id, std::function<void(CmdUI &)> fn)
{
    OnUpdateRange(id, id, std::move(fn));
}

void CmdTarget::OnUpdateRange(UINT first, UINT last, std::function<void(CmdUI &)> fn)
{
    m_map.push_back({CN_UPDATE_COMMAND_UI, first, last, [fn = std::move(fn)](UINT, CmdUI *ui) {
                         // Never null here: OnCmdMsg skips update entries when the call has no
                         // CmdUI.
                         fn(*ui);
                         return true;
                     }});
}

void CmdTarget::OnControl(int code, UINT id, std::function<void()> fn)
{
    m_map.push_back({code, id, id, [fn = std::move(fn)](UINT, CmdUI *) {
                         fn();
                         return true;
                     }});
}

} // namespace ui
