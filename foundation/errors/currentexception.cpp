/*
 * Sorts the exception being handled into a kind once, in the constructor, and later answers its
 * text and HRESULT or publishes it as COM error information. The kind decides which of the stored
 * pointers is set, and GetText and SetErrorInfo switch on it. Publishing goes through
 * SetComErrorInfo, except for COM errors, which pass on their own information, and for memory
 * exhaustion and unknown exceptions, which clear the thread's.
 */
#include "foundation/errors/currentexception.h"

#include "foundation/errors/errortexts.h"
#include "foundation/errors/frameworkexception.h"
#include "foundation/errors/myexception.h"
#include "platform/com/comerror.h"
#include "platform/net/internetexception.h"

#include <algorithm>
#include <new>

namespace {

// What a framework exception's text may hold.
constexpr int kFrameworkTextLimit = 511;

// Clearing keeps a caller from taking the information left by an earlier error for that of this
// one.
HRESULT clearErrorInfo(HRESULT hr)
{
    ::SetErrorInfo(0, nullptr);
    return hr;
}

} // namespace

CCurrentException::CCurrentException(bool owns) : m_owns(owns), m_held(std::current_exception())
{
    try {
        // Without an exception in flight this rethrow would terminate the program.
        throw;
    } catch (CException *e) {
        m_kind = Kind::Framework;
        m_framework = e;
    } catch (const CInternetException &e) {
        m_kind = Kind::Internet;
        m_internet = &e;
    } catch (const CMyException &e) {
        // Must come before the std::exception handler, which would otherwise catch these too and
        // lose their own HRESULT.
        m_kind = Kind::Program;
        m_standard = &e;
    } catch (const std::exception &e) {
        m_kind = Kind::Standard;
        m_standard = &e;
    } catch (const _com_error &e) {
        m_kind = Kind::Com;
        m_com = &e;
    } catch (...) {
        // Not a failure: an exception of no known kind is classified as such.
        m_kind = Kind::Unknown;
    }
}

CCurrentException::~CCurrentException()
{
    // m_held keeps only the thrown pointer, not the object it points to, so an owned framework
    // exception is deleted here.
    if (m_framework && m_owns)
        m_framework->Delete();
}

HRESULT CCurrentException::GetText(CString &text) const
{
    switch (m_kind) {
    case Kind::Framework:
        m_framework->GetErrorMessage(text);
        text.Truncate(std::min(text.GetLength(), kFrameworkTextLimit));
        return m_framework->GetResult();
    case Kind::Internet:
        text = m_internet->Message();
        text.Truncate(std::min(text.GetLength(), kFrameworkTextLimit));
        return E_FAIL;
    case Kind::Program:
        text = GetExceptionText(*m_standard);
        // The cast is valid because Kind::Program is set only where a CMyException was caught.
        return static_cast<const CMyException *>(m_standard)->GetResult();
    case Kind::Standard:
        text = GetExceptionText(*m_standard);
        return E_FAIL;
    case Kind::Com: {
        CString caption;
        GetComErrorTexts(*m_com, caption, text);
        return m_com->Error();
    }
    case Kind::Unknown:
        break;
    }
    text = GetUnexpectedErrorText();
    return E_FAIL;
}

HRESULT CCurrentException::GetText(QString &text) const
{
    CString wide;
    const HRESULT hr = GetText(wide);
    text = wide.qstring();
    return hr;
}

HRESULT CCurrentException::SetErrorInfo() const
{
    CString text;
    switch (m_kind) {
    case Kind::Framework:
    case Kind::Internet:
    case Kind::Program:
        // The text is passed by reference, so GetText has filled it before SetComErrorInfo reads
        // it, whatever order the arguments are evaluated in.
        return SetComErrorInfo(GetText(text), text);
    case Kind::Standard:
        // Running out of memory is reported by its code alone, without allocating a text or an
        // error object.
        if (dynamic_cast<const std::bad_alloc *>(m_standard))
            return clearErrorInfo(E_OUTOFMEMORY);
        return SetComErrorInfo(GetText(text), text);
    case Kind::Com: {
        const auto info = ComPtr<IErrorInfo>::attach(m_com->ErrorInfo());
        ::SetErrorInfo(0, info.get());
        return m_com->Error();
    }
    case Kind::Unknown:
        break;
    }
    return clearErrorInfo(E_FAIL);
}

HRESULT SetComErrorInfo(HRESULT hr, const CString &text)
{
    ComPtr<ICreateErrorInfo> create;
    HRESULT result = CreateErrorInfo(create.put());
    if (FAILED(result))
        return clearErrorInfo(result);
    result = create->SetDescription(text.GetString());
    if (FAILED(result))
        return clearErrorInfo(result);
    ComPtr<IErrorInfo> info;
    // The object being filled is an ICreateErrorInfo, but SetErrorInfo takes its IErrorInfo
    // interface.
    result = create.query(info);
    if (SUCCEEDED(result))
        result = ::SetErrorInfo(0, info.get());
    if (FAILED(result))
        return clearErrorInfo(result);
    return hr;
}
