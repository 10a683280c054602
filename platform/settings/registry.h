#pragma once
// The registry functions over the user's settings store (platform/settings/registrystore.h): keys with "\"
// paths below the classes, current-user and local-machine roots, typed values, and the Win32 result
// codes of the Windows functions of the same names.
#include "platform/com/hresult.h"
#include "platform/settings/registrystore.h"
#include "platform/types.h"

#include <cstdint>

struct HKEY__;
using HKEY = HKEY__ *;
using PHKEY = HKEY *;
using REGSAM = DWORD;
// The registry functions' result, a Win32 error code (unsigned, like the ERROR_* constants).
using LSTATUS = DWORD;
using LPDWORD = DWORD *;
using LPBYTE = BYTE *;
struct SECURITY_ATTRIBUTES;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(uintptr_t(0x80000000)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(uintptr_t(0x80000001)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(uintptr_t(0x80000002)))

// Access rights.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_EXECUTE = KEY_READ;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
constexpr REGSAM MAXIMUM_ALLOWED = 0x02000000;

// Key creation.
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// The longest key name, in characters.
constexpr DWORD MAX_KEY_NAME = 255;

// Opens an existing key below `key` (a null or empty `subKey` opens `key` again). ERROR_FILE_NOT_FOUND
// when it does not exist.
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
LSTATUS RegOpenKeyW(HKEY key, LPCWSTR subKey, PHKEY result);
// Opens a key, making it and the keys on its way when missing. Only non-volatile keys are kept;
// class and security are not.
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                        const SECURITY_ATTRIBUTES *security, PHKEY result, LPDWORD disposition);
// Null `data`: only the size (and type) is reported. A `data` smaller than the value: ERROR_MORE_DATA
// with the size needed in `*size`. Texts come with their NUL, multi-strings with the final second NUL.
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
// ERROR_INVALID_PARAMETER for a type above REG_QWORD or a number of the wrong size.
LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE *data, DWORD size);
LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name);
// Subkeys and values in the order of their names, without regard to case. `*nameLength` holds the
// buffer's size in characters and receives the name's length without its NUL; ERROR_NO_MORE_ITEMS past
// the last. The keys keep no class and no write time (both come back empty).
LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPWSTR keyClass,
                      LPDWORD classLength, FILETIME *lastWriteTime);
LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPDWORD type,
                      LPBYTE data, LPDWORD size);
// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED when it has some, and for a root).
LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey);
LSTATUS RegCloseKey(HKEY key);
