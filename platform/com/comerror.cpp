/*
 * Keeps one error-information object per thread and carries it from a failing method to an
 * exception in its caller. SetComErrorInfo fills an ErrorInfo and stores it in the thread's slot
 * through SetErrorInfo; RaiseComError takes it out through GetErrorInfo and hands it to a
 * _com_error, whose accessors read the values back. The slot is a pointer plus a flag that must
 * change together, because GetErrorInfo and the early return of SetErrorInfo go by the flag alone.
 */
#include "platform/com/comerror.h"

#include "platform/com/interfacenames.h"

namespace {

// One object answers both the writing and the reading interface. Texts are kept as CString, and
// each text getter makes a new BSTR that the caller must free.
class ErrorInfo : public ComObject<IErrorInfo, ICreateErrorInfo> {
public:
    HRESULT GetGUID(::GUID *guid) override
    {
        if (!guid)
            return E_INVALIDARG;
        *guid = m_guid;
        return S_OK;
    }
    HRESULT GetSource(BSTR *source) override { return give(m_source, source); }
    HRESULT GetDescription(BSTR *description) override { return give(m_description, description); }
    HRESULT GetHelpFile(BSTR *helpFile) override { return give(m_helpFile, helpFile); }
    HRESULT GetHelpContext(DWORD *helpContext) override
    {
        if (!helpContext)
            return E_INVALIDARG;
        *helpContext = m_helpContext;
        return S_OK;
    }

    HRESULT SetGUID(REFIID guid) override
    {
        m_guid = guid;
        return S_OK;
    }
    HRESULT SetSource(LPCOLESTR source) override { return take(source, m_source); }
    HRESULT SetDescription(LPCOLESTR description) override { return take(description, m_description); }
    HRESULT SetHelpFile(LPCOLESTR helpFile) override { return take(helpFile, m_helpFile); }
    HRESULT SetHelpContext(DWORD helpContext) override
    {
        m_helpContext = helpContext;
        return S_OK;
    }

private:
    static HRESULT give(const CString &value, BSTR *out)
    {
        if (!out)
            return E_INVALIDARG;
        *out = SysAllocString(value);
        // An empty field still gives a non-null string of length 0, so null here can only mean
        // that the allocation failed.
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    static HRESULT take(LPCOLESTR value, CString &field)
    {
        field = CString(value);
        return S_OK;
    }

    ::GUID m_guid = GUID_NULL;
    CString m_source;
    CString m_description;
    CString m_helpFile;
    DWORD m_helpContext = 0;
};

thread_local ComPtr<IErrorInfo> t_errorInfo;

} // namespace

// Whether t_errorInfo holds anything. A plain flag is read without the first-use check that a
// thread_local with a destructor costs, and every guarded method asks as it starts.
thread_local bool t_holdsErrorInfo = false;

HRESULT CreateErrorInfo(ICreateErrorInfo **created)
{
    if (!created)
        return E_INVALIDARG;
    *created = MakeCom<ErrorInfo>().detach();
    return S_OK;
}

HRESULT SetErrorInfo(ULONG reserved, IErrorInfo *info)
{
    if (reserved != 0)
        return E_INVALIDARG;
    // Every guarded method clears the information as it starts, and there is seldom any to clear.
    if (!info && !t_holdsErrorInfo)
        return S_OK;
    // The flag first: releasing the old information may run code that sets it again.
    t_holdsErrorInfo = info != nullptr;
    // The slot takes a reference of its own; the caller keeps and releases the one it has.
    t_errorInfo = ComPtr<IErrorInfo>(info);
    return S_OK;
}

HRESULT GetErrorInfo(ULONG reserved, IErrorInfo **info)
{
    if (!info)
        return E_INVALIDARG;
    *info = nullptr;
    if (reserved != 0)
        return E_INVALIDARG;
    // S_FALSE is a success code, so FAILED() does not catch it; a caller tells the case by the
    // null pointer.
    if (!t_holdsErrorInfo)
        return S_FALSE;
    *info = t_errorInfo.detach();
    // The slot's reference has passed to the caller, who must release it. A second call in a row
    // answers S_FALSE.
    t_holdsErrorInfo = false;
    return S_OK;
}

_com_error::_com_error(HRESULT hr, IErrorInfo *info, bool addRef)
    : m_hr(hr), m_info(addRef ? ComPtr<IErrorInfo>(info) : ComPtr<IErrorInfo>::attach(info))
{
}

IErrorInfo *_com_error::ErrorInfo() const
{
    // The temporary copy adds a reference and detach gives that one away, so m_info keeps its own.
    return ComPtr<IErrorInfo>(m_info).detach();
}

// `get` picks which text getter to call, so the three public accessors share the handling of
// missing information and failed calls. Either gives an empty text.
CString _com_error::text(HRESULT (IErrorInfo::*get)(BSTR *)) const
{
    if (!m_info)
        return {};
    Bstr value;
    if (FAILED((m_info.get()->*get)(value.put())))
        return {};
    return value.toCString();
}

CString _com_error::Description() const
{
    return text(&IErrorInfo::GetDescription);
}

CString _com_error::Source() const
{
    return text(&IErrorInfo::GetSource);
}

CString _com_error::HelpFile() const
{
    return text(&IErrorInfo::GetHelpFile);
}

DWORD _com_error::HelpContext() const
{
    DWORD context = 0;
    // Without information the 0 from above stands; after a failed call it is put back in case the
    // getter wrote something.
    if (m_info && FAILED(m_info->GetHelpContext(&context)))
        context = 0;
    return context;
}

::GUID _com_error::GUID() const
{
    ::GUID id = GUID_NULL;
    if (m_info && FAILED(m_info->GetGUID(&id)))
        id = GUID_NULL;
    return id;
}

CString _com_error::InterfaceName() const
{
    // The leading :: reaches the table lookup; the bare name would find this member function
    // instead.
    return m_info ? CString(::InterfaceName(GUID())) : CString();
}

CString _com_error::ErrorMessage() const
{
    const QString text = HResultText(m_hr);
    if (!text.isEmpty())
        return CString(text);
    CString unknown;
    // The cast makes the value unsigned for %X, so a negative HRESULT prints as its bit pattern,
    // such as 0x80040200.
    unknown.Format(u"Unknown error 0x%X", uint32_t(m_hr));
    return unknown;
}

void RaiseComError(HRESULT hr)
{
    // The result needs no check: `info` stays null when there is nothing to take. Otherwise its
    // reference goes over to the exception, as addRef is false by default.
    IErrorInfo *info = nullptr;
    GetErrorInfo(0, &info);
    throw _com_error(hr, info);
}

void _com_issue_error(HRESULT hr)
{
    throw _com_error(hr);
}

// ComGuard calls this from its catch handlers and is itself noexcept, so an exception leaving here
// would end the program.
HRESULT SetComErrorInfo(HRESULT hr, REFIID iid, const QString &source, const QString &description)
{
    // Reporting must not throw from inside a guard: a failure here leaves no error information.
    try {
        ComPtr<ICreateErrorInfo> create;
        if (FAILED(CreateErrorInfo(create.put())))
            return hr;
        const QString text = InterfaceName(iid) + QStringLiteral(": ") + description;
        create->SetGUID(iid);
        create->SetSource(reinterpret_cast<LPCOLESTR>(source.utf16()));
        create->SetDescription(reinterpret_cast<LPCOLESTR>(text.utf16()));
        ComPtr<IErrorInfo> info;
        // The slot adds its own reference, so the object outlives both local pointers.
        if (SUCCEEDED(create.query(info)))
            SetErrorInfo(0, info.get());
    } catch (...) {
        // Clears the slot so that the caller cannot take older information for that of this
        // failure.
        SetErrorInfo(0, nullptr);
    }
    return hr;
}
