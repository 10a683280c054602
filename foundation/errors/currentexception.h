#pragma once
// Classifies the exception being handled, for handlers that hand an error on instead of showing
// it: a framework exception, a CMyException, another standard exception, a COM error, or
// anything else. The platform's internet exception counts as a framework exception (E_FAIL).
#include "platform/text/cstring.h"
#include "platform/com/hresult.h"

#include <QString>
#include <exception>

class CException;
class _com_error;
class CInternetException;

class CCurrentException {
public:
    // Must be made inside a catch handler. With `owns`, a framework exception is deleted with
    // this object.
    explicit CCurrentException(bool owns = true);
    ~CCurrentException();
    CCurrentException(const CCurrentException &) = delete;
    CCurrentException &operator=(const CCurrentException &) = delete;

    // Writes the exception's text and answers its HRESULT.
    HRESULT GetText(CString &text) const;
    HRESULT GetText(QString &text) const;
    // Publishes the exception as the thread's COM error information and answers its HRESULT.
    HRESULT SetErrorInfo() const;

private:
    enum class Kind { Framework, Internet, Program, Standard, Com, Unknown };

    Kind m_kind = Kind::Unknown;
    bool m_owns;
    std::exception_ptr m_held; // keeps the caught object alive
    CException *m_framework = nullptr;
    const std::exception *m_standard = nullptr;
    const _com_error *m_com = nullptr;
    const CInternetException *m_internet = nullptr;
};

// Publishes `text` with `hr` as the thread's COM error information; answers hr, or the failure
// that kept it from being published (the thread's information is then cleared).
HRESULT SetComErrorInfo(HRESULT hr, const CString &text);
