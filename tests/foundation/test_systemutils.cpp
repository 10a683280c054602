/*
 * Runs the folder, temporary-file, file-search, path and folder-dialog helpers against the real
 * file system, mostly inside a QTemporaryDir that vanishes with its content at the end of the
 * test. Where a helper makes files or folders, the result is looked up on disk with Qt's own
 * classes instead of trusting the return value. One test changes TMPDIR for the whole process and
 * puts it back at its end. The dialog test needs a QApplication and answers the modal dialog from
 * a timer, because the call under test blocks until the dialog closes.
 */
#include "foundation/files/systemutils.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <set>

namespace {

// Leaves an empty file at the path, since WriteOnly truncates. ASSERT_TRUE returns from this
// helper only: a failed open fails the test, but the caller runs on.
void Touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

} // namespace

TEST(CreateDirectoryPath, CreatesEveryMissingLevel)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString base = root.path();

    EXPECT_TRUE(CreateDirectoryPath(base + "/a/b/"));
    EXPECT_TRUE(QFileInfo(base + "/a/b").isDir());

    // A backslash is an ordinary name character on Linux, so without conversion no folder d inside
    // c would appear.
    EXPECT_TRUE(CreateDirectoryPath(base + "\\c\\d")); // Windows-style separators
    EXPECT_TRUE(QFileInfo(base + "/c/d").isDir());

    EXPECT_TRUE(CreateDirectoryPath(base + "/a//b")); // all there already

    // A plain file standing where a level is needed makes the call fail.
    Touch(base + "/file");
    EXPECT_FALSE(CreateDirectoryPath(base + "/file/x"));
    EXPECT_FALSE(QFileInfo::exists(base + "/file/x"));
}

// Once the root is taken off, these paths have no level left to create, so they succeed without
// any work.
TEST(CreateDirectoryPath, RootsNeedNothing)
{
    EXPECT_TRUE(CreateDirectoryPath(""));
    EXPECT_TRUE(CreateDirectoryPath("/"));
    EXPECT_TRUE(CreateDirectoryPath("C:\\"));
    EXPECT_FALSE(CreateDirectoryPath("\\\\server")); // a share path with only the server name
}

TEST(MakeTempFileName, CreatesAFreshEmptyFileEachTime)
{
    // The files stay on disk until the loop is over, so later calls meet the earlier ones; a
    // repeated name would leave fewer than three in the set.
    std::set<QString> names;
    for (int i = 0; i < 3; ++i) {
        CString name;
        ASSERT_TRUE(MakeTempFileName("", "~kq", 0, name));
        QFileInfo info(name.qstring());
        EXPECT_TRUE(info.isFile());
        EXPECT_EQ(info.size(), 0);
        EXPECT_EQ(info.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        EXPECT_TRUE(info.fileName().startsWith("~kq"));
        EXPECT_TRUE(info.fileName().endsWith(".TMP"));
        names.insert(name.qstring());
    }
    EXPECT_EQ(names.size(), 3u);
    for (const QString &name : names)
        QFile::remove(name);
}

TEST(MakeTempFileName, AMissingTmpdirNeverGivesTheRootFolder)
{
    const QByteArray saved = qgetenv("TMPDIR");
    // qgetenv gives an empty array both for an unset and for an empty variable; this flag keeps
    // the two apart for the restoring at the end.
    const bool had = qEnvironmentVariableIsSet("TMPDIR");
    QTemporaryDir own;
    const struct {
        const char *what;
        QString tmpdir; // null: unset
        QString folder;
    } cases[] = {
        {"unset", QString(), QStringLiteral("/tmp")},
        {"a folder", own.path(), own.path()},
        {"a missing folder", own.filePath(QStringLiteral("missing")), QStringLiteral("/tmp")},
        {"a file", QStringLiteral("/etc/hostname"), QStringLiteral("/tmp")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.tmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", c.tmpdir.toUtf8());
        // Canonical paths are compared because /tmp or the test's own folder may be reached
        // through a symbolic link.
        EXPECT_EQ(QDir(TemporaryFolder()).canonicalPath(), QDir(c.folder).canonicalPath());
        CString name;
        ASSERT_TRUE(MakeTempFileName("", "~kq", 0, name));
        EXPECT_EQ(QFileInfo(name.qstring()).dir().canonicalPath(), QDir(c.folder).canonicalPath());
        EXPECT_NE(QFileInfo(name.qstring()).absolutePath(), QStringLiteral("/"));
        QFile::remove(name.qstring());
        // A number other than 0 only composes a name and creates no file, so there is nothing to
        // remove afterwards.
        ASSERT_TRUE(MakeTempFileName("", "~kq", 0x1234, name));
        EXPECT_NE(QFileInfo(name.qstring()).absolutePath(), QStringLiteral("/"));
    }
    if (had)
        qputenv("TMPDIR", saved);
    else
        qunsetenv("TMPDIR");
}

TEST(MakeTempFileName, GivenFolderNumberAndFailure)
{
    QTemporaryDir root;
    CString name;
    ASSERT_TRUE(MakeTempFileName(root.path(), "ICMX", 0, name));
    EXPECT_EQ(QFileInfo(name.qstring()).absolutePath(), root.path());
    // Only three letters of the prefix are used: "ICM", six random characters, ".TMP".
    EXPECT_TRUE(QFileInfo(name.qstring()).fileName().startsWith("ICM"));
    EXPECT_EQ(QFileInfo(name.qstring()).fileName().size(), 13);

    // The low 16 bits of the number become four hex digits: 0x51A2B gives 1A2B and the leading 5
    // is dropped. The slash at the folder's end is not doubled.
    ASSERT_TRUE(MakeTempFileName(root.path() + "/", "ICM", 0x51A2B, name));
    EXPECT_EQ(name, root.path() + "/ICM1A2B.TMP");
    EXPECT_FALSE(QFileInfo::exists(name.qstring()));

    // Old text and a zeroed errno make sure that the empty name and ENOENT come from this call.
    name = "unchanged";
    errno = 0;
    EXPECT_FALSE(MakeTempFileName(root.path() + "/missing", "~kq", 0, name));
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(errno, ENOENT);
}

TEST(MakeTempFileWithSuffix, CreatesTheFileUnderItsFinalName)
{
    QTemporaryDir root;
    CString first, second;
    ASSERT_TRUE(MakeTempFileWithSuffix(root.path(), "~kqz", ".tif", first));
    ASSERT_TRUE(MakeTempFileWithSuffix(root.path(), "~kq", ".tif", second));
    EXPECT_NE(first, second);
    for (const CString &name : {first, second}) {
        const QFileInfo info(name.qstring());
        EXPECT_TRUE(info.isFile());
        EXPECT_EQ(info.size(), 0);
        EXPECT_EQ(info.absolutePath(), root.path());
        EXPECT_TRUE(info.fileName().startsWith("~kq"));
        EXPECT_TRUE(info.fileName().endsWith(".tif"));
        EXPECT_EQ(info.fileName().size(), 13);
    }
    // Exactly two files: no helper file under another suffix is left beside them.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files).size(), 2);
    EXPECT_FALSE(MakeTempFileWithSuffix(root.path() + "/missing", "~kq", ".tif", first));
    EXPECT_TRUE(first.IsEmpty());
}

TEST(FileFinder, ListsVisibleFilesMatchingThePattern)
{
    QTemporaryDir root;
    for (const char *file : {"a.jpg", "B.JPG", "c.txt", "noext", ".hidden.jpg"})
        Touch(root.path() + "/" + file);
    QDir(root.path()).mkdir("folder.jpg");

    // An empty name ends the listing. Collecting into a set makes the order in which the folder is
    // read irrelevant.
    auto list = [](const CString &pattern) {
        std::set<CString> found;
        FileFinder finder(pattern);
        EXPECT_TRUE(finder.FindNext().IsEmpty()); // nothing before the first search
        for (CString name = finder.FindFirst(); !name.IsEmpty(); name = finder.FindNext())
            found.insert(name);
        return found;
    };
    EXPECT_EQ(list(root.path() + "\\*.jpg"), (std::set<CString>{"a.jpg", "B.JPG"}));
    // As on Windows, "*.*" also takes names without a dot; the hidden file and the folder stay
    // out.
    EXPECT_EQ(list(root.path() + "/*.*"), (std::set<CString>{"a.jpg", "B.JPG", "c.txt", "noext"}));
    EXPECT_TRUE(list(root.path() + "/*.png").empty());
}

TEST(SystemNames, ProgramFolderAndNames)
{
    EXPECT_EQ(GetModuleDirectory(), QFileInfo(TEST_BINARY_DIR).canonicalFilePath());
    EXPECT_FALSE(GetUserName().IsEmpty());
    EXPECT_FALSE(GetComputerName().IsEmpty());
}

TEST(GetFullPath, AbsoluteAndNormalised)
{
    CString path = "x/../y\\z";
    ASSERT_TRUE(GetFullPath(path));
    EXPECT_EQ(path, QDir::currentPath() + "/y/z");

    CString empty;
    EXPECT_FALSE(GetFullPath(empty));
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(BrowseForFolder, AcceptAndCancel)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) && QCoreApplication::instance())
        GTEST_SKIP() << "another kind of application object exists";
    static int argc = 1;
    // QApplication keeps referring to argc and argv, so they are static like the object itself,
    // which is never deleted.
    static char name[] = "test";
    static char *argv[] = {name, nullptr};
    static QApplication *app = qApp ? nullptr : new QApplication(argc, argv);
    (void)app;

    QTemporaryDir root;
    // Closes the folder browser once it is up: accepting takes the folder it was opened at.
    auto answer = [](bool accept) {
        // The dialog does not exist yet when the timer starts. Its own event loop fires the timer,
        // which looks again every 10 ms until a file dialog is the active modal widget.
        auto *timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, accept] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                EXPECT_EQ(dialog->windowTitle(), "Pick a folder");
                // Called by name, since accept() is protected in QFileDialog.
                QMetaObject::invokeMethod(dialog, accept ? "accept" : "reject");
                timer->deleteLater();
            }
        });
        timer->start(10);
    };

    CString chosen;
    answer(true);
    EXPECT_TRUE(BrowseForFolder(nullptr, chosen, root.path(), "Pick a folder"));
    EXPECT_EQ(chosen, root.path());

    answer(false);
    EXPECT_FALSE(BrowseForFolder(nullptr, chosen, root.path(), "Pick a folder"));
    answer(false);
    // This overload returns the folder it was given when the user cancels, even one that does not
    // exist.
    EXPECT_EQ(BrowseForFolder(nullptr, "/nowhere/x", "Pick a folder"), "/nowhere/x");
}
