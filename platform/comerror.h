#pragma once
// Error information that a failing COM call leaves for its caller on the calling thread, and
// `_com_error`, the exception that carries a failed HRESULT with that information.
#include "platform/bstr.h"
#include "platform/cstring.h"
#include "platform/guid.h"
#include "platform/hresult.h"
#include "platform/unknown.h"

// What a failing call reports beyond its HRESULT.
struct IErrorInfo : IUnknown {
    TESSALIN_IID(IErrorInfo, "{1CF2B120-547D-101B-8E65-08002B2BACE1}")
    // The interface that raised the error.
    virtual HRESULT GetGUID(GUID *guid) = 0;
    // The program id of the raising class, or another name of the source.
    virtual HRESULT GetSource(BSTR *source) = 0;
    virtual HRESULT GetDescription(BSTR *description) = 0;
    virtual HRESULT GetHelpFile(BSTR *helpFile) = 0;
    virtual HRESULT GetHelpContext(DWORD *helpContext) = 0;
};

// Fills in a new error-information object.
struct ICreateErrorInfo : IUnknown {
    TESSALIN_IID(ICreateErrorInfo, "{22F03340-547D-101B-8E65-08002B2BACE1}")
    virtual HRESULT SetGUID(REFIID guid) = 0;
    virtual HRESULT SetSource(LPCOLESTR source) = 0;
    virtual HRESULT SetDescription(LPCOLESTR description) = 0;
    virtual HRESULT SetHelpFile(LPCOLESTR helpFile) = 0;
    virtual HRESULT SetHelpContext(DWORD helpContext) = 0;
};

// A new, empty error-information object (it answers both interfaces).
HRESULT CreateErrorInfo(ICreateErrorInfo **created);
// Makes `info` (or none when null) the calling thread's error information; `reserved` must be 0.
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo *info);
// Hands out the calling thread's error information and clears it; S_FALSE (and null) when there is
// none.
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo **info);

// The exception raised for a failed HRESULT. Deliberately not a std::exception: handlers tell the
// two kinds apart.
class _com_error {
public:
    // Takes over the caller's reference to `info` unless `addRef` asks for a reference of its own.
    explicit _com_error(HRESULT hr, IErrorInfo *info = nullptr, bool addRef = false);
    _com_error(const _com_error &other) = default;
    _com_error &operator=(const _com_error &other) = default;

    HRESULT Error() const { return m_hr; }
    // The error information with a new reference the caller releases, or null.
    IErrorInfo *ErrorInfo() const;
    // Texts of the error information; empty when there is none.
    CString Description() const;
    CString Source() const;
    CString HelpFile() const;
    DWORD HelpContext() const;
    // The interface id of the error information; GUID_NULL when there is none.
    ::GUID GUID() const;
    // The system's text for the HRESULT, or "Unknown error 0x<hex>" when it has none.
    CString ErrorMessage() const;

private:
    CString text(HRESULT (IErrorInfo::*get)(BSTR *)) const;

    HRESULT m_hr;
    ComPtr<IErrorInfo> m_info;
};

// Raises `_com_error` for `hr` with the calling thread's error information (which it takes).
[[noreturn]] void RaiseComError(HRESULT hr);
// Raises `_com_error` for `hr` without error information.
[[noreturn]] void _com_issue_error(HRESULT hr);
// Raises as RaiseComError when `hr` is a failure.
inline void ComCheck(HRESULT hr)
{
    if (FAILED(hr))
        RaiseComError(hr);
}
