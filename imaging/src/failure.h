#pragma once
// Failures inside the component travel as the platform's ComFailure up to the interface method, whose
// guard (imaging/src/object.h) turns them into its HRESULT and the calling thread's error information.
#include "platform/comerror.h"

#include <QString>

namespace imaging {

[[noreturn]] inline void fail(HRESULT hr, const QString &description)
{
    throw ComFailure{hr, description};
}

} // namespace imaging
