/*
 * Builds the viewer's main window around the picture view and ties it to the shared settings. The
 * constructor and OnCreate read the stored topmost state and placement, so the settings must be
 * loaded before the frame is made. OnDestroy puts the final placement back into the same object,
 * from where it is saved at exit. Menu and accelerators are looked up by number and must be
 * registered before OnCreate runs.
 */
#include "viewer/mainframe.h"

#include "platform/ui/window/cmdrouter.h"
#include "platform/ui/window/menus.h"
#include "platform/ui/window/windowplacement.h"
#include "viewer/proofimageview.h"
#include "viewer/viewerresources.h"
#include "viewer/viewersettings.h"

#include <QCloseEvent>
#include <QMenuBar>

namespace {

// A frame that can be closed but neither minimised nor maximised.
constexpr Qt::WindowFlags kFrameFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
// AFX_IDW_PANE_FIRST: the view's control id.
constexpr UINT kFirstPane = 0xE900;
// The frame's size when no placement was stored.
constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;

} // namespace

CMainFrame::CMainFrame(ui::CmdTarget *application)
    : ui::FrameWnd(nullptr, kFrameFlags | (GetViewerSettings().alwaysOnTop ? Qt::WindowStaysOnTopHint : Qt::Widget)),
      m_application(application)
{
    OnCommand(ID_VIEWER_APP_EXIT, [this] { DestroyWindow(); });
}

CMainFrame::~CMainFrame() = default;

CString CMainFrame::GetDefaultTitle() const
{
    return CString(kViewerTitle);
}

int CMainFrame::OnCreate()
{
    setWindowTitle(GetDefaultTitle().qstring());
    const WINDOWPLACEMENT &placement = GetViewerSettings().placement;
    // A length of 0 marks that no placement was stored; loading leaves a zeroed record in that
    // case.
    if (placement.length != 0) {
        ApplyPlacement(*this, placement);
    } else {
        // Without a stored placement the window manager places the frame.
        setAttribute(Qt::WA_Moved, false);
        resize(kDefaultWidth, kDefaultHeight);
    }
    m_view = new CProofImageView(this);
    if (!m_view->Create(this, CRect(), kFirstPane))
        return -1;
    setCentralWidget(m_view);
    buildMenuBar();
    // Without a registered table m_accelerators stays null and the frame works without shortcut
    // keys.
    if (const ui::AcceleratorTable *table = ui::FindAccelerators(IDR_VIEWER_MAINFRAME))
        m_accelerators =
            std::make_unique<ui::AcceleratorSet>(*table, this, [this](UINT id) { ui::ExecuteCommand(*this, id); });
    return 0;
}

void CMainFrame::buildMenuBar()
{
    QMenuBar *bar = new QMenuBar(this);
    setMenuBar(bar);
    const ui::MenuRoute route = ui::RouteOf(*this);
    if (const ui::MenuItems *items = ui::FindMenu(IDR_VIEWER_MAINFRAME))
        for (const ui::MenuItem &item : *items)
            if (item.isPopup)
                ui::AppendPopup(*bar, item.text, item.popup, route);
}

void CMainFrame::OnDestroy()
{
    // Has to happen before SaveViewerSettings, which writes whatever placement the settings hold
    // then.
    GetViewerSettings().placement = PlacementOf(*this);
}

void CMainFrame::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps Qt from closing the window itself, so the close box and the Exit
    // command both end through DestroyWindow.
    event->ignore();
    DestroyWindow();
}

void CMainFrame::OnSetFocus(QWidget *)
{
    if (m_view)
        m_view->setFocus();
}

void CMainFrame::ApplyAlwaysOnTop()
{
    const bool onTop = GetViewerSettings().alwaysOnTop;
    // Returning early spares the window being hidden and shown again when nothing changes.
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == onTop)
        return;
    // Changing a flag hides the window: it is shown again where it was.
    const QRect place = geometry();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    setGeometry(place);
    show();
}

// The first handler that answers ends the search: Load is registered in the view, Exit in this
// frame and About in the application. The application may be null, and a command that nobody takes
// gives false.
bool CMainFrame::OnCmdMsg(UINT id, ui::CmdCall &call)
{
    if (m_view && m_view->OnCmdMsg(id, call))
        return true;
    if (ui::FrameWnd::OnCmdMsg(id, call))
        return true;
    return m_application && m_application->OnCmdMsg(id, call);
}
