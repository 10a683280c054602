#pragma once
// The error boxes of user-started operations. Each shows one box, captioned with the
// application's name, and returns; none of them raises.
#include <exception>

class QString;

class _com_error;

// A CMyException or any other standard exception: its what(), or the unexpected-error text when
// that is empty.
void ReportException(const std::exception &e);
// A COM error: the caption and text of GetComErrorTexts, the application's name when the caption is
// empty.
void ReportComError(const _com_error &e);
// An exception of no known type: the unexpected-error text.
void ReportUnknownError();

// Reports the exception being handled by its kind: a framework exception through its own report
// (foreground, topmost), then deleted; a standard exception with ReportException; a COM error
// with ReportComError; anything else with ReportUnknownError. Call it only inside a catch handler:
//     try { ... } catch (...) { ReportCurrentException(); }
void ReportCurrentException();
// As ReportCurrentException for one of several files an operation works through: one box whose
// text names the file on its first line, then the exception's text.
void ReportCurrentExceptionForFile(const QString &path);

// For a failure its caller passes over by design, with no user-started operation to tell: writes
// "<what> failed: <the exception's text>" to the log as a warning (the unexpected-error text when
// the exception has none) and deletes a framework exception. Call it only inside a catch handler.
void LogCurrentException(const char *what);

// The foundation layer's start: makes the window layer's guards (ui::Guard, the application's last
// net) classify what they catch with CCurrentException and show its text (the unexpected-error text
// when it is empty) in an error box captioned with the application's name; framework exceptions
// are deleted, also those a guard drops unseen.
void StartFoundation();
