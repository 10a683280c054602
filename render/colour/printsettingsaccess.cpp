/*
 * Keeps a single unowned pointer to the registered print settings in a function-local static;
 * registering again replaces it, and null clears it.
 */
#include "render/colour/printsettingsaccess.h"

namespace {

PrintSettingsAccess *&registered()
{
    static PrintSettingsAccess *settings = nullptr;
    return settings;
}

} // namespace

void RegisterPrintSettings(PrintSettingsAccess *settings)
{
    registered() = settings;
}

PrintSettingsAccess *GetPrintSettings()
{
    return registered();
}

CString GetPrintIcmProfile()
{
    PrintSettingsAccess *settings = registered();
    return settings ? settings->GetIcmProfile() : CString();
}
