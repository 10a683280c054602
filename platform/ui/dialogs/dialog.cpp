/*
 * Runs a dialog as a chain of commands: buttons, Enter, Escape and the title-bar close end up in
 * the command map, where the constructor has tied IDOK and IDCANCEL to OnOK and OnCancel. The
 * controls are made late, by DoModal or Create, and OnInitDialog then loads them through
 * DoDataExchange. UpdateData turns a failed field into false, which keeps OnOK from ending the
 * dialog. WindowDisabler stands apart and blocks a window for the length of a scope.
 */
#include "platform/ui/dialogs/dialog.h"

#include "platform/ui/messagebox.h"
#include "platform/ui/window/guard.h"
#include "platform/ui/window/keys.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace ui {

Dialog::Dialog(const DialogTemplate *tpl, QWidget *owner)
    : WndT<QDialog>(owner ? owner->window() : nullptr), m_template(tpl)
{
    // The handlers call virtual methods, so an override in a derived class runs without being
    // registered itself.
    OnCommand(IDOK, [this] { OnOK(); });
    OnCommand(IDCANCEL, [this] { OnCancel(); });
}

void Dialog::EnsureBuilt()
{
    if (m_built)
        return;
    // Set before the build, so a call that comes back here while the controls are being made does
    // not make them twice.
    m_built = true;
    if (m_template) {
        TemplateBuilder::Build(*m_template, this);
        if (m_template->child)
            setWindowFlags(Qt::Widget);
    }
}

int Dialog::DoModal()
{
    EnsureBuilt();
    // Only an exception stops the dialog; the bool that OnInitDialog returns is not looked at,
    // here or in Create.
    if (!Guard([this] { OnInitDialog(); }))
        return -1;
    return exec();
}

bool Dialog::Create(QWidget *owner)
{
    if (owner)
        setParent(owner->window(), Qt::Dialog);
    // After setParent, so that on a first build the Qt::Widget flag of a child template replaces
    // Qt::Dialog.
    EnsureBuilt();
    return Guard([this] { OnInitDialog(); });
}

void Dialog::EndDialog(int result)
{
    // done ends the loop directly; going through reject would only send IDCANCEL again.
    done(result);
}

bool Dialog::UpdateData(bool save)
{
    DataExchange dx(this, save);
    try {
        DoDataExchange(dx);
    } catch (const DataExchangeFailure &) {
        return false;
    }
    return true;
}

CString Dialog::GetDlgItemText(UINT id) const
{
    CString text;
    // The cast is needed for the exchange's window pointer; in the saving direction DDX_Text only
    // reads the control. An unknown id throws, as no UpdateData stands around it.
    DataExchange dx(const_cast<Dialog *>(this), true);
    DDX_Text(dx, id, text);
    return text;
}

void Dialog::SetDlgItemText(UINT id, const CString &text)
{
    CString value = text;
    DataExchange dx(this, false);
    DDX_Text(dx, id, value);
}

void Dialog::GotoDlgCtrl(QWidget *control)
{
    if (!control)
        return;
    control->setFocus(Qt::TabFocusReason);
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->selectAll();
}

bool Dialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void Dialog::OnOK()
{
    if (UpdateData(true))
        EndDialog(IDOK);
}

void Dialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void Dialog::PressDefault()
{
    // The first visible marked button decides. A hidden one is passed over; a disabled one beeps
    // and ends the search, so IDOK is not sent behind its back.
    for (QPushButton *button : findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly))
        if (IsDefaultButton(button) && button->isVisible()) {
            // A grey default button is not pressed by Enter either.
            if (button->isEnabled())
                button->click();
            else
                MessageBeep(MB_OK);
            return;
        }
    SendMessage(WM_COMMAND, IDOK);
}

void Dialog::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    if (vk == VK_RETURN)
        PressDefault();
    else if (vk == VK_ESCAPE)
        SendMessage(WM_COMMAND, IDCANCEL);
    else
        WndT<QDialog>::OnKeyDown(vk, repeat, flags);
}

void Dialog::OnChar(UINT ch, UINT repeat, UINT flags)
{
    // Enter and Escape were handled as keys.
    if (ch != '\r' && ch != 0x1B)
        WndT<QDialog>::OnChar(ch, repeat, flags);
}

void Dialog::reject()
{
    // QDialog calls reject when the window is closed, so an OnCancel that does not call EndDialog
    // keeps the dialog open.
    SendMessage(WM_COMMAND, IDCANCEL);
}

// WA_ForceDisabled tells a window disabled on its own from one that is grey only because its
// parent is.
WindowDisabler::WindowDisabler(QWidget *window)
    : m_window(window), m_wasEnabled(window && !window->testAttribute(Qt::WA_ForceDisabled))
{
    if (!window)
        return;
    window->setEnabled(false);
    // Qt passes the disabling on to the dialogs made over the window before; one disabled on its own stays so.
    for (QDialog *dialog : window->findChildren<QDialog *>())
        if (!dialog->testAttribute(Qt::WA_ForceDisabled))
            dialog->setEnabled(true);
}

WindowDisabler::~WindowDisabler()
{
    // The pointer is null when the window was destroyed in the meantime.
    if (m_window && m_wasEnabled)
        m_window->setEnabled(true);
}

} // namespace ui
