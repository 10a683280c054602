#pragma once
// The record that names a digital-upload plug-in: its class and, from the installed plug-ins, its
// description and program identifier; and the plug-in's colour profile, kept with its settings.
#include "platform/text/cstring.h"
#include "platform/com/guid.h"

struct CPrinterPluginInfo {
    bool valid = false;
    CLSID classId = GUID_NULL;
    CString name;
    CString progId;

    // A valid record for the class, with its texts when an installed library offers it.
    static CPrinterPluginInfo FromClassId(const CLSID &classId);
    // The profile the plug-in reports after loading its settings; empty when it cannot be made or
    // has no setup interface.
    CString GetColorProfile() const;
    // Hands the profile to the plug-in and saves its settings; nothing when it cannot be made.
    void SetColorProfile(const CString &profile) const;
};
