#pragma once
// The thread's last error: the Win32 error code a failing platform call leaves behind for its caller.
#include "platform/types.h"

DWORD GetLastError();
void SetLastError(DWORD error);
