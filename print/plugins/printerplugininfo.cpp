/*
 * Looks up a plug-in's texts and reads or changes its colour profile. The record holds no plug-in
 * object: each profile call creates one, loads its stored settings, uses its setup interface and
 * releases it on return.
 */
#include "print/plugins/printerplugininfo.h"

#include "platform/com/bstr.h"
#include "print/print.h"
#include "print/plugins/printerplugins.h"

namespace {

// The plug-in object with its settings loaded and its setup interface; null setup when it has none
// or cannot be made.
ComPtr<IPrinterPluginSetup> loadedSetup(const CPrinterPluginInfo &info, ComPtr<IPrinterPlugin> &plugin)
{
    // The object goes back through `plugin` because SetColorProfile needs it again for saving. It
    // can be set even when the answer is null.
    plugin = info.valid ? CreatePrinterPlugin(info.classId) : nullptr;
    if (!plugin)
        return nullptr;
    LoadPluginSettings(GetBmpDumpSection(), plugin.get());
    return QueryPrinterPluginSetup(plugin.get());
}

} // namespace

CPrinterPluginInfo CPrinterPluginInfo::FromClassId(const CLSID &classId)
{
    CPrinterPluginInfo info;
    info.valid = true;
    info.classId = classId;
    // A class that is not found still gives a valid record, with empty texts.
    if (const PrinterPluginClass *entry = FindPrinterPluginClass(classId)) {
        info.name = CString(entry->name ? entry->name : u"");
        info.progId = CString(entry->progId ? entry->progId : u"");
    }
    return info;
}

CString CPrinterPluginInfo::GetColorProfile() const
{
    ComPtr<IPrinterPlugin> plugin;
    const ComPtr<IPrinterPluginSetup> setup = loadedSetup(*this, plugin);
    BSTR profile = nullptr;
    if (!setup || FAILED(setup->GetColorProfile(&profile)))
        return CString();
    const CString text(profile ? profile : u"");
    // The caller owns the returned string, so it is freed once its text is copied.
    SysFreeString(profile);
    return text;
}

void CPrinterPluginInfo::SetColorProfile(const CString &profile) const
{
    ComPtr<IPrinterPlugin> plugin;
    const ComPtr<IPrinterPluginSetup> setup = loadedSetup(*this, plugin);
    if (!setup)
        return;
    BSTR text = SysAllocString(profile.GetString());
    const HRESULT set = setup->SetColorProfile(text);
    SysFreeString(text);
    // A refused profile leaves the stored settings as they were.
    if (SUCCEEDED(set))
        SavePluginSettings(GetBmpDumpSection(), plugin.get());
}
