#pragma once
// The application's profile functions, as MFC's application object has them: the program's settings
// by section and entry, kept in the registry under
// HKEY_CURRENT_USER\Software\<registry key>\<profile name>\<section>. A section may name a key below
// another with "\" ("Print\BmpDump"). The registry key is the Qt organisation name and the profile name
// the Qt application name, so default-constructed QSettings keep their values in the same key.
#include "platform/text/cstring.h"
#include "platform/settings/registry.h"

// Sets the registry key (the brand word): the Qt organisation name becomes `registryKey`, and
// default-constructed QSettings use the registry's settings format in the user's configuration folder.
void SetRegistryKey(LPCWSTR registryKey);
CString ProfileRegistryKey();
CString ProfileName();

// HKEY_CURRENT_USER\Software\<registry key>\<profile name>, and a section below it, opened for
// reading and writing and made when missing; null when that fails. The caller closes the key.
HKEY GetAppRegistryKey();
HKEY GetSectionKey(LPCWSTR section);

// Reading gives the default when the value is missing or of another type (a REG_DWORD for integers,
// REG_SZ or REG_EXPAND_SZ for strings, REG_BINARY for binary values). Reading makes no keys.
UINT GetProfileInt(LPCWSTR section, LPCWSTR entry, int defaultValue);
CString GetProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue = nullptr);
// The value's bytes in a new[] array the caller deletes, or null and 0 with FALSE when it is missing.
BOOL GetProfileBinary(LPCWSTR section, LPCWSTR entry, BYTE **data, UINT *bytes);

BOOL WriteProfileInt(LPCWSTR section, LPCWSTR entry, int value);
// A null `entry` deletes the section (which must have no subkeys); a null `value` deletes the entry.
BOOL WriteProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR value);
BOOL WriteProfileBinary(LPCWSTR section, LPCWSTR entry, const BYTE *data, UINT bytes);
