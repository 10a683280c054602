/*
 * Asks a target's route about commands and runs them behind guards. Executing a command and
 * updating a toolbar both go through UpdateCommand, which turns to HasCommandHandler for the
 * enabled state when no update handler answered.
 */
#include "platform/ui/window/cmdrouter.h"

#include "platform/ui/window/guard.h"

#include <QAction>
#include <QToolBar>

namespace ui {

bool HasCommandHandler(CmdTarget &target, UINT id)
{
    CmdCall call;
    call.query = true;
    return GuardResult(Policy::Report(), false, [&] { return target.OnCmdMsg(id, call); });
}

void UpdateCommand(CmdTarget &target, CmdUI &ui, bool autoDisable)
{
    CmdCall call{CN_UPDATE_COMMAND_UI, &ui};
    const bool ok = Guard([&] { target.OnCmdMsg(ui.m_nID, call); });
    if (!ok)
        ui.Enable(false);
    else if (!ui.handled && autoDisable) {
        ui.Enable(HasCommandHandler(target, ui.m_nID));
        // Enable has just set this flag; clearing it lets the caller still see that no handler
        // spoke.
        ui.handled = false; // nobody answered: auto-disable decided
    }
}

bool ExecuteCommand(CmdTarget &target, UINT id)
{
    CmdUI state(id);
    UpdateCommand(target, state, true);
    if (!state.enabled)
        return false;
    return GuardResult(Policy::Report(), true, [&] { return target.OnCmdMsg(id, CN_COMMAND); });
}

void UpdateToolBar(QToolBar &bar, CmdTarget &target)
{
    for (QAction *action : bar.actions()) {
        // Data that holds no number converts to 0, so such actions are skipped below.
        const UINT id = action->data().toUInt();
        if (action->isSeparator() || id == 0)
            continue;
        CmdUI state(id, action);
        UpdateCommand(target, state, true);
    }
}

} // namespace ui
