#pragma once
// Barcode capture. Scanners type like a keyboard: a scan is "/" "%", a type letter, the code and
// Enter. The capture swallows the keys of a scan, collects the code and raises one barcode event
// (foundation/events/events.h) on AppChannel(). Characters that turn out to belong to no scan are
// re-typed, in order, to the focus object as key events the program sends itself; they are not
// captured again and no accelerator fires for them. A sequence stays open while no gap between
// two characters reaches 150 ms. Main thread only.
#include "platform/text/cstring.h"
#include "platform/ui/window/clock.h"
#include "platform/ui/window/winapp.h"

#include <QObject>
#include <Qt>

class BarcodeCapture : public QObject {
public:
    // The gap that ends an unfinished sequence.
    static constexpr int kTimeoutMs = 150;
    // Place among the application's pre-translation hooks: after the splash, before the rest.
    static constexpr int kHookOrder = 20;

    // What a character's key event carried, kept to re-type the character as it came.
    struct KeyData {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        quint32 nativeScanCode = 0;
        quint32 nativeVirtualKey = 0;
        quint32 nativeModifiers = 0;
    };

    BarcodeCapture() = default;
    // Removes the hook when installed.
    ~BarcodeCapture() override;

    // Runs the capture inside `app`'s pre-translation: at a key's ShortcutOverride (or a key press
    // that came without one) the key-down rule, then the character rule on the same event's text.
    // While a sequence is open the override is accepted, so keys of a scan trigger no accelerator.
    void Install(ui::WinApp &app);
    void Uninstall();

    // The character rule: true when `ch` was swallowed (the caller drops it).
    bool OnBarcodeChar(QChar ch, const KeyData &data);
    // The key-down rule, for Enter in states 3 to 13 only: raises the scan's event; true when
    // swallowed.
    bool OnBarcodeKeyDown(UINT vk);

    // 0 waiting for "/", 1 "/" seen, 2 "/%" seen, 3 to 13 collecting a code (one state per type).
    int State() const { return m_state; }
    const CString &Code() const { return m_code; }

protected:
    // The inter-character timer: re-types an open prefix, drops a code.
    void timerEvent(QTimerEvent *event) override;

private:
    ui::WinApp::HookAnswer preTranslate(QEvent *event, const ui::Msg &msg);
    void arm();
    void stopTimer();
    void retype(QChar ch, const KeyData &data);
    void finishScan();

    int m_state = 0;
    KeyData m_slash;
    KeyData m_percent;
    CString m_code;
    int m_timer = 0;
    ui::Clock *m_timerClock = nullptr; // the clock the running timer belongs to
    bool m_retyping = false;
    ui::WinApp *m_app = nullptr;
    int m_hook = 0;
};
