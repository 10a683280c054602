#pragma once
// The window base: ui::WndT<QBase> turns a Qt widget's events into the Windows handler vocabulary
// (OnCreate ... OnContextMenu), each run inside the guard, with Default() running the Qt base's own
// processing once. WndCore holds what every window has: control id, class style, command and
// notify maps, timers, handle, paint state. Aliases: Wnd (QWidget), ScrollWnd (QAbstractScrollArea:
// handlers act on the viewport, whose coordinates are client coordinates), EditWnd (QLineEdit),
// FrameWnd (QMainWindow); dialogs are in platform/ui/dialogs/dialog.h.
// Windows end through DestroyWindow(), never plain delete: OnDestroy runs parent-first, then deleteLater.
#include "platform/text/cstring.h"
#include "platform/graphics/rect.h"
#include "platform/types.h"
#include "platform/ui/window/cmdtarget.h"
#include "platform/ui/window/messages.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>

#include <QPainter>
class QScrollBar;

// Class style: the window gets double clicks (without it a double click is a second button-down).
constexpr UINT CS_DBLCLKS = 0x0008;
// OnSize types
constexpr UINT SIZE_RESTORED = 0;
constexpr UINT SIZE_MINIMIZED = 1;
constexpr UINT SIZE_MAXIMIZED = 2;
// Key-data flags of OnKeyDown/OnChar (the high word of lParam)
constexpr UINT KF_ALTDOWN = 0x2000;
constexpr UINT KF_REPEAT = 0x4000;
// OnSetCursor hit test
constexpr UINT HTCLIENT = 1;

namespace ui {

class WndCore : public CmdTarget {
public:
    WndCore() = default;
    ~WndCore() override;

    virtual QWidget *GetWidget() = 0;
    const QWidget *GetWidget() const { return const_cast<WndCore *>(this)->GetWidget(); }
    // The window of a widget, null when it is no ui window.
    static WndCore *FromWidget(QObject *widget);

    // Gives the window parent, place, control id and class style, then runs OnCreate: false (the
    // window is not created and is destroyed) when OnCreate answers -1 or throws.
    bool Create(QWidget *parent, const CRect &rect, UINT id, UINT classStyle = 0);
    HWND GetSafeHwnd() const { return m_handle; }
    UINT GetDlgCtrlID() const { return m_id; }
    void SetDlgCtrlID(UINT id) { m_id = id; }
    UINT GetClassStyle() const { return m_classStyle; }
    void SetClassStyle(UINT style) { m_classStyle = style; }
    // The window's own enabled flag (Qt's isEnabled also reflects disabled parents).
    bool IsWindowEnabled() const;
    bool EnableWindow(bool enable = true);
    bool IsWindowVisible() const;
    // OnDestroy on this window and then on every descendant window, parents first; handles are
    // given back, then the widget is deleted from the event loop. The main window's destruction
    // ends the application's loop. A second call does nothing.
    bool DestroyWindow();
    bool IsDestroyed() const { return m_destroyed; }

    // The window that gets this one's notifications, instead of the parent.
    void SetOwner(QWidget *owner) { m_owner = owner; }
    QWidget *GetOwner() const { return m_owner; }

    // Starts (or restarts) timer `id`, repeating every `ms` of the ui clock until KillTimer.
    UINT_PTR SetTimer(UINT_PTR id, UINT ms, Qt::TimerType type = Qt::CoarseTimer);
    bool KillTimer(UINT_PTR id);

    // Calls WindowProc at once (guarded: 0 when it throws).
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Queues the message for this window (see ui::PostMessage).
    bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Sends `record` to the owner, else the parent, through its notify map; the reply is returned
    // (0 when nobody handles it). `record` gets this window and its id.
    LRESULT NotifyParent(NMHDR &record);
    LRESULT NotifyParent(int code);
    // A control notification (`code` from this control) into the owner's or parent's command map.
    bool CommandParent(int code);

    // Marks `rect` of the client (all of it when null) for the next paint; nothing is erased.
    void InvalidateRect(const CRect *rect = nullptr);
    void Invalidate() { InvalidateRect(nullptr); }
    // "Draw now": repaints `rect` (the whole client when null) at once through OnPaint.
    void RedrawNow(const CRect *rect = nullptr);

    // Pre-translation: true consumes the message before it is delivered (see WinApp).
    virtual bool PreTranslateMessage(const Msg &msg);
    // Messages sent or posted to the window. The default handles WM_COMMAND (command map, control
    // notifications), WM_CLOSE (DestroyWindow) and answers 0 otherwise.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Paint state, for PaintDC: the painter of the paint in progress (begun on first use), null
    // outside OnPaint; and the area to paint.
    QPainter *BeginPaintPainter();
    CRect GetPaintRect() const { return m_paintRect; }
    CRect GetClientRect() const;

protected:
    // Handlers. Each default runs the Qt base's processing (Default()), except where noted.
    virtual int OnCreate() { return 0; }
    virtual void OnDestroy() {}
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnPaint();
    virtual void OnLButtonDown(UINT flags, CPoint point);
    virtual void OnLButtonUp(UINT flags, CPoint point);
    virtual void OnLButtonDblClk(UINT flags, CPoint point);
    virtual void OnRButtonDown(UINT flags, CPoint point);
    virtual void OnRButtonUp(UINT flags, CPoint point);
    virtual void OnRButtonDblClk(UINT flags, CPoint point);
    virtual void OnMButtonDown(UINT flags, CPoint point);
    virtual void OnMButtonUp(UINT flags, CPoint point);
    virtual void OnMButtonDblClk(UINT flags, CPoint point);
    virtual void OnMouseMove(UINT flags, CPoint point);
    // `point` in screen coordinates, as Windows gives it. True: handled.
    virtual bool OnMouseWheel(UINT flags, short delta, CPoint point);
    // The default runs the base's key processing only for keys without text (OnChar's does it for
    // the others), so the base processes each key once.
    virtual void OnKeyDown(UINT vk, UINT repeat, UINT flags);
    virtual void OnKeyUp(UINT vk, UINT repeat, UINT flags);
    virtual void OnChar(UINT ch, UINT repeat, UINT flags);
    virtual void OnSetFocus(QWidget *oldFocus);
    virtual void OnKillFocus(QWidget *newFocus);
    // Default: nothing.
    virtual void OnTimer(UINT_PTR id);
    virtual void OnEnable(bool enabled);
    // Asked on every mouse move before OnMouseMove; true when it set the cursor. Default: false.
    virtual bool OnSetCursor(QWidget *window, UINT hitTest, UINT message);
    // Scroll-bar actions (SB_*), see ScrollWnd. Default: nothing.
    virtual void OnHScroll(UINT code, UINT pos, QScrollBar *bar);
    virtual void OnVScroll(UINT code, UINT pos, QScrollBar *bar);
    // `point` in screen coordinates.
    virtual void OnContextMenu(QWidget *window, CPoint point);
    // A notification record from a child (or owned) window; true with `result` when handled.
    // Default: the notify map.
    virtual bool OnNotify(NMHDR &record, LRESULT &result);

    // Notify map entries, filled in the constructor.
    void OnNotifyCode(int code, UINT id, std::function<void(NMHDR &, LRESULT &)> fn);

    // Runs the Qt base's processing of the event being handled, once.
    void Default();

    // Dispatches `event` to the handlers; false when it is none of theirs (the caller passes it to
    // the base). For WndT and ScrollWnd.
    bool Dispatch(QEvent *event, bool viewportEvent);
    virtual bool BaseEvent(QEvent *event, bool viewportEvent) = 0;
    // The widget that is painted and takes the mouse (the viewport of a scroll area).
    virtual QWidget *ClientWidget() { return GetWidget(); }
    void RegisterHandle();

private:
    void dispatchMouse(QEvent *event);
    void dispatchKey(QEvent *event);
    void dispatchPaint(QEvent *event);
    bool dispatchTimer(QEvent *event);
    void destroyTree();

    HWND m_handle = 0;
    UINT m_id = 0;
    UINT m_classStyle = 0;
    bool m_destroyed = false;
    QPointer<QWidget> m_owner;
    QMap<UINT_PTR, int> m_timers; // window timer id -> clock timer id
    struct NotifyEntry {
        int code;
        UINT id;
        std::function<void(NMHDR &, LRESULT &)> fn;
    };
    std::vector<NotifyEntry> m_notifyMap;

    // The event being handled, for Default().
    QEvent *m_event = nullptr;
    bool m_viewportEvent = false;
    bool m_defaultDone = false;
    bool m_keyHasText = false;

    std::unique_ptr<QPainter> m_painter;
    QWidget *m_paintTarget = nullptr;
    CRect m_paintRect;
};

template <class QBase> class WndT : public QBase, public WndCore {
public:
    template <class... Args> explicit WndT(Args &&...args) : QBase(std::forward<Args>(args)...) { RegisterHandle(); }

    QWidget *GetWidget() override { return this; }

protected:
    bool event(QEvent *e) override
    {
        // Widgets of the base class type dispatch here; a scroll area's viewport goes through viewportEvent.
        return Dispatch(e, false) || QBase::event(e);
    }
    bool BaseEvent(QEvent *e, bool) override { return QBase::event(e); }
    // Handlers reach these only through Default(); a subclass uses the On... handlers.
    void paintEvent(QPaintEvent *e) final { QBase::paintEvent(e); }
    void keyPressEvent(QKeyEvent *e) final { QBase::keyPressEvent(e); }
    void mousePressEvent(QMouseEvent *e) final { QBase::mousePressEvent(e); }
    void mouseReleaseEvent(QMouseEvent *e) final { QBase::mouseReleaseEvent(e); }
    void mouseDoubleClickEvent(QMouseEvent *e) final { QBase::mouseDoubleClickEvent(e); }
    void mouseMoveEvent(QMouseEvent *e) final { QBase::mouseMoveEvent(e); }
    void timerEvent(QTimerEvent *e) final { QBase::timerEvent(e); }
};

using Wnd = WndT<QWidget>;
using EditWnd = WndT<QLineEdit>;

// Windows scroll-bar values: min, max, page and position as SetScrollInfo takes them.
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr UINT SIF_RANGE = 0x1;
constexpr UINT SIF_PAGE = 0x2;
constexpr UINT SIF_POS = 0x4;
constexpr UINT SIF_DISABLENOSCROLL = 0x8;
constexpr UINT SIF_TRACKPOS = 0x10;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
constexpr UINT SB_LINEUP = 0;
constexpr UINT SB_LINEDOWN = 1;
constexpr UINT SB_PAGEUP = 2;
constexpr UINT SB_PAGEDOWN = 3;
constexpr UINT SB_THUMBPOSITION = 4;
constexpr UINT SB_THUMBTRACK = 5;
constexpr UINT SB_TOP = 6;
constexpr UINT SB_BOTTOM = 7;
constexpr UINT SB_ENDSCROLL = 8;

struct SCROLLINFO {
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};

// A Windows scroll bar over a QScrollBar: {min, max, page, pos} <-> QScrollBar {min, max - page + 1,
// pageStep, value}. The bar never moves by itself: user actions reach OnHScroll/OnVScroll and the
// handler sets the position. The bar shows while the page does not cover the range (always, but
// disabled, with SIF_DISABLENOSCROLL); a shown bar is enabled while there is something to scroll.
// A hidden bar's enabled state is not seen and stays as it was last shown (at first disabled).
class ScrollInfo {
public:
    ScrollInfo(QAbstractScrollArea *area, Qt::Orientation orientation);
    // Fields as `info.fMask` selects; answers the position.
    int Set(const SCROLLINFO &info);
    SCROLLINFO Get() const;
    // Answers the previous position; clamped to the range.
    int SetPos(int pos);
    int GetPos() const { return m_info.nPos; }
    QScrollBar *Bar() const;
    // What the user asked for: the position the bar must show until the handler moves it.
    void Restore();

private:
    void apply();

    QAbstractScrollArea *m_area;
    Qt::Orientation m_orientation;
    SCROLLINFO m_info;
    bool m_disableNoScroll = false;
};

class ScrollWnd : public WndT<QAbstractScrollArea> {
public:
    explicit ScrollWnd(QWidget *parent = nullptr);

    int SetScrollInfo(int bar, const SCROLLINFO &info, bool redraw = true);
    bool GetScrollInfo(int bar, SCROLLINFO &info) const;
    int SetScrollPos(int bar, int pos, bool redraw = true);
    int GetScrollPos(int bar) const;
    void SetScrollRange(int bar, int min, int max, bool redraw = true);

protected:
    bool viewportEvent(QEvent *e) override;
    bool BaseEvent(QEvent *e, bool viewportEvent) override;
    QWidget *ClientWidget() override { return viewport(); }
    // The contents move only when a handler scrolls them.
    void scrollContentsBy(int, int) override {}

private:
    ScrollInfo &info(int bar) { return bar == SB_HORZ ? m_horizontal : m_vertical; }
    const ScrollInfo &info(int bar) const { return bar == SB_HORZ ? m_horizontal : m_vertical; }
    void onAction(Qt::Orientation orientation, int action);
    void onReleased(Qt::Orientation orientation);

    ScrollInfo m_horizontal;
    ScrollInfo m_vertical;
};

class FrameWnd : public WndT<QMainWindow> {
public:
    explicit FrameWnd(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    // The caption without a job: the application's title unless a frame says otherwise.
    virtual CString GetDefaultTitle() const;
    // Caption = default title, then " - " and `suffix` when it is not empty.
    void SetWindowTitleSuffix(const CString &suffix);
};

// The same for any frame; false when there is no frame.
bool SetWindowTitleSuffix(FrameWnd *frame, const CString &suffix);

} // namespace ui
