/*
 * Tests the stored settings of a file send and the two writers that produce its output, a ZIP
 * archive or a folder, using real files in a temporary directory. The settings tests change one
 * global object, save it, reset it and load it again, and look at the settings file through
 * Python. The other tests drive a writer in a fixed order: construct it on the output path, call
 * AddFile for the sources, then Finish. The output path may change only in Finish, so a writer
 * destroyed before that must leave the old output and no temporary item. Failures are forced with
 * missing sources, a file size limit, an occupied name and SIGKILL.
 */
#include "foundation/errors/errortexts.h"
#include "foundation/errors/myexception.h"
#include "foundation/files/savefile.h"
#include "print/filesend/filesendas.h"
#include "print/filesend/filesendsettings.h"
#include "print/filesend/localpath.h"
#include "print/filesend/sendexceptions.h"
#include "tests/controls/optionstest.h"
#include "tests/foundation/python.h"
#include "tests/platform/filesizelimit.h"
#include "tests/platform/ui/uitest.h"
#include "tests/print/filetesting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// GetFileSendSettings returns a reference to one object shared by the whole process. The fixture
// keeps a copy and starts each test from default values, so tests cannot influence each other
// through it.
class FileSendSettingsTest : public OptionsTest {
protected:
    // The copy has to be taken before the defaults are assigned, or TearDown would put the
    // defaults back instead of the earlier values.
    void SetUp() override
    {
        OptionsTest::SetUp();
        m_saved = GetFileSendSettings();
        GetFileSendSettings() = FileSendValues();
    }
    // Runs in the reverse order of SetUp: the settings are put back while the base fixture is
    // still in place.
    void TearDown() override
    {
        GetFileSendSettings() = m_saved;
        OptionsTest::TearDown();
    }
    FileSendValues m_saved;
};

} // namespace

TEST_F(FileSendSettingsTest, AFreshProfileSendsAZipWithoutFtpWithAllImagesAndNoOffer)
{
    // Nothing is saved first, so the values below are what a load gives when the profile holds
    // none of them.
    LoadFileSendSettings();
    const FileSendValues &v = GetFileSendSettings();
    EXPECT_TRUE(v.AsZIP);
    EXPECT_FALSE(v.ViaFTP);
    EXPECT_EQ(v.FTPPort, 21);
    EXPECT_EQ(v.IncludeImages, 0);
    EXPECT_FALSE(v.IncludeOffer);
    EXPECT_TRUE(v.FTPLogonPassword.IsEmpty());
}

TEST_F(FileSendSettingsTest, ValuesRoundTripAndThePasswordStaysOutOfTheSettingsFile)
{
    // A reference, not a copy: the assignments change what SaveFileSendSettings stores, and the
    // checks at the end read the reloaded values through the same name.
    FileSendValues &v = GetFileSendSettings();
    v.AsZIP = false;
    v.Prefix = u"studio-";
    v.FTPPort = 2121;
    v.FTPLogonUser = u"lab";
    v.FTPLogonPassword = u"ftp secret";
    v.MyDetails = u"Line one\tLine two";
    v.IncludeImages = 2;
    v.IncludeOffer = true;
    SaveFileSendSettings();
    QByteArray file;
    ASSERT_TRUE(runPython(withSettings("print(json.dumps(settings('File Send')))"), &file));
    // Looks for a part of the password in the whole printed section, so it would be found under
    // any key, not just its usual one.
    EXPECT_FALSE(file.contains("secret")) << file.constData();
    // The raw string holds a backslash and the letter t, because json.dumps writes the tab in the
    // value as that escape.
    EXPECT_TRUE(file.contains(R"("My Details": "Line one\tLine two")")) << file.constData();
    EXPECT_EQ(Secrets().Read(u"File Send\\FTP LogonPassword"), CString(u"ftp secret"));

    // Wipes the values in memory, so the checks after the load can pass only if they came back
    // from the settings file and the password store.
    GetFileSendSettings() = FileSendValues();
    LoadFileSendSettings();
    EXPECT_FALSE(v.AsZIP);
    EXPECT_EQ(v.Prefix, CString(u"studio-"));
    EXPECT_EQ(v.FTPPort, 2121);
    EXPECT_EQ(v.FTPLogonPassword, CString(u"ftp secret"));
    EXPECT_EQ(v.MyDetails, CString(u"Line one\tLine two"));
    EXPECT_EQ(v.IncludeImages, 2);
    EXPECT_TRUE(v.IncludeOffer);
}

TEST_F(FileSendSettingsTest, APasswordLeftInTheSettingsFileIsMovedToThePasswordStore)
{
    // Puts a plain password into the file section first. The load must then do three things:
    // return it, write it to the password store and delete the key from the file.
    ASSERT_TRUE(runPython(withSettings(R"(store('File Send', {'FTP LogonPassword': 'old pass'}))")));
    LoadFileSendSettings();
    EXPECT_EQ(GetFileSendSettings().FTPLogonPassword, CString(u"old pass"));
    EXPECT_EQ(Secrets().Read(u"File Send\\FTP LogonPassword"), CString(u"old pass"));
    // A Python assert that fails ends the interpreter with an error status, which makes this
    // expectation fail.
    EXPECT_TRUE(runPython(withSettings("assert 'FTP LogonPassword' not in settings('File Send')")));
}

// ---- Destinations ----

class Destinations : public ::testing::Test {
protected:
    // Only joins the name to the temporary folder and creates nothing. The name is read as UTF-8,
    // which names such as "Bild Ä.jpg" need.
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    // QDir sorts by name without regard to case, and the expected lists rely on that order.
    // Leftovers starting with "~kq" are not hidden names, so they show up here and break an exact
    // comparison.
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }
    // Each test gets its own folder, which is deleted with its contents when the fixture is
    // destroyed.
    QTemporaryDir dir;
};

// The archive as Python's zipfile reads it: names, flags, methods, CRC test, contents and times.
TEST_F(Destinations, AZipArchiveHoldsEveryFileUnderItsSlashNameDeflatedWithUtf8Names)
{
    writeFile(path("src/job.gqv"), QByteArray("job file"));
    writeFile(path("src/Bild Ä.jpg"), QByteArray(100000, 'x'));
    writeFile(path("src/empty.png"), QByteArray());
    const CString zip(path("out/Job 1.zip"));
    QDir().mkpath(path("out"));
    {
        CFileSendAs_ZIP as(zip);
        as.AddFile(CString(path("src/job.gqv")), CString(u"Job 1.gqv"));
        // The name has a leading backslash and a backslash as separator. The archive must hold it
        // as "Job 1#Images/Bild Ä.jpg": the leading one is dropped and the other becomes a slash.
        as.AddFile(CString(path("src/Bild Ä.jpg")), CString(u"\\Job 1#Images\\Bild Ä.jpg"));
        as.AddFile(CString(path("src/empty.png")), CString(u"Job 1#Graphics\\empty.png"));
        EXPECT_FALSE(QFileInfo::exists(zip.qstring())) << "nothing at the path before Finish";
        as.Finish();
    }
    EXPECT_EQ(QDir(path("out")).entryList(QDir::Files), QStringList{"Job 1.zip"}) << "no temporary file left";
    const QString paths = QStringLiteral("src = r'%1'\nzpath = r'%2'\n").arg(path("src"), zip.qstring());
    // The Python dict keeps insertion order, so the name check also fixes the order of entries to
    // that of the AddFile calls. Flag 0x800 marks a UTF-8 name, the mask 0x6 covers the two
    // deflate level bits, of which 0x2 alone means maximum, and method 8 is deflate, demanded for
    // the empty file too. ZIP times have a two-second step, hence the tolerance of 2.
    const QByteArray report = RunPython(paths + QStringLiteral(R"(
import os, time, zipfile
z = zipfile.ZipFile(zpath)
assert z.testzip() is None
sources = {'Job 1.gqv': 'job.gqv', 'Job 1#Images/Bild Ä.jpg': 'Bild Ä.jpg', 'Job 1#Graphics/empty.png': 'empty.png'}
assert [i.filename for i in z.infolist()] == list(sources), [i.filename for i in z.infolist()]
for i in z.infolist():
    assert i.flag_bits & 0x800, hex(i.flag_bits)
    assert i.flag_bits & 0x6 == 0x2, 'maximum compression bits: ' + hex(i.flag_bits)
    assert i.compress_type == 8
    f = os.path.join(src, sources[i.filename])
    assert z.read(i) == open(f, 'rb').read()
    t = time.mktime(i.date_time + (0, 0, -1))
    assert abs(t - os.path.getmtime(f)) <= 2, (i.date_time, os.path.getmtime(f))
print('ok')
)"));
    EXPECT_EQ(report.trimmed(), QByteArray("ok"));
    // A second reader, independent of Python, tests the same archive. The wait also returns false
    // if unzip cannot be started.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), zip.qstring()});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAll().constData();
}

TEST_F(Destinations, AMissingSourceRaisesTheSystemTextAndAnUnfinishedArchiveLeavesTheOldFile)
{
    writeFile(path("Job.zip"), QByteArray("the user's file"));
    try {
        CFileSendAs_ZIP as(CString(path("Job.zip")));
        // AddFile itself must throw, not Finish. The writer is destroyed while the exception
        // unwinds, so the folder can be checked after the catch.
        as.AddFile(CString(path("nowhere.jpg")), CString(u"Job#Images\\nowhere.jpg"));
        FAIL() << "no exception";
    } catch (const ZIPError &e) {
        EXPECT_EQ(e.Code(), -1);
        EXPECT_EQ(e.SystemError(), ENOENT);
        std::string expected;
        // The expected text is built from ENOENT through the same error formatter, so the test
        // does not depend on the wording.
        ASSERT_TRUE(FormatWin32ErrorText(expected, uint32_t(savefile::HResultFromErrno(ENOENT))));
        EXPECT_EQ(e.what(), expected);
    }
    EXPECT_EQ(entries(), QStringList{"Job.zip"});
    EXPECT_EQ(readFile(path("Job.zip")), QByteArray("the user's file"));
}

TEST(ZipErrorTexts, ByCode)
{
    EXPECT_STREQ(ZIPError(-103, 0).what(), "Invalid ZIP file");
    EXPECT_STREQ(ZIPError(-102, 0).what(), "ZIP error (bad parameter)");
    EXPECT_STREQ(ZIPError(-104, 0).what(), "Internal ZIP error");
    // An errno handed over with code -104 is not kept, whereas the missing source above reports
    // code -1 together with ENOENT.
    EXPECT_EQ(ZIPError(-104, ENOENT).SystemError(), 0);
}

TEST_F(Destinations, ASendFolderHoldsRealSubFolders)
{
    writeFile(path("src/a.jpg"), QByteArray("image a"));
    writeFile(path("src/logo.png"), QByteArray("logo"));
    {
        // The trailing slash must make no difference: the result is still the folder Job.job
        // beside src.
        CFileSendAs_Folder as(CString(path("Job.job") + '/'));
        as.AddFile(CString(path("src/a.jpg")), CString(u"Job#Images\\a.jpg"));
        as.AddFile(CString(path("src/logo.png")), CString(u"Job#Graphics\\logo.png"));
        as.Finish();
    }
    // The backslash in the target name has become a real folder level, not a character in a file
    // name.
    EXPECT_EQ(readFile(path("Job.job/Job#Images/a.jpg")), QByteArray("image a"));
    EXPECT_EQ(readFile(path("Job.job/Job#Graphics/logo.png")), QByteArray("logo"));
    EXPECT_EQ(entries(), (QStringList{"Job.job", "src"})) << "no staging folder left";
}

// A send folder the user already had keeps its files when the send fails, and is replaced whole by
// the new one when it succeeds.
TEST_F(Destinations, AnExistingSendFolderIsUntouchedByAFailureAndReplacedWholeOnSuccess)
{
    writeFile(path("Job.job/mine.txt"), QByteArray("mine"));
    writeFile(path("Job.job/Job#Images/a.jpg"), QByteArray("old a"));
    writeFile(path("src/a.jpg"), QByteArray("new a"));
    {
        CFileSendAs_Folder as(CString(path("Job.job")));
        as.AddFile(CString(path("src/a.jpg")), CString(u"Job#Images\\a.jpg"));
        // One file has already been added when this one fails, so the writer has partial output to
        // clear away. It is destroyed at the end of the block without a Finish.
        EXPECT_THROW(as.AddFile(CString(path("src/missing.jpg")), CString(u"Job#Images\\missing.jpg")), CMyException);
    }
    EXPECT_EQ(entries(), (QStringList{"Job.job", "src"}));
    EXPECT_EQ(readFile(path("Job.job/Job#Images/a.jpg")), QByteArray("old a"));
    {
        CFileSendAs_Folder as(CString(path("Job.job")));
        as.AddFile(CString(path("src/a.jpg")), CString(u"Job#Images\\a.jpg"));
        as.Finish();
    }
    EXPECT_EQ(readFile(path("Job.job/Job#Images/a.jpg")), QByteArray("new a"));
    // The old file has no counterpart in the new send. Its absence shows that the folder was
    // replaced and not merged.
    EXPECT_FALSE(QFileInfo::exists(path("Job.job/mine.txt")));
    EXPECT_EQ(entries(), (QStringList{"Job.job", "src"}));
}

// The last step failing: the archive cannot take its name (a folder has it by then). Finish says
// so, the folder stays as it was and nothing is left beside it.
TEST_F(Destinations, AnArchiveThatCannotTakeItsNameFailsTheFinish)
{
    writeFile(path("src/a.jpg"), QByteArray("image a"));
    {
        CFileSendAs_ZIP as(CString(path("Job.zip")));
        as.AddFile(CString(path("src/a.jpg")), CString(u"Job#Images\\a.jpg"));
        // Done after the writer is constructed and before Finish: writing mine.txt creates a
        // folder called Job.zip, and a file cannot be moved over a folder.
        writeFile(path("Job.zip/mine.txt"), QByteArray("mine"));
        EXPECT_THROW(as.Finish(), CMyException);
    }
    EXPECT_EQ(readFile(path("Job.zip/mine.txt")), QByteArray("mine"));
    EXPECT_EQ(entries(), (QStringList{"Job.zip", "src"}));
}

// A full disk at any point of a send (the file size limit stands in for it) fails it with the
// system's text, and the archive or folder that was there stays as it was, with nothing beside it.
TEST_F(Destinations, AFullDiskAnywhereFailsTheSendAndLeavesTheOldOutput)
{
    writeFile(path("src/job.gqv"), QByteArray(30000, 'j'));
    // Random bytes hardly compress, so the archive stays close to 40000 bytes and passes each
    // limit used below. The 30000 equal bytes of job.gqv shrink to almost nothing. The fixed seed
    // gives the same bytes in each run.
    QByteArray noise(40000, '\0');
    std::mt19937 random(1);
    for (char &c : noise)
        c = char(random());
    writeFile(path("src/a.jpg"), noise);
    writeFile(path("Job.zip"), QByteArray("the user's archive"));
    writeFile(path("Job.job/mine.txt"), QByteArray("the user's folder"));
    // Takes the base class, so the same steps drive the archive and the folder writer.
    const auto send = [&](CFileSendAs &as) {
        as.AddFile(CString(path("src/job.gqv")), CString(u"Job.gqv"));
        as.AddFile(CString(path("src/a.jpg")), CString(u"Job#Images\\a.jpg"));
        as.Finish();
    };
    std::string full;
    // EFBIG is the error a write gets when it goes beyond the file size limit, so its text is the
    // one both sends must report.
    ASSERT_TRUE(FormatWin32ErrorText(full, uint32_t(savefile::HResultFromErrno(EFBIG))));
    // The limits make the sends fail at different places. For the folder, 20000 already stops the
    // 30000 bytes of job.gqv, while 35000 lets that file through and stops the 40000 bytes of
    // a.jpg.
    for (const int64_t room : {int64_t(0), int64_t(100), int64_t(20000), int64_t(35000)}) {
        SCOPED_TRACE(room);
        std::string zipSaid, folderSaid;
        {
            // Held for the two sends alone. The block ends before the checks, so they run without
            // the limit.
            const FileSizeLimit limit(room);
            try {
                CFileSendAs_ZIP as(CString(path("Job.zip")));
                send(as);
            } catch (const std::exception &e) {
                // The text stays empty if nothing is thrown, so the comparison below also catches
                // a send that wrongly succeeds.
                zipSaid = e.what();
            }
            try {
                CFileSendAs_Folder as(CString(path("Job.job")));
                send(as);
            } catch (const std::exception &e) {
                folderSaid = e.what();
            }
        }
        EXPECT_EQ(zipSaid, full);
        // The folder writer may put words around the system text, so it is searched for and not
        // compared. The next check makes sure that no source file name reaches the user.
        EXPECT_NE(folderSaid.find(full), std::string::npos) << folderSaid;
        EXPECT_EQ(folderSaid.find(".cpp"), std::string::npos) << folderSaid;
        EXPECT_EQ(readFile(path("Job.zip")), QByteArray("the user's archive"));
        EXPECT_EQ(QDir(path("Job.job")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"mine.txt"});
        EXPECT_EQ(entries(), (QStringList{"Job.job", "Job.zip", "src"}));
    }
}

// What a killed send left beside its archive or folder (named as the send names it, older than
// this process, marked by no writer) goes with the next send to the same path; other names stay.
TEST_F(Destinations, TheNextSendRemovesWhatAKilledSendLeftBeside)
{
    writeFile(path("src/a.jpg"), QByteArray("image a"));
    // One leftover of each kind: the archive's is a file ending in .TMP, the folder's is a folder
    // with contents.
    const QStringList left = {"~kqJob.zip.Ab12Cd.TMP", "~kqJob.job.Xy34Zw/Job#Images/a.jpg"};
    // Each of these differs from a leftover in its name: the first lacks the .TMP ending, the
    // second belongs to another output, and the third has text after .TMP.
    const QStringList kept = {"~kqJob.zip.notours", "~kqOther.job.Xy34Zw/a.jpg", "~kqJob.zip.Ab12Cd.TMP.x"};
    for (const QString &name : left + kept) {
        writeFile(path(name.toUtf8().constData()), QByteArray("left"));
        // Walks from the file up through its parents, so the folders get the old time as well:
        // "~kqJob.job.Xy34Zw/Job#Images/a.jpg", then its Job#Images, then "~kqJob.job.Xy34Zw".
        // QFileInfo gives "." as the path of a bare name, which ends the loop.
        for (QString at = name; !at.isEmpty(); at = QFileInfo(at).path() == "." ? QString() : QFileInfo(at).path()) {
            // Access and modification time are set to one second after the epoch, older than any
            // running process. The names to keep get the same age, so age cannot be what saves
            // them.
            const struct timespec past[2] = {{1, 0}, {1, 0}};
            ::utimensat(AT_FDCWD, QFile::encodeName(path(at.toUtf8().constData())).constData(), past, 0);
        }
    }
    {
        CFileSendAs_ZIP as(CString(path("Job.zip")));
        as.AddFile(CString(path("src/a.jpg")), CString(u"Job#Images\\a.jpg"));
        as.Finish();
    }
    {
        CFileSendAs_Folder as(CString(path("Job.job")));
        as.AddFile(CString(path("src/a.jpg")), CString(u"Job#Images\\a.jpg"));
        as.Finish();
    }
    EXPECT_EQ(entries(), (QStringList{"Job.job", "Job.zip", "src", "~kqJob.zip.Ab12Cd.TMP.x", "~kqJob.zip.notours",
                                      "~kqOther.job.Xy34Zw"}));
}

// A send killed at any moment leaves the old archive or folder or the whole new one, never a mix
// of the two, a part or an empty file.
TEST_F(Destinations, AKilledSendLeavesTheOldOrTheNewOutputWhole)
{
    constexpr int kKills = 20;
    constexpr int kFiles = 8;
    // A file holds nothing but the digit of its version: number 3 of version 2 is 20003 times the
    // character 2. One byte is then enough to tell which send a file came from.
    for (int version = 1; version <= 2; ++version)
        for (int n = 0; n < kFiles; ++n)
            writeFile(path(QString("src%1/%2.jpg").arg(version).arg(n).toUtf8().constData()),
                      QByteArray::number(version).repeated(20000 + n));
    // The version every file of the output holds, 0 for a mixed, partial or missing one.
    const auto versionOf = [&](const QString &name, bool zip) {
        // The output path reaches the script as an argument, and arg(kFiles) fills in only the
        // last literal. Reading an entry through zipfile also checks its CRC. A script that raises
        // prints nothing to standard output, and toInt turns the empty text into 0, so an
        // unreadable output counts as broken.
        const QString script =
            QStringLiteral("import os, sys, zipfile\np = sys.argv[1]\n") +
            (zip ? QStringLiteral("z = zipfile.ZipFile(p)\nfiles = [z.read(i) for i in z.infolist()]\n")
                 : QStringLiteral("files = [open(os.path.join(p, 'Job#Images', f), 'rb').read()"
                                  " for f in sorted(os.listdir(os.path.join(p, 'Job#Images')))]\n")) +
            QStringLiteral("v = {f[:1] for f in files}\n"
                           "print(v.pop().decode() if len(files) == %1 and len(v) == 1 else 0)\n")
                .arg(kFiles);
        QProcess python;
        python.start("/usr/bin/python3", {"-c", script, path(name.toUtf8().constData())});
        python.waitForFinished(30000);
        return python.readAllStandardOutput().trimmed().toInt();
    };
    for (const bool zip : {true, false}) {
        const QString name = zip ? "Job.zip" : "Job.job";
        const auto send = [&](int version) {
            std::unique_ptr<CFileSendAs> as;
            if (zip)
                as = std::make_unique<CFileSendAs_ZIP>(CString(path(name.toUtf8().constData())));
            else
                as = std::make_unique<CFileSendAs_Folder>(CString(path(name.toUtf8().constData())));
            for (int n = 0; n < kFiles; ++n)
                as->AddFile(CString(path(QString("src%1/%2.jpg").arg(version).arg(n).toUtf8().constData())),
                            CString(QString("Job#Images\\%1.jpg").arg(n)));
            as->Finish();
        };
        // A complete version 1 is in place before the first kill, so there is a whole output to
        // find even if the child is stopped before it finishes a send.
        send(1);
        // The seed is fixed, so archive and folder get the same series of delays, from 1 to 40
        // milliseconds. Where in a send the kill lands still varies.
        std::mt19937 random(kKills);
        for (int kill = 0; kill < kKills; ++kill) {
            SCOPED_TRACE(name.toStdString() + " " + std::to_string(kill));
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // The child sends version 2 for n = 0, version 1 for n = 1 and so on, so each send
                // replaces the other version. The loop has no exit: the child must not return into
                // the test, where it would run the fixture's cleanup on the shared folder.
                for (int n = 0;; ++n)
                    send(2 - n % 2);
            }
            ::usleep(useconds_t(std::uniform_int_distribution<int>(1000, 40000)(random)));
            ::kill(child, SIGKILL);
            int status = 0;
            // Waits until the child is really gone, so nothing is still writing when the output is
            // read.
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            // Either version is accepted, since the kill may land before or after the switch.
            EXPECT_NE(versionOf(name, zip), 0);
        }
    }
}

TEST_F(Destinations, LocalPathHelpers)
{
    writeFile(path("t/a"), QByteArray(10, 'a'));
    writeFile(path("t/sub/b"), QByteArray(5, 'b'));
    // 10 bytes in t/a and 5 in t/sub/b: the size includes subfolders.
    EXPECT_EQ(GetLocalPathSize(CString(path("t"))), 15u);
    const PathScanResult scan = PathScan(CString(path("t")));
    EXPECT_EQ(scan.kind, PathScanResult::Folder);
    // The scan lists direct children by bare name. It names sub but not the b inside it.
    EXPECT_EQ(scan.entries, (std::vector<CString>{CString(u"a"), CString(u"sub")}));
    EXPECT_EQ(PathScan(CString(path("t/a"))).kind, PathScanResult::File);
    EXPECT_EQ(PathScan(CString(path("none"))).kind, PathScanResult::Missing);
    DeleteLocalPath(CString(path("t")));
    EXPECT_FALSE(QFileInfo::exists(path("t")));
}

// The password in a real desktop store; run by the CTest entry FileSendPasswordKeyring on a private
// session bus with an unlocked gnome-keyring.
class FileSendKeyring : public FileSendSettingsTest {
protected:
    void SetUp() override
    {
        // Has to come before the skip: googletest runs TearDown for a skipped test too, and that
        // writes m_saved back to the global settings.
        FileSendSettingsTest::SetUp();
        if (qgetenv("TESSALIN_SECRET_TESTS") != "keyring")
            GTEST_SKIP() << "runs under with_keyring.sh";
        uitest::App();
    }
    // The random part of the name gives each store its own entries, so passwords from another run
    // or from the user are not touched.
    std::unique_ptr<SecretStore> makeSecrets() override
    {
        return std::make_unique<SecretStore>(QStringLiteral("Brand/Product-") + QUuid::createUuid().toString());
    }
};

TEST_F(FileSendKeyring, ThePasswordRoundTripsThroughTheDesktopStoreOnly)
{
    GetFileSendSettings().FTPLogonPassword = u"ftp secret";
    SaveFileSendSettings();
    // Without this check the round trip could pass with a store that merely keeps the password in
    // memory.
    EXPECT_FALSE(Secrets().InMemoryOnly());
    QByteArray file;
    // Prints the whole settings document rather than one section, so the password is looked for
    // everywhere in it.
    ASSERT_TRUE(runPython(withSettings("print(json.dumps(doc))"), &file));
    EXPECT_FALSE(file.contains("secret")) << file.constData();
    GetFileSendSettings() = FileSendValues();
    LoadFileSendSettings();
    EXPECT_EQ(GetFileSendSettings().FTPLogonPassword, CString(u"ftp secret"));
}

// An entry of 4 GiB or more is written with ZIP64 (a sparse file of zeros keeps the test small on
// disk); the entries beside it stay plain.
TEST_F(Destinations, AnEntryOfFourGibibytesIsWrittenWithZip64)
{
    const QString big = path("big.bin");
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 4294967297 bytes, while the plain 32-bit size field of a ZIP entry ends at 4294967295.
        ASSERT_TRUE(file.resize((qint64(1) << 32) + 1));
    }
    writeFile(path("small.txt"), QByteArray("small"));
    const CString zip(path("big.zip"));
    {
        CFileSendAs_ZIP as(zip);
        as.AddFile(CString(path("small.txt")), CString(u"Job#Images\\small.txt"));
        as.AddFile(CString(big), CString(u"Job#Images\\big.bin"));
        as.Finish();
    }
    // The source is removed before the check, so the script can work from the archive alone.
    QFile::remove(big);
    // Reads the entry in blocks of 16 MiB to keep memory use small while it counts the size and
    // the CRC. Version 20 is what a plain deflated entry needs, 45 is what ZIP64 needs, so "20 45"
    // shows that just the big entry uses it.
    const QString script = QStringLiteral("zpath = r'%1'\n").arg(zip.qstring()) + QStringLiteral(R"(
import zipfile, zlib
z = zipfile.ZipFile(zpath)
big = z.getinfo('Job#Images/big.bin')
crc, size = 0, 0
with z.open(big) as f:
    while True:
        block = f.read(1 << 24)
        if not block:
            break
        assert block.count(0) == len(block)
        crc, size = zlib.crc32(block, crc), size + len(block)
assert size == big.file_size == (1 << 32) + 1 and crc == big.CRC
print(z.getinfo('Job#Images/small.txt').extract_version, big.extract_version)
)");
    EXPECT_EQ(RunPython(script).trimmed(), QByteArray("20 45"));
}
