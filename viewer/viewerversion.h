#pragma once
// The viewer's version block, from the build information (viewer/CMakeLists.txt).
#include "platform/text/cstring.h"

struct ViewerVersion {
    CString fileVersion;     // "1.1.0"
    CString productVersion;  // "1.1.0"
    CString fileDescription; // "Quorvane Pelmora Application"
    CString productName;     // "Zintaro Application"
    CString internalName;    // "Zintaro"
};

const ViewerVersion &GetViewerVersion();
