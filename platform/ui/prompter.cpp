/*
 * Shows boxes and text questions with Qt widgets and holds the pointer to the prompter in use.
 * QtPrompter turns the flags into a MessageBoxStyle, Box builds the buttons from it through
 * QtMessageBoxButton, and answerOf maps the result of exec back to an ID* answer. Those two
 * mappings must stay in step: a new answer id needs a case in both, or it comes back as IDOK.
 */
#include "platform/ui/prompter.h"

#include "platform/ui/messagebox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QtDebug>

namespace ui {
namespace {

QMessageBox::Icon qtIcon(MessageBoxStyle::Icon icon)
{
    switch (icon) {
    case MessageBoxStyle::Icon::Error:
        return QMessageBox::Critical;
    case MessageBoxStyle::Icon::Question:
        return QMessageBox::Question;
    case MessageBoxStyle::Icon::Warning:
        return QMessageBox::Warning;
    case MessageBoxStyle::Icon::Information:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// QMessageBox would let Escape answer No in a Yes/No box; a Windows box without Cancel ignores it.
class Box : public QMessageBox {
public:
    Box(const MessageBoxStyle &style, QWidget *parent) : QMessageBox(parent), m_style(style)
    {
        setIcon(qtIcon(style.icon));
        // The buttons must be added first: the default and escape buttons below are looked up
        // among those the box already has.
        for (int answer : style.buttons)
            addButton(QtMessageBoxButton(answer));
        setDefaultButton(QtMessageBoxButton(style.defaultButton));
        if (style.escapeAnswer)
            setEscapeButton(button(QtMessageBoxButton(style.escapeAnswer)));
    }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        // Returning before the base class sees the key keeps Escape from pressing a button in
        // boxes such as MB_YESNO and MB_ABORTRETRYIGNORE.
        if (e->key() == Qt::Key_Escape && !m_style.escapeAnswer) {
            e->accept();
            return;
        }
        QMessageBox::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent *e) override
    {
        // Ignoring the event keeps the box open; the base class would settle for an escape button
        // it finds by itself, such as No.
        if (!m_style.escapeAnswer) {
            e->ignore();
            return;
        }
        QMessageBox::closeEvent(e);
    }

private:
    MessageBoxStyle m_style;
};

int answerOf(int standard)
{
    switch (standard) {
    case QMessageBox::Cancel:
        return IDCANCEL;
    case QMessageBox::Abort:
        return IDABORT;
    case QMessageBox::Retry:
        return IDRETRY;
    case QMessageBox::Ignore:
        return IDIGNORE;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return IDOK;
    }
}

// A QCoreApplication or QGuiApplication is not enough: widgets need a QApplication.
bool widgetsAvailable()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

class QtPrompter : public Prompter {
public:
    int MessageBox(QWidget *parent, const CString &text, const CString &caption, UINT flags) override
    {
        const MessageBoxStyle style = DescribeMessageBox(flags);
        if (!widgetsAvailable()) {
            qWarning().noquote() << caption.qstring() << ":" << text.qstring();
            // MB_OKCANCEL answers IDCANCEL here; MB_YESNO has no Escape answer and gives IDYES,
            // whatever default button the flags name.
            return style.escapeAnswer ? style.escapeAnswer : style.buttons.first();
        }
        Box box(style, parent);
        box.setWindowTitle(caption.qstring());
        box.setText(text.qstring());
        if (style.modal)
            box.setWindowModality(Qt::ApplicationModal);
        if (style.onTop) {
            // Set before show(), since changing a window flag hides a widget that is already
            // visible.
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
            box.show();
            box.raise();
            box.activateWindow();
        }
        return answerOf(box.exec());
    }

    void Beep() override
    {
        if (widgetsAvailable())
            QApplication::beep();
    }

    bool InputText(QWidget *parent, const CString &caption, const CString &label, CString &text) override
    {
        if (!widgetsAvailable())
            return false;
        // The dialog runs an event loop in which this widget may be deleted; the QPointer then
        // turns null and the focus is left alone.
        QPointer<QWidget> focus = QApplication::focusWidget();
        bool ok = false;
        const QString answer =
            QInputDialog::getText(parent, caption.qstring(), label.qstring(), QLineEdit::Normal, text.qstring(), &ok);
        if (focus)
            focus->setFocus();
        if (ok)
            text = answer;
        return ok;
    }
};

QtPrompter &qtPrompter()
{
    static QtPrompter prompter;
    return prompter;
}

// Null means the Qt prompter. The pointer is not owned, so an installed prompter must live until
// another replaces it.
Prompter *installed = nullptr;

} // namespace

QMessageBox::StandardButton QtMessageBoxButton(int answer)
{
    switch (answer) {
    case IDCANCEL:
        return QMessageBox::Cancel;
    case IDABORT:
        return QMessageBox::Abort;
    case IDRETRY:
        return QMessageBox::Retry;
    case IDIGNORE:
        return QMessageBox::Ignore;
    case IDYES:
        return QMessageBox::Yes;
    case IDNO:
        return QMessageBox::No;
    default:
        return QMessageBox::Ok;
    }
}

Prompter &GetPrompter()
{
    return installed ? *installed : qtPrompter();
}

Prompter *SetPrompter(Prompter *prompter)
{
    // Handing the returned pointer back to SetPrompter restores the earlier state, also when it is
    // null.
    Prompter *previous = installed;
    installed = prompter;
    return previous;
}

int Prompter::RunDialog(QDialog &dialog)
{
    return dialog.exec();
}

} // namespace ui
