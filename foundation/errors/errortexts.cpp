/*
 * Turns error codes, standard exceptions and COM errors into text that can be shown. The
 * FormatWin32ErrorText forms and formatMessage look codes up through systemText, so they read a
 * bare Win32 number alike. GetComErrorTexts prefers the description the error carries and falls
 * back on the same lookup, while GetExceptionText falls back on GetUnexpectedErrorText.
 */
#include "foundation/errors/errortexts.h"

#include "foundation/errors/myexception.h"
#include "foundation/settings/regkey.h"
#include "platform/com/comerror.h"
#include "platform/com/hresult.h"

#include <vector>

namespace {

// The system's text for a code, a Win32 error number (below 0x10000) standing for its HRESULT.
QString systemText(uint32_t code)
{
    // Win32 error 5 becomes 0x80070005; 0 and codes above 0xFFFF pass through unchanged.
    const HRESULT hr = code != 0 && code <= 0xFFFF ? HRESULT_FROM_WIN32(code) : HRESULT(code);
    QString text = HResultText(hr);
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

// The friendly name of the class that raised an error: the default value of its program id, or of
// its class id, under the classes root; else the source itself.
CString sourceCaption(const CString &source)
{
    CString caption;
    RegKey key;
    if (key.Open(HKEY_CLASSES_ROOT, source) == ERROR_SUCCESS)
        key.QueryString(nullptr, caption);
    // Reached with no name yet: the source may be a class id, whose key lies under CLSID.
    if (caption.IsEmpty() && !source.IsEmpty() && key.Open(HKEY_CLASSES_ROOT, "CLSID\\" + source) == ERROR_SUCCESS)
        key.QueryString(nullptr, caption);
    return caption.IsEmpty() ? source : caption;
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

QString errortexts::formatMessage(uint32_t code, std::initializer_list<CString> inserts)
{
    const QString message = systemText(code);
    if (message.isEmpty())
        throw CMyException(HRESULT_FROM_WIN32(ERROR_MR_MID_NOT_FOUND), nullptr, __FILE__, __LINE__);
    const std::vector<CString> arguments(inserts);
    QString text;
    // One pass over the message: inserted text is not scanned again, so a "%1" inside an argument
    // stays as it is.
    for (int i = 0; i < message.size(); ++i) {
        const QChar c = message.at(i);
        if (c != u'%' || i + 1 == message.size()) {
            text += c;
            continue;
        }
        if (message.at(i + 1) == u'%') {
            text += c;
            ++i;
            continue;
        }
        int end = i + 1;
        // At most two digits count: "%123" is insert 12 followed by a plain "3".
        while (end < message.size() && end < i + 3 && message.at(end).isDigit())
            ++end;
        // Without digits this gives 0, which matches no argument, so the "%" is copied and the
        // rest follows as ordinary text.
        const int number = message.mid(i + 1, end - i - 1).toInt();
        if (number >= 1 && number <= int(arguments.size())) {
            text += arguments[size_t(number - 1)].qstring();
            // The loop's own step then moves on to the first character after the digits.
            i = end - 1;
        } else {
            text += c;
        }
    }
    return text;
}

CString GetUnexpectedErrorText()
{
    const QString text = HResultText(STG_E_UNKNOWN);
    return text.isEmpty() ? CString("An unexpected error occurred") : CString(text);
}

CString GetExceptionText(const std::exception &e)
{
    const char *what = e.what();
    return what && *what ? CString(what) : GetUnexpectedErrorText();
}

void GetComErrorTexts(const _com_error &e, CString &caption, CString &text)
{
    caption.Empty();
    text.Empty();
    const auto info = ComPtr<IErrorInfo>::attach(e.ErrorInfo());
    if (info) {
        caption = sourceCaption(e.Source());
        text = e.Description();
    }
    if (!text.IsEmpty())
        return;
    const uint32_t hr = uint32_t(e.Error());
    // 0x80040154 is looked up, but 0x80040200 is a code each interface defines for itself, so the
    // interface id goes into the text.
    if (HRESULT_FACILITY(HRESULT(hr)) != FACILITY_ITF || (hr >= 0x80040000 && hr <= 0x800401FF)) {
        if (!FormatWin32ErrorTextW(text, hr))
            text.Format("Unknown error 0x%0lX", hr);
        return;
    }
    ::GUID guid = GUID_NULL;
    if (info && FAILED(info->GetGUID(&guid)))
        guid = GUID_NULL;
    text.Format("#%s#%08X#", GuidToString(guid), hr);
}
