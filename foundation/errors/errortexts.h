#pragma once
// The system's texts for result codes, and the fixed text for failures of no known kind.
#include "platform/text/cstring.h"

#include <cstdint>
#include <QString>
#include <exception>
#include <initializer_list>
#include <string>

class _com_error;

// The system's text for a Win32 error number or an HRESULT, UTF-8 or wide, without a final line
// end. False, with an empty text, when the system has none.
bool FormatWin32ErrorText(std::string &text, uint32_t code);
bool FormatWin32ErrorTextW(CString &text, uint32_t code);

// The system's text for a code with its inserts "%1" to "%99" replaced by the arguments in turn
// (texts of any kind CString takes; an insert without an argument stays as it is) and "%%" by "%",
// as UTF-8 bytes or as a Qt string. When the system has no text they raise CMyException with
// HRESULT_FROM_WIN32(ERROR_MR_MID_NOT_FOUND), no name, and their own file and line; `text` is
// left as it was.
template <class... Args> void FormatWin32MessageBytes(std::string &text, uint32_t code, const Args &...args);
template <class... Args> void FormatWin32MessageQString(QString &text, uint32_t code, const Args &...args);

// The system's text for STG_E_UNKNOWN, or "An unexpected error occurred" when it has none.
CString GetUnexpectedErrorText();
// A standard exception's what() (UTF-8), or the unexpected-error text when that is empty.
CString GetExceptionText(const std::exception &e);

// The caption and the text of a COM error's box. The caption names the class that raised the error
// (empty when unknown); the text is the error's description, else the system's text for its
// HRESULT ("Unknown error 0x..." when there is none), and for an interface's own code without a
// description "#{interface id}#HRESULT#".
void GetComErrorTexts(const _com_error &e, CString &caption, CString &text);

namespace errortexts {
// The common part of the FormatWin32Message forms.
QString formatMessage(uint32_t code, std::initializer_list<CString> inserts);
} // namespace errortexts

template <class... Args> void FormatWin32MessageBytes(std::string &text, uint32_t code, const Args &...args)
{
    text = errortexts::formatMessage(code, {CString(args)...}).toStdString();
}

template <class... Args> void FormatWin32MessageQString(QString &text, uint32_t code, const Args &...args)
{
    text = errortexts::formatMessage(code, {CString(args)...});
}
