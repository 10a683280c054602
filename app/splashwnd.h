#pragma once
// CSplashWnd: the program's picture (bitmap 120) with the product's title line and legal notice,
// shown while the program starts and as the About box. At most one exists. At start-up it closes
// 3000 ms after the close timer is started or at the first key or mouse-button press, and start-up
// waits for it (WaitUntilClosed runs a local loop in which quit requests are dropped). The About
// box waits without the timer, so it stays until a key or button is pressed.
#include "platform/text/cstring.h"
#include "platform/ui/window/wnd.h"

#include <QPixmap>

class CSplashWnd : public ui::Wnd {
public:
    static constexpr UINT kCloseTimer = 1;
    static constexpr UINT kCloseMilliseconds = 3000;
    // Place among the application's pre-translation hooks: first.
    static constexpr int kHookOrder = 10;

    // Shows the splash when none exists; `owner` is the window it belongs to (none at start-up).
    static void ShowSplashScreen(bool atStartup, QWidget *owner);
    // Repaints the splash and (re)starts its 3000 ms close timer; nothing without a splash.
    static void StartCloseTimer();
    // Returns once the splash has gone: at once without one, or when the timer already fired.
    static void WaitUntilClosed();
    // A key or mouse-button press closes the splash: true when it did.
    static bool PreTranslateAppMessage(const ui::Msg &msg);
    // The splash now up; null when none.
    static CSplashWnd *Current();
    static bool IsWaiting();

    // The two lines from the program's version block (CVersionInfo over the running program): the
    // title (product and version; a private build adds its private-build text, else "Private
    // build", and its date) and the legal notice. Without a version block the build counts as
    // private and the other texts are empty.
    struct Texts {
        CString title;
        CString notice;
    };
    static Texts ComposeTexts();

protected:
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

private:
    explicit CSplashWnd(QWidget *owner);
    QPixmap m_picture;
};
