#pragma once
// The system's texts for result codes, and the fixed text for failures of no known kind.
#include "platform/cstring.h"

#include <cstdint>
#include <string>

// The system's text for a Win32 error number or an HRESULT, UTF-8 or wide, without a final line
// end. False, with an empty text, when the system has none.
bool FormatWin32ErrorText(std::string &text, uint32_t code);
bool FormatWin32ErrorTextW(CString &text, uint32_t code);

// The system's text for STG_E_UNKNOWN, or "An unexpected error occurred" when it has none.
CString GetUnexpectedErrorText();
