/*
 * Turns message box flags into a description of the box and passes boxes, beeps and text questions
 * on to the prompter in use. Both AfxMessageBox overloads end in MessageBox, which asks
 * GetPrompter at every call, so a newly installed prompter takes over at once. The wait cursor
 * goes straight to Qt instead.
 */
#include "platform/ui/messagebox.h"

#include "platform/ui/prompter.h"
#include "platform/ui/strings.h"
#include "platform/ui/window/winapp.h"

#include <QGuiApplication>
#include <QTimer>

namespace ui {

MessageBoxStyle DescribeMessageBox(UINT flags)
{
    MessageBoxStyle style;
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
        style.buttons = {IDOK, IDCANCEL};
        break;
    case MB_ABORTRETRYIGNORE:
        style.buttons = {IDABORT, IDRETRY, IDIGNORE};
        break;
    case MB_YESNOCANCEL:
        style.buttons = {IDYES, IDNO, IDCANCEL};
        break;
    case MB_YESNO:
        style.buttons = {IDYES, IDNO};
        break;
    case MB_RETRYCANCEL:
        style.buttons = {IDRETRY, IDCANCEL};
        break;
    default:
        style.buttons = {IDOK};
        break;
    }
    switch (flags & MB_ICONMASK) {
    case MB_ICONERROR:
        style.icon = MessageBoxStyle::Icon::Error;
        break;
    case MB_ICONQUESTION:
        style.icon = MessageBoxStyle::Icon::Question;
        break;
    case MB_ICONWARNING:
        style.icon = MessageBoxStyle::Icon::Warning;
        break;
    case MB_ICONINFORMATION:
        style.icon = MessageBoxStyle::Icon::Information;
        break;
    default:
        break;
    }
    // MB_DEFBUTTON2 is 0x100, so the shift gives index 1: with MB_YESNO that is IDNO.
    // MB_DEFBUTTON3 gives 2, past the two buttons, and value() falls back to IDYES.
    const int defaultIndex = int((flags & MB_DEFMASK) >> 8);
    style.defaultButton = style.buttons.value(defaultIndex, style.buttons.first());
    if (style.buttons.contains(IDCANCEL))
        style.escapeAnswer = IDCANCEL;
    else if (style.buttons == QList<int>{IDOK})
        style.escapeAnswer = IDOK;
    style.modal = (flags & (MB_TASKMODAL | MB_SYSTEMMODAL)) != 0;
    style.onTop = (flags & (MB_TOPMOST | MB_SETFOREGROUND)) != 0;
    return style;
}

int MessageBox(QWidget *parent, const CString &text, const CString &caption, UINT flags)
{
    return GetPrompter().MessageBox(parent, text, caption, flags);
}

int AfxMessageBox(const CString &text, UINT flags)
{
    WinApp *app = AfxGetApp();
    const CString caption = app ? app->GetAppName() : LoadString(IDS_APPLICATION_TITLE);
    return MessageBox(AfxGetMainWnd(), text, caption, flags);
}

int AfxMessageBox(UINT id, UINT flags)
{
    return AfxMessageBox(LoadString(id), flags);
}

void MessageBeep(UINT)
{
    GetPrompter().Beep();
}

void BeepAfter(int ms)
{
    // The prompter is looked up when the timer fires, not now. Qt's default coarse timer may be
    // off by 5 percent, hence the precise one.
    QTimer::singleShot(ms, Qt::PreciseTimer, [] { MessageBeep(); });
}

bool InputText(QWidget *parent, const CString &caption, const CString &label, CString &text)
{
    return GetPrompter().InputText(parent, caption, label, text);
}

// False without a GUI application, where there is no cursor to override. The answer is kept so
// that the destructor pops the cursor stack only if this object pushed onto it.
WaitCursor::WaitCursor() : m_shown(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
{
    if (m_shown)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    if (m_shown)
        QGuiApplication::restoreOverrideCursor();
}

void WaitCursor::Restore()
{
    // Replaces the top of the cursor stack rather than pushing, so the single restore in the
    // destructor still balances.
    if (m_shown)
        QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
}

} // namespace ui
