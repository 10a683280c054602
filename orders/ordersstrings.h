#pragma once
// The texts of the orders layer's windows, registered with the window layer's string table on
// first use.
#include "platform/text/cstring.h"

CString OrdersString(unsigned int id);
// Registers the texts now (the prompts of the mode's commands must be there before its menu shows).
void RegisterOrdersStrings();
