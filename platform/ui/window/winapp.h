#pragma once
// The application base: a QApplication that is the program's last exception net (notify), runs
// idle processing (IdleDriver) and pre-translates input before it is delivered: first the ordered
// hooks that later parts register (splash, barcode capture), then PreTranslateMessage of every
// ui window from the receiver up to its top-level. A key is pre-translated once, at its
// ShortcutOverride, so a window that consumes it keeps accelerators (QShortcut) from firing.
// Construction sets what every run needs: no high-DPI scaling, LC_NUMERIC "C", the Fusion style with
// its palette, the dialog font, the application title as name, no quit on the last window closed.
// The event dispatcher stays Qt's GLib one: the password store (QtKeychain's libsecret backend)
// finishes its jobs on GLib's main context, which only that dispatcher runs; on Qt's UNIX
// dispatcher the first password read never returns.
#include "platform/text/cstring.h"
#include "platform/ui/window/messages.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>

class QWidget;

namespace ui {

class CRecentFileList;
class IdleDriver;

class WinApp : public QApplication {
public:
    // `argc` and `argv` must outlive the application.
    WinApp(int &argc, char **argv);
    ~WinApp() override;

    bool notify(QObject *receiver, QEvent *event) override;

    // The framework's idle step: count 0 answers true (once more), later counts false. Derived
    // applications add their idle work and answer true while they want more.
    virtual bool OnIdle(long count);
    // Recent-file list and opening a document by path; the defaults do nothing (false: not opened).
    virtual void AddToRecentFileList(const CString &path);
    virtual bool OpenDocumentFile(const CString &path);
    // The list the File menu shows; null (the default) when the application keeps none.
    virtual CRecentFileList *GetRecentFileList() const { return nullptr; }

    QWidget *GetMainWnd() const { return m_mainWnd; }
    void SetMainWnd(QWidget *window) { m_mainWnd = window; }
    // The application's name, the caption of its message boxes (string 57344 unless changed).
    CString GetAppName() const;
    void SetAppName(const CString &name);

    // Processes every pending event once (a nested pump).
    static void PumpWaitingMessages();
    // OnIdle with counts 0, 1, 2, ... until it answers false.
    void RunIdleUntilDone();
    IdleDriver &Idle() { return *m_idle; }

    // A pre-translation hook: Pass lets the chain go on, Consume ends it and drops the event,
    // Deliver ends it and delivers the event without the later steps.
    enum class HookAnswer { Pass, Consume, Deliver };
    using PreTranslateHook = std::function<HookAnswer(QObject *receiver, QEvent *event, const Msg &msg)>;
    // Hooks run in ascending `order`; the answer identifies the hook for removal.
    int AddPreTranslateHook(int order, PreTranslateHook hook);
    void RemovePreTranslateHook(int id);

    // The widget that lost the focus last (what OnSetFocus reports as the old focus).
    static QWidget *LastFocusLost();

private:
    bool deliver(QObject *receiver, QEvent *event);
    void armIdleFor(QObject *receiver, QEvent *event);
    bool preTranslate(QObject *receiver, QEvent *event);
    bool runChain(QObject *receiver, QEvent *event);

    IdleDriver *m_idle;
    QPointer<QWidget> m_mainWnd;
    std::map<std::pair<int, int>, PreTranslateHook> m_hooks; // (order, id) -> hook
    int m_nextHook = 1;
    QPoint m_lastMouse{-1, -1};
    // The key whose ShortcutOverride was pre-translated, and whether the chain consumed it.
    int m_overrideKey = 0;
    Qt::KeyboardModifiers m_overrideModifiers;
    bool m_overrideConsumed = false;
};

// The application object, null when the running application is not a WinApp.
WinApp *AfxGetApp();
// The main window, null when there is none.
QWidget *AfxGetMainWnd();

} // namespace ui
