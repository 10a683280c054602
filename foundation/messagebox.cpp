/*
 * Shows a modal message box on the GUI thread whichever thread asks, and returns once it is
 * closed. Without a QApplication it writes a warning instead.
 */
#include "foundation/messagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QtDebug>

namespace {

QMessageBox::Icon iconOf(UINT type)
{
    // The icon is one number within the mask, not separate bits: 0x30 is the exclamation icon
    // although it contains the bits of 0x10 and 0x20.
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

void showBox(const QString &text, const QString &caption, UINT type)
{
    QMessageBox box(iconOf(type), caption, text, QMessageBox::Ok);
    if (type & MB_TASKMODAL)
        box.setWindowModality(Qt::ApplicationModal);
    if (type & MB_TOPMOST)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // The box has to be shown before it can be raised and activated; exec then waits for it.
    if (type & MB_SETFOREGROUND) {
        box.show();
        box.raise();
        box.activateWindow();
    }
    box.exec();
}

} // namespace

void ShowReportBox(const CString &text, const CString &caption, UINT type)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app) {
        qWarning().noquote() << caption.qstring() << ":" << text.qstring();
        return;
    }
    const QString qtext = text.qstring();
    const QString qcaption = caption.qstring();
    // A blocking queued call to the thread's own event loop would deadlock, hence the direct call.
    // From another thread the lambda may capture by reference, because the caller waits until it
    // has run.
    if (QThread::currentThread() == app->thread())
        showBox(qtext, qcaption, type);
    else
        QMetaObject::invokeMethod(
            app, [&] { showBox(qtext, qcaption, type); }, Qt::BlockingQueuedConnection);
}
