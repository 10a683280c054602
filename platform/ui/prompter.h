#pragma once
// The one service that shows message boxes, beeps, asks for text and runs common dialogs. The window layer's boxes,
// foundation's report boxes and the Parts' questions all come here; tests install a scripted
// double that records what was asked and answers.
#include "platform/text/cstring.h"
#include "platform/types.h"

#include <QMessageBox>

class QDialog;
class QWidget;

namespace ui {

class Prompter {
public:
    virtual ~Prompter() = default;
    // Shows a box (see DescribeMessageBox for what `flags` mean) and answers the button's id.
    // Called on the GUI thread.
    virtual int MessageBox(QWidget *parent, const CString &text, const CString &caption, UINT flags) = 0;
    virtual void Beep() = 0;
    // A one-line text question; true with the new text on OK.
    virtual bool InputText(QWidget *parent, const CString &caption, const CString &label, CString &text) = 0;
    // Runs a ready common dialog (file, folder, colour) modally and answers its result; the default
    // runs its loop. A double may fill and accept or reject it instead.
    virtual int RunDialog(QDialog &dialog);
};

// The Qt button that stands for a box's answer id (IDOK, IDCANCEL, IDYES ...); Ok for any other.
QMessageBox::StandardButton QtMessageBoxButton(int answer);

// The prompter in use: the installed one, else the Qt one (QMessageBox, QInputDialog; without a
// widget application it logs the box and answers its Escape answer, else the first button).
Prompter &GetPrompter();
// Installs `prompter` (null: the Qt one) and answers the one installed before.
Prompter *SetPrompter(Prompter *prompter);

} // namespace ui
