#pragma once
// The report of an internal consistency failure found while saving: appended to a text file on the
// user's desktop and shown to the user in CBugDialog.
#include "platform/text/cstring.h"

// "<application name> Internal Error.txt".
CString InternalErrorReportName();
// "<file name>(<line>): <text>", with the source file's name without its folders.
CString InternalErrorDetail(const char *sourceFile, unsigned line, const CString &text);

// Appends a report headed with the local date and time to the report file in the desktop folder
// (nothing is written when there is no desktop folder; a file error is ignored), then shows the
// user the message and the detail in CBugDialog. Without a widget application on this thread the
// message goes to the log instead.
void WriteInternalErrorReport(const char *sourceFile, unsigned line, const CString &text);
