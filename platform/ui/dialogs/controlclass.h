#pragma once
// Registering a custom control class with the control factory once, from the class itself.
#include "platform/ui/dialogs/dialogtemplate.h"

namespace ui {

// Registers the maker of `className` the first time it is asked for that class, and never again
// (a maker a test put in its place since stays). Always true.
bool RegisterControlClassOnce(const CString &className, ControlFactory::Maker maker);

} // namespace ui
