#pragma once
// Message boxes with the Windows MB_* flags and ID* answers, the beep and the wait cursor. Every
// box goes through the installed ui::Prompter (platform/ui/prompter.h), so tests script them.
#include "platform/text/cstring.h"
#include "platform/types.h"

#include <QList>

class QWidget;

// Buttons
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_TYPEMASK = 0x0000000F;
// Icons
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONSTOP = MB_ICONERROR;
constexpr UINT MB_ICONHAND = MB_ICONERROR;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_ICONASTERISK = MB_ICONINFORMATION;
constexpr UINT MB_ICONMASK = 0x000000F0;
// Default button
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFMASK = 0x00000F00;
// Modality and placement
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;

// Answers
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

namespace ui {

// What a box of given flags looks like and answers, as Windows shows it.
struct MessageBoxStyle {
    enum class Icon { None, Error, Question, Warning, Information };
    QList<int> buttons; // answer ids, left to right
    Icon icon = Icon::None;
    int defaultButton = IDOK; // answer id of the default button
    int escapeAnswer = 0;     // what Escape and the close button answer; 0: they do nothing
    bool modal = false;       // modal for the whole application (MB_TASKMODAL, MB_SYSTEMMODAL)
    bool onTop = false;       // MB_TOPMOST or MB_SETFOREGROUND: above other windows, activated
};
// Buttons, icon and default as the flags give them; an unknown button set is MB_OK, a default
// beyond the last button is the first. Escape answers IDCANCEL when there is a Cancel button,
// IDOK in an MB_OK box, and nothing otherwise (Yes/No, Abort/Retry/Ignore).
MessageBoxStyle DescribeMessageBox(UINT flags);

// Shows `text` under `caption` and answers the id of the button pressed. `parent` may be null.
int MessageBox(QWidget *parent, const CString &text, const CString &caption, UINT flags = MB_OK);
// The same under the application's title (string 57344), over the main window.
int AfxMessageBox(const CString &text, UINT flags = MB_OK);
// The text of string `id`.
int AfxMessageBox(UINT id, UINT flags = MB_OK);

// The simple beep; `type` (an MB_ICON* value or 0xFFFFFFFF) makes no difference here.
void MessageBeep(UINT type = 0xFFFFFFFF);
// The simple beep `ms` milliseconds from now, from the event loop: the caller goes on at once
// (a pause before the beep that must not freeze the window).
void BeepAfter(int ms);

// Asks for a line of text with `label` under `caption`, starting from `text`. True with the new
// text on OK; false, `text` unchanged, on Cancel.
bool InputText(QWidget *parent, const CString &caption, const CString &label, CString &text);

// Shows the wait cursor over the application while it lives (nests).
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
    // Shows it again after something (a box) took it away.
    void Restore();

private:
    bool m_shown;
};

} // namespace ui
