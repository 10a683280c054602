#include "controls/barcodecapture.h"

#include "controls/appchannel.h"
#include "foundation/events/events.h"
#include "platform/ui/window/clock.h"
#include "platform/ui/window/keys.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimerEvent>

namespace {

template <class E> void raiseScan(const CString &code)
{
    E event(code);
    AppChannel().Broadcast(event);
}

// Type letters in state order: the letter at index i opens state 3 + i.
struct ScanType {
    char16_t letter;
    void (*raise)(const CString &code);
};
const ScanType kTypes[] = {
    {u'S', raiseScan<BCSubjectEvent>}, {u'I', raiseScan<BCImageEvent>},    {u'O', raiseScan<BCOrderEvent>},
    {u'R', raiseScan<BCRetouchEvent>}, {u'D', raiseScan<BCDetailsEvent>},  {u'P', raiseScan<BCPoseEvent>},
    {u'C', raiseScan<BCCommandEvent>}, {u'T', raiseScan<BCTicketEvent>},   {u'K', raiseScan<BCKeyEvent>},
    {u'H', raiseScan<BCHeightEvent>},  {u'.', raiseScan<BCCustomerEvent>},
};
constexpr int kFirstTypeState = 3;
constexpr int kTypeCount = int(sizeof kTypes / sizeof kTypes[0]);

bool collecting(int state)
{
    return state >= kFirstTypeState && state < kFirstTypeState + kTypeCount;
}

BarcodeCapture::KeyData keyDataOf(const QKeyEvent &key)
{
    return {key.key(), key.modifiers(), key.nativeScanCode(), key.nativeVirtualKey(), key.nativeModifiers()};
}

} // namespace

BarcodeCapture::~BarcodeCapture()
{
    Uninstall();
    stopTimer();
}

void BarcodeCapture::Install(ui::WinApp &app)
{
    Uninstall();
    m_app = &app;
    m_hook = app.AddPreTranslateHook(
        kHookOrder, [this](QObject *, QEvent *event, const ui::Msg &msg) { return preTranslate(event, msg); });
}

void BarcodeCapture::Uninstall()
{
    if (m_app)
        m_app->RemovePreTranslateHook(m_hook);
    m_app = nullptr;
    m_hook = 0;
}

ui::WinApp::HookAnswer BarcodeCapture::preTranslate(QEvent *event, const ui::Msg &msg)
{
    using Answer = ui::WinApp::HookAnswer;
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return Answer::Pass;
    if (m_retyping) {
        // Qt asks for the override of a re-typed key too: taking it keeps the rest of the chain
        // and the accelerators away, as a character sent straight to its window.
        return type == QEvent::ShortcutOverride ? Answer::Consume : Answer::Pass;
    }
    auto *key = static_cast<QKeyEvent *>(event);
    const QString text = key->text();
    // X gives a typed line feed (what xdotool types for "\n", and the suffix some scanners send) as
    // a key of its own; on Windows it is Ctrl+Enter, whose key-down is Enter. Either ends a scan.
    const UINT vk = text == QLatin1String("\n") ? UINT(VK_RETURN) : UINT(msg.wParam);
    if (OnBarcodeKeyDown(vk))
        return Answer::Consume;
    if (text.size() == 1 && OnBarcodeChar(text[0], keyDataOf(*key)))
        return Answer::Consume;
    if (type == QEvent::ShortcutOverride && m_state != 0)
        event->accept(); // a key without text inside a scan (Shift) reaches its window, no accelerator
    return Answer::Pass;
}

bool BarcodeCapture::OnBarcodeChar(QChar ch, const KeyData &data)
{
    if (m_state != 0)
        stopTimer();
    switch (m_state) {
    case 0:
        if (ch != u'/')
            return false;
        m_slash = data;
        m_state = 1;
        arm();
        return true;
    case 1:
        if (ch == u'%') {
            m_percent = data;
            m_state = 2;
            arm();
            return true;
        }
        m_state = 0;
        retype(u'/', m_slash);
        return false;
    case 2: {
        const char16_t upper = ch.toUpper().unicode();
        for (int i = 0; i < kTypeCount; ++i) {
            if (kTypes[i].letter == upper) {
                m_state = kFirstTypeState + i;
                arm();
                return true;
            }
        }
        m_state = 0;
        retype(u'/', m_slash);
        retype(u'%', m_percent);
        return false;
    }
    default:
        m_code += CString(char16_t(ch.unicode()));
        if (m_code.GetLength() >= 3 && m_code.Right(2) == CString("/%")) {
            // A scan without Enter followed at once by the next one: finish the first, open the second.
            m_code.Truncate(m_code.GetLength() - 2);
            finishScan();
            OnBarcodeChar(u'/', m_slash);
            OnBarcodeChar(u'%', m_percent);
            return true;
        }
        arm();
        return true;
    }
}

bool BarcodeCapture::OnBarcodeKeyDown(UINT vk)
{
    if (vk != VK_RETURN || !collecting(m_state))
        return false;
    stopTimer();
    finishScan();
    return true;
}

void BarcodeCapture::finishScan()
{
    const int state = m_state;
    const CString code = m_code;
    m_code.Empty();
    m_state = 0;
    kTypes[state - kFirstTypeState].raise(code);
}

void BarcodeCapture::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer)
        return;
    stopTimer();
    const int state = m_state;
    m_state = 0;
    m_code.Empty();
    if (state == 1 || state == 2)
        retype(u'/', m_slash);
    if (state == 2)
        retype(u'%', m_percent);
}

void BarcodeCapture::arm()
{
    stopTimer();
    m_timerClock = &ui::GetClock();
    m_timer = m_timerClock->StartTimer(this, kTimeoutMs, Qt::PreciseTimer);
}

void BarcodeCapture::stopTimer()
{
    if (m_timer)
        m_timerClock->StopTimer(this, m_timer);
    m_timer = 0;
    m_timerClock = nullptr;
}

void BarcodeCapture::retype(QChar ch, const KeyData &data)
{
    QObject *focus = QGuiApplication::focusObject();
    if (!focus)
        return;
    QKeyEvent key(QEvent::KeyPress, data.key, data.modifiers, data.nativeScanCode, data.nativeVirtualKey,
                  data.nativeModifiers, QString(ch));
    m_retyping = true;
    QCoreApplication::sendEvent(focus, &key);
    m_retyping = false;
}
