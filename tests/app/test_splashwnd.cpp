/*
 * Drives CSplashWnd through its static calls: composing its texts, showing it, starting its close
 * timer and waiting until it has gone. The text test swaps version blocks in through
 * SetVersionBlock, while the other tests put a ManualClock in place of real time so that seconds
 * pass without sleeping. Those create the clock before make() and call finish() before it leaves
 * scope. The splash is state shared through Current(), so a test that shows it also checks that it
 * is gone at the end.
 */
#include "tests/app/apptest.h"

#include "app/splashwnd.h"
#include "model/versioninfo.h"

#include <QLineEdit>
#include <QTimer>

namespace {

using Splash = AppTest;

// The same language and code page pair must stand in both translations and strings, since the
// second is keyed by an entry of the first.
VersionBlock block(DWORD flags, std::map<CString, CString> strings)
{
    VersionBlock b;
    b.fileFlags = flags;
    b.translations = {{0x0409, 1200}};
    b.strings[{0x0409, 1200}] = std::move(strings);
    return b;
}

TEST_F(Splash, TextsFromTheVersionBlock)
{
    struct Case {
        const char *what;
        bool hasBlock;
        VersionBlock block;
        QString title;
        QString notice;
    };
    const Case cases[] = {
        {"no version block", false, {}, "Private build", ""},
        {"release build", true,
         block(0, {{u"ProductName", u"Tessalin"}, {u"ProductVersion", u"4.0.0"}, {u"LegalCopyright", u"(c) Q"}}),
         "Tessalin Version 4.0.0", "(c) Q"},
        {"private build: version and date, not who or where it was built", true,
         block(VersionBlock::kPrivateBuild, {{u"ProductName", u"Tessalin"},
                                             {u"ProductVersion", u"4.1.0"},
                                             {u"BuildComputer", u"host"},
                                             {u"BuildUser", u"ann"},
                                             {u"BuildDate", u"2026-12-14"},
                                             {u"LegalCopyright", u"(c) Q"}}),
         QString::fromUtf8("Tessalin Version 4.1.0 \u00B7 Private build \u00B7 2026-12-14"), "(c) Q"},
        {"private build with its own text", true,
         block(VersionBlock::kPrivateBuild, {{u"BuildComputer", u"host"}, {u"PrivateBuild", u"nightly"}}), "nightly",
         ""},
    };
    make();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The block is handed over by pointer into the local cases array. The previous one goes
        // back before the expectations run, so no pointer to a finished case stays installed.
        const VersionBlock *previous = SetVersionBlock(c.hasBlock ? &c.block : nullptr);
        const CSplashWnd::Texts texts = CSplashWnd::ComposeTexts();
        SetVersionBlock(previous);
        EXPECT_EQ(texts.title.qstring(), c.title);
        EXPECT_EQ(texts.notice.qstring(), c.notice);
    }
}

TEST_F(Splash, TimerThatFiredBeforeTheWaitClosesAtOnce)
{
    uitest::ManualClock clock;
    make();
    CSplashWnd::ShowSplashScreen(true, nullptr);
    ASSERT_TRUE(CSplashWnd::Current());
    CSplashWnd::StartCloseTimer();
    // Stops one millisecond short of the 3000 at which the timer fires; the next step of 1 reaches
    // it exactly.
    clock.Advance(2999);
    EXPECT_TRUE(CSplashWnd::Current());
    clock.Advance(1);
    // Nobody waits yet: it stays until the wait.
    EXPECT_TRUE(CSplashWnd::Current());
    CSplashWnd::WaitUntilClosed();
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    // Without a splash the calls do nothing.
    CSplashWnd::StartCloseTimer();
    CSplashWnd::WaitUntilClosed();
    finish(); // while the clock that runs the application's timers lives
}

TEST_F(Splash, KeyAtStartUpIsConsumedKeyInTheWaitIsDelivered)
{
    uitest::ManualClock clock;
    make();
    auto owned = std::make_unique<QLineEdit>();
    QLineEdit &edit = *owned;
    edit.show();
    edit.setFocus();
    QApplication::setActiveWindow(&edit);

    CSplashWnd::ShowSplashScreen(true, nullptr);
    // No close timer runs and nobody waits here, so the key press alone must bring the splash
    // down.
    QTest::keyClick(&edit, Qt::Key_A);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    EXPECT_EQ(edit.text(), QString()); // consumed by the closing splash

    CSplashWnd::ShowSplashScreen(true, nullptr);
    CSplashWnd::StartCloseTimer();
    // A zero timer needs a running event loop, so this key arrives inside WaitUntilClosed and not
    // before it.
    QTimer::singleShot(0, [&] { QTest::keyClick(&edit, Qt::Key_B); });
    CSplashWnd::WaitUntilClosed();
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    EXPECT_EQ(edit.text(), QStringLiteral("b")); // closed the splash and still delivered
    owned.reset();
    finish(); // while the clock that runs the application's timers lives
}

TEST_F(Splash, QuitDuringTheWaitIsDropped)
{
    uitest::ManualClock clock;
    make();
    CSplashWnd::ShowSplashScreen(true, nullptr);
    CSplashWnd::StartCloseTimer();
    bool upAfterQuit = false;
    QTimer::singleShot(0, [&] {
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
        // Queued behind the quit event, so it runs once that event has been handled. It notes
        // whether the splash outlived the quit, then advances the clock by the full closing time;
        // without that step the manual clock would stand still and the wait would not end.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                upAfterQuit = CSplashWnd::Current() != nullptr;
                clock.Advance(CSplashWnd::kCloseMilliseconds);
            },
            Qt::QueuedConnection);
    });
    CSplashWnd::WaitUntilClosed();
    EXPECT_TRUE(upAfterQuit);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    finish(); // while the clock that runs the application's timers lives
}

} // namespace
