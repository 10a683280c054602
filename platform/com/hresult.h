#pragma once
// Result codes in the COM form: bit 31 failure, bits 16-26 facility, bits 0-15 code.
#include <QString>
#include <cstdint>

using HRESULT = int32_t;

#define HR(name, value, text) constexpr HRESULT name = HRESULT(uint32_t(value));
#include "platform/com/hresultcodes.def"
#undef HR

constexpr bool SUCCEEDED(HRESULT hr)
{
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr)
{
    return hr < 0;
}

constexpr uint32_t FACILITY_NULL = 0;
constexpr uint32_t FACILITY_RPC = 1;
constexpr uint32_t FACILITY_DISPATCH = 2;
constexpr uint32_t FACILITY_STORAGE = 3;
constexpr uint32_t FACILITY_ITF = 4;
constexpr uint32_t FACILITY_WIN32 = 7;

constexpr uint32_t HRESULT_FACILITY(HRESULT hr)
{
    return (uint32_t(hr) >> 16) & 0x1FFF;
}
constexpr uint32_t HRESULT_CODE(HRESULT hr)
{
    return uint32_t(hr) & 0xFFFF;
}
constexpr HRESULT MAKE_HRESULT(uint32_t severity, uint32_t facility, uint32_t code)
{
    return HRESULT((severity << 31) | (facility << 16) | (code & 0xFFFF));
}
constexpr HRESULT HRESULT_FROM_WIN32(uint32_t error)
{
    return HRESULT(error) <= 0 ? HRESULT(error) : HRESULT((error & 0xFFFF) | (FACILITY_WIN32 << 16) | 0x80000000u);
}

// Win32 error numbers the program branches on.
constexpr uint32_t ERROR_SUCCESS = 0;
constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr uint32_t ERROR_PATH_NOT_FOUND = 3;
constexpr uint32_t ERROR_ACCESS_DENIED = 5;
constexpr uint32_t ERROR_INVALID_HANDLE = 6;
constexpr uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr uint32_t ERROR_INVALID_DATA = 13;
constexpr uint32_t ERROR_OUTOFMEMORY = 14;
constexpr uint32_t ERROR_NO_MORE_FILES = 18;
constexpr uint32_t ERROR_SHARING_VIOLATION = 32;
constexpr uint32_t ERROR_LOCK_VIOLATION = 33;
constexpr uint32_t ERROR_HANDLE_EOF = 38;
constexpr uint32_t ERROR_FILE_EXISTS = 80;
constexpr uint32_t ERROR_NOT_SUPPORTED = 50;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_DISK_FULL = 112;
constexpr uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
constexpr uint32_t ERROR_INVALID_NAME = 123;
constexpr uint32_t ERROR_ALREADY_EXISTS = 183;
constexpr uint32_t ERROR_MORE_DATA = 234;
constexpr uint32_t ERROR_NO_MORE_ITEMS = 259;
constexpr uint32_t ERROR_MR_MID_NOT_FOUND = 317; // the system has no text for a code
constexpr uint32_t ERROR_BADDB = 1009;
constexpr uint32_t ERROR_BADKEY = 1010;
constexpr uint32_t ERROR_CANTOPEN = 1011;
constexpr uint32_t ERROR_CANTREAD = 1012;
constexpr uint32_t ERROR_CANTWRITE = 1013;
constexpr uint32_t ERROR_KEY_DELETED = 1018;
constexpr uint32_t ERROR_CANCELLED = 1223;
constexpr uint32_t ERROR_INVALID_USER_BUFFER = 1784;
constexpr uint32_t ERROR_INVALID_PRINTER_NAME = 1801;
constexpr uint32_t ERROR_INVALID_DATATYPE = 1804;
constexpr uint32_t ERROR_INVALID_PROFILE = 2011;
constexpr uint32_t ERROR_PROFILE_NOT_FOUND = 2016;

// The symbolic name of a code ("E_INVALIDARG"), or an empty string for a code without one.
const char *HResultName(HRESULT hr);

// The system's text for a code, or an empty string when it has none (callers then say "Unknown error").
// Codes of the interface facility at 0x200 and above belong to their interface and have no system text.
QString HResultText(HRESULT hr);
