/*
 * Translates between Qt events and numbered messages, and delivers messages by window handle.
 * PostMessage looks the handle up, wraps the message in a MsgEvent and queues it; on delivery
 * AsMsgEvent recognizes it by its event type and MsgFromEvent turns it, or a key or mouse event,
 * into a Msg. The type table, the handle table and the registered names are shared by the whole
 * process, each under its own mutex.
 */
#include "platform/ui/window/messages.h"

#include "platform/ui/window/keys.h"
#include "platform/ui/window/threadhandover.h"

#include <QCoreApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMutex>
#include <QWidget>
#include <map>

namespace ui {
namespace {

// The two maps mirror each other, message to type and type to message, and are filled together
// under the mutex.
struct EventTypes {
    QMutex mutex;
    QHash<UINT, QEvent::Type> types;
    QHash<int, UINT> messages;
};

EventTypes &eventTypes()
{
    static EventTypes t;
    return t;
}

struct Handles {
    QMutex mutex;
    QHash<HWND, QObject *> windows;
    HWND next = 1;
};

Handles &handles()
{
    static Handles h;
    return h;
}

UINT mouseMessage(QEvent::Type type, Qt::MouseButton button)
{
    // Relies on the down, up and double-click numbers of a button being consecutive: a right
    // double-click is 0x0204 + 2 = 0x0206.
    const int offset = type == QEvent::MouseButtonPress ? 0 : type == QEvent::MouseButtonRelease ? 1 : 2;
    switch (button) {
    case Qt::LeftButton:
        return WM_LBUTTONDOWN + offset;
    case Qt::RightButton:
        return WM_RBUTTONDOWN + offset;
    case Qt::MiddleButton:
        return WM_MBUTTONDOWN + offset;
    default:
        return WM_NULL;
    }
}

// Each coordinate is cut to 16 bits first, so a negative x cannot spill into y: (-1, 2) gives
// 0x0002FFFF. A reader has to sign-extend each half.
LPARAM pointParam(int x, int y)
{
    return LPARAM((uint32_t(uint16_t(x))) | (uint32_t(uint16_t(y)) << 16));
}

} // namespace

Msg MsgFromEvent(QObject *receiver, QEvent *event)
{
    Msg msg;
    msg.hwnd = receiver && receiver->isWidgetType() ? static_cast<QWidget *>(receiver) : nullptr;
    msg.event = event;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        // ShortcutOverride comes before the key press and is reported as WM_KEYDOWN as well, so
        // one key can yield two such records.
        msg.message = event->type() == QEvent::KeyRelease ? WM_KEYUP : WM_KEYDOWN;
        msg.wParam = VkFromQtKey(key->key(), key->modifiers());
        // The low 16 bits hold the repeat count and bit 30 marks a repeat: an auto-repeated key
        // with count 1 gives 0x40000001.
        msg.lParam = LPARAM(key->count() & 0xFFFF) | (key->isAutoRepeat() ? LPARAM(1) << 30 : 0);
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        msg.message = mouseMessage(event->type(), mouse->button());
        msg.wParam = MkFlags(mouse->buttons(), mouse->modifiers());
        msg.lParam = pointParam(mouse->pos().x(), mouse->pos().y());
        break;
    }
    default:
        if (const MsgEvent *posted = AsMsgEvent(event)) {
            msg.message = posted->message;
            msg.wParam = posted->wParam;
            msg.lParam = posted->lParam;
        }
        break;
    }
    return msg;
}

QEvent::Type EventTypeOf(UINT message)
{
    EventTypes &t = eventTypes();
    QMutexLocker lock(&t.mutex);
    auto found = t.types.constFind(message);
    if (found != t.types.constEnd())
        return found.value();
    const auto type = QEvent::Type(QEvent::registerEventType());
    t.types.insert(message, type);
    t.messages.insert(int(type), message);
    return type;
}

const MsgEvent *AsMsgEvent(const QEvent *event)
{
    // Built-in Qt events leave here without taking the lock, which matters because the application
    // asks this for nearly every event it delivers.
    if (event->type() < QEvent::User)
        return nullptr;
    EventTypes &t = eventTypes();
    QMutexLocker lock(&t.mutex);
    // The cast holds only while no class but MsgEvent uses a type obtained from EventTypeOf.
    return t.messages.contains(int(event->type())) ? static_cast<const MsgEvent *>(event) : nullptr;
}

HWND RegisterWindow(QObject *window)
{
    Handles &h = handles();
    QMutexLocker lock(&h.mutex);
    // Counting starts at 1, which leaves 0 for "none", and a number is not handed out again after
    // its window unregisters.
    const HWND handle = h.next++;
    h.windows.insert(handle, window);
    return handle;
}

void UnregisterWindow(HWND handle)
{
    Handles &h = handles();
    QMutexLocker lock(&h.mutex);
    h.windows.remove(handle);
}

QObject *WindowFromHandle(HWND handle)
{
    Handles &h = handles();
    QMutexLocker lock(&h.mutex);
    return h.windows.value(handle, nullptr);
}

bool PostMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    Handles &h = handles();
    // Posting under the lock: the window cannot be unregistered, and so not deleted, meanwhile.
    QMutexLocker lock(&h.mutex);
    QObject *window = h.windows.value(handle, nullptr);
    if (!window)
        return false;
    // The constructor calls EventTypeOf, which takes the type mutex while the handle mutex is
    // held. Code holding the type mutex must therefore not ask for a handle, or the two could
    // deadlock.
    auto *event = new MsgEvent(message, wParam, lParam);
    // Must precede postEvent: from then on the queue owns the event, and another thread may
    // already have delivered and deleted it.
    MarkHandedOver(event);
    QCoreApplication::postEvent(window, event);
    return true;
}

void RemovePostedMessages(QObject *window, UINT message)
{
    QCoreApplication::removePostedEvents(window, EventTypeOf(message));
}

bool PostCommand(HWND handle, UINT id)
{
    return PostMessage(handle, WM_COMMAND, id, 0);
}

void BroadcastToDescendants(QWidget *window, UINT message, WPARAM wParam, LPARAM lParam)
{
    for (QObject *child : window->children()) {
        if (!child->isWidgetType())
            continue;
        // sendEvent does not take ownership, so the event can live on the stack; a new one per
        // child keeps one receiver's accept flag from reaching the next.
        MsgEvent event(message, wParam, lParam);
        QCoreApplication::sendEvent(child, &event);
        BroadcastToDescendants(static_cast<QWidget *>(child), message, wParam, lParam);
    }
}

namespace {
// Guards both name maps, which are filled together.
QMutex namesMutex;
std::map<QString, UINT> &registeredNames()
{
    static std::map<QString, UINT> names; // case-folded name -> number
    return names;
}
std::map<UINT, QString> &registeredSpellings()
{
    static std::map<UINT, QString> spellings; // number -> the name as first registered
    return spellings;
}
} // namespace

UINT RegisterWindowMessage(const QString &name)
{
    if (name.isEmpty())
        return 0;
    QMutexLocker lock(&namesMutex);
    auto &names = registeredNames();
    auto it = names.find(name.toCaseFolded());
    if (it != names.end())
        return it->second;
    // Names are not removed, so the map's size is the next free offset: the first gets 0xC000, the
    // third 0xC002. After 0x4000 names the range is full and new ones answer 0, while known names
    // are still found above.
    const UINT number = 0xC000 + UINT(names.size());
    if (number > 0xFFFF)
        return 0;
    names.emplace(name.toCaseFolded(), number);
    // Keeps the first spelling: after "Foo" and then "FOO", both share one number and its name
    // reads "Foo".
    registeredSpellings().emplace(number, name);
    return number;
}

// Shares the message table, so a format and a message of the same name have the same number.
UINT RegisterClipboardFormat(const QString &name)
{
    return RegisterWindowMessage(name);
}

QString ClipboardFormatName(UINT format)
{
    QMutexLocker lock(&namesMutex);
    auto it = registeredSpellings().find(format);
    return it == registeredSpellings().end() ? QString() : it->second;
}

} // namespace ui
