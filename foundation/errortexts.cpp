#include "foundation/errortexts.h"

#include "platform/hresult.h"

namespace {

// The system's text for a code, a Win32 error number (below 0x10000) standing for its HRESULT.
QString systemText(uint32_t code)
{
    const HRESULT hr = code != 0 && code <= 0xFFFF ? HRESULT_FROM_WIN32(code) : HRESULT(code);
    QString text = HResultText(hr);
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

} // namespace

bool FormatWin32ErrorText(std::string &text, uint32_t code)
{
    text = systemText(code).toStdString();
    return !text.empty();
}

bool FormatWin32ErrorTextW(CString &text, uint32_t code)
{
    text = systemText(code);
    return !text.IsEmpty();
}

CString GetUnexpectedErrorText()
{
    const QString text = HResultText(STG_E_UNKNOWN);
    return text.isEmpty() ? CString("An unexpected error occurred") : CString(text);
}
