/*
 * Shows a template form in a dock or toolbar of a main window and joins its controls to the
 * command route. Both ways of creating it make the holder first and then call build; if that
 * fails, the form is destroyed and the holder dropped. Commands climb from the bar's own map to
 * its owner, and m_routing breaks the circle when the owner's route asks the bar again. Updates
 * run the other way: UpdateDialogControls asks the target about the controls, and ControlCmdUI
 * puts the answer on the button.
 */
#include "platform/ui/dialogs/dialogbar.h"

#include "platform/ui/window/cmdrouter.h"
#include "platform/ui/window/guard.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDockWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>

namespace ui {
namespace {

// An update request for a control of the bar: a check or radio mark shows on the button.
class ControlCmdUI : public CmdUI {
public:
    // m_button is null for a control that is not a button; check and radio marks then stop at the
    // base class.
    ControlCmdUI(UINT id, QWidget *control)
        : CmdUI(id, nullptr, control), m_button(qobject_cast<QAbstractButton *>(control))
    {
    }
    void SetCheck(int state) override
    {
        CmdUI::SetCheck(state);
        // A check box is also checkable, so it has to be tried first: the general branch would
        // show state 2 as plain checked. Neither branch emits clicked, so an update sends no
        // command.
        if (auto *box = qobject_cast<QCheckBox *>(m_button))
            box->setCheckState(state == 2 ? Qt::PartiallyChecked : state ? Qt::Checked : Qt::Unchecked);
        else if (m_button && m_button->isCheckable())
            m_button->setChecked(state != 0);
    }
    void SetRadio(bool on) override
    {
        CmdUI::SetRadio(on);
        if (m_button && m_button->isCheckable())
            m_button->setChecked(on);
    }

private:
    QAbstractButton *m_button;
};

bool isPushButton(const QWidget *control)
{
    return qobject_cast<const QPushButton *>(control) != nullptr;
}

} // namespace

DialogBar::DialogBar(const DialogTemplate &tpl) : m_template(tpl) {}

bool DialogBar::build(QMainWindow *frame, UINT id)
{
    m_frame = frame;
    TemplateBuilder::Build(m_template, this);
    SetDlgCtrlID(id);
    // Build has just sized the form from its template; as the minimum size this keeps the dock or
    // toolbar from squeezing it.
    setMinimumSize(size());
    return GuardResult(Policy::Report(), false, [&] { return OnInitDialog(); });
}

bool DialogBar::CreateDocked(QMainWindow *frame, UINT id, const CString &title, Qt::DockWidgetAreas allowed,
                             Qt::DockWidgetArea area)
{
    m_dock = new QDockWidget(title.qstring(), frame);
    // QMainWindow finds docks and toolbars by object name when it saves and restores its layout,
    // so ids must differ between the bars of one frame.
    m_dock->setObjectName(QString::number(id));
    m_dock->setAllowedAreas(allowed);
    // No close button: nothing could show the bar again.
    m_dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    m_dock->setWidget(this);
    frame->addDockWidget(area, m_dock);
    // The dock still has to be added to the frame first; with no area allowed it is then floated
    // at once.
    if (allowed == Qt::NoDockWidgetArea)
        m_dock->setFloating(true);
    if (build(frame, id))
        return true;
    DestroyWindow();
    m_dock->deleteLater();
    // Cleared now although the dock itself goes later, from the event loop, so GetDock answers
    // null after a failure.
    m_dock = nullptr;
    return false;
}

bool DialogBar::CreateBand(QMainWindow *frame, UINT id, const CString &title)
{
    m_band = new QToolBar(title.qstring(), frame);
    m_band->setObjectName(QString::number(id));
    m_band->addWidget(this);
    frame->addToolBar(Qt::TopToolBarArea, m_band);
    if (build(frame, id))
        return true;
    DestroyWindow();
    m_band->deleteLater();
    m_band = nullptr;
    return false;
}

bool DialogBar::OnCmdMsg(UINT id, CmdCall &call)
{
    if (Wnd::OnCmdMsg(id, call))
        return true;
    // A command or notification of one of the bar's own controls goes on to its owner, as a bar's
    // WM_COMMAND does; update requests and queries come along a route already and stay here.
    if (m_routing || call.code == CN_UPDATE_COMMAND_UI || call.query || !GetDlgItem(id))
        return false;
    // Take a button that the bar's map does not handle: the owner is asked, its route may ask the
    // bar again, and that inner call finds m_routing set and answers false, so the route goes on
    // to its next target.
    WndCore *owner = FromWidget(GetOwner() ? GetOwner() : m_frame);
    if (!owner)
        return false;
    m_routing = true;
    // The destructor clears the flag even when a handler throws; left set, it would cut the bar's
    // controls off from the owner for good.
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_routing};
    return owner->OnCmdMsg(id, call);
}

void DialogBar::UpdateDialogControls(CmdTarget &target)
{
    for (QWidget *control : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        const UINT id = ui::GetDlgCtrlID(control);
        // Id 0 means the child has no numeric name, so there is no command to ask about.
        if (id == 0)
            continue;
        ControlCmdUI state(id, control);
        UpdateCommand(target, state, isPushButton(control));
    }
}

} // namespace ui
