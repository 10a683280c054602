#pragma once
// Screenshots of the owner-drawn controls for a person to look at: the OwnerDrawXvfb tests run
// under Xvfb (ctest OwnerDrawUnderXvfb) and write PNGs to $TESSALIN_SCREENSHOTS; elsewhere they
// are skipped. Each picture is checked to show something at the size of what it shows
// (screenshotcheck.h); the tests add the pixels or texts that prove its content.
#include "tests/platform/ui/screenshotcheck.h"
#include "tests/platform/ui/uitest.h"

#include <QDir>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

class OwnerDrawXvfb : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::App();
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            GTEST_SKIP() << "needs an X server: ctest -R OwnerDrawUnderXvfb";
        folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
        ASSERT_FALSE(folder.isEmpty());
        QDir().mkpath(folder);
    }
    // The widget as it paints itself.
    QImage grab(QWidget &widget, const char *name) { return uitest::ExpectGrabbed(widget, folder + "/" + name); }
    // What the X server shows of a top-level window (what was drawn outside paints too).
    QImage shown(QWidget &window, const char *name)
    {
        return importWindow(QString::number(window.winId()), name, window.size() * window.devicePixelRatioF());
    }
    // The whole screen, to show where a window lies.
    QImage screen(const char *name) { return importWindow("root", name, kScreen); }

    static constexpr QSize kScreen{1280, 1024}; // the Xvfb screen of the CTest entries

private:
    QImage importWindow(const QString &window, const char *name, const QSize &size)
    {
        QCoreApplication::processEvents();
        QProcess process;
        process.start("import", {"-window", window, folder + "/" + name});
        EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000));
        EXPECT_EQ(process.exitCode(), 0);
        return uitest::ExpectShotFile(folder + "/" + name, size);
    }

protected:
    QString folder;
};
