// Two processes on one job file: a child killed (SIGKILL) at many points of a save, a save as, a save
// copy and a close & compact leaves the last saved job, and the next save of that job removes what
// the killed one left; a second writer is told the file is in use, readers coexist, no save, export
// or new job replaces a job another process holds, a job replaced or removed behind its store is not
// saved into, a job its user may not write opens read-only and saves nothing, and saves under a file
// size limit fail with a message and leave the job as it was.
#include "gqvtest.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

#include <chrono>
#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace gqvtest;

// The child process of gqvchild_main.cpp.
class Child {
public:
    explicit Child(const QStringList &args, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(FILESTORE_CHILD), args);
        m_process.waitForStarted();
    }
    ~Child()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    // The next line it writes (empty when it ended first).
    QString line()
    {
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(60000))
                return QString();
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    void send(const char *text) { m_process.write(text); }
    // Waits for its end; whether the system killed it for writing past its file size limit.
    bool diedOfFileSize()
    {
        m_process.waitForFinished(60000);
        return m_process.exitStatus() == QProcess::CrashExit && m_process.state() == QProcess::NotRunning &&
               m_process.exitCode() == SIGXFSZ;
    }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    void finish()
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished(60000);
    }

private:
    QProcess m_process;
};

constexpr int kKills = 12;
// The file size past which the last run of an operation is killed: inside the writing of its first
// new file, which the jobs of kOld and kNew notes outgrow.
constexpr int kDiePast = 64 * 1024;
const QString kOld = QString(300000, 'o'), kNew = QString(300000, 'N');

class Processes : public StoreTest {
protected:
    // Files beside the jobs that are not leftovers of their saves (another job's temporary file,
    // names that only look alike, another program's file), all older than any process of the test.
    const QStringList kDecoys{QStringLiteral("~kqother.gqv.AbC123.TMP"),  QStringLiteral("~kqsource.gqv.AbC12.TMP"),
                              QStringLiteral("~kqsource.gqv.AbC123.tmp"), QStringLiteral("~kqsource.gqvx.AbC123.TMP"),
                              QStringLiteral("source.gqv.cmp.keep"),      QStringLiteral("~kq1234.TMP")};
    void makeDecoys()
    {
        for (const QString &name : kDecoys) {
            QFile decoy(dir.filePath(name));
            ASSERT_TRUE(decoy.open(QIODevice::WriteOnly));
            decoy.write("not a leftover");
            decoy.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime);
        }
    }
    void expectDecoysKept()
    {
        for (const QString &name : kDecoys)
            EXPECT_TRUE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
    }
    // The names of the folder that a save of the job `name` makes and removes.
    QStringList leftoversOf(const QString &name)
    {
        QStringList out;
        for (const QString &entry : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            if ((entry.startsWith(QStringLiteral("~kq") + name + '.') && entry.endsWith(QLatin1String(".TMP")) &&
                 !kDecoys.contains(entry)) ||
                entry == name + QStringLiteral(".cmp"))
                out << entry;
        return out;
    }
    // Runs a child to its end; false when it did not write "done".
    bool runToEnd(const QStringList &args)
    {
        Child child(args);
        while (true) {
            const QString line = child.line();
            if (line.isEmpty() || line.startsWith(QLatin1String("error")))
                return false;
            if (line == QLatin1String("done")) {
                child.finish();
                return true;
            }
        }
    }
    // A saved job at `file` whose notes are kOld.
    void makeJob(const CString &file)
    {
        ASSERT_TRUE(store().CreateJob(file, 0, {}, false));
        store().SetJobNotes(CString(kOld));
        ASSERT_TRUE(store().SaveJob());
        ASSERT_TRUE(store().CloseJob());
    }
    // The notes of the job, read by our reader and by python; both must agree.
    QString notesOf(const CString &file)
    {
        CTheDocument reader(2);
        if (!reader.OpenJob(file, 2)) {
            ADD_FAILURE() << "not opened";
            return QString();
        }
        const QString ours = reader.GetJobNotes().qstring();
        EXPECT_EQ(Decode(file.qstring())["@Notes"]["notes"].toString(), ours);
        return ours;
    }
    // Runs `args` once to time it from "ready" to its end, then kills runs at spread points of it;
    // `check` looks at the files after each kill and prepares the next run. With `insideToo`, one
    // more run is killed by the system at its first write past kDiePast bytes, so that a kill inside
    // the operation does not depend on the machine's load.
    template <class Check> void killAtManyPoints(const QStringList &args, Check check, bool insideToo = false)
    {
        qint64 runNs = 0;
        const int rounds = insideToo ? kKills + 1 : kKills;
        for (int round = 0; round <= rounds; ++round) {
            SCOPED_TRACE(round);
            if (round == kKills + 1) {
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                environment.insert(QStringLiteral("GQVCHILD_DIE_PAST"), QString::number(kDiePast));
                Child child(args, environment);
                ASSERT_EQ(child.line(), "ready");
                ASSERT_TRUE(child.diedOfFileSize());
                check(false);
                continue;
            }
            Child child(args);
            ASSERT_EQ(child.line(), "ready");
            if (round == 0) {
                QElapsedTimer timer;
                timer.start();
                ASSERT_EQ(child.line(), "done");
                runNs = std::max<qint64>(timer.nsecsElapsed(), 1000000);
                child.finish(); // the job stays open in the child until it ends
            } else {
                std::this_thread::sleep_for(std::chrono::nanoseconds(runNs * (round - 1) / (kKills - 1)));
                child.kill();
            }
            check(round == 0);
        }
    }
};

TEST_F(Processes, KilledSaveLeavesTheOldOrTheNewJob)
{
    const CString file = path("save.gqv");
    makeJob(file);
    int olds = 0, news = 0;
    killAtManyPoints({QStringLiteral("save"), file.qstring(), QStringLiteral("N")}, [&](bool) {
        const QString notes = notesOf(file);
        EXPECT_TRUE(notes == kOld || notes == kNew);
        (notes == kOld ? olds : news)++;
        makeJob(file);
    });
    EXPECT_GT(olds, 0);
    EXPECT_GT(news, 0);
}

TEST_F(Processes, FailedSaveLeavesTheOldJobWhole)
{
    const CString file = path("full.gqv");
    makeJob(file);
    const QByteArray bytes = ReadAll(file.qstring());
    Child child({QStringLiteral("savefull"), file.qstring(), QStringLiteral("N")});
    ASSERT_EQ(child.line(), "ready");
    EXPECT_TRUE(child.line().startsWith("error ")); // the save raised
    child.finish();                                 // the child holds the job open until it ends
    EXPECT_EQ(notesOf(file), kOld);
    EXPECT_EQ(QFileInfo(file.qstring()).size(), bytes.size());
}

TEST_F(Processes, KilledSaveAsLeavesTheSourceAndNoHalfWrittenTarget)
{
    const CString file = path("source.gqv"), target = path("target.gqv");
    makeJob(file);
    killAtManyPoints({QStringLiteral("saveas"), file.qstring(), target.qstring(), QStringLiteral("N")},
                     [&](bool completed) {
                         EXPECT_EQ(notesOf(file), kOld);
                         if (completed || QFileInfo::exists(target.qstring())) {
                             EXPECT_EQ(notesOf(target), kNew); // a file of that name is the whole new job
                         }
                         QFile::remove(target.qstring());
                     });
}

TEST_F(Processes, KilledCloseAndCompactLeavesTheJobWhole)
{
    const CString file = path("compact.gqv");
    makeJob(file);
    killAtManyPoints({QStringLiteral("compact"), file.qstring()}, [&](bool) {
        EXPECT_EQ(notesOf(file), kOld);
        QFile::remove(file.qstring() + ".cmp"); // a copy a killed compact left beside it
    });
}

TEST_F(Processes, TheNextSaveRemovesWhatAKilledSaveLeftAndNothingElse)
{
    const CString file = path("source.gqv"), target = path("target.gqv");
    makeJob(file);
    makeDecoys();
    struct Operation {
        const char *what;
        QStringList args;
        QString job; // whose leftovers the operation makes
    };
    const Operation operations[] = {
        {"save as", {QStringLiteral("saveas"), file.qstring(), target.qstring(), QStringLiteral("N")}, "target.gqv"},
        {"save copy", {QStringLiteral("copy"), file.qstring(), target.qstring()}, "target.gqv"},
        {"close and compact", {QStringLiteral("compact"), file.qstring()}, "source.gqv"},
    };
    for (const Operation &op : operations) {
        SCOPED_TRACE(op.what);
        int left = 0;
        killAtManyPoints(
            op.args,
            [&](bool) {
                left += leftoversOf(op.job).size();
                // The next open and save of that job, in a process started after the killed one.
                ASSERT_TRUE(runToEnd(op.args));
                EXPECT_EQ(leftoversOf(op.job), QStringList());
                EXPECT_EQ(notesOf(file), kOld);
                expectDecoysKept();
            },
            true);
        EXPECT_GT(left, 0); // the kill inside the operation left its temporary file
    }
    // A ".cmp" copy an earlier version's killed compaction left goes with the next save too.
    QFile old(file.qstring() + QStringLiteral(".cmp"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime);
    old.close();
    ASSERT_TRUE(runToEnd({QStringLiteral("save"), file.qstring(), QStringLiteral("o")}));
    EXPECT_EQ(leftoversOf(QStringLiteral("source.gqv")), QStringList());
    expectDecoysKept();
}

TEST_F(Processes, SavesUnderAFileSizeLimitSayTheDiskIsFullAndARetrySaves)
{
    const CString file = path("limited.gqv");
    for (const qint64 extra : {0, 4096, 200000}) {
        SCOPED_TRACE(extra);
        makeJob(file);
        const QByteArray bytes = ReadAll(file.qstring());
        Child child(
            {QStringLiteral("savelimit"), file.qstring(), QStringLiteral("N"), QString::number(bytes.size() + extra)});
        ASSERT_EQ(child.line(), "ready");
        const QString failure = child.line();
        EXPECT_TRUE(failure.startsWith(QLatin1String("error ")));
        EXPECT_TRUE(failure.contains(QLatin1String("There is not enough space on the disk."))) << failure.toStdString();
        // The save's own words with the system's text: no source file of the program is named.
        EXPECT_FALSE(failure.contains(QRegularExpression(QStringLiteral("[a-z]+(\\.cpp)?\\(\\d+\\)"))))
            << failure.toStdString();
        // The job as it was, read by the independent reader while the child holds the file.
        EXPECT_LE(QFileInfo(file.qstring()).size(), bytes.size() + extra);
        EXPECT_EQ(Decode(file.qstring())["@Notes"]["notes"].toString(), kOld);
        child.send("retry\n");
        EXPECT_EQ(child.line(), "done");
        child.finish();
        EXPECT_EQ(notesOf(file), kNew);
    }
}

TEST_F(Processes, AnAddThatFailsForSpaceLeavesNothingInTheFile)
{
    const CString file = path("add.gqv");
    makeJob(file);
    Child child({QStringLiteral("addfull"), file.qstring()});
    EXPECT_TRUE(child.line().startsWith(QLatin1String("error ")));
    EXPECT_EQ(child.line(), "done");
    child.finish();
    const QJsonObject digests =
        QJsonDocument::fromJson(RunJobFileTool({QStringLiteral("digests"), file.qstring()})).object();
    // An image's pictures are a storage of the images storage.
    for (const QString &name : digests.keys())
        EXPECT_FALSE(name.startsWith(QLatin1String("@Images-Individual/")) && digests[name] == "storage")
            << name.toStdString();
    ASSERT_TRUE(store().OpenJob(file, 2));
    EXPECT_EQ(store().GetImageCount(kIndividualImages), 0);
    EXPECT_EQ(store().GetJobNotes(), CString("after the failed add"));
}

TEST_F(Processes, NoSaveReplacesAJobAnotherProcessHolds)
{
    const CString held = path("held.gqv"), other = path("other.gqv");
    makeJob(held);
    struct stat before {};
    ASSERT_EQ(::stat(held.qstring().toLocal8Bit().constData(), &before), 0);
    const QByteArray bytes = ReadAll(held.qstring());
    struct Case {
        const char *what;
        const char *holdFlags;
        std::function<void()> replace;
    };
    const Case cases[] = {
        {"save as of a titled job", "0",
         [&] {
             createSaved(other);
             pickInDialog(held);
             store().SaveJobAs();
         }},
        {"save as of an untitled job", "0",
         [&] {
             ASSERT_TRUE(store().CreateJob(std::nullopt, 0, {}, false));
             pickInDialog(held);
             store().SaveJobAs();
         }},
        {"save copy", "0",
         [&] {
             createSaved(other);
             store().SaveCopyToFile(held);
         }},
        {"close and compact", "2",
         [&] {
             ASSERT_TRUE(store().OpenJob(held, 2));
             store().CloseAndCompactJob();
         }},
        // Export and a new job at a chosen path (FileOnNew) make the job at the path itself.
        {"a new job made at the path", "0", [&] { store().CreateJob(held, 0, {}, false); }},
        {"export", "0",
         [&] {
             createSaved(other);
             EXPECT_FALSE(document->ExportToJobFile(held, true, true, true));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Child holder({QStringLiteral("hold"), held.qstring(), QString::fromLatin1(c.holdFlags)});
        ASSERT_TRUE(holder.line().startsWith(QLatin1String("open ")));
        // Raised, or reported by the command that catches it.
        prompter.boxes.clear();
        QString said;
        try {
            c.replace();
            said = prompter.boxes.empty() ? QStringLiteral("replaced") : prompter.boxes.back().text.qstring();
        } catch (const CMyException &e) {
            said = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(said, "Cannot open file as it is in use.");
        holder.finish();
        store().CloseJob();
        struct stat after {};
        ASSERT_EQ(::stat(held.qstring().toLocal8Bit().constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(ReadAll(held.qstring()), bytes);
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("~kq*")}, QDir::Files | QDir::Hidden), QStringList());
    }
}

TEST_F(Processes, AJobReplacedOrRemovedBehindItsStoreIsNotSavedInto)
{
    const CString file = path("moved.gqv"), other = path("stranger.gqv");
    struct Case {
        const char *what;
        bool replace; // else remove
    };
    for (const Case &c : {Case{"replaced by mv", true}, Case{"removed by rm", false}}) {
        SCOPED_TRACE(c.what);
        makeJob(file);
        makeJob(other);
        const QByteArray strangerBytes = ReadAll(other.qstring());
        Child holder({QStringLiteral("hold"), file.qstring(), QStringLiteral("0")});
        ASSERT_EQ(holder.line(), "open 0");
        if (c.replace)
            ASSERT_EQ(std::rename(other.qstring().toLocal8Bit().constData(), file.qstring().toLocal8Bit().constData()),
                      0);
        else
            ASSERT_TRUE(QFile::remove(file.qstring()));
        holder.send("save\n");
        EXPECT_EQ(holder.line(),
                  "message The job file was moved, replaced or deleted by another program after it was opened, and "
                  "the job has not been saved. Save it under a new name?");
        EXPECT_EQ(holder.line(), "not saved");
        holder.finish();
        if (c.replace)
            EXPECT_EQ(ReadAll(file.qstring()), strangerBytes);
        else
            EXPECT_FALSE(QFileInfo::exists(file.qstring()));
        QFile::remove(file.qstring());
    }
}

TEST_F(Processes, SecondWriterIsToldInUseAndReadersCoexist)
{
    const CString file = path("shared.gqv");
    makeJob(file);
    {
        Child writer({QStringLiteral("hold"), file.qstring(), QStringLiteral("0")});
        ASSERT_EQ(writer.line(), "open 0");
        try {
            store().OpenJob(file, 0);
            ADD_FAILURE() << "opened";
        } catch (const CMyException &e) {
            EXPECT_STREQ(e.what(), "Cannot open file as it is in use.");
        }
        writer.finish();
    }
    Child reader({QStringLiteral("hold"), file.qstring(), QStringLiteral("2")});
    ASSERT_EQ(reader.line(), "open 1");
    ASSERT_TRUE(store().OpenJob(file, 2));
    EXPECT_TRUE(store().IsReadOnly());
    EXPECT_EQ(store().GetJobNotes().qstring(), kOld);
}

TEST_F(Processes, JobItsUserMayNotWriteOpensReadOnlyAndSavesNothing)
{
    const CString file = path("locked.gqv");
    makeJob(file);
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadOther | QFileDevice::ExeOther);
    QFile::setPermissions(file.qstring(), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const QByteArray bytes = ReadAll(file.qstring());
    // The test may run as root, whom permissions do not stop: the child opens as "nobody".
    QStringList args{QStringLiteral("hold"), file.qstring(), QStringLiteral("0")};
    if (getuid() == 0)
        args << QStringLiteral("65534");
    Child child(args);
    ASSERT_EQ(child.line(), "open 1");
    child.send("save\n");
    EXPECT_EQ(child.line(), "saved");
    child.finish();
    EXPECT_EQ(ReadAll(file.qstring()), bytes);
}

} // namespace
