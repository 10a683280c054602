/*
 * Runs the top-level window from construction to close. The constructor fills the command map,
 * LoadFrameWindow then builds the parts and makes the first mode switch, and SwitchMode from there
 * on keeps the mode number, the active frame, the menu bar and the accelerators in step. Menu and
 * key commands are routed through OnCmdMsg. A close request runs from closeEvent through onClose
 * to an exiting event that this same frame may veto in OnEvent. Template changes come in through
 * ArmDesignsTimer, OnTimer and WindowProc and end in a registered hook.
 */
#include "app/mainframe.h"

#include "app/appmenus.h"
#include "app/appstrings.h"
#include "app/splashwnd.h"
#include "app/mainwindowstate.h"
#include "controls/appchannel.h"
#include "controls/options/options.h"
#include "document/document.h"
#include "foundation/events/events.h"
#include "platform/ui/window/cmdrouter.h"
#include "platform/ui/dialogs/dialogbar.h"
#include "platform/ui/window/guard.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/window/recentfilelist.h"
#include "platform/ui/strings.h"
#include "platform/ui/window/winapp.h"
#include "templates/designs.h"
#include "templates/designsreportdlg.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

// A const array would be private to this file, were it not declared extern in the header included
// above.
const char *const kClipboardFormatNames[5] = {"kq_jzb_ImageIDs", "kq_jzb_ItemIDs", "kq_jzb_FamilyIDs",
                                              "kq_jzb_FolderIDs", "kq_jzb_GroupIDs"};

namespace {

// How long the prompt of a grey command's key stays in the status bar.
constexpr int kGreyKeyPromptMilliseconds = 5000;

// Both stay 0 until a frame's constructor registers the names; WindowProc relies on that 0 meaning
// "none yet".
UINT g_vorrelBitmap = 0;
UINT g_vorrelBitmapNo = 0;

// The hooks live in function statics, made at first use, so a registration made during static
// initialisation finds its hook whatever the order of the files. This one starts with a default;
// the other three start empty, which tests as false.
RefreshAllDesignsHook &refreshHook()
{
    static RefreshAllDesignsHook hook = &RefreshAllDesigns;
    return hook;
}

OpenInDesignerHook &designerHook()
{
    static OpenInDesignerHook hook;
    return hook;
}

ColorManagementHook &colorManagementHook()
{
    static ColorManagementHook hook;
    return hook;
}

WorkspacesDialogHook &workspacesDialogHook()
{
    static WorkspacesDialogHook hook;
    return hook;
}

// Whether the options sheet has been registered by its dialog's layer.
bool optionsSheetWired()
{
    // The registry is read by swapping: an empty set goes in, the answered one is looked at and
    // then put back. The test has to come before the move, which may leave runSheet empty.
    OptionsDialogHooks hooks = RegisterOptionsDialogHooks({});
    const bool wired = bool(hooks.runSheet);
    RegisterOptionsDialogHooks(std::move(hooks));
    return wired;
}

} // namespace

RefreshAllDesignsHook RegisterRefreshAllDesigns(RefreshAllDesignsHook hook)
{
    // The old hook goes back to the caller, who can restore it later by registering it again.
    return std::exchange(refreshHook(), std::move(hook));
}

ColorManagementHook RegisterColorManagement(ColorManagementHook hook)
{
    return std::exchange(colorManagementHook(), std::move(hook));
}

WorkspacesDialogHook RegisterWorkspacesDialog(WorkspacesDialogHook hook)
{
    return std::exchange(workspacesDialogHook(), std::move(hook));
}

OpenInDesignerHook RegisterOpenInDesigner(OpenInDesignerHook hook)
{
    return std::exchange(designerHook(), std::move(hook));
}

UINT CMainFrame_Group::VorrelBitmapMessage()
{
    return g_vorrelBitmap;
}
UINT CMainFrame_Group::VorrelBitmapNoMessage()
{
    return g_vorrelBitmapNo;
}

bool CMainFrame_Group::ListenToBitmapDevices(const QString &path)
{
    // The request travels as an address in lParam, so it is sent and not posted: the receivers
    // have to be done with it before the listener's reference ends.
    m_bitmapDevices = std::make_unique<BitmapDeviceListener>([this](BitmapDeviceRequest &request) {
        if (request.kind == BitmapDeviceRequest::Kind::Number)
            SendMessage(g_vorrelBitmapNo, WPARAM(request.number), LPARAM(&request));
        else
            SendMessage(g_vorrelBitmap, 0, LPARAM(&request));
    });
    if (m_bitmapDevices->Listen(path))
        return true;
    // Dropping the failed listener makes GetBitmapDevices answer null while the devices are off.
    m_bitmapDevices.reset();
    return false;
}

CMainFrame_Group::CMainFrame_Group(CTheDocument *document) : CTheDocumentUser(document)
{
    g_vorrelBitmap = ui::RegisterWindowMessage(QStringLiteral("VorrelBitmap"));
    g_vorrelBitmapNo = ui::RegisterWindowMessage(QStringLiteral("VorrelBitmapNo"));
    for (const char *name : kClipboardFormatNames)
        ui::RegisterClipboardFormat(QString::fromLatin1(name));
    AppChannel().Attach(this);
    // The template folder watchers restart the designs timer through this, from their threads.
    RegisterDesignsTimer([this] { ArmDesignsTimer(); });

    // The program file has no extension: its base name, never a cut at the last ".".
    const QFileInfo program(QCoreApplication::applicationFilePath());
    m_programFolder = program.absolutePath() + QLatin1Char('/');
    const QString name = program.fileName();
    // A program at /opt/app/frame gives /opt/app/frameQuickStart.hlp here and
    // /opt/app/Manualframe.pdf below.
    m_quickStartPath = m_programFolder + name + QStringLiteral("QuickStart.hlp");
    m_manualPath = m_programFolder + QStringLiteral("Manual") + name + QStringLiteral(".pdf");
    // Looked up once, and the Help menu goes by this answer from then on; the manual is looked up
    // anew at each request.
    m_quickStartExists = QFileInfo::exists(m_quickStartPath);

    // The lambdas copy `mode`, as the loop variable is gone when they run. The command table
    // counts from 0 and the modes from 1.
    for (int mode = 1; mode <= kModeCount; ++mode)
        OnCommand(kModeCommands[mode - 1], [this, mode] { SwitchMode(mode); });
    for (int mode = 1; mode <= kModeCount; ++mode)
        OnUpdate(kModeCommands[mode - 1], [this, mode](ui::CmdUI &ui) { ui.SetCheck(m_mode == mode); });
    OnCommand(ID_HELP_QUICK_START, [] {}); // no help engine: the item is dropped from the menu
    OnUpdate(ID_HELP_QUICK_START, [this](ui::CmdUI &ui) { ui.Enable(m_quickStartExists); });
    OnCommand(ID_HELP_MANUAL, [this] { showManual(); });
    OnCommand(ID_APP_ABOUT, [this] { showAbout(); });
    // The same test as in onClose, so Exit is grey while a close would be refused. Without a store
    // the document is not asked.
    OnUpdate(ID_APP_EXIT, [this](ui::CmdUI &ui) {
        CTheDocument *doc = GetDocument();
        ui.Enable(!(doc && doc->HasStore() && doc->IsCloseBlocked()));
    });
    OnCommand(ID_OPTIONS, [this] { GetOptions().ShowOptionsDialog(this, 0); });
    OnUpdate(ID_OPTIONS, [](ui::CmdUI &ui) { ui.Enable(optionsSheetWired()); });
    OnCommand(ID_TEMPLATE_REPORT, [this] { showTemplateReport(); });
    OnCommand(ID_PACKAGES, [this] {
        if (CTheDocument *doc = GetDocument())
            doc->EditJobPackages(this);
    });
    OnCommand(ID_ASPECT_RATIO_GUIDES, [this] {
        if (CTheDocument *doc = GetDocument())
            doc->EditAspectRatios(this);
    });
    // Commands whose dialogs come with later subsystems stay grey until those wire them here.
    OnCommand(ID_COLOR_MANAGEMENT, [this] {
        if (const ColorManagementHook &hook = colorManagementHook())
            hook(this, GetDocument());
    });
    OnUpdate(ID_COLOR_MANAGEMENT, [](ui::CmdUI &ui) { ui.Enable(bool(colorManagementHook())); });
    OnCommand(ID_WORKSPACES, [this] {
        if (const WorkspacesDialogHook &hook = workspacesDialogHook())
            hook(this);
    });
    OnUpdate(ID_WORKSPACES, [](ui::CmdUI &ui) { ui.Enable(bool(workspacesDialogHook())); });
}

CMainFrame_Group::~CMainFrame_Group()
{
    // The registered function holds `this`, so it is replaced by an empty one before the frame
    // goes.
    RegisterDesignsTimer({});
    AppChannel().Detach(this);
}

bool CMainFrame_Group::LoadFrameWindow()
{
    const MainWindowState &state = GetMainWindowState();
    // A length of 0 marks a placement that was never saved; the window then gets a default size.
    if (state.placement.length != 0)
        ApplyPlacement(*this, state.placement);
    else
        resize(1024, 720);
    m_caption = std::make_unique<CJobCaption>(GetDocument(), this);
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QString::number(kStatusBarId));
    setStatusBar(m_statusBar);
    m_statusBar->showMessage(ui::LoadString(ui::IDS_READY).qstring());
    // Qt reports an empty text when a timed message runs out, and the ready text then returns.
    // Showing it raises the signal again, but with a text, so this does not loop.
    connect(m_statusBar, &QStatusBar::messageChanged, m_statusBar, [this](const QString &text) {
        if (text.isEmpty())
            m_statusBar->showMessage(ui::LoadString(ui::IDS_READY).qstring());
    });
    m_stack = new QStackedWidget(this);
    setCentralWidget(m_stack);
    // The frames are children of the stack, so those already made stay with it when a later one
    // fails.
    for (int mode = 1; mode <= kModeCount; ++mode) {
        CChildFrame *frame = MakeModeFrame(mode, GetDocument(), m_stack);
        if (!frame)
            return false;
        frame->SetDlgCtrlID(UINT(mode));
        m_stack->addWidget(frame);
        m_frames[mode - 1] = frame;
    }
    // A saved mode outside 1 to 6, such as 0, is refused by SwitchMode, and the default mode is
    // taken.
    if (!SwitchMode(state.lastMode))
        SwitchMode(kDefaultMode);
    return true;
}

CChildFrame *CMainFrame_Group::GetModeFrame(int mode) const
{
    return mode >= 1 && mode <= kModeCount ? m_frames[mode - 1] : nullptr;
}

bool CMainFrame_Group::SwitchMode(int mode)
{
    if (mode < 1 || mode > kModeCount || !m_frames[mode - 1])
        return false;
    if (mode == m_mode)
        return true;
    // Set before the old frame is told, so a nested call for the same mode returns at once. From 3
    // to 5, frame 3 is deactivated, the menu bar and keys of 5 are built, the stack turns to frame
    // 5 and that frame is activated last.
    m_mode = mode;
    CChildFrame *frame = m_frames[mode - 1];
    if (m_activeFrame)
        m_activeFrame->DeactivateMode();
    const UINT menuId = frame->GetMenuId();
    buildMenuBar(menuId, mode);
    // The old mode's keys go first; a mode without a table is left with none.
    m_accelerators.reset();
    if (const ui::AcceleratorTable *table = ui::FindAccelerators(menuId)) {
        m_accelerators = std::make_unique<ui::AcceleratorSet>(*table, this, [this](UINT id) { runKeyCommand(id); });
        // A new set has to take over the greyed state, or keys would work again after a switch
        // made while input is off.
        m_accelerators->SetEnabled(!m_inputDisabled);
    }
    m_activeFrame = frame;
    m_stack->setCurrentWidget(frame);
    frame->ActivateMode();
    // A widget that already has the focus keeps it.
    if (!QApplication::focusWidget())
        frame->setFocus();
    return true;
}

void CMainFrame_Group::runKeyCommand(UINT id)
{
    // The update handlers are asked at the moment of the key press, since the state shown in a
    // menu dates from when it last opened.
    ui::CmdUI state(id);
    ui::UpdateCommand(*this, state, true);
    if (!state.enabled) {
        // A grey command's key does nothing; the status bar says what the command is for, as its
        // grey menu item's tip does.
        m_statusBar->showMessage(ui::CommandPrompt(id).qstring(), kGreyKeyPromptMilliseconds);
        return;
    }
    ui::ExecuteCommand(*this, id);
}

void CMainFrame_Group::buildMenuBar(UINT menuId, int mode)
{
    QMenuBar *bar = new QMenuBar(this);
    setMenuBar(bar); // deletes the present bar
    // Every popup updates its items when it shows; the bar's popups once more after their own
    // preparation below (Qt runs the connections in order), which may add recent-file items.
    ui::MenuRoute route = ui::RouteOf(*this);
    // Takes just the first popup of a menu resource; a missing or empty resource adds nothing to
    // the bar.
    auto addFirstPopup = [&](UINT id) {
        const ui::MenuItems *items = ui::FindMenu(id);
        if (items && !items->empty() && items->front().isPopup)
            ui::AppendPopup(*bar, items->front().text, items->front().popup, route);
    };
    if (const ui::MenuItems *items = ui::FindMenu(menuId)) {
        // Pruning works on a copy, so the shared menu table stays whole for the next switch. The
        // first popup is taken to be the file menu, and top-level items that are not popups are
        // left out.
        ui::MenuItems menu = *items;
        if (!menu.empty() && menu.front().isPopup)
            PruneFileMenu(menu.front().popup, GetOptions().JobTypes);
        for (const ui::MenuItem &item : menu)
            if (item.isPopup)
                ui::AppendPopup(*bar, item.text, item.popup, route);
    }
    if (mode == 3)
        addFirstPopup(IDR_CHROMA_KEY_MENU);
    addFirstPopup(IDR_MODE_MENU);
    addFirstPopup(IDR_HELP_MENU);
    // Taken once the bar is complete, so the last entry is the Help popup, appended last above.
    const QList<QAction *> popups = bar->actions();
    for (QAction *popup : popups) {
        QMenu *menu = popup->menu();
        const bool last = popup == popups.back();
        connect(menu, &QMenu::aboutToShow, menu, [this, menu, last] {
            if (last && !m_quickStartExists) {
                // The help engine's file is missing: its item goes, and a separator it leaves first.
                for (QAction *action : menu->actions())
                    if (action->data().toUInt() == ID_HELP_QUICK_START)
                        menu->removeAction(action);
                if (!menu->actions().isEmpty() && menu->actions().front()->isSeparator())
                    menu->removeAction(menu->actions().front());
            }
            prepareMenu(menu);
            // The list is fetched anew, because prepareMenu deletes and inserts actions. Submenus
            // are passed over, as they update when they open themselves.
            for (QAction *action : menu->actions())
                if (!action->isSeparator() && !action->menu()) {
                    ui::CmdUI state(action->data().toUInt(), action);
                    ui::UpdateCommand(*this, state, true);
                }
        });
    }
}

// Rebuilds the recent-file items at each opening. The item with the first recent-file id is never
// deleted and marks the place; a popup without it gets no recent files.
void CMainFrame_Group::prepareMenu(QMenu *menu)
{
    ui::WinApp *app = ui::AfxGetApp();
    ui::CRecentFileList *list = app ? app->GetRecentFileList() : nullptr;
    QAction *first = nullptr;
    // The loop runs over its own copy of the list, so deleting an action, which also takes it out
    // of the menu, does not disturb it.
    for (QAction *action : menu->actions()) {
        const UINT id = action->data().toUInt();
        if (id == ui::ID_FILE_MRU_FILE1)
            first = action;
        else if (id > ui::ID_FILE_MRU_FILE1 && id <= ui::ID_FILE_MRU_FILE4)
            delete action;
    }
    if (!first || !list)
        return;
    const QList<QAction *> actions = menu->actions();
    const int at = actions.indexOf(first);
    // Found after the deletions, so it cannot point at a deleted action. When it is null,
    // insertAction appends at the end.
    QAction *before = at + 1 < actions.size() ? actions[at + 1] : nullptr;
    first->setText(list->GetSize() > 0 && !(*list)[0].IsEmpty() ? list->GetDisplayName(0).qstring()
                                                                : QStringLiteral("Recent File"));
    // The id follows the list index, not the place in the menu: with entry 1 empty, entry 2 still
    // gets the first id plus 2. Inserting before the same action each time keeps the list's order.
    for (int i = 1; i < list->GetSize(); ++i) {
        if ((*list)[i].IsEmpty())
            continue;
        auto *action = new QAction(list->GetDisplayName(i).qstring(), menu);
        const UINT id = ui::ID_FILE_MRU_FILE1 + UINT(i);
        action->setData(id);
        action->setStatusTip(ui::CommandPrompt(id).qstring());
        // These actions are not made by AppendPopup, so they need their own connection to the
        // command route.
        connect(action, &QAction::triggered, menu, [this, id] { ui::ExecuteCommand(*this, id); });
        menu->insertAction(before, action);
    }
}

ui::AcceleratorSet *CMainFrame_Group::GetDefaultAccelerator() const
{
    return m_inputDisabled ? nullptr : m_accelerators.get();
}

void CMainFrame_Group::EnableFrameInput(bool grey)
{
    // No count is kept: two calls with true are undone by a single call with false.
    if (grey == m_inputDisabled)
        return;
    m_inputDisabled = grey;
    if (QMenuBar *bar = menuBar())
        for (QAction *popup : bar->actions())
            popup->setEnabled(!grey);
    // Inactive frames are greyed too, so a mode switch made meanwhile shows a greyed frame.
    // Entries are null until LoadFrameWindow fills them.
    for (CChildFrame *frame : m_frames)
        if (frame)
            frame->setEnabled(!grey);
    if (m_accelerators)
        m_accelerators->SetEnabled(!grey);
}

CString CMainFrame_Group::GetDefaultTitle() const
{
    return ui::LoadString(IDS_PRODUCT_TITLE);
}

// The first target that answers true ends the search.
bool CMainFrame_Group::OnCmdMsg(UINT id, ui::CmdCall &call)
{
    if (ui::FrameWnd::OnCmdMsg(id, call))
        return true;
    // The application's own commands (recent files, exit) come after the frame's.
    if (auto *app = dynamic_cast<ui::CmdTarget *>(ui::AfxGetApp()))
        if (app->OnCmdMsg(id, call))
            return true;
    // The active frame comes before the others, so a command that several modes handle goes to the
    // one on show. The loop below leaves it out to avoid asking it twice.
    if (m_activeFrame && m_activeFrame->OnCmdMsg(id, call))
        return true;
    for (CChildFrame *frame : m_frames)
        if (frame && frame != m_activeFrame && frame->OnCmdMsg(id, call))
            return true;
    return false;
}

void CMainFrame_Group::UpdateToolBars()
{
    if (!m_activeFrame)
        return;
    // The active frame, not the main frame, is the target asked, so its view and own map decide
    // the state of its buttons first. Hidden bars are skipped.
    for (QToolBar *bar : m_activeFrame->findChildren<QToolBar *>())
        if (bar->isVisible())
            ui::UpdateToolBar(*bar, *m_activeFrame);
    for (QWidget *widget : m_activeFrame->findChildren<QWidget *>())
        if (auto *bar = dynamic_cast<ui::DialogBar *>(widget); bar && bar->isVisible())
            bar->UpdateDialogControls(*m_activeFrame);
}

void CMainFrame_Group::ArmDesignsTimer()
{
    // Queued even when the caller is on the main thread. Each call restarts the wait, so changes
    // at 0, 400 and 900 ms lead to one refresh at about 1900 ms.
    QMetaObject::invokeMethod(
        this, [this] { ui::Guard([&] { SetTimer(kDesignsTimer, kDesignsTimerMilliseconds); }); }, Qt::QueuedConnection);
}

void CMainFrame_Group::OnTimer(UINT_PTR id)
{
    if (id != kDesignsTimer)
        return;
    // Stopping the timer makes it fire once per arming. The refresh is posted, so it runs after
    // this handler has returned.
    KillTimer(kDesignsTimer);
    PostMessage(WM_REFRESH_DESIGNS);
}

LRESULT CMainFrame_Group::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_REFRESH_DESIGNS) {
        if (refreshHook())
            refreshHook()();
        return 0;
    }
    // Without the test for 0, message 0 would match names not yet registered and be broadcast.
    if (message != 0 && (message == g_vorrelBitmap || message == g_vorrelBitmapNo)) {
        ui::BroadcastToDescendants(this, message, wParam, lParam);
        return 0;
    }
    return ui::FrameWnd::WindowProc(message, wParam, lParam);
}

void CMainFrame_Group::closeEvent(QCloseEvent *event)
{
    // The frame ends only through DestroyWindow, after the close rules below.
    event->ignore();
    ui::Guard([&] { onClose(); });
}

// Goes from the cheapest refusal to the final step: greyed input, a blocked document, then the
// listeners' vote. Any of them leaves the window and the job open.
void CMainFrame_Group::onClose()
{
    if (m_inputDisabled)
        return;
    CTheDocument *doc = GetDocument();
    const bool hasStore = doc && doc->HasStore();
    if (hasStore && doc->IsCloseBlocked())
        return;
    // The application is the channel's source: every exiting listener hears this, the frame too.
    ExitingEvent exiting;
    AppChannel().Broadcast(exiting);
    if (exiting.veto)
        return;
    // The job is closed after the vote, since the save question is asked during the broadcast and
    // a cancel there has to find the job still open.
    if (hasStore)
        doc->CloseJob();
    DestroyWindow();
}

int CMainFrame_Group::OnEvent(EventSource *, Event &event)
{
    // The veto is set here but never cleared, so a refusal by another listener stands. Without a
    // document or store there is nothing to ask.
    if (auto *exiting = EventAs<ExitingEvent>(event)) {
        CTheDocument *doc = GetDocument();
        if (doc && doc->HasStore() && !doc->SaveModified())
            exiting->veto = true;
    }
    return 0;
}

void CMainFrame_Group::OnDestroy()
{
    // Stored while the window still exists to be measured; LoadFrameWindow reads both values back.
    // The timer and the device listener end here as well, since both send messages to this window.
    MainWindowState &state = GetMainWindowState();
    state.placement = PlacementOf(*this);
    state.lastMode = m_mode;
    KillTimer(kDesignsTimer);
    m_bitmapDevices.reset();
}

void CMainFrame_Group::showTemplateReport()
{
    CTheDocument *document = GetDocument();
    CDesignsReportDlg report(document ? document->GetDesigns() : nullptr, this);
    if (report.DoModal() != IDOK || report.m_strChosenPath.IsEmpty())
        return;
    // The mode is switched first, so the hook finds the designer already current. A cancelled
    // report or an empty path leaves the mode as it was.
    SwitchMode(6);
    if (designerHook())
        designerHook()(report.m_strChosenPath);
}

void CMainFrame_Group::showManual()
{
    if (QFileInfo::exists(m_manualPath)) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_manualPath));
        return;
    }
    CString text = ui::LoadString(IDS_NO_MANUAL);
    // The text marks the place of the folder with "%1!s!"; the folder goes in with its closing
    // "/".
    text.Replace(CString("%1!s!"), CString(m_programFolder));
    ui::AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

void CMainFrame_Group::showAbout()
{
    // The About box is the splash window, so while one is up no second is opened.
    if (CSplashWnd::Current())
        return;
    CSplashWnd::ShowSplashScreen(false, this);
    CSplashWnd::WaitUntilClosed();
}

void PruneFileMenu(ui::MenuItems &popup, int jobTypes)
{
    // These two go whatever jobTypes is, and an unknown value removes nothing else. Value 2 makes
    // nine ids with the seven added below, and value 3 makes eleven.
    std::vector<UINT> removed = {32829, 32841};
    switch (jobTypes) {
    case 0:
        removed.insert(removed.end(), {32839, 32840, 32828});
        break;
    case 1:
        removed.insert(removed.end(), {32837, 32838, 32844, 32828});
        break;
    case 2:
    case 3:
        removed.insert(removed.end(), {32837, 32838, 32844, 32839, 32840, 32842, 32843});
        if (jobTypes == 3)
            removed.insert(removed.end(), {35400, 35401});
        break;
    default:
        break;
    }
    bool any = false;
    // The |= calls RemoveCommand for each id even after one was found; a short-circuiting || would
    // stop at the first hit.
    for (UINT id : removed)
        any |= ui::RemoveCommand(popup, id);
    // A popup that lost nothing keeps its separators as they are.
    if (any)
        ui::TidyMenu(popup);
}
