#pragma once
// Screenshots of the owner-drawn controls for a person to look at: the OwnerDrawXvfb tests run
// under Xvfb (ctest OwnerDrawUnderXvfb) and write PNGs to $TESSALIN_SCREENSHOTS; elsewhere they
// are skipped. Nothing compares pixels here.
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
    void grab(QWidget &widget, const char *name) { EXPECT_TRUE(widget.grab().save(folder + "/" + name)); }
    // What the X server shows of a top-level window (what was drawn outside paints too).
    void shown(QWidget &window, const char *name) { importWindow(QString::number(window.winId()), name); }
    // The whole screen, to show where a window lies.
    void screen(const char *name) { importWindow("root", name); }

private:
    void importWindow(const QString &window, const char *name)
    {
        QCoreApplication::processEvents();
        QProcess process;
        process.start("import", {"-window", window, folder + "/" + name});
        EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000));
        EXPECT_EQ(process.exitCode(), 0);
    }

protected:
    QString folder;
};
