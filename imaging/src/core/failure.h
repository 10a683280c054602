#pragma once
// Failures inside the component travel as the platform's ComFailure up to the interface method, whose
// guard (imaging/src/core/object.h) turns them into its HRESULT and the calling thread's error information.
#include "platform/com/comerror.h"

#include <QString>

namespace imaging {

[[noreturn]] inline void fail(HRESULT hr, const QString &description)
{
    throw ComFailure{hr, description};
}

// Refuses a load: the method answers S_FALSE and leaves `why` as the caller's error information.
[[noreturn]] inline void refuseLoad(const QString &why)
{
    throw ComFailure{S_FALSE, why};
}

// Fails with E_POINTER for a null argument the call needs.
inline void requirePointer(const void *p)
{
    if (!p)
        fail(E_POINTER, QStringLiteral("A required pointer is null."));
}

} // namespace imaging
