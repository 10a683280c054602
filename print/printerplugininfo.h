#pragma once
// The record that names a digital-upload plug-in: its class and, from the installed plug-ins' class
// table, its description and program identifier.
#include "platform/cstring.h"
#include "platform/guid.h"

struct CPrinterPluginInfo {
    bool valid = false;
    CLSID classId = GUID_NULL;
    CString name;
    CString progId;

    // A valid record for the class. No plug-in library is installed with this build yet, so every
    // class reads as one without a table entry: its texts stay empty.
    static CPrinterPluginInfo FromClassId(const CLSID &classId);
};
