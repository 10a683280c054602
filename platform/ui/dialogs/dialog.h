#pragma once
// The dialog base (CDialog): a QDialog window built from a dialog template, with data exchange
// and the Windows results and keys. DoModal runs it modally over its owner's top-level window and
// answers the EndDialog number (IDOK 1, IDCANCEL 2, ...). Escape, the title-bar close and reject()
// become command IDCANCEL -> OnCancel(). Enter that no focused control takes presses the template's
// default push button, else sends command IDOK -> OnOK() (UpdateData(true), then EndDialog(IDOK)).
#include "platform/text/cstring.h"
#include "platform/ui/dialogs/dataexchange.h"
#include "platform/ui/dialogs/dialogtemplate.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/window/wnd.h"

#include <QDialog>

namespace ui {

class FileDialog;

class Dialog : public WndT<QDialog> {
public:
    // `tpl` (may be null: the dialog makes its own controls) must outlive the dialog; `owner` is
    // the window it belongs to.
    explicit Dialog(const DialogTemplate *tpl = nullptr, QWidget *owner = nullptr);

    // Builds the window, runs OnInitDialog and the modal loop; the EndDialog result, or -1 when
    // OnInitDialog threw (reported; the dialog did not run).
    virtual int DoModal();
    // Modeless: builds the window as a pop-up of `owner` and runs OnInitDialog; the caller shows
    // it. False when OnInitDialog threw.
    virtual bool Create(QWidget *owner = nullptr);
    // Ends the modal loop (or hides a modeless dialog) with `result`.
    void EndDialog(int result);
    // Moves data between the controls and the members through DoDataExchange: `save` true reads
    // the controls. False when a field failed (its message shown, the focus on it).
    bool UpdateData(bool save = true);

    // Makes the template's controls once; DoModal and Create call it.
    void EnsureBuilt();
    const DialogTemplate *GetTemplate() const { return m_template; }
    QWidget *GetDlgItem(UINT id) const { return ui::GetDlgItem(this, id); }
    bool SubclassDlgItem(UINT id, QWidget *member) { return ui::Subclass(this, id, member); }
    CString GetDlgItemText(UINT id) const;
    void SetDlgItemText(UINT id, const CString &text);
    // Focus to `control`, its text selected when it is an edit.
    void GotoDlgCtrl(QWidget *control);

protected:
    // After the controls are made; the default loads the members (UpdateData(false)) and answers true.
    virtual bool OnInitDialog();
    virtual void DoDataExchange(DataExchange &) {}
    virtual void OnOK();
    virtual void OnCancel();

    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void reject() override;
    // Enter: the default push button, else command IDOK.
    void PressDefault();

private:
    friend class FileDialog; // fills and reads its panel
    const DialogTemplate *m_template;
    bool m_built = false;
};

// Disables `window` while it lives; restores it unless it was disabled before. The dialogs over it
// (its own and its children's) stay usable, as a disabled owner leaves its owned windows alone.
class WindowDisabler {
public:
    explicit WindowDisabler(QWidget *window);
    ~WindowDisabler();
    WindowDisabler(const WindowDisabler &) = delete;
    WindowDisabler &operator=(const WindowDisabler &) = delete;

private:
    QPointer<QWidget> m_window;
    bool m_wasEnabled;
};

} // namespace ui
