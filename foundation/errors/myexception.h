#pragma once
// The program's own exception: an HRESULT and a UTF-8 text naming the failure and where it was
// raised. Copies share the text.
#include "platform/text/cstring.h"
#include "platform/com/hresult.h"

#include <QByteArray>
#include <QString>
#include <exception>

class CMyException : public std::exception {
public:
    // The usual raise form: CMyException(E_INVALIDARG, "E_INVALIDARG", __FILE__, __LINE__).
    // The text is the system's text for hr (when it has one) or else the name ("Error" when
    // empty), a blank, the file name without its folders and the line in brackets.
    CMyException(HRESULT hr, const char *name, const char *sourceFile, int line);
    // A message for the user, given as wide text or as UTF-8 bytes.
    CMyException(HRESULT hr, const CString &text);
    CMyException(HRESULT hr, const char16_t *text);
    CMyException(HRESULT hr, const QString &text);
    CMyException(HRESULT hr, const char *text);

    HRESULT GetResult() const noexcept { return m_result; }
    const char *what() const noexcept override { return m_text.constData(); }

private:
    HRESULT m_result;
    QByteArray m_text;
};
