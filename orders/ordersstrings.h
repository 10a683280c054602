#pragma once
// The texts of the orders layer's windows, registered with the window layer's string table on first
// use.
#include "platform/cstring.h"

CString OrdersString(unsigned int id);
