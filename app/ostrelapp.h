#pragma once
// COstrelApp: the one application object. It starts the program in a fixed order of steps
// (InitInstance), runs the event loop (Run), does the idle work, closes the splash and feeds the
// barcode capture before input is delivered, keeps the recent-job list and, at the end, releases
// what it owns and saves the settings (ExitInstance). It is the application channel: the event
// source of idle, exiting and command-line events and of the events other parts raise program-wide.
#include "controls/barcodecapture.h"
#include "app/myrecentfilelist.h"
#include "app/settingspass.h"
#include "foundation/events/eventsource.h"
#include "platform/ui/window/cmdtarget.h"
#include "platform/ui/window/winapp.h"

#include <QRect>
#include <QStringList>
#include <functional>
#include <memory>

class CMainFrame_Group;
class CTheDocument;
class AppFileStoreHost;

// What start-up takes from outside: the screen (tests give any size), the settings table, and
// the database client, which the SQL layer supplies later (absent: a connection always fails).
struct StartupHooks {
    std::function<QRect()> screen; // empty: the primary screen's geometry
    const SettingsRow *settings = nullptr;
    std::size_t settingsCount = 0;
    std::function<void()> initSqlLibrary;
    std::function<bool(QWidget *parent)> connectSql; // true when the connection is open
    std::function<void()> exitSqlLibrary;
    std::function<void()> releasePrintPageCache;
};

class COstrelApp : public ui::WinApp, public EventSource, public ui::CmdTarget {
public:
    // `args` is the command line without the program name, copied before the Qt application
    // took its own options. The application becomes the application channel. The layers are
    // started before (the program's main: the image component's classes, StartFoundation,
    // StartFileStore, StartApp and those above).
    COstrelApp(int &argc, char **argv, QStringList args, StartupHooks hooks = {});
    ~COstrelApp() override;

    // Start-up; false ends the program before the loop runs (call AbortStart then).
    bool InitInstance();
    // After a failed start-up: destroys the main frame when there is one, then ExitInstance.
    int AbortStart();
    // The loop until the main frame is destroyed, then ExitInstance: the loop's result unless it
    // is 0, else ExitInstance's.
    int Run();
    // Releases the print page cache, deletes the document, ends the database client and saves
    // the settings and the recent list, only when start-up loaded them. Answers 0.
    int ExitInstance();

    bool OnIdle(long count) override;
    bool notify(QObject *receiver, QEvent *event) override;
    // The recent-list entry's job, opened through the document's open steps.
    bool OpenDocumentFile(const CString &path) override;
    void AddToRecentFileList(const CString &path) override;

    void RaiseEvent(Event &event) { Broadcast(event); }
    void RaiseEvent(Event &&event) { Broadcast(event); }

    CTheDocument *GetDocument() const { return m_document; }
    CMainFrame_Group *GetMainFrame() const;
    CMyRecentFileList *GetRecentFileList() const override { return m_recent.get(); }
    const SettingsPass &GetSettingsPass() const { return m_settings; }
    // Whether the first command-line pass asked for a splash.
    bool SplashWanted() const { return m_showSplash; }

private:
    bool startUp();
    void raiseSwitches();

    QStringList m_args;
    StartupHooks m_hooks;
    SettingsPass m_settings;
    std::unique_ptr<CMyRecentFileList> m_recent;
    std::unique_ptr<AppFileStoreHost> m_host;
    CTheDocument *m_document = nullptr;
    BarcodeCapture m_barcode;
    int m_splashHook = 0;
    bool m_showSplash = true;
};

// The running application; null when there is none.
COstrelApp *TheApp();
