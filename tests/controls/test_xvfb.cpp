// Cases that need a real X server: barcodes typed by xdotool, the helper-process busy box taking a
// click while the main thread is blocked, and screenshots of the busy box for a person to look at.
// scripts/xvfb-controls runs them under Xvfb with openbox; elsewhere they are skipped.
#include "controls/barcodecapture.h"
#include "controls/busy/busydlg.h"
#include "controls/busy/busyindicator.h"
#include "controls/appchannel.h"
#include "tests/controls/barcodecases.h"
#include "tests/platform/ui/screenshotcheck.h"
#include "tests/platform/ui/uitest.h"

#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMap>
#include <QProcess>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

class Xvfb : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::App();
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            GTEST_SKIP() << "needs an X server: scripts/xvfb-controls";
        folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
        ASSERT_FALSE(folder.isEmpty());
        QDir().mkpath(folder);
    }
    // Runs a program to its end while this thread handles events.
    static QByteArray run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000));
        EXPECT_EQ(process.exitCode(), 0) << program.toStdString();
        return process.readAllStandardOutput();
    }
    void screenshot(const QString &window, const char *name)
    {
        run("import", {"-window", window, folder + "/" + name});
    }
    // Where the X server shows a window: Qt's own idea of it can lag behind a window manager that
    // places a top-level window again after it was hidden.
    static QRect screenGeometry(const QWidget &window)
    {
        const QString shell = QString::fromUtf8(
            run("xdotool", {"getwindowgeometry", "--shell", QString::number(window.winId())}));
        QMap<QString, int> values;
        for (const QString &line : shell.split('\n', Qt::SkipEmptyParts))
            values[line.section('=', 0, 0)] = line.section('=', 1).toInt();
        return QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
    }

    QString folder;
};

TEST_F(Xvfb, BarcodesTypedByXdotool)
{
    QWidget top;
    auto *edit = new QLineEdit;
    (new QVBoxLayout(&top))->addWidget(edit);
    barcodetest::KeyLog log;
    edit->installEventFilter(&log);
    top.show();
    top.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
    edit->setFocus();
    BarcodeCapture capture;
    capture.Install(uitest::App());
    barcodetest::EventRecorder recorder;
    AppChannel().Attach(&recorder);
    for (const barcodetest::Case &c : barcodetest::Cases()) {
        SCOPED_TRACE(c.what);
        log.received.clear();
        recorder.events.clear();
        // One xdotool run types the whole case, 20 ms between keys ("\r" is the Return key; "\n"
        // would be a line feed); pauses are the ends of cases.
        std::vector<std::string> events;
        QString keys;
        for (const barcodetest::Step &step : c.steps) {
            keys += step.keys;
            events.insert(events.end(), step.events.begin(), step.events.end());
        }
        run("xdotool", {"type", "--delay", "20", keys});
        const QString expected = c.steps.back().received;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return capture.State() == 0 && log.received == expected && recorder.events == events; }, 3000))
            << "received \"" << log.received.toStdString() << "\", " << recorder.events.size() << " events";
    }
    AppChannel().Detach(&recorder);
}

// Dark pixels (text) in a part of a window picture given in the box's dialog units.
int darkPixels(const QImage &image, int x, int y, int cx, int cy)
{
    const int w = image.width(), h = image.height();
    int dark = 0;
    for (int py = h * y / 51 + 2; py < h * (y + cy) / 51 - 2; ++py)
        for (int px = w * x / 186 + 2; px < w * (x + cx) / 186 - 2; ++px)
            dark += qGray(image.pixel(px, py)) < 80;
    return dark;
}

TEST_F(Xvfb, HelperBoxTakesCancelWhileTheMainThreadBlocks)
{
    SetBusyBoxExecutable(BUSYBOX_EXECUTABLE);
    QMainWindow frame;
    frame.resize(800, 600);
    frame.show();
    ASSERT_TRUE(uitest::WaitExposed(&frame));
    uitest::App().SetMainWnd(&frame);
    qint64 pid = 0;
    {
        CBusyIndicator busy(CString("Connecting to lab ... please wait."), 0, true, true);
        pid = BusyBoxProcessId();
        ASSERT_GT(pid, 0);
        // This thread handles no event until the clicker has found the box, photographed it and
        // pressed its Cancel button.
        const QString clicker =
            QString("id=$(xdotool search --sync --onlyvisible --classname tessalin_busybox | head -n 1)\n"
                    "import -window \"$id\" '%1/busy-box-helper.png'\n"
                    "eval $(xdotool getwindowgeometry --shell \"$id\")\n"
                    "xdotool mousemove --window \"$id\" $((WIDTH / 2)) $((HEIGHT * 37 / 51)) click 1\n"
                    "echo \"$id\"")
                .arg(folder);
        QProcess blocking;
        blocking.start("sh", {"-c", clicker});
        ASSERT_TRUE(blocking.waitForFinished(30000));
        const QString box = QString::fromUtf8(blocking.readAllStandardOutput()).trimmed();
        ASSERT_FALSE(box.isEmpty());
        EXPECT_TRUE(QTest::qWaitFor([&] { return busy.IsCancelled(); }, 5000));
        screenshot(box, "busy-box-helper-cancelled.png");

        const QImage before(folder + "/busy-box-helper.png");
        const QImage after(folder + "/busy-box-helper-cancelled.png");
        ASSERT_FALSE(before.isNull());
        ASSERT_FALSE(after.isNull());
        EXPECT_GT(darkPixels(before, 7, 7, 172, 16), 0) << "the message was painted while the main thread slept";
        EXPECT_GT(darkPixels(before, 67, 30, 50, 14), 0) << "Cancel enabled";
        EXPECT_EQ(darkPixels(after, 67, 30, 50, 14), 0) << "Cancel greyed";
    }
    EXPECT_EQ(BusyBoxProcessId(), 0);
    EXPECT_NE(::kill(pid_t(pid), 0), 0) << "the box process has gone";
    uitest::App().SetMainWnd(nullptr);
    SetBusyBoxExecutable(QString());
}

TEST_F(Xvfb, ScreenshotsOfTheMainThreadBox)
{
    QMainWindow frame;
    frame.setWindowTitle("Tessalin");
    frame.resize(800, 600);
    frame.show();
    ASSERT_TRUE(uitest::WaitExposed(&frame));
    uitest::App().SetMainWnd(&frame);
    struct Row {
        const char *file;
        bool cancel;
    };
    for (const Row &r : {Row{"busy-box-cancel.png", true}, Row{"busy-box-no-cancel.png", false}}) {
        CBusyIndicator busy(CString("Merging file ... please wait."), 0, false, r.cancel);
        auto *box = static_cast<CBusyDlg *>(GetBusyWindow(false));
        ASSERT_TRUE(uitest::WaitExposed(box));
        QCoreApplication::processEvents();
        screenshot("root", r.file);
        // The box shows on the screen with its message.
        const QImage shot = uitest::ExpectShotFile(folder + "/" + r.file, QSize(1280, 1024));
        uitest::ExpectAreaShows(shot, screenGeometry(*box));
        uitest::ExpectShowsText(*box, "Merging file ... please wait.");
    }
    uitest::App().SetMainWnd(nullptr);
}

} // namespace
