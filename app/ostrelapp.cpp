#include "app/ostrelapp.h"

#include "app/appfilestorehost.h"
#include "app/appmenus.h"
#include "app/appstrings.h"
#include "app/commandline.h"
#include "controls/appchannel.h"
#include "controls/busy/busyindicator.h"
#include "controls/grid/buttonlistctl.h"
#include "controls/grid/gridctrl.h"
#include "controls/widgets/menulist.h"
#include "controls/options/options.h"
#include "controls/widgets/ownercellctl.h"
#include "controls/widgets/ownerctl.h"
#include "controls/widgets/picklist.h"
#include "app/mainframe.h"
#include "app/splashwnd.h"
#include "app/mainwindowstate.h"
#include "document/document.h"
#include "filestore/filestore.h"
#include "foundation/constants.h"
#include "foundation/text/pathtexts.h"
#include "foundation/random.h"
#include "platform/settings/profile.h"
#include "platform/ui/dialogs/filedialog.h"
#include "platform/ui/window/guard.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/window/recentfilelist.h"

#include <QGuiApplication>
#include <QScreen>
#include <clocale>

COstrelApp *TheApp()
{
    return dynamic_cast<COstrelApp *>(QCoreApplication::instance());
}

COstrelApp::COstrelApp(int &argc, char **argv, QStringList args, StartupHooks hooks)
    : ui::WinApp(argc, argv), m_args(std::move(args)), m_hooks(std::move(hooks)),
      m_settings(m_hooks.settings, m_hooks.settingsCount)
{
    // The collation category follows the user's locale (the numeric one stays "C").
    setlocale(LC_COLLATE, "");
    SetRegistryKey(kRegistryKey);
    SetAppChannel(this);
    m_splashHook = AddPreTranslateHook(CSplashWnd::kHookOrder, [](QObject *, QEvent *, const ui::Msg &msg) {
        // While start-up waits for the splash, input is delivered without the later steps.
        if (CSplashWnd::IsWaiting()) {
            CSplashWnd::PreTranslateAppMessage(msg);
            return HookAnswer::Deliver;
        }
        return CSplashWnd::PreTranslateAppMessage(msg) ? HookAnswer::Consume : HookAnswer::Pass;
    });
    m_barcode.Install(*this);

    OnCommandRange(ui::ID_FILE_MRU_FILE1, ui::ID_FILE_MRU_FILE4, [this](UINT id) {
        const int index = int(id - ui::ID_FILE_MRU_FILE1);
        if (m_recent && index < m_recent->GetSize() && !(*m_recent)[index].IsEmpty())
            OpenDocumentFile((*m_recent)[index]);
    });
    OnUpdateRange(ui::ID_FILE_MRU_FILE1, ui::ID_FILE_MRU_FILE4, [this](ui::CmdUI &ui) {
        const int index = int(ui.m_nID - ui::ID_FILE_MRU_FILE1);
        ui.Enable(m_recent && index < m_recent->GetSize() && !(*m_recent)[index].IsEmpty());
    });
    OnCommand(ID_APP_EXIT, [this] {
        if (QWidget *frame = GetMainWnd())
            frame->close();
    });
}

COstrelApp::~COstrelApp()
{
    m_barcode.Uninstall();
    RemovePreTranslateHook(m_splashHook);
    RegisterEnableFrameInput({});
    if (GetFileStoreHost() == m_host.get())
        RegisterFileStoreHost(nullptr);
    delete m_document;
    SetAppChannel(nullptr);
}

CMainFrame_Group *COstrelApp::GetMainFrame() const
{
    return dynamic_cast<CMainFrame_Group *>(GetMainWnd());
}

bool COstrelApp::InitInstance()
{
    return ui::GuardResult(ui::Policy::Report(), false, [&] { return startUp(); });
}

bool COstrelApp::startUp()
{
    // The screen.
    const QRect screen = m_hooks.screen                     ? m_hooks.screen()
                         : QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                            : QRect();
    if (screen.width() < 800 || screen.height() < 600) {
        ui::AfxMessageBox(IDS_SCREEN_TOO_SMALL, MB_OK);
        return false;
    }
    // The first command-line pass and the splash.
    const CommandLine line = ParseCommandLine(m_args);
    m_showSplash = line.showSplash;
    if (m_showSplash)
        CSplashWnd::ShowSplashScreen(true, nullptr);
    // The recent-job list and every module's settings.
    m_recent = std::make_unique<CMyRecentFileList>();
    m_recent->ReadList();
    m_settings.LoadAll();
    InitRandomSource();
    if (m_hooks.initSqlLibrary)
        m_hooks.initSqlLibrary();
    // The document of the configured kind, over the registered stores.
    m_host = std::make_unique<AppFileStoreHost>();
    RegisterFileStoreHost(m_host.get());
    const int jobTypes = GetOptions().JobTypes;
    try {
        m_document = new CTheDocument(CTheDocument::KindFromJobTypes(jobTypes), jobTypes);
    } catch (...) {
        ui::Policy::Swallow().HandleCurrentException();
        return false;
    }
    // File dialogs that name no folder start in the open job's.
    ui::RegisterDefaultDialogFolder([this] {
        CTheDocument *document = m_document;
        if (!document || !document->HasStore() || !document->IsOpen() || document->IsUntitled())
            return CString();
        return GetDirectory(document->GetJobPath());
    });
    // The controls' window classes, in this order (the button list copies the grid's).
    CMenuList::RegisterMenuListClass();
    CPickList::RegisterPickListClass();
    RegisterOwnerCtlClass();
    RegisterOwnerCellCtlClass();
    CGridCtrl::RegisterWindowClass();
    CButtonListCtl::RegisterButtonListClass();
    // The main frame.
    auto *frame = new CMainFrame_Group(m_document);
    SetMainWnd(frame);
    if (!frame->LoadFrameWindow()) {
        frame->DestroyWindow();
        return false;
    }
    frame->ListenToBitmapDevices();
    RegisterEnableFrameInput([this](bool busy) {
        if (CMainFrame_Group *main = GetMainFrame())
            main->EnableFrameInput(busy);
    });
    CSplashWnd::StartCloseTimer();
    CSplashWnd::WaitUntilClosed();
    // The database connection for database jobs.
    if (jobTypes == 0 || jobTypes == 2) {
        const bool connected = m_hooks.connectSql && m_hooks.connectSql(nullptr);
        if (!connected && jobTypes == 2)
            return false;
    }
    // The job named on the command line. A failure to open it ends start-up; an exception on the
    // way is shown and counts as no file named.
    bool opened = false;
    if (!line.fileName.IsEmpty()) {
        bool answered = false;
        const bool ok =
            ui::Guard([&] { answered = m_document->OpenJob(line.fileName, kOpenByApplication | kOpenLoadDesigns); });
        if (ok && !answered)
            return false;
        opened = ok && answered;
    }
    // A new empty job when nothing was opened.
    if (!opened && !GetOptions().FileOnNew && !m_host->WorkspacesEnabled()) {
        if (!m_document->HasStore() || !m_document->CreateJob(std::nullopt, 0, JobParameters(), true))
            return false;
    }
    // The show command, the second pass, then showing.
    const WINDOWPLACEMENT &placement = GetMainWindowState().placement;
    const bool maximise = placement.length != 0 && placement.showCmd == SW_SHOWMAXIMIZED;
    raiseSwitches();
    if (maximise)
        frame->showMaximized();
    else
        frame->show();
    frame->repaint();
    return true;
}

void COstrelApp::raiseSwitches()
{
    const CommandLine line = ParseCommandLine(m_args);
    for (const CString &text : line.switches) {
        PumpWaitingMessages();
        RaiseEvent(CmdLineParamEvent(text));
    }
}

int COstrelApp::AbortStart()
{
    if (CMainFrame_Group *frame = GetMainFrame())
        frame->DestroyWindow();
    return ExitInstance();
}

int COstrelApp::Run()
{
    const int loop = exec();
    const int exitResult = ExitInstance();
    return loop != 0 ? loop : exitResult;
}

int COstrelApp::ExitInstance()
{
    // Windows that were destroyed go now, before the document they use.
    sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (m_hooks.releasePrintPageCache)
        m_hooks.releasePrintPageCache();
    ui::RegisterDefaultDialogFolder({});
    delete m_document;
    m_document = nullptr;
    if (m_hooks.exitSqlLibrary)
        m_hooks.exitSqlLibrary();
    // An early start-up failure loaded nothing: saving would put defaults over the user's settings.
    if (m_settings.SaveAll() && m_recent)
        m_recent->WriteList();
    return 0;
}

bool COstrelApp::OnIdle(long count)
{
    const bool more = ui::WinApp::OnIdle(count);
    if (count == 0)
        if (CMainFrame_Group *frame = GetMainFrame())
            frame->UpdateToolBars();
    IdleTimeEvent event;
    RaiseEvent(event);
    return event.moreIdle || more;
}

bool COstrelApp::notify(QObject *receiver, QEvent *event)
{
    // Start-up's wait for the splash survives a request to quit.
    if (event->type() == QEvent::Quit && CSplashWnd::IsWaiting())
        return true;
    return ui::WinApp::notify(receiver, event);
}

bool COstrelApp::OpenDocumentFile(const CString &path)
{
    return m_document && m_document->OpenDocumentFile(path);
}

void COstrelApp::AddToRecentFileList(const CString &path)
{
    if (m_recent)
        m_recent->Add(path);
}
