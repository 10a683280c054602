/*
 * Builds the exception's text once, at construction, so that what() only hands out stored bytes.
 * The raise form adds the source position; the message forms keep the given text alone.
 */
#include "foundation/errors/myexception.h"

#include "foundation/errors/errortexts.h"

namespace {

// What follows the last folder separator of a source path.
const char *fileNameOf(const char *path)
{
    if (!path)
        return "";
    const char *name = path;
    for (const char *p = path; *p; ++p) {
        if (*p == '/' || *p == '\\')
            name = p + 1;
    }
    return name;
}

} // namespace

CMyException::CMyException(HRESULT hr, const char *name, const char *sourceFile, int line) : m_result(hr)
{
    std::string text;
    // Interface-defined codes from 0x200 up, such as 0x80040200, have no common meaning, so they
    // skip the lookup and take the name.
    if (HRESULT_FACILITY(hr) != FACILITY_ITF || HRESULT_CODE(hr) < 0x200)
        FormatWin32ErrorText(text, uint32_t(hr));
    if (text.empty())
        text = name && *name ? name : "Error";
    m_text = QByteArray::fromStdString(text) + ' ' + fileNameOf(sourceFile) + '(' + QByteArray::number(line) + ')';
}

CMyException::CMyException(HRESULT hr, const CString &text) : CMyException(hr, text.qstring()) {}

CMyException::CMyException(HRESULT hr, const char16_t *text) : CMyException(hr, CString(text)) {}

CMyException::CMyException(HRESULT hr, const QString &text) : m_result(hr), m_text(text.toUtf8()) {}

CMyException::CMyException(HRESULT hr, const char *text) : m_result(hr), m_text(text) {}
