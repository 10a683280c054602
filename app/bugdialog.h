#pragma once
// The dialog that tells the user of an internal error: a picture, the message, the report's detail
// in a read-only box, and a Close button. The application registers Show as the internal-error
// display (model/internalerror.h).
#include "platform/text/cstring.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;

class CBugDialog : public QDialog {
    Q_OBJECT
public:
    // Captioned with the application's name.
    CBugDialog(const CString &message, const CString &detail, QWidget *parent = nullptr);

    // Runs the dialog over the active window; false, showing nothing, without a widget application
    // on this thread.
    static bool Show(const CString &message, const CString &detail);

    QString message() const;
    QString detail() const;

private:
    QLabel *m_message;
    QPlainTextEdit *m_detail;
};
