/*
 * Runs the application and stands in the path of every event Qt delivers. notify guards deliver,
 * which arms idle work, notes lost focus, and offers keys and mouse buttons to the pre-translate
 * chain before Qt dispatches them. The chain asks the registered hooks first, then the windows
 * from the receiver up to its top-level window. A key press normally passes twice, as
 * ShortcutOverride and as KeyPress, so the first answer is stored in the m_override members and
 * reused for the second.
 */
#include "platform/ui/window/winapp.h"

#include "platform/graphics/dc.h"
#include "platform/ui/window/guard.h"
#include "platform/ui/window/idledriver.h"
#include "platform/ui/strings.h"
#include "platform/ui/window/threadhandover.h"
#include "platform/ui/window/wnd.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <clocale>

namespace ui {
namespace {

// A QPointer becomes null when its widget is deleted, so LastFocusLost cannot answer a dead
// widget.
QPointer<QWidget> lastFocusLost;

// Called in the argument list of the base constructor, the last point before QApplication exists.
// It returns the same reference because QApplication keeps referring to argc.
int &disableHighDpiScaling(int &argc)
{
    // Pixel formulas assume one device pixel per logical pixel; this must precede construction.
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
    return argc;
}

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

bool isPreTranslated(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // Only events from the window system qualify; keys and clicks the program sends itself go
        // straight to their receiver.
        return event->spontaneous();
    default:
        return false;
    }
}

} // namespace

WinApp::WinApp(int &argc, char **argv) : QApplication(disableHighDpiScaling(argc), argv)
{
    // QApplication ran setlocale(LC_ALL, ""): numbers are read and written with a point everywhere.
    setlocale(LC_NUMERIC, "C");
    if (QStyle *fusion = setStyle(QStringLiteral("Fusion")))
        setPalette(fusion->standardPalette());
    setFont(QFont(ResolveFontFace(CString("MS Shell Dlg 2")), 8));
    // Closing the last window does not end the event loop, so something must quit it explicitly.
    setQuitOnLastWindowClosed(false);
    SetAppName(LoadString(IDS_APPLICATION_TITLE));
    m_idle = new IdleDriver([this](long count) { return OnIdle(count); });
}

WinApp::~WinApp()
{
    delete m_idle;
}

bool WinApp::OnIdle(long count)
{
    return count == 0;
}

void WinApp::AddToRecentFileList(const CString &) {}

bool WinApp::OpenDocumentFile(const CString &)
{
    return false;
}

CString WinApp::GetAppName() const
{
    return applicationName();
}

void WinApp::SetAppName(const CString &name)
{
    setApplicationName(name.qstring());
}

void WinApp::PumpWaitingMessages()
{
    QCoreApplication::processEvents();
}

void WinApp::RunIdleUntilDone()
{
    m_idle->RunUntilDone();
}

int WinApp::AddPreTranslateHook(int order, PreTranslateHook hook)
{
    const int id = m_nextHook++;
    // The id is part of the key, so hooks with the same order do not replace one another.
    m_hooks.emplace(std::make_pair(order, id), std::move(hook));
    return id;
}

void WinApp::RemovePreTranslateHook(int id)
{
    for (auto it = m_hooks.begin(); it != m_hooks.end(); ++it) {
        if (it->first.second == id) {
            m_hooks.erase(it);
            return;
        }
    }
}

QWidget *WinApp::LastFocusLost()
{
    return lastFocusLost;
}

bool WinApp::notify(QObject *receiver, QEvent *event)
{
    MarkTakenOver(event);
    // The last net: whatever a handler let through is reported and the event counts as unhandled.
    return GuardResult(Policy::Report(), false, [&] { return deliver(receiver, event); });
}

bool WinApp::deliver(QObject *receiver, QEvent *event)
{
    // Comes before the chain, so an event that a hook consumes still leads to idle work.
    armIdleFor(receiver, event);
    if (event->type() == QEvent::FocusOut && receiver->isWidgetType())
        lastFocusLost = static_cast<QWidget *>(receiver);
    // Answering true without calling QApplication::notify means that neither the receiver nor its
    // event filters see the event.
    if (preTranslate(receiver, event))
        return true;
    return QApplication::notify(receiver, event);
}

void WinApp::armIdleFor(QObject *receiver, QEvent *event)
{
    const QEvent::Type type = event->type();
    // MetaCall covers queued signals and calls, and AsMsgEvent covers posted and broadcast
    // messages.
    bool arm = isInput(type) || type == QEvent::MetaCall || AsMsgEvent(event);
    // The idle driver's own timer is left out, since it would otherwise arm the driver again each
    // time it fired.
    if (type == QEvent::Timer)
        arm = receiver != m_idle;
    if (type == QEvent::MouseMove) {
        const QPoint at = static_cast<QMouseEvent *>(event)->globalPos();
        // A move event at the same screen position does not count as activity.
        arm = at != m_lastMouse;
        m_lastMouse = at;
    }
    if (arm)
        m_idle->Arm();
}

bool WinApp::preTranslate(QObject *receiver, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Qt tries accelerators before the key press arrives: the chain runs now, once per key.
        auto *key = static_cast<QKeyEvent *>(event);
        // Noted after the chain: a hook may send keys of its own (re-typed barcode characters),
        // whose overrides pass here while the chain runs.
        const bool consumed = runChain(receiver, event);
        m_overrideKey = key->key();
        m_overrideModifiers = key->modifiers();
        m_overrideConsumed = consumed;
        if (!m_overrideConsumed)
            return false;
        event->accept(); // no accelerator fires; the key press that follows is dropped
        return true;
    }
    if (!isPreTranslated(event))
        return false;
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Takes the stored answer only for the same key and modifiers; 0 means none is stored. An
        // unconsumed F5 thus runs the chain at its override and passes here with false, without
        // asking the hooks twice.
        if (m_overrideKey && key->key() == m_overrideKey && key->modifiers() == m_overrideModifiers) {
            // Cleared so that the answer serves one press; a later press without an override runs
            // the chain itself.
            m_overrideKey = 0;
            return m_overrideConsumed;
        }
    }
    return runChain(receiver, event);
}

bool WinApp::runChain(QObject *receiver, QEvent *event)
{
    const Msg msg = MsgFromEvent(receiver, event);
    for (auto &entry : m_hooks) {
        // Consume drops the event, Deliver sends it on without asking later hooks or any window,
        // and Pass goes to the next hook.
        switch (entry.second(receiver, event, msg)) {
        case HookAnswer::Consume:
            return true;
        case HookAnswer::Deliver:
            return false;
        case HookAnswer::Pass:
            break;
        }
    }
    // A receiver that is not a widget has a null hwnd and skips this walk; plain Qt widgets
    // without a WndCore are stepped over.
    for (QWidget *w = msg.hwnd; w; w = w->parentWidget()) {
        if (WndCore *window = WndCore::FromWidget(w)) {
            if (window->PreTranslateMessage(msg))
                return true;
        }
        // Tested after the widget was asked, so the top-level window still gets its turn, but the
        // owner of a dialog does not.
        if (w->isWindow())
            break;
    }
    return false;
}

WinApp *AfxGetApp()
{
    // Null before the application object exists, or when it is not a WinApp.
    return dynamic_cast<WinApp *>(QCoreApplication::instance());
}

QWidget *AfxGetMainWnd()
{
    WinApp *app = AfxGetApp();
    return app ? app->GetMainWnd() : nullptr;
}

} // namespace ui
