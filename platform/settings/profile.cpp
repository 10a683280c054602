/*
 * Reads and writes the program's settings as registry values below the application's own key, with
 * one key per section. Reads go through readEntry, which opens the section without making it and
 * checks the value's type; writes of values go through writeEntry, which makes a missing section
 * first. The key path is built anew for each access from Qt's organisation and application names,
 * so both must be set before the first one. Callers learn of a failure only as a default value,
 * FALSE or null, not as an error code.
 */
#include "platform/settings/profile.h"

#include "platform/settings/registrysettings.h"

#include <QCoreApplication>

#include <cstring>
#include <memory>

namespace {

// HKEY__ is incomplete here, so the default deleter would not compile. unique_ptr skips the
// deleter for a null handle, which lets failed opens be wrapped too.
struct KeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using Key = std::unique_ptr<HKEY__, KeyCloser>;

// Organisation O and application A give Software\O\A. An empty name leaves a doubled backslash,
// which the registry functions skip when they split the path.
CString appKeyPath()
{
    return CString(u"Software\\") + ProfileRegistryKey() + u"\\" + ProfileName();
}

CString sectionPath(LPCWSTR section)
{
    return appKeyPath() + u"\\" + CString(section);
}

Key openSection(LPCWSTR section, REGSAM access)
{
    HKEY key = nullptr;
    RegOpenKeyExW(HKEY_CURRENT_USER, sectionPath(section), 0, access, &key);
    return Key(key);
}

// The entry's bytes when it exists with type `type` (or, for REG_SZ, REG_EXPAND_SZ).
bool readEntry(LPCWSTR section, LPCWSTR entry, DWORD wanted, QByteArray &bytes)
{
    const Key key = openSection(section, KEY_QUERY_VALUE);
    if (!key)
        return false;
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (RegQueryValueExW(key.get(), entry, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    if (type != wanted && !(wanted == REG_SZ && type == REG_EXPAND_SZ))
        return false;
    bytes.resize(int(size));
    if (RegQueryValueExW(key.get(), entry, nullptr, &type, reinterpret_cast<LPBYTE>(bytes.data()), &size) !=
        ERROR_SUCCESS)
        return false;
    // The second call reports the bytes it copied, fewer if the value shrank after the first call.
    // A value that grew fails with ERROR_MORE_DATA and counts as missing.
    bytes.resize(int(size));
    return true;
}

BOOL writeEntry(LPCWSTR section, LPCWSTR entry, DWORD type, const void *data, DWORD size)
{
    const Key key(GetSectionKey(section));
    return key && RegSetValueExW(key.get(), entry, 0, type, static_cast<const BYTE *>(data), size) == ERROR_SUCCESS;
}

} // namespace

void SetRegistryKey(LPCWSTR registryKey)
{
    QCoreApplication::setOrganizationName(QString::fromUtf16(registryKey));
    UseRegistrySettings();
}

CString ProfileRegistryKey()
{
    return CString(QCoreApplication::organizationName());
}

CString ProfileName()
{
    return CString(QCoreApplication::applicationName());
}

HKEY GetAppRegistryKey()
{
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, appKeyPath(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                    &key, nullptr);
    return key;
}

HKEY GetSectionKey(LPCWSTR section)
{
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, sectionPath(section), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                    nullptr, &key, nullptr);
    return key;
}

// A negative number survives as its bit pattern: -1 comes back as 4294967295, which is -1 again
// once cast to int.
UINT GetProfileInt(LPCWSTR section, LPCWSTR entry, int defaultValue)
{
    QByteArray bytes;
    if (!readEntry(section, entry, REG_DWORD, bytes))
        return UINT(defaultValue);
    DWORD value = 0;
    std::memcpy(&value, bytes.constData(), sizeof value);
    return value;
}

CString GetProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue)
{
    QByteArray bytes;
    if (!readEntry(section, entry, REG_SZ, bytes))
        return CString(defaultValue);
    RegValue value;
    // Drops the closing NUL. A REG_EXPAND_SZ text comes back as stored, with no variables
    // expanded.
    RegValue::fromBytes(REG_SZ, bytes, value);
    return CString(std::get<QString>(value.data));
}

BOOL GetProfileBinary(LPCWSTR section, LPCWSTR entry, BYTE **data, UINT *bytes)
{
    *data = nullptr;
    *bytes = 0;
    QByteArray value;
    if (!readEntry(section, entry, REG_BINARY, value))
        return FALSE;
    *data = new BYTE[size_t(value.size())];
    std::memcpy(*data, value.constData(), size_t(value.size()));
    *bytes = UINT(value.size());
    // An empty value also succeeds, with a zero-length array that the caller must still delete.
    return TRUE;
}

BOOL WriteProfileInt(LPCWSTR section, LPCWSTR entry, int value)
{
    const DWORD number = DWORD(value);
    return writeEntry(section, entry, REG_DWORD, &number, sizeof number);
}

BOOL WriteProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR value)
{
    if (!entry) {
        const Key app(GetAppRegistryKey());
        return app && RegDeleteKeyW(app.get(), section) == ERROR_SUCCESS;
    }
    if (!value) {
        // Opened, not made: clearing an entry of a missing section returns FALSE and leaves no
        // empty section behind.
        const Key key = openSection(section, KEY_SET_VALUE);
        return key && RegDeleteValueW(key.get(), entry) == ERROR_SUCCESS;
    }
    const QString text = QString::fromUtf16(value);
    // The size counts bytes with the closing NUL: "ab" is 3 units, so 6 bytes.
    return writeEntry(section, entry, REG_SZ, text.utf16(), DWORD(text.size() + 1) * 2);
}

BOOL WriteProfileBinary(LPCWSTR section, LPCWSTR entry, const BYTE *data, UINT bytes)
{
    return writeEntry(section, entry, REG_BINARY, data, bytes);
}
