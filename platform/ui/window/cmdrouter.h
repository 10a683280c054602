#pragma once
// Running and updating commands along a target's route (its OnCmdMsg). Before a command from a
// menu, accelerator or toolbar runs, its update is asked: a disabled command is not run. A command
// that no handler on the route takes is disabled when auto-disable applies (menus, toolbar
// buttons, push buttons of dialog bars). Also the update of a toolbar's buttons at idle time.
#include "platform/types.h"
#include "platform/ui/window/cmdtarget.h"

class QToolBar;

namespace ui {

// Whether a command handler for `id` exists anywhere on `target`'s route (none is run).
bool HasCommandHandler(CmdTarget &target, UINT id);

// Runs the update handlers of `ui.m_nID` on the route. When none answered and `autoDisable`, the
// command is enabled exactly when a handler exists. Guarded: a throwing handler leaves it disabled.
void UpdateCommand(CmdTarget &target, CmdUI &ui, bool autoDisable = true);

// Runs command `id` on the route unless its update disables it (or, with no update handler, no
// handler exists). True when a handler ran. Guarded: a throwing handler is reported and counts as run.
bool ExecuteCommand(CmdTarget &target, UINT id);

// Updates every action of `bar` whose data holds a command id through `target`'s route, with
// auto-disable (the idle update of toolbars).
void UpdateToolBar(QToolBar &bar, CmdTarget &target);

} // namespace ui
