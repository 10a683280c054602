/*
 * Shows a report through the prompter, on the application's thread if there is an application.
 */
#include "foundation/errors/messagebox.h"

#include "platform/ui/prompter.h"

#include <QCoreApplication>
#include <QThread>

void ShowReportBox(const CString &text, const CString &caption, UINT type)
{
    // A report has one button whatever `type` says about buttons.
    const UINT flags = type & ~MB_TYPEMASK;
    QCoreApplication *app = QCoreApplication::instance();
    // A blocking queued call to the caller's own thread would deadlock, hence the direct call
    // here.
    if (!app || QThread::currentThread() == app->thread())
        ui::GetPrompter().MessageBox(nullptr, text, caption, flags);
    else
        QMetaObject::invokeMethod(
            app, [&] { ui::GetPrompter().MessageBox(nullptr, text, caption, flags); }, Qt::BlockingQueuedConnection);
}
