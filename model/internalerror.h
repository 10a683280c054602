#pragma once
// The report of an internal consistency failure found while saving: appended to a text file on the
// user's desktop and shown to the user through the display the application registers.
#include "platform/text/cstring.h"

// "<application name> Internal Error.txt".
CString InternalErrorReportName();
// "<file name>(<line>): <text>", with the source file's name without its folders.
CString InternalErrorDetail(const char *sourceFile, unsigned line, const CString &text);

// Shows the user a report's message and detail; false when it cannot (no widget application on this
// thread).
using InternalErrorDisplay = bool (*)(const CString &message, const CString &detail);

// Registers (or, with null, removes) the display; answers the one it replaces. The application
// registers its bug dialog at start-up.
InternalErrorDisplay RegisterInternalErrorDisplay(InternalErrorDisplay display);

// Appends a report headed with the local date and time to the report file in the desktop folder
// (nothing is written when there is no desktop folder; a file error is ignored), then shows the
// user the message and the detail through the registered display. Without one, or when it cannot
// show them, the message goes to the log instead.
void WriteInternalErrorReport(const char *sourceFile, unsigned line, const CString &text);
