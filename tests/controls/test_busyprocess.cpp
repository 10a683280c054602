/*
 * Runs the busy box as a separate helper process and checks its lifetime, the lines exchanged with
 * it and what happens when it fails. Some tests go through CBusyIndicator with its third argument
 * true, others drive BusyProcess directly. Shell scripts in a temporary folder play the helper,
 * which has to say "ready" and then reads one command per line. The executable path and the frame
 * input hook are global, so the fixture sets both and resets them afterwards.
 */
#include "controls/busy/busyprocess.h"

#include "controls/busy/busyindicator.h"
#include "tests/platform/ui/uitest.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>
#include <memory>

namespace {

bool processGone(qint64 pid)
{
    // Signal 0 is not delivered and only tests whether the process exists; ESRCH means it does
    // not. An ended child that was not yet waited for still exists, so true also shows it was
    // reaped. The pid > 0 test comes first because kill gives 0 and negative values a meaning for
    // groups.
    return pid > 0 && ::kill(pid_t(pid), 0) == -1 && errno == ESRCH;
}

TEST(BusyText, EscapedTextComesBackWhole)
{
    const QString rows[] = {"",           "plain", "two  spaces ", "back\\slash", "line\nbreak", "\\n is no break",
                            "Größe 10×15"};
    for (const QString &text : rows) {
        SCOPED_TRACE(text.toStdString());
        const QByteArray field = EscapeBusyText(text);
        // The text is sent inside a one-line command, so a raw line break would end the command
        // early. Backslashes need escaping too, or a typed "\n" of two characters would come back
        // as a break.
        EXPECT_FALSE(field.contains('\n'));
        EXPECT_EQ(UnescapeBusyText(field), text);
    }
}

class BusyProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        previousHook = RegisterEnableFrameInput([this](bool busy) { greying.push_back(busy); });
        SetBusyBoxExecutable(BUSYBOX_EXECUTABLE);
    }
    void TearDown() override
    {
        SetBusyBoxExecutable(QString());
        RegisterEnableFrameInput(previousHook);
    }
    // A stand-in box program made of a shell script.
    QString script(const char *name, const char *body)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("#!/bin/sh\n") + body + "\n");
        // Closing writes the content out and ends the write access; Linux refuses to execute a
        // file that is still open for writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    uitest::AppReady ready;
    QTemporaryDir folder;
    EnableFrameInputHook previousHook;
    std::vector<bool> greying;
};

TEST_F(BusyProcessTest, HelperBoxLivesWhileTheStackHoldsEntries)
{
    qint64 pid = 0;
    {
        CBusyIndicator sending(CString("Connecting to lab ... please wait."), 0, true, true);
        pid = BusyBoxProcessId();
        ASSERT_GT(pid, 0);
        EXPECT_FALSE(sending.IsCancelled());
        {
            CBusyIndicator inner(CString("Sending ..."), 0, true, true);
            EXPECT_EQ(BusyBoxProcessId(), pid) << "one helper for the nesting";
            inner.SetText(CString("Sending order 2 ..."));
            EXPECT_FALSE(inner.IsCancelled());
        }
        {
            // Without the third argument this entry uses the main-thread box, while the helper
            // keeps its process and pid for the entries below.
            CBusyIndicator mainThread(CString("Merging ..."), 0);
            EXPECT_EQ(BusyBoxProcessId(), pid) << "hidden, not ended, while a main-thread entry is shown";
        }
    }
    EXPECT_EQ(BusyBoxProcessId(), 0);
    EXPECT_TRUE(processGone(pid)) << "no box process is left when the stack empties";
    EXPECT_EQ(greying, (std::vector<bool>{true, false}));
}

TEST_F(BusyProcessTest, FailingHelpersLeaveNoBoxAndNoHang)
{
    struct Row {
        // Also used as the script's file name, so it must not contain a slash.
        const char *what;
        const char *body; // empty: a program that does not exist
    };
    // The rows fail at different points: no process at all, an end before "ready", a wrong first
    // line from a helper that stays alive, and a helper that starts properly but is gone when
    // later commands come.
    const Row rows[] = {
        {"no such program", nullptr},
        {"ends at once", "exit 3"},
        {"answers something else", "echo hello; cat >/dev/null"},
        {"dies after its ready", "echo ready"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        SetBusyBoxExecutable(r.body ? script(r.what, r.body) : folder.filePath("missing"));
        greying.clear();
        {
            CBusyIndicator busy(CString("Sending ..."), 0, true, true);
            EXPECT_FALSE(busy.IsCancelled());
            busy.SetText(CString("Sending more ..."));
            EXPECT_FALSE(busy.IsCancelled());
        }
        EXPECT_EQ(BusyBoxProcessId(), 0);
        EXPECT_EQ(greying, (std::vector<bool>{true, false})) << "the operation goes on";
    }
}

TEST_F(BusyProcessTest, SilentHelperIsEndedAtTheStartLimit)
{
    BusyProcess process;
    const QString silent = script("silent", "cat >/dev/null");
    EXPECT_FALSE(process.Start(silent, 200));
    EXPECT_FALSE(process.IsRunning());
    // ProcessId has to keep the pid after the failed start: with 0, processGone would answer
    // false.
    EXPECT_TRUE(processGone(process.ProcessId()));
}

TEST_F(BusyProcessTest, CommandsReachTheBoxInOrder)
{
    // A stand-in box that says ready, copies the commands to a file and cancels the second show.
    const QString log = folder.filePath("commands");
    // "read -r" keeps backslashes as sent, and n counts the show commands. At the second one,
    // "${line#show }" drops the word and cut keeps two fields, so the reply is "cancelled 2", with
    // the number taken from the command itself.
    const QString body = QString("echo ready\nn=0\nwhile read -r line; do printf '%s\\n' \"$line\" >>'%1'; "
                                 "case \"$line\" in show*) n=$((n+1)); "
                                 "[ $n = 2 ] && echo \"cancelled ${line#show }\" | cut -d' ' -f1,2;; esac; done")
                             .arg(log);
    auto process = std::make_unique<BusyProcess>();
    ASSERT_TRUE(process->Start(script("recorder", body.toUtf8().constData())));
    process->Show(1500, BusyEntry{CString("first  one"), true, false, true});
    process->Show(0, BusyEntry{CString("second\\n"), false, false, true});
    EXPECT_TRUE(QTest::qWaitFor([&] { return process->IsCancelled(); }, 5000));
    process->Hide();
    EXPECT_FALSE(process->IsCancelled()) << "a hidden box is not cancelled";
    const qint64 pid = process->ProcessId();
    // Destroying the object ends the helper, so the log is complete when it is read below. The pid
    // was taken before because the object is gone afterwards.
    process.reset();
    EXPECT_TRUE(processGone(pid));
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 3);
    // Show and hide share one running number, here 1, 2 and 3. The delay in ms follows it, and the
    // text comes last, so its double space needs no quoting.
    EXPECT_EQ(lines[0], "show 1 1500 1 0 0 0 0 0 0 first  one");
    EXPECT_EQ(lines[1], "show 2 0 0 0 0 0 0 0 0 second\\\\n");
    EXPECT_EQ(lines[2], "hide 3");
}

} // namespace
