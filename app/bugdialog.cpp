/*
 * Shows an internal error in a modal box and reports back whether it could. Show is the way in: it
 * checks that widgets may be used here, builds the dialog and waits until it is closed. The
 * message and the detail live only in their two widgets, from which the accessors read them back.
 */
#include "app/bugdialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QThread>

CBugDialog::CBugDialog(const CString &message, const CString &detail, QWidget *parent)
    : QDialog(parent), m_message(new QLabel(message.qstring(), this)),
      m_detail(new QPlainTextEdit(detail.qstring(), this))
{
    setWindowTitle(QApplication::applicationName());

    auto *picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_detail->setReadOnly(true);

    auto *buttons = new QDialogButtonBox(this);
    // The reject role makes the button fire rejected, so Close ends the dialog just as Escape
    // does.
    buttons->addButton(tr("Close"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QGridLayout(this);
    layout->addWidget(picture, 0, 0);
    layout->addWidget(m_message, 0, 1);
    // Spans both columns, so the detail uses the full width below the picture and the message.
    layout->addWidget(m_detail, 1, 0, 1, 2);
    layout->addWidget(buttons, 2, 0, 1, 2);
    resize(480, 280);
}

bool CBugDialog::Show(const CString &message, const CString &detail)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // The cast also fails for a console application. Widgets belong to the application's thread,
    // so an error raised on a worker thread is left to the caller.
    if (!app || QThread::currentThread() != app->thread())
        return false;
    CBugDialog dialog(message, detail, QApplication::activeWindow());
    dialog.exec();
    return true;
}

QString CBugDialog::message() const
{
    return m_message->text();
}

QString CBugDialog::detail() const
{
    return m_detail->toPlainText();
}
