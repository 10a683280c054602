#pragma once
// ui::DialogBar (CDialogBar): a form built from a child dialog template that a frame shows as a
// control bar, either in a dock (a QDockWidget allowed in the areas its caller gives, or floating
// only when it allows none) or as a band of the frame's top area (a QToolBar holding the form).
// A control's command goes to the bar's own map, then to its owner's route (the frame, or the
// window SetOwner names); the frame's route may come back to the bar, which then answers from its
// own map only, as it does for every request that reaches it along a route (updates, queries,
// other commands). At idle the frame updates the bar's controls through its route: push buttons
// that no handler takes are disabled, other controls keep their state.
#include "platform/text/cstring.h"
#include "platform/ui/dialogs/dialogtemplate.h"
#include "platform/ui/window/wnd.h"

#include <Qt>

class QDockWidget;
class QMainWindow;
class QToolBar;

namespace ui {

class DialogBar : public Wnd {
public:
    // `tpl` must outlive the bar.
    explicit DialogBar(const DialogTemplate &tpl);

    // Builds the form as control `id` of a dock titled `title` on `frame`, allowed in `allowed`
    // and put in `area`; with no allowed area the dock floats and cannot be docked. The dock moves
    // and floats but has no close button. Then runs
    // OnInitDialog: false (the bar destroyed) when it answers false or throws.
    bool CreateDocked(QMainWindow *frame, UINT id, const CString &title, Qt::DockWidgetAreas allowed,
                      Qt::DockWidgetArea area = Qt::LeftDockWidgetArea);
    // The same as a band (toolbar) of `frame`'s top area.
    bool CreateBand(QMainWindow *frame, UINT id, const CString &title);

    // The dock or the band holding the form; null before creation or for the other kind.
    QDockWidget *GetDock() const { return m_dock; }
    QToolBar *GetBand() const { return m_band; }
    const DialogTemplate &GetTemplate() const { return m_template; }
    QWidget *GetDlgItem(UINT id) const { return ui::GetDlgItem(this, id); }

    // Own map; then, for a command or notification of one of the bar's controls and unless the
    // owner's route is what asks, the owner's route (SetOwner's window, else the frame the bar was
    // created in).
    bool OnCmdMsg(UINT id, CmdCall &call) override;
    using CmdTarget::OnCmdMsg;

    // Updates every control with an id through `target`'s route. Push buttons nobody handles are
    // disabled; check boxes and radio buttons take what a handler checks.
    void UpdateDialogControls(CmdTarget &target);

protected:
    // After the controls are made; true by default.
    virtual bool OnInitDialog() { return true; }

private:
    bool build(QMainWindow *frame, UINT id);

    const DialogTemplate &m_template;
    QMainWindow *m_frame = nullptr;
    QDockWidget *m_dock = nullptr;
    QToolBar *m_band = nullptr;
    bool m_routing = false; // the owner's route is running from this bar
};

} // namespace ui
