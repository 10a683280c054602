/*
 * Uploads files and folders to FTP servers running on this machine and checks what arrives, what
 * is reported and what is left behind. Most tests adjust the fixture's settings, feedback
 * callbacks and prompter answers, create a local item and call upload, which passes them to
 * UploadToLab. UploadToLab consumes its source: the local item must be gone after a success, a
 * refusal, a failure or a cancel, so a test writes it again before the next upload. Failures
 * arrive as CMyException, while a cancel returns normally. The timing tests use ports and servers
 * that refuse, stay silent or stall, and bound the elapsed time from both sides or from one.
 */
#include "foundation/errors/errortexts.h"
#include "foundation/errors/myexception.h"
#include "foundation/files/savefile.h"
#include "platform/ui/messagebox.h"
#include "print/filesend/ftpupload.h"
#include "tests/platform/net/deadport.h"
#include "tests/print/ftpserver.h"
#include "tests/platform/ui/uitest.h"
#include "tests/print/filetesting.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7919) >> 3);
    return bytes;
}

// A pyftpdlib server on 127.0.0.1 with its own root and command log, stopped by its process id.
class FtpUpload : public ::testing::Test {
protected:
    // The server must be started before its port is read. A failed assertion here keeps the test
    // body from running.
    void SetUp() override
    {
        uitest::App();
        ASSERT_TRUE(localDir.isValid());
        ASSERT_TRUE(server.Start());
        settings.host = u"127.0.0.1";
        settings.port = server.port;
        settings.user = u"lab";
        settings.password = u"lab pass";
        settings.passive = true;
    }
    QString local(const QString &name) const { return localDir.filePath(QStringLiteral("out/") + name); }
    QString remote(const QString &name) const { return server.Remote(name); }
    QByteArray log() const { return server.Log(); }

    // Settings and feedback are read from the fixture at the time of the call, so a test has to
    // change them beforehand.
    void upload(const QString &localPath, const QString &remoteName, bool isZip)
    {
        UploadToLab(CString(localPath), CString(remoteName), isZip, settings, feedback);
    }

    QTemporaryDir localDir;
    FtpServer server;
    FtpSettings settings;
    // Both callbacks are left unset unless a test assigns them: setText receives the progress
    // text, and cancelled is asked whether to stop.
    FtpFeedback feedback;
    // Answers the message boxes from its list and records them, so a test can check the wording or
    // that none appeared.
    uitest::ScriptedPrompter prompter;
};

} // namespace

TEST_F(FtpUpload, AZipArrivesWholeInPassiveModeWithProgressAndTheLocalFileIsDeleted)
{
    // Kept in a variable because the local file is gone by the time the remote one is compared.
    const QByteArray bytes = pattern(200000);
    writeFile(local("~kq00001.zip"), bytes);
    std::vector<CString> texts;
    feedback.setText = [&texts](const CString &text) { texts.push_back(text); };
    upload(local("~kq00001.zip"), QStringLiteral("Job.zip"), true);
    EXPECT_EQ(readFile(remote("Job.zip")), bytes);
    EXPECT_FALSE(QFileInfo::exists(local("~kq00001.zip")));
    // EPSV and PASV both open a passive data connection, and either is accepted. PORT belongs to
    // active mode and must not appear.
    EXPECT_TRUE(log().contains("EPSV") || log().contains("PASV"));
    EXPECT_FALSE(log().contains("PORT")) << log().constData();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), CString(u"Sending file(s) to lab 100% ... please wait."));
    EXPECT_FALSE(log().contains("lab pass")) << "the password is never logged by us or the server log";
}

TEST_F(FtpUpload, AFolderArrivesWithItsSubFoldersAndOddNamesInActiveMode)
{
    settings.passive = false;
    writeFile(local("~kq00002.job/Job 1.gqv"), QByteArray("job"));
    // In a URL the # starts a fragment and the % an escape, so a name with both, a space and an
    // umlaut shows whether names reach the server unchanged.
    writeFile(local(QStringLiteral("~kq00002.job/Job 1#Images/Bild #1 100% Ä.jpg")), pattern(70000));
    // An empty file transfers no data, yet it must still be created at the other end.
    writeFile(local("~kq00002.job/Job 1#Graphics/empty.png"), QByteArray());
    upload(local("~kq00002.job"), QStringLiteral("Job 1"), false);
    EXPECT_EQ(readFile(remote("Job 1/Job 1.gqv")), QByteArray("job"));
    EXPECT_EQ(readFile(remote(QStringLiteral("Job 1/Job 1#Images/Bild #1 100% Ä.jpg"))), pattern(70000));
    EXPECT_EQ(readFile(remote("Job 1/Job 1#Graphics/empty.png")), QByteArray());
    EXPECT_FALSE(QFileInfo::exists(local("~kq00002.job")));
    EXPECT_TRUE(log().contains("PORT") || log().contains("EPRT")) << log().constData();
}

// An existing remote item: No takes the next free name, Yes replaces it.
TEST_F(FtpUpload, AnExistingItemIsReplacedOrAvoided)
{
    writeFile(remote("Job.zip"), QByteArray("old"));
    // In the first round Job.zip is taken, so "second" goes to Job.2.zip. In the next round both
    // names are taken and "third" goes to Job.3.zip. The number starts at 2 and stands before the
    // extension.
    for (const char *bytes : {"second", "third"}) {
        writeFile(local("b.zip"), QByteArray(bytes));
        prompter.answers = {IDNO};
        upload(local("b.zip"), QStringLiteral("Job.zip"), true);
    }
    EXPECT_EQ(readFile(remote("Job.2.zip")), QByteArray("second"));
    EXPECT_EQ(readFile(remote("Job.3.zip")), QByteArray("third"));
    writeFile(local("b.zip"), QByteArray("new"));
    prompter.answers = {IDYES};
    upload(local("b.zip"), QStringLiteral("Job.zip"), true);
    EXPECT_EQ(readFile(remote("Job.zip")), QByteArray("new"));
    ASSERT_FALSE(prompter.boxes.empty());
    EXPECT_EQ(prompter.boxes.back().text, CString(u"File exists at lab. Overwrite with this file?"));

    writeFile(remote("Job/old.txt"), QByteArray("old"));
    writeFile(local("f/a.txt"), QByteArray("a"));
    prompter.answers = {IDNO};
    upload(local("f"), QStringLiteral("Job"), false);
    // A folder follows the same rule, with the number at the end of its name.
    EXPECT_EQ(readFile(remote("Job.2/a.txt")), QByteArray("a"));
    EXPECT_EQ(readFile(remote("Job/old.txt")), QByteArray("old"));
    writeFile(local("f/a.txt"), QByteArray("b"));
    prompter.answers = {IDYES};
    upload(local("f"), QStringLiteral("Job"), false);
    // The old.txt written earlier is gone: Yes replaces the remote folder and does not merge into
    // it.
    EXPECT_EQ(QDir(remote("Job")).entryList(QDir::Files), QStringList{"a.txt"});
}

TEST_F(FtpUpload, AnonymousLogonIntoTheDirectorySetting)
{
    // The user name "lab" from SetUp is still set, and the log check below shows that the
    // anonymous flag takes precedence over it.
    settings.anonymous = true;
    settings.directory = u"incoming";
    writeFile(local("b.zip"), QByteArray("anon"));
    upload(local("b.zip"), QStringLiteral("Job.zip"), true);
    EXPECT_EQ(readFile(remote("incoming/Job.zip")), QByteArray("anon"));
    EXPECT_TRUE(log().contains("USER anonymous")) << log().constData();
    EXPECT_FALSE(log().contains("USER lab"));
}

TEST_F(FtpUpload, AReadOnlyUserCannotCreateTheFileAndNothingStays)
{
    // This account can log on but not write. A folder upload and a file upload fail at different
    // steps, so each has its own message.
    settings.user = u"ro";
    settings.password = u"ro pass";
    writeFile(local("f/a.txt"), QByteArray("a"));
    try {
        upload(local("f"), QStringLiteral("Job"), false);
        FAIL() << "no exception";
    } catch (const CMyException &e) {
        EXPECT_STREQ(e.what(), "Cannot create folder at lab's FTP site.");
    }
    writeFile(local("b.zip"), QByteArray("zip"));
    try {
        upload(local("b.zip"), QStringLiteral("Job.zip"), true);
        FAIL() << "no exception";
    } catch (const CMyException &e) {
        EXPECT_STREQ(e.what(), "Cannot create file at lab's FTP site.");
    }
    EXPECT_FALSE(QFileInfo::exists(local("b.zip")));
    EXPECT_FALSE(QFileInfo::exists(local("f")));
    // The incoming folder is all that the server root may contain, so neither failed upload has
    // left anything there.
    EXPECT_EQ(QDir(server.root.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{"incoming"});
}

// A local file that cannot be read fails the upload with the system's text for the failed read.
TEST_F(FtpUpload, ALocalReadErrorFailsTheUploadWithTheSystemText)
{
    // The file serves only to create "unreadable" as a folder. Reading a folder as if it were a
    // file fails with EISDIR, whatever rights the test runs with.
    writeFile(local("unreadable/a.txt"), QByteArray(1000, 'a'));
    std::string expected;
    ASSERT_TRUE(FormatWin32ErrorText(expected, uint32_t(savefile::HResultFromErrno(EISDIR))));
    // Works below UploadToLab, with its own connection, so that FtpUploadFile can be given a
    // folder where it expects a file. Logon must come first: it returns the remote folder that the
    // target name is appended to.
    FtpConnection connection(settings, feedback);
    const CString folder = connection.Logon();
    try {
        FtpUploadFile(CString(local("unreadable")), folder + CString(u"Job.zip"), connection, 1000, 0);
        FAIL() << "no exception";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.what(), expected);
    }
}

// A name that would add a command or leave the remote folder, and credentials with a line break,
// are refused before connecting; the local file goes all the same.
TEST_F(FtpUpload, NamesThatCouldAddACommandOrLeaveTheFolderAreRefusedBeforeConnecting)
{
    const struct {
        const char *remote;
        // The first four rows vary the remote name with a valid user. The last has a good name and
        // puts the line break in the user instead.
        const char16_t *user;
    } rows[] = {{"Job\r\nDELE x.zip", u"lab"},
                {"../Job.zip", u"lab"},
                {"a\\b.zip", u"lab"},
                {"..", u"lab"},
                {"Job.zip", u"lab\r\nDELE x"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.remote);
        settings.user = r.user;
        writeFile(local("b.zip"), QByteArray("zip"));
        EXPECT_THROW(upload(local("b.zip"), QString::fromUtf8(r.remote), true), CMyException);
        EXPECT_FALSE(QFileInfo::exists(local("b.zip")));
    }
    // Here the remote name is fine and the line break is in a file inside the folder, so the
    // contents have to be checked before connecting as well.
    writeFile(local("f/a\nb.txt"), QByteArray("x"));
    // The last row left a user with a line break. Without this reset the upload would be refused
    // for that reason and the file name would go untested.
    settings.user = u"lab";
    EXPECT_THROW(upload(local("f"), QStringLiteral("Job"), false), CMyException);
    // The log covers all the uploads above: not one of them got as far as sending a user name.
    EXPECT_FALSE(log().contains("USER"));
}

// Cancel after a few blocks: no message, no remote item, no local file.
TEST_F(FtpUpload, ACancelRemovesThePartialItemQuietly)
{
    writeFile(local("f/a.bin"), pattern(400000));
    writeFile(local("f/b.bin"), pattern(400000));
    // Each progress text counts as one block, and cancelled turns true from the third on. The two
    // files of 400000 bytes are meant to keep the transfer going until then.
    int blocks = 0;
    feedback.setText = [&blocks](const CString &) { ++blocks; };
    feedback.cancelled = [&blocks] { return blocks >= 3; };
    // An exception here would fail the test, so this call also checks that a cancel is not
    // reported as an error.
    upload(local("f"), QStringLiteral("Job"), false);
    EXPECT_FALSE(QFileInfo::exists(remote("Job"))) << log().constData();
    EXPECT_FALSE(QFileInfo::exists(local("f")));
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(FtpUpload, AServerThatNeverGreetsEndsTheUploadAsAFailure)
{
    const DeadPort silent(DeadPort::Silent);
    settings.port = silent.Port();
    // Shortens the wait for a server that says nothing. The lower time bound below proves that
    // this wait took place, and the upper one leaves room for a slow machine.
    settings.stallSeconds = 2;
    writeFile(local("b.zip"), QByteArray("zip"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(upload(local("b.zip"), QStringLiteral("Job.zip"), true), CMyException);
    EXPECT_GE(timer.elapsed(), 2000);
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_FALSE(QFileInfo::exists(local("b.zip")));
}

// The connect alone has its limit: refused at once, or not answered within the limit, it fails as
// a connect failure with the system's reason.
TEST_F(FtpUpload, AConnectFailsWithinItsLimitAsAConnectFailure)
{
    const struct {
        const char *what;
        DeadPort::Kind kind;
        int reason;
        // A refused connect may fail at once, so its lower bound is 0. An unanswered one must use
        // up the whole connect limit.
        qint64 atLeastMs;
    } cases[] = {
        {"nothing listening", DeadPort::Refusing, ECONNREFUSED, 0},
        {"no handshake", DeadPort::Unanswered, ETIMEDOUT, FtpConnection::kConnectTimeoutMs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Lives to the end of the round, so the port keeps its behaviour while the upload runs.
        const DeadPort dead(c.kind);
        settings.port = dead.Port();
        writeFile(local("b.zip"), QByteArray("zip"));
        QElapsedTimer timer;
        timer.start();
        try {
            upload(local("b.zip"), QStringLiteral("Job.zip"), true);
            // ADD_FAILURE does not leave the test, so the time and the deleted local file are
            // still checked.
            ADD_FAILURE() << "no exception";
        } catch (const CMyException &e) {
            const QString text = QString::fromUtf8(e.what());
            // The compared part stops before the port number, which is not fixed.
            EXPECT_TRUE(text.startsWith("Couldn't connect to server: Failed to connect to 127.0.0.1 port "))
                << e.what();
            // strerror returns text in the local encoding, hence the different conversion from the
            // line above.
            EXPECT_TRUE(text.endsWith(QString::fromLocal8Bit(std::strerror(c.reason)))) << e.what();
        }
        EXPECT_GE(timer.elapsed(), c.atLeastMs);
        EXPECT_LT(timer.elapsed(), FtpConnection::kConnectTimeoutMs + 2000);
        EXPECT_FALSE(QFileInfo::exists(local("b.zip")));
    }
}

// The logon is a step of its own, after the connect: a password the server checks slowly is waited
// for, and a wrong one ends in the logon's answer however late it comes.
TEST_F(FtpUpload, ALateLogonAnswerIsAwaited)
{
    const struct {
        const char *what;
        double delaySeconds;
        const char16_t *password;
        const char *failure; // the start of the text; null: the upload succeeds
    } cases[] = {
        {"right password after 3.5 s", 3.5, u"lab pass", nullptr},
        {"wrong password after 3.2 s", 3.2, u"not the pass", "Login denied"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs its own server, because the delay is given when the server starts. The
        // fixture's server stays unused here.
        FtpServer slow;
        ASSERT_TRUE(slow.Start(c.delaySeconds));
        settings.port = slow.port;
        settings.password = c.password;
        writeFile(local("b.zip"), QByteArray("zip"));
        QElapsedTimer timer;
        timer.start();
        try {
            upload(local("b.zip"), QStringLiteral("Job.zip"), true);
            EXPECT_FALSE(c.failure) << "no exception";
            EXPECT_EQ(readFile(slow.Remote("Job.zip")), QByteArray("zip"));
        } catch (const CMyException &e) {
            // Stops the test if an upload that should succeed has thrown, so the line below is not
            // reached with a null text.
            ASSERT_TRUE(c.failure) << e.what();
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QLatin1String(c.failure))) << e.what();
        }
        // 3.5 seconds become 3500 ms: ending earlier would mean that the server's answer was not
        // waited for.
        EXPECT_GE(timer.elapsed(), qint64(c.delaySeconds * 1000));
        EXPECT_FALSE(QFileInfo::exists(local("b.zip")));
    }
}

// A server that stops reading the upload ends it as a failure once the low-speed window has passed,
// and the local file is deleted all the same.
TEST_F(FtpUpload, AServerThatStopsReadingEndsTheUploadAfterTheLowSpeedWindow)
{
    QProcess stalled;
    stalled.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(STALLED_SERVER_SCRIPT)});
    // The script prints its port as its first line, so waiting for output also waits until the
    // port is known.
    ASSERT_TRUE(stalled.waitForReadyRead(20000));
    settings.port = stalled.readLine().trimmed().toInt();
    settings.stallSeconds = 2;
    // 32 MiB is meant to be more than the socket buffers take. A small file could be handed over
    // completely and would not show that the server has stopped reading.
    writeFile(local("b.zip"), pattern(32 << 20));
    QElapsedTimer timer;
    timer.start();
    try {
        upload(local("b.zip"), QStringLiteral("Job.zip"), true);
        ADD_FAILURE() << "no exception";
    } catch (const CMyException &e) {
        EXPECT_NE(std::string(e.what()).find("Timeout"), std::string::npos) << e.what();
    }
    EXPECT_GE(timer.elapsed(), 2000);
    EXPECT_LT(timer.elapsed(), 30000);
    EXPECT_FALSE(QFileInfo::exists(local("b.zip")));
    // The server process does not belong to the fixture, so the test ends it itself and waits for
    // it to exit.
    stalled.kill();
    stalled.waitForFinished(5000);
}

// Cancel reaches a transfer that the server stalls: the progress check ends it long before the
// low-speed window, quietly.
TEST_F(FtpUpload, ACancelEndsAStalledTransferQuietly)
{
    QProcess stalled;
    stalled.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(STALLED_SERVER_SCRIPT)});
    ASSERT_TRUE(stalled.waitForReadyRead(20000));
    settings.port = stalled.readLine().trimmed().toInt();
    writeFile(local("b.zip"), pattern(32 << 20));
    QElapsedTimer timer;
    timer.start();
    // Goes by time and not by progress texts, because a stalled transfer may produce no further
    // ones. It turns true after 1.5 seconds.
    feedback.cancelled = [&timer] { return timer.elapsed() > 1500; };
    // The return without an exception is what makes the cancel quiet. The stall setting is not
    // shortened here, so the time check below shows that the cancel ended the transfer.
    EXPECT_NO_THROW(upload(local("b.zip"), QStringLiteral("Job.zip"), true));
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_FALSE(QFileInfo::exists(local("b.zip")));
    stalled.kill();
    stalled.waitForFinished(5000);
}

// The search for a free name stops after 1,000 names.
TEST_F(FtpUpload, TheSearchForAFreeNameEnds)
{
    writeFile(remote("Job.zip"), QByteArray());
    // Takes Job.2.zip to Job.1001.zip, which are the 1,000 numbered names the search may try,
    // besides Job.zip itself.
    for (int n = 2; n < 1002; ++n)
        writeFile(remote(QStringLiteral("Job.%1.zip").arg(n)), QByteArray());
    writeFile(local("b.zip"), QByteArray("zip"));
    prompter.answers = {IDNO};
    EXPECT_THROW(upload(local("b.zip"), QStringLiteral("Job.zip"), true), CMyException);
    EXPECT_FALSE(QFileInfo::exists(local("b.zip")));
    // Frees the last name in the range. The same upload must now succeed, which shows that the
    // search really reaches 1001 and does not stop one short.
    QFile::remove(remote("Job.1001.zip"));
    writeFile(local("b.zip"), QByteArray("zip"));
    prompter.answers = {IDNO};
    // The capture starts just before the upload and ends with GetCapturedStdout, so it holds
    // nothing but what the upload prints.
    testing::internal::CaptureStdout();
    upload(local("b.zip"), QStringLiteral("Job.zip"), true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the size requests print nothing";
    EXPECT_EQ(readFile(remote("Job.1001.zip")), QByteArray("zip"));
}
