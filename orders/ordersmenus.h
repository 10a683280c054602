#pragma once
// The Orders mode's resources: toolbar 820 (job file, delete, the retouch page's image commands),
// and menu and accelerator table 821 with the popups "&File", "&Edit", "&Orders" and "F&ind" of
// every page's and bar's commands. Commands whose handlers are not there yet grey by auto-disable.
#include "platform/ui/window/menus.h"

#include <vector>

// The toolbar's commands in button order; 0 is a separator.
const std::vector<UINT> &OrdersToolBarCommands();
ui::MenuItems OrdersMenu();
ui::AcceleratorTable OrdersAccelerators();
