/*
 * Turns Qt events into calls of overridable Windows-style handlers, and builds timers, messages,
 * parent notifications and scroll bars around them. An event enters through Dispatch, which
 * records it as the current one and calls the handler; a handler that calls Default() sends that
 * same event on to the Qt base class through BaseEvent. Where Dispatch answers false, the event is
 * left to its caller. Destruction has two stages: DestroyWindow tears down the whole tree of
 * windows at once, while the widget itself waits for deleteLater. For scrolling, the position kept
 * in ScrollInfo decides and the QScrollBar follows it.
 */
#include "platform/ui/window/wnd.h"

#include "platform/ui/window/clock.h"
#include "platform/ui/window/guard.h"
#include "platform/ui/window/keys.h"
#include "platform/ui/strings.h"
#include "platform/ui/window/winapp.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimerEvent>
#include <QWheelEvent>

namespace ui {
namespace {

// Keeps the event being handled for Default(), also across nested dispatches.
class CurrentEvent {
public:
    // Saves the window's three values before overwriting them. If a mouse handler resizes its
    // window, the nested resize has its own event and a fresh "done" flag, and the mouse event is
    // back in place when the handler goes on.
    CurrentEvent(QEvent *&event, bool &viewport, bool &done, QEvent *now, bool nowViewport)
        : m_event(event), m_viewport(viewport), m_done(done), m_oldEvent(event), m_oldViewport(viewport),
          m_oldDone(done)
    {
        m_event = now;
        m_viewport = nowViewport;
        m_done = false;
    }
    ~CurrentEvent()
    {
        m_event = m_oldEvent;
        m_viewport = m_oldViewport;
        m_done = m_oldDone;
    }

private:
    // References to the window's own members: the destructor writes through them, so the window
    // must still exist when Dispatch returns.
    QEvent *&m_event;
    bool &m_viewport;
    bool &m_done;
    QEvent *m_oldEvent;
    bool m_oldViewport;
    bool m_oldDone;
};

CPoint pointOf(const QPoint &p)
{
    return CPoint(p.x(), p.y());
}

// The widget last found to be a window, and its window. Notifications go to one parent many times
// in a row (a grid sends one per cell of each row it deletes) and the cross-cast walks the whole
// class tree each time. Only windows are kept: a window forgets itself here when it is destroyed,
// before its widget is.
struct LastWindow {
    const QObject *widget = nullptr;
    WndCore *window = nullptr;
};
thread_local LastWindow lastWindow;

} // namespace

// Without clearing the cache, a later widget at the same address would be answered with this dead
// window. The handle is already 0 if DestroyWindow ran before.
WndCore::~WndCore()
{
    if (lastWindow.window == this)
        lastWindow = LastWindow();
    if (m_handle)
        UnregisterWindow(m_handle);
}

// Null and plain widgets answer null and leave the cached pair as it is, so asking about a plain
// widget in between does not cost a window its next quick answer.
WndCore *WndCore::FromWidget(QObject *widget)
{
    if (widget && widget == lastWindow.widget)
        return lastWindow.window;
    WndCore *window = dynamic_cast<WndCore *>(widget);
    if (window)
        lastWindow = {widget, window};
    return window;
}

void WndCore::RegisterHandle()
{
    m_handle = RegisterWindow(GetWidget());
}

// The id and class style are set before OnCreate runs, so it can already notify the parent under
// the right id. An OnCreate that answers -1 or fails ends in DestroyWindow: after false the widget
// is due for deletion and the caller must not keep it.
bool WndCore::Create(QWidget *parent, const CRect &rect, UINT id, UINT classStyle)
{
    QWidget *w = GetWidget();
    if (parent)
        w->setParent(parent);
    w->setGeometry(rect.toQRect());
    m_id = id;
    m_classStyle = classStyle;
    const int result = GuardResult(Policy::Report(), -1, [&] { return OnCreate(); });
    if (result == -1) {
        DestroyWindow();
        return false;
    }
    return true;
}

// Reads the widget's own flag instead of isEnabled(), which is false also when just a parent is
// disabled: a child of a disabled window still answers true here.
bool WndCore::IsWindowEnabled() const
{
    return !GetWidget()->testAttribute(Qt::WA_ForceDisabled);
}

// Answers the state before the call, true for disabled, so it has to be read before setEnabled
// changes it. Disabling an enabled window answers false.
bool WndCore::EnableWindow(bool enable)
{
    const bool wasDisabled = !IsWindowEnabled();
    GetWidget()->setEnabled(enable);
    return wasDisabled;
}

bool WndCore::IsWindowVisible() const
{
    return GetWidget()->isVisible();
}

// The flag goes up first, so that a DestroyWindow called from OnDestroy returns at once. A
// window's OnDestroy runs before those of the windows inside it, which it can therefore still use.
void WndCore::destroyTree()
{
    m_destroyed = true;
    Guard([&] { OnDestroy(); });
    // After OnDestroy, so that a timer started there is stopped too.
    for (auto it = m_timers.cbegin(); it != m_timers.cend(); ++it)
        GetClock().StopTimer(GetWidget(), it.value());
    m_timers.clear();
    if (m_handle)
        UnregisterWindow(m_handle);
    m_handle = 0;
    // Plain widgets are walked through to reach the windows nested in them: for a frame holding a
    // plain container holding a grid, the container is passed over and the grid gets its
    // destroyTree, which walks the grid's own children in turn.
    std::function<void(QObject *)> walk = [&](QObject *parent) {
        for (QObject *child : parent->children()) {
            if (!child->isWidgetType())
                continue;
            WndCore *window = FromWidget(child);
            if (window && !window->m_destroyed)
                window->destroyTree();
            else
                walk(child);
        }
    };
    walk(GetWidget());
}

// A second call answers false and does nothing.
bool WndCore::DestroyWindow()
{
    if (m_destroyed)
        return false;
    destroyTree();
    QWidget *w = GetWidget();
    const bool mainWindow = w == AfxGetMainWnd();
    w->hide();
    // Deletion has to wait: the call often comes from one of this window's own handlers, and
    // Dispatch still writes to its members once that handler returns.
    w->deleteLater();
    // The application does not quit with its last window, so losing the main window has to end the
    // event loop here. The application's pointer is cleared by hand because the widget lives on
    // until its deferred deletion.
    if (mainWindow) {
        if (WinApp *app = AfxGetApp())
            app->SetMainWnd(nullptr);
        QCoreApplication::exit(0);
    }
    return true;
}

// Stopping the id first makes a second SetTimer with the same id restart the timer at the new
// interval instead of running two. If the start fails the answer is 0, and the earlier timer is
// gone as well.
UINT_PTR WndCore::SetTimer(UINT_PTR id, UINT ms, Qt::TimerType type)
{
    KillTimer(id);
    const int timer = GetClock().StartTimer(GetWidget(), int(ms), type);
    if (!timer)
        return 0;
    m_timers.insert(id, timer);
    return id;
}

bool WndCore::KillTimer(UINT_PTR id)
{
    auto found = m_timers.find(id);
    if (found == m_timers.end())
        return false;
    GetClock().StopTimer(GetWidget(), found.value());
    m_timers.erase(found);
    return true;
}

LRESULT WndCore::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return GuardResult(Policy::Report(), LRESULT(0), [&] { return WindowProc(message, wParam, lParam); });
}

// Addresses the window by its handle, which RegisterHandle sets and destroyTree zeroes, so posting
// has a target just between those two.
bool WndCore::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ui::PostMessage(m_handle, message, wParam, lParam);
}

// The owner, if set, takes precedence over the parent widget. Only that one widget is asked: if it
// is no window the answer is 0, and its own parents are not searched. The sender fields are
// overwritten here, so a caller fills in the code and whatever follows the header. The call is
// synchronous, which is why a record on the caller's stack is enough.
LRESULT WndCore::NotifyParent(NMHDR &record)
{
    QWidget *recipient = m_owner ? m_owner.data() : GetWidget()->parentWidget();
    WndCore *window = FromWidget(recipient);
    record.hwndFrom = GetWidget();
    record.idFrom = m_id;
    return window ? window->SendMessage(WM_NOTIFY, m_id, LPARAM(&record)) : 0;
}

LRESULT WndCore::NotifyParent(int code)
{
    NMHDR record;
    record.code = code;
    return NotifyParent(record);
}

// Calls OnCmdMsg directly, since the WM_COMMAND branch of WindowProc answers 0 whatever happens
// and would lose whether the command was taken.
bool WndCore::CommandParent(int code)
{
    QWidget *recipient = m_owner ? m_owner.data() : GetWidget()->parentWidget();
    WndCore *window = FromWidget(recipient);
    if (!window)
        return false;
    // A failing handler still counts as having taken the notification.
    return GuardResult(Policy::Report(), true, [&] { return window->OnCmdMsg(m_id, code); });
}

void WndCore::InvalidateRect(const CRect *rect)
{
    QWidget *client = ClientWidget();
    if (rect)
        client->update(rect->toQRect());
    else
        client->update();
}

// Paints before it returns, while InvalidateRect just queues a paint that Qt may merge with
// others. Calling this from OnPaint would recurse.
void WndCore::RedrawNow(const CRect *rect)
{
    QWidget *client = ClientWidget();
    if (rect)
        client->repaint(rect->toQRect());
    else
        client->repaint();
}

bool WndCore::PreTranslateMessage(const Msg &)
{
    return false;
}

LRESULT WndCore::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: {
        // The low word is the command id, the high word the notification code: wParam 0x00020064
        // is code 2 from id 100.
        CmdCall call{int((wParam >> 16) & 0xFFFF), nullptr};
        OnCmdMsg(UINT(wParam & 0xFFFF), call);
        return 0;
    }
    case WM_NOTIFY: {
        LRESULT result = 0;
        if (auto *record = reinterpret_cast<NMHDR *>(lParam))
            OnNotify(*record, result);
        return result;
    }
    case WM_CLOSE:
        DestroyWindow();
        return 0;
    default:
        return 0;
    }
}

// Creates the painter on first request, so a handler that never asks leaves the widget free for
// the base class to paint. Null outside a paint and while Default() lets the base paint, because a
// widget takes one active painter at a time. The painter stays owned by the window; dispatchPaint
// ends it.
QPainter *WndCore::BeginPaintPainter()
{
    if (!m_paintTarget)
        return nullptr;
    if (!m_painter)
        m_painter = std::make_unique<QPainter>(m_paintTarget);
    return m_painter.get();
}

CRect WndCore::GetClientRect() const
{
    const QWidget *client = const_cast<WndCore *>(this)->ClientWidget();
    return CRect(0, 0, client->width(), client->height());
}

// The default of this and most handlers below is to pass the event to the Qt base class. An
// override that does not call Default() has consumed the event: dispatchMouse and dispatchKey then
// accept it, which keeps it from the parent widgets.
void WndCore::OnSize(UINT, int, int)
{
    Default();
}
void WndCore::OnPaint()
{
    Default();
}
void WndCore::OnLButtonDown(UINT, CPoint)
{
    Default();
}
void WndCore::OnLButtonUp(UINT, CPoint)
{
    Default();
}
void WndCore::OnLButtonDblClk(UINT, CPoint)
{
    Default();
}
void WndCore::OnRButtonDown(UINT, CPoint)
{
    Default();
}
void WndCore::OnRButtonUp(UINT, CPoint)
{
    Default();
}
void WndCore::OnRButtonDblClk(UINT, CPoint)
{
    Default();
}
void WndCore::OnMButtonDown(UINT, CPoint)
{
    Default();
}
void WndCore::OnMButtonUp(UINT, CPoint)
{
    Default();
}
void WndCore::OnMButtonDblClk(UINT, CPoint)
{
    Default();
}
void WndCore::OnMouseMove(UINT, CPoint)
{
    Default();
}

// The answer is what the base class decided about the event, and Dispatch writes it back: a wheel
// turn nobody used stays ignored and Qt offers it to the parent. Outside a dispatch there is no
// event and the answer is false.
bool WndCore::OnMouseWheel(UINT, short, CPoint)
{
    Default();
    return m_event && m_event->isAccepted();
}

// A key with text is followed by OnChar, and the base takes the whole key event once, so passing
// it on waits until then. For "a" OnChar forwards it, and an override of OnChar can still swallow
// it; F5 has no text and is forwarded from here.
void WndCore::OnKeyDown(UINT, UINT, UINT)
{
    if (!m_keyHasText)
        Default();
}

void WndCore::OnKeyUp(UINT, UINT, UINT)
{
    Default();
}
void WndCore::OnChar(UINT, UINT, UINT)
{
    Default();
}
void WndCore::OnSetFocus(QWidget *)
{
    Default();
}
void WndCore::OnKillFocus(QWidget *)
{
    Default();
}
// Only timers found in m_timers arrive here; the base class did not start them and has nothing to
// do for them.
void WndCore::OnTimer(UINT_PTR) {}
void WndCore::OnEnable(bool)
{
    Default();
}
bool WndCore::OnSetCursor(QWidget *, UINT, UINT)
{
    return false;
}
// Called from a scroll bar's signal and not from Dispatch, so there is no scroll event for
// Default() to forward.
void WndCore::OnHScroll(UINT, UINT, QScrollBar *) {}
void WndCore::OnVScroll(UINT, UINT, QScrollBar *) {}
void WndCore::OnContextMenu(QWidget *, CPoint)
{
    Default();
}

// The first matching entry wins, so a second registration for the same code and id is not reached.
// Without a match `result` keeps the caller's value.
bool WndCore::OnNotify(NMHDR &record, LRESULT &result)
{
    for (const NotifyEntry &entry : m_notifyMap) {
        if (entry.code == record.code && entry.id == record.idFrom) {
            entry.fn(record, result);
            return true;
        }
    }
    return false;
}

void WndCore::OnNotifyCode(int code, UINT id, std::function<void(NMHDR &, LRESULT &)> fn)
{
    m_notifyMap.push_back({code, id, std::move(fn)});
}

// Does nothing outside a dispatch. The flag is set before the base runs, so repeated calls during
// one event reach the base once; it also tells the dispatchers to leave the accepted state to the
// base.
void WndCore::Default()
{
    if (!m_event || m_defaultDone)
        return;
    m_defaultDone = true;
    if (m_event->type() == QEvent::Paint && m_painter)
        return; // the handler already paints; the base cannot paint beside it
    if (m_event->type() == QEvent::Paint) {
        // The base paints with a painter of its own.
        QWidget *target = m_paintTarget;
        // With no target, BeginPaintPainter answers null while the base paints. Restoring it
        // afterwards lets OnPaint open its painter and draw over the base's output, so a handler
        // that wants both must call Default() first.
        m_paintTarget = nullptr;
        BaseEvent(m_event, m_viewportEvent);
        m_paintTarget = target;
        return;
    }
    BaseEvent(m_event, m_viewportEvent);
}

void WndCore::dispatchMouse(QEvent *event)
{
    auto *mouse = static_cast<QMouseEvent *>(event);
    const UINT flags = MkFlags(mouse->buttons(), mouse->modifiers());
    const CPoint point = pointOf(mouse->pos());
    // Without CS_DBLCLKS the second press of a double click arrives as another button-down: down,
    // up, down, up instead of down, up, double click, up.
    const bool doubleClicks = (m_classStyle & CS_DBLCLKS) != 0;
    Guard([&] {
        switch (event->type()) {
        case QEvent::MouseMove:
            OnSetCursor(GetWidget(), HTCLIENT, WM_MOUSEMOVE);
            OnMouseMove(flags, point);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const bool dbl = event->type() == QEvent::MouseButtonDblClick && doubleClicks;
            switch (mouse->button()) {
            case Qt::LeftButton:
                dbl ? OnLButtonDblClk(flags, point) : OnLButtonDown(flags, point);
                break;
            case Qt::RightButton:
                dbl ? OnRButtonDblClk(flags, point) : OnRButtonDown(flags, point);
                break;
            case Qt::MiddleButton:
                dbl ? OnMButtonDblClk(flags, point) : OnMButtonDown(flags, point);
                break;
            default:
                Default();
                break;
            }
            break;
        }
        // Dispatch passes four event types, so what remains here is the button release.
        default:
            switch (mouse->button()) {
            case Qt::LeftButton:
                OnLButtonUp(flags, point);
                break;
            case Qt::RightButton:
                OnRButtonUp(flags, point);
                break;
            case Qt::MiddleButton:
                OnMButtonUp(flags, point);
                break;
            default:
                Default();
                break;
            }
            break;
        }
    });
    // Once Default() ran, the base has already decided whether the event goes on to the parent;
    // otherwise the handler consumed it.
    if (!m_defaultDone)
        event->accept();
}

void WndCore::dispatchKey(QEvent *event)
{
    auto *key = static_cast<QKeyEvent *>(event);
    const UINT vk = VkFromQtKey(key->key(), key->modifiers());
    const UINT repeat = UINT(qMax(1, key->count()));
    const UINT flags = (key->isAutoRepeat() ? KF_REPEAT : 0) | (key->modifiers() & Qt::AltModifier ? KF_ALTDOWN : 0);
    if (event->type() == QEvent::KeyRelease) {
        Guard([&] { OnKeyUp(vk, repeat, flags); });
    } else {
        // Windows sends no character for Delete; Qt gives it the text DEL.
        const QString text = key->key() == Qt::Key_Delete ? QString() : key->text();
        // Has to be set before OnKeyDown, whose default reads it, and cleared after the last
        // character.
        m_keyHasText = !text.isEmpty();
        Guard([&] { OnKeyDown(vk, repeat, flags); });
        // One call per UTF-16 unit, so a character outside the basic plane arrives as two. Each
        // call has its own guard: a failure in one does not keep the next from arriving.
        for (QChar ch : text)
            Guard([&] { OnChar(ch.unicode(), repeat, flags); });
        m_keyHasText = false;
    }
    // Keys a window handles are not passed on to its parents (Windows sends them to one window).
    if (!m_defaultDone)
        event->accept();
}

void WndCore::dispatchPaint(QEvent *event)
{
    m_paintTarget = ClientWidget();
    m_paintRect = CRect();
    const QRect area = static_cast<QPaintEvent *>(event)->rect();
    // QRect's right() is inclusive and CRect's is not, hence left plus width: a 10 by 10 area at
    // the origin becomes (0, 0, 10, 10), where right() would give 9.
    m_paintRect = CRect(area.left(), area.top(), area.left() + area.width(), area.top() + area.height());
    Guard([&] { OnPaint(); });
    // The painter must end before the paint event is over and while its widget is still the
    // target; Guard lets this run after a failing OnPaint too.
    m_painter.reset();
    m_paintTarget = nullptr;
}

// Maps Qt's timer id back to the window's own. False for a timer not set through SetTimer, which
// Dispatch then leaves to the base class.
bool WndCore::dispatchTimer(QEvent *event)
{
    const int timer = static_cast<QTimerEvent *>(event)->timerId();
    for (auto it = m_timers.cbegin(); it != m_timers.cend(); ++it) {
        if (it.value() == timer) {
            // Copied first because OnTimer may kill or restart this timer, which invalidates the
            // iterator; for the same reason the loop ends right after the call.
            const UINT_PTR id = it.key();
            Guard([&] { OnTimer(id); });
            return true;
        }
    }
    return false;
}

bool WndCore::Dispatch(QEvent *event, bool viewportEvent)
{
    // Where the client is a separate widget, such as a scroll area's viewport, painting, mouse,
    // wheel, size and context menu count only when they come from it, and keys, focus, timers,
    // enabling and messages only when they come from the window itself. A paint of the outer frame
    // thus answers false and stays with Qt. Where window and client are one widget, both flags are
    // true.
    const bool client = viewportEvent || ClientWidget() == GetWidget();
    const bool own = !viewportEvent;
    CurrentEvent current(m_event, m_viewportEvent, m_defaultDone, event, viewportEvent);
    switch (event->type()) {
    case QEvent::Paint:
        if (!client)
            return false;
        dispatchPaint(event);
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        if (!client)
            return false;
        dispatchMouse(event);
        return true;
    case QEvent::Wheel: {
        if (!client)
            return false;
        auto *wheel = static_cast<QWheelEvent *>(event);
        const UINT flags = MkFlags(wheel->buttons(), wheel->modifiers());
        const auto delta = short(wheel->angleDelta().y());
        // Wheel and context menu points are in screen coordinates, unlike those of the button and
        // move handlers, which are relative to the widget.
        const CPoint point = pointOf(wheel->globalPosition().toPoint());
        const bool handled = GuardResult(Policy::Report(), true, [&] { return OnMouseWheel(flags, delta, point); });
        event->setAccepted(handled);
        return true;
    }
    case QEvent::Resize: {
        if (!client)
            return false;
        const QSize size = static_cast<QResizeEvent *>(event)->size();
        const UINT type = GetWidget()->isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
        Guard([&] { OnSize(type, size.width(), size.height()); });
        return true;
    }
    case QEvent::ContextMenu: {
        if (!client)
            return false;
        const CPoint point = pointOf(static_cast<QContextMenuEvent *>(event)->globalPos());
        Guard([&] { OnContextMenu(GetWidget(), point); });
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (!own)
            return false;
        dispatchKey(event);
        return true;
    case QEvent::FocusIn: {
        if (!own)
            return false;
        // A Qt focus event does not name the other widget, so it is looked up. It can be this
        // window itself, as when the application is left and activated again, and is then reported
        // as null.
        QWidget *old = WinApp::LastFocusLost();
        Guard([&] { OnSetFocus(old == GetWidget() ? nullptr : old); });
        return true;
    }
    case QEvent::FocusOut: {
        if (!own)
            return false;
        QWidget *next = QApplication::focusWidget();
        Guard([&] { OnKillFocus(next == GetWidget() ? nullptr : next); });
        return true;
    }
    case QEvent::Timer:
        return own && dispatchTimer(event);
    case QEvent::EnabledChange: {
        if (!own)
            return false;
        const bool enabled = GetWidget()->isEnabled();
        Guard([&] { OnEnable(enabled); });
        return true;
    }
    default:
        if (own) {
            if (const MsgEvent *msg = AsMsgEvent(event)) {
                // A posted message joins the path of a sent one here; its result has no receiver
                // and is dropped.
                SendMessage(msg->message, msg->wParam, msg->lParam);
                return true;
            }
        }
        return false;
    }
}

// ScrollInfo

namespace {

// The widget Qt holds a scroll area's bar in. A bar's enabled state is set on its holder: a disabled
// holder keeps itself and the bar out of the window's disabling and enabling, which then sends
// neither of them an event.
QWidget *BarHolder(QScrollBar *bar)
{
    return bar->parentWidget();
}

} // namespace

ScrollInfo::ScrollInfo(QAbstractScrollArea *area, Qt::Orientation orientation)
    : m_area(area), m_orientation(orientation)
{
}

QScrollBar *ScrollInfo::Bar() const
{
    return m_orientation == Qt::Horizontal ? m_area->horizontalScrollBar() : m_area->verticalScrollBar();
}

// Changes just the fields named in the mask and answers the resulting position, unlike SetPos,
// which answers the earlier one.
int ScrollInfo::Set(const SCROLLINFO &info)
{
    if (info.fMask & SIF_RANGE) {
        m_info.nMin = info.nMin;
        m_info.nMax = info.nMax;
    }
    if (info.fMask & SIF_PAGE)
        m_info.nPage = info.nPage;
    if (info.fMask & SIF_POS)
        m_info.nPos = info.nPos;
    // Taken anew from each call, so a caller that wants the bar kept visible must repeat the flag,
    // as SetPos does.
    m_disableNoScroll = (info.fMask & SIF_DISABLENOSCROLL) != 0;
    // Windows keeps the position inside [min, max - page + 1].
    const int last = qMax(m_info.nMin, m_info.nMax - qMax(int(m_info.nPage) - 1, 0));
    // With range 0 to 99 and page 10 the last position is 90, so 95 becomes 90; with page 0 it is
    // 99. A page larger than the range leaves only nMin, and `last` is at least nMin, as qBound
    // needs.
    m_info.nPos = qBound(m_info.nMin, m_info.nPos, last);
    apply();
    return m_info.nPos;
}

SCROLLINFO ScrollInfo::Get() const
{
    SCROLLINFO info = m_info;
    info.fMask = SIF_ALL;
    // While the thumb is dragged the slider runs ahead of the kept position, so the two fields can
    // differ.
    info.nTrackPos = Bar()->sliderPosition();
    return info;
}

int ScrollInfo::SetPos(int pos)
{
    const int previous = m_info.nPos;
    SCROLLINFO info;
    info.fMask = SIF_POS | (m_disableNoScroll ? SIF_DISABLENOSCROLL : 0);
    info.nPos = pos;
    Set(info);
    return previous;
}

// Setting the value does not emit actionTriggered, so this calls no scroll handler.
void ScrollInfo::Restore()
{
    Bar()->setValue(m_info.nPos);
}

void ScrollInfo::apply()
{
    QScrollBar *bar = Bar();
    const int last = qMax(m_info.nMin, m_info.nMax - qMax(int(m_info.nPage) - 1, 0));
    // Both ends count: 0 to 9 is ten lines, which fit a page of 10 and need a bar with a page of
    // 9, whose last position is then 1. Without a page, a range of more than one position is
    // enough.
    const bool needed =
        m_info.nPage == 0 ? m_info.nMax > m_info.nMin : m_info.nMax - m_info.nMin + 1 > int(m_info.nPage);
    const bool shown = needed || m_disableNoScroll;
    const Qt::ScrollBarPolicy policy = shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (m_orientation == Qt::Horizontal)
        m_area->setHorizontalScrollBarPolicy(policy);
    else
        m_area->setVerticalScrollBarPolicy(policy);
    bar->setRange(m_info.nMin, last);
    // A page of 0 would make clicks beside the thumb do nothing.
    bar->setPageStep(qMax(1, int(m_info.nPage)));
    bar->setSingleStep(1);
    // A hidden bar keeps the state it was last shown with: a range that hides the bar and shows it
    // again changes no enabled state.
    if (shown)
        BarHolder(bar)->setEnabled(needed);
    // After setRange, because Qt clamps a value to the range in force: position 50 set while the
    // bar still ended at 10 would become 10.
    bar->setValue(m_info.nPos);
}

// ScrollWnd

namespace {

// Lays a scroll area out as it is shown: a range set while it was hidden changed its bars' policies
// without a layout.
class LayoutOnShow : public QObject {
public:
    // The area is parent as well as watched object, so the filter is deleted along with it.
    explicit LayoutOnShow(QAbstractScrollArea *area) : QObject(area) { area->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            QEvent layout(QEvent::LayoutRequest);
            // Sent, not posted, so the bars are in place before the first paint. It goes to the
            // area itself, since ScrollWnd::viewportEvent drops layout requests of the viewport.
            QCoreApplication::sendEvent(watched, &layout);
        }
        return false;
    }
};

} // namespace

ScrollWnd::ScrollWnd(QWidget *parent)
    : WndT<QAbstractScrollArea>(parent), m_horizontal(this, Qt::Horizontal), m_vertical(this, Qt::Vertical)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
        QScrollBar *bar = o == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
        Connect(bar, &QScrollBar::actionTriggered, this, [this, o](int action) { onAction(o, action); });
        Connect(bar, &QScrollBar::sliderReleased, this, [this, o] { onReleased(o); });
        // Every range is set with its bar's policy (ScrollInfo::apply), which lays a shown area out at
        // once, and a hidden one as it is shown: the relayout Qt would queue after each range change
        // only costs a posted event.
        QObject::disconnect(bar, SIGNAL(rangeChanged(int, int)), this, SLOT(_q_showOrHideScrollBars()));
        // Disabled as a shown range with nothing to scroll leaves it: a bar that no range has needed
        // yet takes no part in the window's enabling and disabling.
        BarHolder(bar)->setEnabled(false);
    }
    // Qt's pan gesture, which a scroll area takes for its client, sets the bars' values itself: here
    // a bar moves only when a handler moves it. Without the gesture the client's events also skip
    // the gesture search that every event of a widget holding one goes through.
    viewport()->ungrabGesture(Qt::PanGesture);
    new LayoutOnShow(this);
}

bool ScrollWnd::viewportEvent(QEvent *e)
{
    // A child of the client shown or hidden (an in-place editor, say) asks the client for a layout,
    // which the scroll area answers by laying its bars out again and repainting them and its frame.
    // Here the bars follow the ranges the window sets, never the client's children: nothing to do.
    if (e->type() == QEvent::LayoutRequest)
        return false;
    return Dispatch(e, true) || QAbstractScrollArea::viewportEvent(e);
}

// The qualified calls are essential: a virtual call would lead back into Dispatch, whose fresh
// "done" flag would let Default() come here again without end.
bool ScrollWnd::BaseEvent(QEvent *e, bool viewportEvent)
{
    return viewportEvent ? QAbstractScrollArea::viewportEvent(e) : QAbstractScrollArea::event(e);
}

void ScrollWnd::onAction(Qt::Orientation orientation, int action)
{
    ScrollInfo &si = orientation == Qt::Horizontal ? m_horizontal : m_vertical;
    QScrollBar *bar = si.Bar();
    UINT code;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        code = SB_LINEUP;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        code = SB_LINEDOWN;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = SB_PAGEUP;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = SB_PAGEDOWN;
        break;
    case QAbstractSlider::SliderMove:
        code = SB_THUMBTRACK;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = SB_TOP;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = SB_BOTTOM;
        break;
    default:
        return;
    }
    // Qt has moved the slider but not yet the value. At position 20 a line-down reads 21 here,
    // Restore puts the bar back to 20, and it moves only if the handler sets a new position.
    // Reading after Restore would give 20.
    const int pos = bar->sliderPosition();
    // A Windows bar stays where it is until the handler moves it; only a dragged thumb follows the mouse.
    if (code != SB_THUMBTRACK)
        si.Restore();
    if (orientation == Qt::Horizontal)
        OnHScroll(code, UINT(pos), bar);
    else
        OnVScroll(code, UINT(pos), bar);
}

void ScrollWnd::onReleased(Qt::Orientation orientation)
{
    ScrollInfo &si = orientation == Qt::Horizontal ? m_horizontal : m_vertical;
    QScrollBar *bar = si.Bar();
    const int pos = bar->sliderPosition();
    // If the kept position is the same after both calls, the bar is set back to it: a thumb
    // dragged from 20 to 60 returns to 20 when no handler took the drag, and stays at 60 when the
    // handler already followed it while tracking.
    const SCROLLINFO before = si.Get();
    if (orientation == Qt::Horizontal) {
        OnHScroll(SB_THUMBPOSITION, UINT(pos), bar);
        OnHScroll(SB_ENDSCROLL, 0, bar);
    } else {
        OnVScroll(SB_THUMBPOSITION, UINT(pos), bar);
        OnVScroll(SB_ENDSCROLL, 0, bar);
    }
    if (si.GetPos() == before.nPos)
        si.Restore();
}

int ScrollWnd::SetScrollInfo(int bar, const SCROLLINFO &scrollInfo, bool)
{
    return info(bar).Set(scrollInfo);
}

bool ScrollWnd::GetScrollInfo(int bar, SCROLLINFO &scrollInfo) const
{
    scrollInfo = info(bar).Get();
    return true;
}

int ScrollWnd::SetScrollPos(int bar, int pos, bool)
{
    return info(bar).SetPos(pos);
}

int ScrollWnd::GetScrollPos(int bar) const
{
    return info(bar).GetPos();
}

// Page and position keep their values, but Set clamps the position again: with no page, 50 becomes
// 30 under a new range of 0 to 30.
void ScrollWnd::SetScrollRange(int bar, int min, int max, bool)
{
    SCROLLINFO range;
    range.fMask = SIF_RANGE;
    range.nMin = min;
    range.nMax = max;
    info(bar).Set(range);
}

// FrameWnd

FrameWnd::FrameWnd(QWidget *parent, Qt::WindowFlags flags) : WndT<QMainWindow>(parent, flags) {}

CString FrameWnd::GetDefaultTitle() const
{
    return LoadString(IDS_APPLICATION_TITLE);
}

void FrameWnd::SetWindowTitleSuffix(const CString &suffix)
{
    // Built from the default title each time, so a new suffix replaces the former one; an empty
    // suffix leaves the default title alone.
    CString title = GetDefaultTitle();
    if (!suffix.IsEmpty())
        title += CString(" - ") + suffix;
    setWindowTitle(title.qstring());
}

bool SetWindowTitleSuffix(FrameWnd *frame, const CString &suffix)
{
    // A destroyed frame still exists until its deferred deletion, and its title is no longer
    // changed. The pointer itself must not outlive that deletion.
    if (!frame || frame->IsDestroyed())
        return false;
    frame->SetWindowTitleSuffix(suffix);
    return true;
}

} // namespace ui
