#include "tests/platform/ui/screenshotcheck.h"
#include "tests/platform/ui/uitest.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

// A window exposed only after QTest's usual 5 s, as a loaded machine may map it, is still awaited.
TEST(WaitExposed, AWindowExposedLateIsAwaited)
{
    uitest::App();
    constexpr int kQTestPatienceMs = 5000;
    constexpr int kLateMs = 6000;
    QWidget window;
    window.winId(); // its native window made, not shown
    QTimer::singleShot(kLateMs, Qt::PreciseTimer, &window, [&window] { window.show(); });
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(uitest::WaitExposed(&window));
    EXPECT_GT(timer.elapsed(), kQTestPatienceMs);
}
