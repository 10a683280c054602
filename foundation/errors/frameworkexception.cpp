/*
 * Turns a framework exception into a report box: ReportError fetches the message, and
 * ReportFrameworkMessage fills in a missing text or icon before ShowReportBox.
 */
#include "foundation/errors/frameworkexception.h"

#include <QCoreApplication>

void CException::ReportError(UINT type) const
{
    CString message;
    if (!GetErrorMessage(message))
        message.Empty();
    ReportFrameworkMessage(message, type);
}

void ReportFrameworkMessage(CString message, UINT type)
{
    if (message.IsEmpty())
        message = "No error message is available.";
    if ((type & MB_ICONMASK) == 0)
        type |= MB_ICONEXCLAMATION;
    ShowReportBox(message, QCoreApplication::applicationName(), type);
}
