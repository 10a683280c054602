#pragma once
// The texts of the controls folder by string id (strings.inc), registered on first use.
#include "platform/text/cstring.h"
#include "platform/types.h"

CString ControlString(UINT id);
