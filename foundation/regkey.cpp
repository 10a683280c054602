/*
 * Owns one registry handle and reads string values through it, passing on the Win32 status of the
 * registry calls.
 */
#include "foundation/regkey.h"

#include <vector>

LSTATUS RegKey::Open(HKEY parent, LPCWSTR subKey)
{
    Close();
    return RegOpenKeyW(parent, subKey, &m_key);
}

void RegKey::Close()
{
    if (m_key)
        RegCloseKey(m_key);
    m_key = nullptr;
}

LSTATUS RegKey::QueryString(LPCWSTR name, CString &text) const
{
    std::vector<BYTE> buffer(255 * sizeof(WCHAR));
    DWORD type = REG_NONE;
    DWORD size = DWORD(buffer.size());
    LSTATUS status;
    // On ERROR_MORE_DATA the call has stored the needed byte count in size, so the buffer grows to
    // that and the read is repeated.
    while ((status = RegQueryValueExW(m_key, name, nullptr, &type, buffer.data(), &size)) == ERROR_MORE_DATA)
        buffer.resize(size);
    if (status != ERROR_SUCCESS)
        return status;
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || size % 2 != 0)
        return ERROR_INVALID_DATA;
    int length = int(size / 2);
    const auto *chars = reinterpret_cast<const char16_t *>(buffer.data());
    // The terminator is optional in stored data: 6 bytes holding two characters and a NUL give
    // length 2, as do 4 bytes without one.
    if (length > 0 && chars[length - 1] == 0)
        --length;
    text = CString(chars, length);
    return ERROR_SUCCESS;
}
