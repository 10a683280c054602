// Two processes on one job file: a child killed (SIGKILL) at many points of a save, a save as and a
// close & compact leaves the last saved job; a second writer is told the file is in use, readers
// coexist, and a job its user may not write opens read-only and saves nothing.
#include "gqvtest.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <chrono>
#include <thread>
#include <unistd.h>

namespace {

using namespace gqvtest;

// The child process of gqvchild_main.cpp.
class Child {
public:
    explicit Child(const QStringList &args)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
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
const QString kOld = QString(300000, 'o'), kNew = QString(300000, 'N');

class Processes : public StoreTest {
protected:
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
        if (!reader->OpenJob(file, 2)) {
            ADD_FAILURE() << "not opened";
            return QString();
        }
        const QString ours = reader->GetJobNotes().qstring();
        EXPECT_EQ(Decode(file.qstring())["@Notes"]["notes"].toString(), ours);
        return ours;
    }
    // Runs `args` once to time it from "ready" to its end, then kills runs at spread points of it;
    // `check` looks at the files after each kill and prepares the next run.
    template <class Check> void killAtManyPoints(const QStringList &args, Check check)
    {
        qint64 runNs = 0;
        for (int round = 0; round <= kKills; ++round) {
            SCOPED_TRACE(round);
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
    child.finish(); // the child holds the job open until it ends
    EXPECT_EQ(notesOf(file), kOld);
    EXPECT_EQ(QFileInfo(file.qstring()).size(), bytes.size());
}

TEST_F(Processes, KilledSaveAsLeavesTheSourceAndNoHalfWrittenTarget)
{
    const CString file = path("source.gqv"), target = path("target.gqv");
    makeJob(file);
    killAtManyPoints({QStringLiteral("saveas"), file.qstring(), target.qstring(), QStringLiteral("N")}, [&](bool completed) {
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
