/*
 * Exercises replacing a file or a whole folder through a staging copy beside it: Create makes the
 * copy, the caller fills it at Path, and Commit puts it in the target's place. An object destroyed
 * before a commit takes its copy with it and leaves the target alone. RemoveLeftovers clears what
 * dead writers left behind, judging by exact name, age and whether a writer still holds it. Calls
 * answer with 0 or an errno value, which the last test turns into texts and exceptions.
 */
#include "foundation/files/savefile.h"

#include "foundation/errors/myexception.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

class SaveFileTest : public ::testing::Test {
protected:
    CString path(const QString &name) const { return CString(dir.filePath(name)); }
    void write(const QString &file, const QByteArray &bytes, int daysOld = 0)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        // Bytes still buffered would be written on closing and set the modification time back to
        // now, so they go out before the time is changed.
        f.flush();
        if (daysOld) // the file must be open to be given a time
            f.setFileTime(QDateTime::currentDateTime().addDays(-daysOld), QFileDevice::FileModificationTime);
    }
    QByteArray read(const QString &file) const
    {
        QFile f(file);
        // A missing file reads as a marker text, so it cannot be mistaken for an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }
    mode_t modeOf(const CString &file) const
    {
        struct stat st {};
        ::stat(QFile::encodeName(file.qstring()).constData(), &st);
        // Drops the file type bits and keeps the permissions, so the result compares with values
        // such as 0640.
        return st.st_mode & 07777;
    }
    // Hidden files are included so that nothing left behind escapes a comparison of the whole
    // list.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir;
};

TEST_F(SaveFileTest, CommitPutsTheNewFileInPlaceWithTheTargetsMode)
{
    const CString target = path(QStringLiteral("job.gqv"));
    write(target.qstring(), "old");
    ::chmod(QFile::encodeName(target.qstring()).constData(), 0640);
    // The target's 0640 differs both from the staging file's 0600 and from the usual 0644, so the
    // final mode can only have come from the target.
    savefile::SaveFile file(target);
    ASSERT_EQ(file.Create(), 0);
    // The name is built from the target's own name and six random letters or digits.
    // RemoveLeftovers recognises abandoned files by this same pattern, so the two must change
    // together.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^~kqjob\\.gqv\\.[A-Za-z0-9]{6}\\.TMP$"))
                    .match(QFileInfo(file.Path().qstring()).fileName())
                    .hasMatch())
        << file.Path().qstring().toStdString();
    // Being in the target's folder normally puts the file on the same file system, without which a
    // rename could not move it into place.
    EXPECT_EQ(QFileInfo(file.Path().qstring()).absolutePath(), QFileInfo(target.qstring()).absolutePath());
    // Only the owner may read the unfinished file; the wider mode comes with the commit.
    EXPECT_EQ(modeOf(file.Path()), 0600u);
    write(file.Path().qstring(), "new");
    EXPECT_EQ(read(target.qstring()), "old"); // nothing changes before the commit
    ASSERT_EQ(file.Commit(), 0);
    EXPECT_EQ(read(target.qstring()), "new");
    EXPECT_EQ(modeOf(target), 0640u);
    EXPECT_EQ(files(), QStringList{QStringLiteral("job.gqv")});
}

TEST_F(SaveFileTest, ANewTargetGetsTheModeOfAPlainCreate)
{
    // The mask belongs to the whole process, so it is fixed for the test and put back afterwards.
    // With 022 a plain create's 0666 becomes 0644.
    const mode_t mask = ::umask(022);
    {
        savefile::SaveFile file(path(QStringLiteral("new.gqv")));
        ASSERT_EQ(file.Create(), 0);
        ASSERT_EQ(file.Commit(), 0);
    }
    ::umask(mask);
    EXPECT_EQ(modeOf(path(QStringLiteral("new.gqv"))), 0644u);
}

TEST_F(SaveFileTest, AFileNeverCommittedIsRemovedAndTheTargetKept)
{
    const CString target = path(QStringLiteral("job.gqv"));
    write(target.qstring(), "old");
    {
        // The inner block ends without a commit, so the destructor runs before the checks below.
        savefile::SaveFile file(target);
        ASSERT_EQ(file.Create(), 0);
        write(file.Path().qstring(), "half");
    }
    EXPECT_EQ(files(), QStringList{QStringLiteral("job.gqv")});
    EXPECT_EQ(read(target.qstring()), "old");
    savefile::SaveFile nowhere(CString(dir.filePath(QStringLiteral("missing/job.gqv"))));
    // The staging file needs the target's folder, which does not exist. With no file open, the
    // commit then has nothing to work on and answers EBADF.
    EXPECT_EQ(nowhere.Create(), ENOENT);
    EXPECT_EQ(nowhere.Commit(), EBADF);
}

TEST_F(SaveFileTest, LeftoversAreOnlyTheOldUnwrittenFilesOfTheExactPattern)
{
    const CString target = path(QStringLiteral("job.gqv"));
    write(target.qstring(), "job");
    struct Case {
        const char *name;
        int daysOld;
        bool removed;
    };
    // Apart from the first, each day-old name misses the pattern in one respect: an added ending,
    // five characters for six, a lower-case ending or another target's name. A loose match would
    // delete files that belong to someone else.
    const Case cases[] = {
        {"~kqjob.gqv.a1B2c3.TMP", 1, true},   {"~kqjob.gqv.a1B2c3.TMP.keep", 1, false},
        {"~kqjob.gqv.a1B2c.TMP", 1, false},   {"~kqjob.gqv.a1B2c3.tmp", 1, false},
        {"~kqjob.gqvx.a1B2c3.TMP", 1, false}, {"~kqother.gqv.a1B2c3.TMP", 1, false},
        {"~kqa1B2c3.TMP", 1, false},         // an untitled job's file
        {"~kqjob.gqv.Z9y8X7.TMP", 0, false}, // younger than this process: a writer's, maybe elsewhere
    };
    for (const Case &c : cases)
        write(dir.filePath(QString::fromLatin1(c.name)), "x", c.daysOld);
    // One being written now, by a writer that still holds it, even though old.
    savefile::SaveFile writing(target);
    ASSERT_EQ(writing.Create(), 0);
    // Opens and closes the file a second time, apart from the writer's own handle; the writer's
    // hold must outlast that.
    write(writing.Path().qstring(), "writing", 1);

    savefile::SaveFile::RemoveLeftovers(target);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QFileInfo::exists(dir.filePath(QString::fromLatin1(c.name))), !c.removed);
    }
    EXPECT_TRUE(QFileInfo::exists(writing.Path().qstring()));
    EXPECT_EQ(read(target.qstring()), "job");
}

// A name chosen at the end: a free one is taken with the mode of a plain create; a taken one is
// answered EEXIST, left as it was, and the file stays ready for another name.
TEST_F(SaveFileTest, CommitAsNewTakesOnlyAFreeName)
{
    write(dir.filePath(QStringLiteral("1.pdf")), "mine");
    const mode_t mask = ::umask(022);
    savefile::SaveFile file(path(QStringLiteral("job.pdf")));
    ASSERT_EQ(file.Create(), 0);
    write(file.Path().qstring(), "new");
    EXPECT_EQ(file.CommitAsNew(path(QStringLiteral("1.pdf"))), EEXIST);
    EXPECT_EQ(read(dir.filePath(QStringLiteral("1.pdf"))), "mine");
    // The refused attempt used nothing up: the same staging file, with its content, goes to the
    // second name.
    ASSERT_EQ(file.CommitAsNew(path(QStringLiteral("2.pdf"))), 0);
    ::umask(mask);
    EXPECT_EQ(read(dir.filePath(QStringLiteral("2.pdf"))), "new");
    EXPECT_EQ(modeOf(path(QStringLiteral("2.pdf"))), 0644u);
    // The job.pdf given at the start never appears; here it only decides the folder and the
    // staging name.
    EXPECT_EQ(files(), (QStringList{QStringLiteral("1.pdf"), QStringLiteral("2.pdf")}));
}

// A folder is filled beside its target and replaces it whole: an existing folder goes with
// everything in it, nothing is left beside, and an uncommitted folder leaves the target as it was.
TEST_F(SaveFileTest, ASaveFolderReplacesItsTargetWhole)
{
    const CString target = path(QStringLiteral("Job.job"));
    QDir().mkpath(dir.filePath(QStringLiteral("Job.job/old")));
    write(dir.filePath(QStringLiteral("Job.job/old/mine.txt")), "mine");
    // Unlike files(), this lists folders too, so a staging folder left beside the target would
    // show.
    const auto entries = [&] {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };
    {
        savefile::SaveFolder folder(target);
        ASSERT_EQ(folder.Create(), 0);
        // A staging folder has no .TMP ending, unlike a staging file, so each kind needs its own
        // leftover pattern.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^~kqJob\\.job\\.[A-Za-z0-9]{6}$"))
                        .match(QFileInfo(folder.Path().qstring()).fileName())
                        .hasMatch())
            << folder.Path().qstring().toStdString();
        QDir().mkpath(folder.Path().qstring() + "/new");
        write(folder.Path().qstring() + "/new/a.jpg", "a");
    }
    EXPECT_EQ(entries(), QStringList{QStringLiteral("Job.job")});
    EXPECT_EQ(read(dir.filePath(QStringLiteral("Job.job/old/mine.txt"))), "mine");
    // The first round replaces the existing folder; the second removes the result of the first and
    // commits to a free name. The order matters, as the first round needs the old folder still
    // there.
    for (const bool existing : {true, false}) {
        SCOPED_TRACE(existing);
        if (!existing)
            QDir(target.qstring()).removeRecursively();
        savefile::SaveFolder folder(target);
        ASSERT_EQ(folder.Create(), 0);
        QDir().mkpath(folder.Path().qstring() + "/new");
        write(folder.Path().qstring() + "/new/a.jpg", "a");
        ASSERT_EQ(folder.Commit(), 0);
        EXPECT_EQ(entries(), QStringList{QStringLiteral("Job.job")});
        // Only new may remain: with a merge in place of a replacement, old would still be listed.
        EXPECT_EQ(QDir(target.qstring()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"new"});
        EXPECT_EQ(read(dir.filePath(QStringLiteral("Job.job/new/a.jpg"))), "a");
    }
}

// Leftover staging folders are only the old, unmarked folders of the exact pattern.
TEST_F(SaveFileTest, LeftoverFoldersAreOnlyTheOldUnmarkedOnesOfTheExactPattern)
{
    const CString target = path(QStringLiteral("Job.job"));
    struct Case {
        const char *name;
        int daysOld;
        bool removed;
    };
    const Case cases[] = {
        {"~kqJob.job.a1B2c3", 1, true},    {"~kqJob.job.a1B2c3.keep", 1, false}, {"~kqJob.job.a1B2c", 1, false},
        {"~kqOther.job.a1B2c3", 1, false}, {"~kqJob.job.Z9y8X7", 0, false},
    };
    for (const Case &c : cases) {
        const QString folder = dir.filePath(QString::fromLatin1(c.name));
        QDir().mkpath(folder + "/sub");
        write(folder + "/sub/a.jpg", "x");
        // Here daysOld only says whether to age the folder; any number but 0 dates it to one
        // second after the start of 1970.
        if (c.daysOld) {
            // Holds the access and the modification time. They are set after the folder is filled,
            // because adding an entry renews its modification time.
            const struct timespec past[2] = {{1, 0}, {1, 0}};
            ::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), past, 0);
        }
    }
    savefile::SaveFolder writing(target);
    ASSERT_EQ(writing.Create(), 0);
    // Dated just as far back as the abandoned ones and named by the same pattern, so only the
    // writer's mark can save it.
    const struct timespec past[2] = {{1, 0}, {1, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(writing.Path().qstring()).constData(), past, 0);

    savefile::SaveFolder::RemoveLeftovers(target);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QFileInfo::exists(dir.filePath(QString::fromLatin1(c.name))), !c.removed);
    }
    EXPECT_TRUE(QFileInfo::exists(writing.Path().qstring()));
}

// A failure's text is the system's: the Windows text where the error has one of its own, else the
// C library's.
TEST(SaveFileTexts, AnErrnoReadsAsTheSystemSaysIt)
{
    EXPECT_EQ(savefile::ErrnoText(ENOSPC), CString("There is not enough space on the disk."));
    // A file grown beyond its size limit is reported with the same text as a full disk.
    EXPECT_EQ(savefile::ErrnoText(EFBIG), CString("There is not enough space on the disk."));
    EXPECT_EQ(savefile::ErrnoText(ENOENT), CString("The file could not be found."));
    // EIO has no Windows text of its own here, so the C library's is expected, whatever its
    // wording on this system.
    EXPECT_EQ(savefile::ErrnoText(EIO), CString(std::strerror(EIO)));
    try {
        savefile::RaiseFileError(EACCES);
        // Reached only if nothing was thrown; without it, a call that simply returned would pass.
        ADD_FAILURE() << "no error";
    } catch (const CMyException &e) {
        // The errno value is first mapped to a Windows error and then wrapped as an HRESULT, so
        // code that catches it can test for either form.
        EXPECT_EQ(e.GetResult(), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
        EXPECT_STREQ(e.what(), "Access is denied.");
    }
}

} // namespace
