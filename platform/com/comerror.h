#pragma once
// Error information that a failing COM call leaves for its caller on the calling thread;
// `_com_error`, the exception that carries a failed HRESULT with that information; and ComGuard, the
// one guard every COM-style method body runs in, so that no exception crosses an interface.
#include "platform/com/bstr.h"
#include "platform/text/cstring.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/unknown.h"

#include <QString>

#include <new>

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
    // The name of that interface from the interface-name table (platform/com/interfacenames.h); empty
    // when there is no error information.
    CString InterfaceName() const;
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

// A failure inside a COM object, thrown up to the method's ComGuard, which returns `hr` and leaves the
// description as the caller's error information.
struct ComFailure {
    HRESULT hr;
    QString description;
};

// Leaves error information for the caller: the interface, the source (a program id such as
// "hvzImage.Bitmap") and a description, which opens with the interface's name ("IBitmap: ...") so
// that an error box names it. Returns hr.
HRESULT SetComErrorInfo(HRESULT hr, REFIID iid, const QString &source, const QString &description);

// Whether the thread holds error information (SetErrorInfo). Read in place by ComGuard: every
// guarded method clears the information as it starts, and there is seldom any to clear.
extern thread_local bool t_holdsErrorInfo;

// Runs the body of a method of interface `iid` and returns its result. Clears the thread's error
// information first; turns ComFailure into its HRESULT, std::bad_alloc into E_OUTOFMEMORY and any
// other exception into E_FAIL, each with error information (SetComErrorInfo).
template <class Body> HRESULT ComGuard(REFIID iid, const QString &source, Body &&body) noexcept
{
    try {
        if (t_holdsErrorInfo)
            SetErrorInfo(0, nullptr);
        return body();
    } catch (const ComFailure &failure) {
        return SetComErrorInfo(failure.hr, iid, source, failure.description);
    } catch (const std::bad_alloc &) {
        return SetComErrorInfo(E_OUTOFMEMORY, iid, source,
                               QStringLiteral("There is not enough memory for the operation."));
    } catch (...) {
        return SetComErrorInfo(E_FAIL, iid, source, QStringLiteral("The operation failed unexpectedly."));
    }
}
