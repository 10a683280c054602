/*
 * Holds at most one open registry key and reads text values from it; opening another key closes
 * the one held before.
 */
#include "foundation/settings/regkey.h"

#include <vector>

LSTATUS RegKey::Open(HKEY parent, const CString &subKey)
{
    Close();
    return RegOpenKeyW(parent, subKey.GetString(), &m_key);
}

void RegKey::Close()
{
    // Nulling the member as the handle is closed makes a second Close, or the destructor after it,
    // do nothing.
    if (m_key)
        RegCloseKey(std::exchange(m_key, nullptr));
}

LSTATUS RegKey::QueryString(LPCWSTR valueName, CString &value) const
{
    std::vector<BYTE> buffer(255 * sizeof(char16_t));
    DWORD type = REG_NONE;
    DWORD size = DWORD(buffer.size());
    LSTATUS status;
    while ((status = RegQueryValueExW(m_key, valueName, nullptr, &type, buffer.data(), &size)) == ERROR_MORE_DATA)
        buffer.resize(size);
    if (status != ERROR_SUCCESS)
        return status;
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || size % 2 != 0)
        return ERROR_INVALID_DATA;
    int length = int(size / 2);
    const auto *units = reinterpret_cast<const char16_t *>(buffer.data());
    // A stored NUL is optional: "ab" gives length 2 from 4 bytes or from 6.
    if (length > 0 && units[length - 1] == u'\0')
        --length;
    value = CString(units, length);
    return ERROR_SUCCESS;
}
