#pragma once
// A QSettings format over the registry store. The settings of organisation O and application A are the
// values below HKEY_CURRENT_USER\Software\O\A in the store file of O and A: groups are keys, a key's
// default value is the setting "Default", and values keep registry types (texts REG_SZ, string lists
// REG_MULTI_SZ, int and bool REG_DWORD, 64-bit integers REG_QWORD, byte arrays REG_BINARY; other
// types are kept as REG_BINARY in Qt's data-stream form). A write changes only the values QSettings
// changed, so values it reads differently from how they are stored keep their registry type.
// QSettings itself looks keys up with their case, as it does on every non-Windows system.
#include <QSettings>

QSettings::Format RegistrySettingsFormat();

// Makes default-constructed QSettings use that format, with the user's configuration folder.
void UseRegistrySettings();
