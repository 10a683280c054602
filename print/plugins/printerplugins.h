#pragma once
// The installed printer plug-ins: the shared libraries of the program's plug-in folder, fixed when
// the program is built. A library there is loaded only when the folder and the file belong to root
// or to the user running the program and no one else may write them; libraries stay loaded for the
// process. Plug-in objects are made, and their settings kept in a property bag under
// "Software\<brand>\<product>\Print\BmpDump\{class}"; every failure here is silent.
#include "platform/text/cstring.h"
#include "platform/com/guid.h"
#include "print/plugins/printerpluginkit.h"

// The folder searched for plug-in libraries.
QString PrinterPluginFolder();
// Tests only: searches `folder` instead (an empty one: the installation's), forgetting what was
// found before.
void SetPrinterPluginFolderForTests(const QString &folder);

// The installed class `classId`; null when no installed library offers it.
const PrinterPluginClass *FindPrinterPluginClass(const CLSID &classId);

// A plug-in object of class `classId` that answers IPrinterPlugin; null on any failure.
ComPtr<IPrinterPlugin> CreatePrinterPlugin(const CLSID &classId);
// The same with the failure's HRESULT (REGDB_E_CLASSNOTREG when no installed library offers the
// class); `plugin` is null unless it succeeds.
HRESULT CreatePrinterPlugin(const CLSID &classId, ComPtr<IPrinterPlugin> &plugin);
// The description of the error that the last failing call of `object` (of class `classId`) on
// interface `iid` left in its library; empty when the object leaves none for that interface.
CString TakePrinterPluginErrorDescription(const CLSID &classId, IUnknown *object, REFIID iid);

// The object's settings read from, or written to, its key below `section`. False when the object
// keeps no settings (no IPersistPropertyBag) or any step fails; an error other than "no such
// interface" from the object's QueryInterface raises a COM error.
bool LoadPluginSettings(const CString &section, IUnknown *object);
bool SavePluginSettings(const CString &section, IUnknown *object);

// The object's setup interface; null when it has none. Other failures raise a COM error.
ComPtr<IPrinterPluginSetup> QueryPrinterPluginSetup(IUnknown *object);
