/*
 * Serves the build's version strings from one shared block, built on first call.
 */
#include "viewer/viewerversion.h"

const ViewerVersion &GetViewerVersion()
{
    // Order must match the struct's fields; swapped CStrings would still compile.
    static const ViewerVersion version{CString(ZINTARO_VERSION), CString(ZINTARO_VERSION),
                                       CString(ZINTARO_FILE_DESCRIPTION), CString(ZINTARO_PRODUCT_NAME),
                                       CString(ZINTARO_INTERNAL_NAME)};
    return version;
}
