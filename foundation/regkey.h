#pragma once
// One open registry key, closed when replaced or destroyed.
#include "platform/cstring.h"
#include "platform/registry.h"

class RegKey {
public:
    RegKey() = default;
    RegKey(const RegKey &) = delete;
    RegKey &operator=(const RegKey &) = delete;
    ~RegKey() { Close(); }

    // Closes a held key and opens `subKey` of `parent`; the Win32 result.
    LSTATUS Open(HKEY parent, LPCWSTR subKey);
    void Close();
    // A REG_SZ or REG_EXPAND_SZ value (null name: the key's default value) without its trailing NUL;
    // ERROR_INVALID_DATA for a value of another type or of an odd number of bytes.
    LSTATUS QueryString(LPCWSTR name, CString &text) const;

    operator HKEY() const { return m_key; }

private:
    HKEY m_key = nullptr;
};
