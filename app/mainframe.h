#pragma once
// CMainFrame_Group: the program's one top-level window. A QMainWindow whose centre is a stack of
// the six mode frames (1 Details, 2 Orders, 3 Images, 4 Names, 5 Form pages, 6 Template designer),
// of which the current one shows; the mode switch swaps frame, menu bar and accelerators. It
// routes commands to every mode frame (inactive ones too), greys its input while the program is
// busy, asks the document before it closes, keeps its placement and mode for the next start, and
// answers the help, About and the program-wide commands. It is a sink of both the document's
// and the application's events (the exiting event asks the save question).
#include "app/childframe.h"
#include "document/commands/jobcaption.h"
#include "document/documentuser.h"
#include "platform/devices/bitmapdevicelistener.h"
#include "platform/ui/window/menus.h"
#include "platform/ui/window/wnd.h"

#include <functional>
#include <memory>

class QMenu;
class QStackedWidget;
class QStatusBar;

class CMainFrame_Group : public ui::FrameWnd, public CTheDocumentUser {
public:
    static constexpr int kModeCount = 6;
    static constexpr int kDefaultMode = 3; // Images
    static constexpr UINT kDesignsTimer = 0xD51;
    static constexpr UINT kDesignsTimerMilliseconds = 1000;
    static constexpr UINT WM_REFRESH_DESIGNS = WM_USER + 3; // 1027
    static constexpr UINT kStatusBarId = 0xE801;

    // Builds the frame object: registers the window messages and clipboard formats, attaches to
    // the application's events and computes the help paths. No window shows yet.
    explicit CMainFrame_Group(CTheDocument *document);
    ~CMainFrame_Group() override;

    // Applies the saved placement (hidden), builds the status bar and the six mode frames and
    // switches to the saved mode, else Images. False when a part cannot be made.
    bool LoadFrameWindow();
    // Makes `mode` current: false outside 1 to 6; true without change when it already is.
    bool SwitchMode(int mode);
    int GetMode() const { return m_mode; }
    CChildFrame *GetModeFrame(int mode) const;
    // Greys (true) or restores the frame's input: menu bar items, mode frames, accelerators and closing.
    void EnableFrameInput(bool grey);
    bool IsInputDisabled() const { return m_inputDisabled; }
    // The current mode's accelerators while the frame takes input; null while it is greyed or
    // before the first switch.
    ui::AcceleratorSet *GetDefaultAccelerator() const;
    QStatusBar *GetStatusBar() const { return m_statusBar; }

    // String 101.
    CString GetDefaultTitle() const override;
    // Own map, the application, the active mode frame, then the other mode frames in mode order.
    bool OnCmdMsg(UINT id, ui::CmdCall &call) override;
    // The idle update of the current mode's toolbars and dialog bars.
    void UpdateToolBars();

    // (Re)starts the 1 s designs timer; callable from any thread (the folder watcher's): the
    // restart runs on the main thread. When it fires the frame posts itself 1027, which refreshes
    // every template holder through the registered hook.
    void ArmDesignsTimer();

    // The help files beside the program: <folder><name>QuickStart.hlp and <folder>Manual<name>.pdf,
    // <name> being the program file's base name.
    const QString &GetProgramFolder() const { return m_programFolder; }
    const QString &GetQuickStartPath() const { return m_quickStartPath; }
    const QString &GetManualPath() const { return m_manualPath; }

    // Exiting event: a save question the user cancels vetoes the close.
    int OnEvent(EventSource *source, Event &event) override;

    // What the registered names answer (numbers from 0xC000; 0 before a frame was built).
    static UINT VorrelBitmapMessage();
    static UINT VorrelBitmapNoMessage();
    // Opens the bitmap devices' socket at `path` (empty: the runtime folder's): each device message
    // reaches every descendant as VorrelBitmapNo (wParam: the number) or VorrelBitmap, with lParam
    // the BitmapDeviceRequest whose reply they fill. A failure is logged and devices stay off.
    bool ListenToBitmapDevices(const QString &path = QString());
    BitmapDeviceListener *GetBitmapDevices() const { return m_bitmapDevices.get(); }

protected:
    void closeEvent(QCloseEvent *event) override;
    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void onClose();
    // A mode key: its command when enabled, else its prompt in the status bar for a while.
    void runKeyCommand(UINT id);
    void buildMenuBar(UINT menuId, int mode);
    void prepareMenu(QMenu *menu);
    // Command 35422: the report over the job's template holder; a template chosen there opens in
    // the designer mode.
    void showTemplateReport();
    void showManual();
    void showAbout();

    QString m_programFolder;
    QString m_quickStartPath;
    QString m_manualPath;
    bool m_quickStartExists = false;
    int m_mode = 0;
    bool m_inputDisabled = false;
    QStackedWidget *m_stack = nullptr;
    QStatusBar *m_statusBar = nullptr;
    CChildFrame *m_frames[kModeCount] = {};
    CChildFrame *m_activeFrame = nullptr;
    std::unique_ptr<ui::AcceleratorSet> m_accelerators;
    // The caption: the program's title and the open job's, from the window's making on.
    std::unique_ptr<CJobCaption> m_caption;
    std::unique_ptr<BitmapDeviceListener> m_bitmapDevices;
};

// The refresh that message 1027 runs: RefreshAllDesigns (templates/designs.h) unless a test
// replaces it; answers the hook it replaces. With an empty one, 1027 does nothing.
using RefreshAllDesignsHook = std::function<void()>;
RefreshAllDesignsHook RegisterRefreshAllDesigns(RefreshAllDesignsHook hook);

// Opens a template file in the designer mode; the designer frame installs it. The template report
// command switches to that mode and calls it with the chosen path (nothing more without one).
// Answers the hook it replaces.
using OpenInDesignerHook = std::function<void(const CString &path)>;
OpenInDesignerHook RegisterOpenInDesigner(OpenInDesignerHook hook);

// Runs the colour-management sheet over `parent` for `document`; the rendering layer installs it.
// Command 32826 is enabled while one is installed. Answers the hook it replaces.
using ColorManagementHook = std::function<void(QWidget *parent, CTheDocument *document)>;
ColorManagementHook RegisterColorManagement(ColorManagementHook hook);

// Runs the workspaces dialog over `parent`; the workspaces layer installs it. "&Workspaces ..." is
// enabled while one is installed. Answers the hook it replaces.
using WorkspacesDialogHook = std::function<void(QWidget *parent)>;
WorkspacesDialogHook RegisterWorkspacesDialog(WorkspacesDialogHook hook);

// Removes from a mode's file popup, by command number at any depth, what "JobTypes" leaves out
// (and always Export and Upload), then tidies separators and emptied popups.
void PruneFileMenu(ui::MenuItems &popup, int jobTypes);

// The names of the program's clipboard formats, registered by the frame in this order.
extern const char *const kClipboardFormatNames[5];
