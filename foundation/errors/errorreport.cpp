/*
 * Reports the exception being handled, in an error box or in the log. ReportCurrentException
 * rethrows it to pick a reporter by type, while the file, log and registered handlers let
 * CCurrentException classify it and supply the text. These all need an active catch handler.
 * StartFoundation registers the handler that the ui layer calls for its own caught exceptions.
 */
#include "foundation/errors/errorreport.h"

#include "foundation/errors/currentexception.h"
#include "foundation/errors/errortexts.h"
#include "foundation/errors/frameworkexception.h"
#include "foundation/errors/messagebox.h"
#include "platform/com/comerror.h"
#include "platform/net/internetexception.h"
#include "platform/ui/window/guard.h"

#include <QCoreApplication>
#include <QtDebug>

namespace {

constexpr UINT kErrorBox = MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND | MB_TOPMOST;

CString applicationName()
{
    return QCoreApplication::applicationName();
}

} // namespace

void ReportException(const std::exception &e)
{
    ShowReportBox(GetExceptionText(e), applicationName(), kErrorBox);
}

void ReportComError(const _com_error &e)
{
    CString caption;
    CString text;
    GetComErrorTexts(e, caption, text);
    // A COM error may bring its own caption; the application name stands in when it is empty.
    ShowReportBox(text, caption.IsEmpty() ? applicationName() : caption, kErrorBox);
}

void ReportUnknownError()
{
    ShowReportBox(GetUnexpectedErrorText(), applicationName(), kErrorBox);
}

void ReportCurrentException()
{
    try {
        // The rethrow selects the first matching handler below, so CMyException and other standard
        // exceptions share the std::exception one.
        throw;
    } catch (CException *e) {
        e->ReportError(MB_SETFOREGROUND | MB_TOPMOST);
        // This one arrives as a pointer and must be released after it is shown; the others are
        // caught by reference and need no clean-up.
        e->Delete();
    } catch (const CInternetException &e) {
        ReportFrameworkMessage(e.Message(), MB_SETFOREGROUND | MB_TOPMOST);
    } catch (const std::exception &e) {
        ReportException(e);
    } catch (const _com_error &e) {
        ReportComError(e);
    } catch (...) {
        ReportUnknownError();
    }
}

void ReportCurrentExceptionForFile(const QString &path)
{
    // Owning, so a framework exception is deleted on return, after the box has closed.
    const CCurrentException current(true);
    QString text;
    current.GetText(text);
    if (text.isEmpty())
        text = GetUnexpectedErrorText().qstring();
    // The path stands first, separated from the error text by a blank line.
    ShowReportBox(CString(path + QStringLiteral("\n\n") + text), applicationName(), kErrorBox);
}

void LogCurrentException(const char *what)
{
    const CCurrentException current(true);
    QString text;
    current.GetText(text);
    if (text.isEmpty())
        text = GetUnexpectedErrorText().qstring();
    // Without noquote the QString would be logged in quotation marks with its special characters
    // escaped.
    qWarning().noquote() << what << "failed:" << text;
}

void StartFoundation()
{
    ui::RegisterCurrentExceptionHandler([](bool show) {
        // Owning: a framework exception is deleted when this goes, shown or not.
        const CCurrentException current(true);
        // Returning only after the object above exists is what releases the exception in the
        // silent case.
        if (!show)
            return;
        CString text;
        current.GetText(text);
        if (text.IsEmpty())
            text = GetUnexpectedErrorText();
        ShowReportBox(text, applicationName(), kErrorBox);
    });
}
