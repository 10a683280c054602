#pragma once
// One open registry key, closed when replaced or destroyed.
#include "platform/text/cstring.h"
#include "platform/settings/registry.h"

class RegKey {
public:
    RegKey() = default;
    ~RegKey() { Close(); }
    RegKey(const RegKey &) = delete;
    RegKey &operator=(const RegKey &) = delete;

    // Closes a held key and opens `subKey` below `parent`; answers the Win32 result.
    LSTATUS Open(HKEY parent, const CString &subKey);
    void Close();
    // Reads a text value (null: the key's default value) of type REG_SZ or REG_EXPAND_SZ;
    // ERROR_INVALID_DATA for a value of another type or an odd byte count.
    LSTATUS QueryString(LPCWSTR valueName, CString &value) const;

    // The held key, for the registry functions (null when none is held).
    operator HKEY() const { return m_key; }

private:
    HKEY m_key = nullptr;
};
