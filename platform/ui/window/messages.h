#pragma once
// Window messages between windows: numbers with their Windows values, the message record that
// pre-translation sees, posted messages as Qt events (one event type per message number, so
// pending ones can be removed by number), window handles that make a post to a dead window a no-op
// (also from worker threads), posted commands and broadcasts to descendants.
#include "platform/types.h"

#include <QEvent>
#include <QString>
#include <cstdint>

class QObject;
class QWidget;

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using UINT_PTR = uintptr_t;

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114; // wParam: SB_ code | position << 16
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// The header every notification record starts with.
struct NMHDR {
    QWidget *hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    int code = 0;
};

namespace ui {

// A window's handle: a number that stays unique for the process, 0 for none.
using HWND = uint32_t;

// A message as pre-translation sees it. Input events carry their Windows number and parameters
// (keys: wParam = virtual key; mouse: wParam = MK flags, lParam = client x | y << 16) and the Qt event.
struct Msg {
    QWidget *hwnd = nullptr;
    UINT message = WM_NULL;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    QEvent *event = nullptr;
};
// The message record of an input event sent to `receiver`; message WM_NULL for other events.
Msg MsgFromEvent(QObject *receiver, QEvent *event);

// The event type that carries message `message` (registered on first use, the same for the process).
QEvent::Type EventTypeOf(UINT message);

// A posted or broadcast message.
class MsgEvent : public QEvent {
public:
    MsgEvent(UINT message, WPARAM wParam, LPARAM lParam)
        : QEvent(EventTypeOf(message)), message(message), wParam(wParam), lParam(lParam)
    {
    }
    const UINT message;
    const WPARAM wParam;
    const LPARAM lParam;
};
// The MsgEvent inside `event`, null when it is another event.
const MsgEvent *AsMsgEvent(const QEvent *event);

// Handles: windows take one when made and give it back when destroyed.
HWND RegisterWindow(QObject *window);
void UnregisterWindow(HWND handle);
// The live window of `handle`; null once it was destroyed. Only for the GUI thread.
QObject *WindowFromHandle(HWND handle);

// Queues message `message` for the window of `handle`; callable from any thread. False, and
// nothing queued, when the window no longer exists.
bool PostMessage(HWND handle, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// Drops every pending post of `message` to `window`.
void RemovePostedMessages(QObject *window, UINT message);
// Posts WM_COMMAND `id` to the window of `handle`: the command runs from the queue.
bool PostCommand(HWND handle, UINT id);
// Registered names, numbered from 0xC000 in one table as Windows' atoms are: the same name (without
// regard to case) answers the same number. Clipboard formats are MIME types named exactly as
// registered (under X11 these names are the selection targets).
UINT RegisterWindowMessage(const QString &name);
UINT RegisterClipboardFormat(const QString &name);
// The name registered as `format`; empty when none.
QString ClipboardFormatName(UINT format);

// Sends the message at once to every descendant of `window` (hidden ones too), parents first.
void BroadcastToDescendants(QWidget *window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

} // namespace ui
