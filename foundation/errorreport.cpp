/*
 * Shows an exception to the user in a topmost error box, with a general text when the exception
 * has none of its own.
 */
#include "foundation/errorreport.h"

#include "foundation/errortexts.h"
#include "foundation/frameworkexception.h"
#include "foundation/messagebox.h"

#include <QCoreApplication>

namespace {

constexpr UINT kErrorBox = MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND | MB_TOPMOST;

void showError(const CString &text) { ShowReportBox(text, QCoreApplication::applicationName(), kErrorBox); }

} // namespace

void ReportException(const std::exception &e)
{
    const char *what = e.what();
    showError(what && *what ? CString(what) : GetUnexpectedErrorText());
}

void ReportUnknownError() { showError(GetUnexpectedErrorText()); }

void ReportCurrentException()
{
    try {
        // Rethrows to find the type, so this must run inside a catch handler; otherwise the
        // program terminates.
        throw;
    } catch (CException *e) {
        e->ReportError(MB_SETFOREGROUND | MB_TOPMOST);
        // Framework exceptions are thrown as pointers, so the handler has to release them.
        e->Delete();
    } catch (const std::exception &e) {
        ReportException(e);
    } catch (...) {
        ReportUnknownError();
    }
}
