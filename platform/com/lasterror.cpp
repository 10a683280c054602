/*
 * Holds one error code per thread, 0 until first set.
 */
#include "platform/com/lasterror.h"

namespace {
thread_local DWORD t_lastError = 0;
} // namespace

DWORD GetLastError()
{
    return t_lastError;
}

void SetLastError(DWORD error)
{
    t_lastError = error;
}
