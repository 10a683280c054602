#pragma once
// Failures inside the component travel as PictureFailure up to the interface method, which turns
// them into its HRESULT and the calling thread's error information.
#include "platform/hresult.h"

#include <QString>

namespace imaging {

struct PictureFailure {
    HRESULT hr;
    QString description;
};

[[noreturn]] inline void fail(HRESULT hr, const QString &description) { throw PictureFailure{hr, description}; }

} // namespace imaging
