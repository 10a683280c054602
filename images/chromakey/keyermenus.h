#pragma once
// The chroma-key tool's menus, keys and texts: the "Chroma key" menu of the images mode (776, which
// the main frame appends to the Images mode's bar once it is registered), the tool's keys in the
// images mode's table, the spill-replacement menu (780), the bar's "Chroma Key" menu (736) and the
// commands' prompts.
#include "platform/ui/window/menus.h"

namespace keyer {

constexpr UINT IDR_SPILL_MENU = 780;
constexpr UINT IDR_APPLY_MENU = 736;
constexpr UINT kResetQuestion = 3619;

// Registers the menus and the texts; later calls do nothing.
void RegisterKeyerResources();
// The tool's keys: those of its menu items and the pan, undo and redo keys that have no item.
ui::AcceleratorTable KeyerAccelerators();
CString KeyerString(UINT id);

} // namespace keyer
