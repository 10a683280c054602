// The send command end to end over the real job file store: a job with linked and embedded images,
// a graphic, queues, an item sheet, a composite and a group page, whose templates lie in the job's
// own templates folder, sent as a ZIP archive and as a folder, and its failures.
#include "document/commands/documentcommands.h"
#include "controls/busy/busyindicator.h"
#include "filestore/filestore.h"
#include "foundation/errors/errortexts.h"
#include "foundation/text/pathtexts.h"
#include "foundation/files/savefile.h"
#include "print/filesend/filesendsettings.h"
#include "print/filesend/filesendsetupdlg.h"
#include "print/filesend/sendtolab.h"
#include "templates/designfile.h"
#include "templates/designs.h"
#include "templates/designtemplate.h"
#include "tests/document/commands/jobcommandstest.h"
#include "tests/filestore/noisepicture.h"
#include "tests/foundation/python.h"
#include "tests/platform/filesizelimit.h"
#include "tests/platform/killedruns.h"
#include "tests/platform/ui/screenshotcheck.h"
#include "tests/print/ftpserver.h"
#include "tests/print/filetesting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>

using namespace doctest;

namespace {

// A host whose jobs get a real template holder over their own templates folder.
class DesignsHost : public gqvtest::FakeHost {
public:
    CDesigns *CreateDesigns() override
    {
        std::unique_ptr<CDesigns> designs = ::CreateDesigns();
        designs->MakeWatcher();
        return designs.release();
    }
    void DeleteDesigns(CDesigns *designs) override { delete designs; }
    CPacks *GetDesignsPacks(CDesigns *designs) override { return &designs->GetPacks(); }
    void SetDesignsSourceFolder(CDesigns *designs, const CString &folder) override { designs->SetSourceFolder(folder); }
};

// Answers the "File Send Setup" dialog once it is up: the images choice and OK, or Cancel.
void onSetupDialog(int images, bool ok)
{
    QTimer::singleShot(0, [images, ok] {
        auto *dialog = dynamic_cast<CFileSendSetupDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        const UINT radio = CFileSendSetupDlg::IDC_SEND_ALL_IMAGES + UINT(images);
        static_cast<QAbstractButton *>(dialog->GetDlgItem(radio))->setChecked(true);
        static_cast<QAbstractButton *>(dialog->GetDlgItem(ok ? IDOK : IDCANCEL))->click();
    });
}

class SendToLabTest : public JobCommands {
protected:
    static void SetUpTestSuite() { RegisterImagingClasses(); }

    SendToLabTest()
    {
        m_savedSettings = GetFileSendSettings();
        GetFileSendSettings() = FileSendValues();
        m_savedTmp = qgetenv("TMPDIR");
        QDir().mkpath(tmp());
        qputenv("TMPDIR", tmp().toUtf8());
        m_previousCommand = CTheDocument::RegisterSendToLab(SendToLab);
    }
    ~SendToLabTest() override
    {
        CTheDocument::RegisterSendToLab(m_previousCommand);
        qputenv("TMPDIR", m_savedTmp);
        GetFileSendSettings() = m_savedSettings;
    }

    QString tmp() const { return dir.filePath(QStringLiteral("tmp")); }
    QString file(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    // What the send left in the temporary folder (the busy box's helper keeps files of its own there).
    QStringList leftInTmp() const
    {
        return QDir(tmp()).entryList({QStringLiteral("~kq*")}, QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    void makeTemplate(const char *key, int type)
    {
        std::unique_ptr<CDesignTemplate> design = NewDesignTemplate(type);
        ASSERT_TRUE(design) << type;
        const CString path(file("Job#templates/") + key + ".tgt");
        QDir().mkpath(QFileInfo(path.qstring()).path());
        ComPtr<IStorage> storage = CreateDesignFile(CDesignLocation(path));
        design->SaveContents(storage.get());
        CommitDesignStorage(storage.get());
    }

    CString linkImage(const QString &path, const QByteArray &bytes)
    {
        writeFile(path, bytes);
        ImageSource source(gqvtest::MakeNoisePicture(16, 12).get());
        source.imageFile = CString(path);
        return store().InsertImage(-2, -1, source, 1);
    }

    // The fixture job, saved and open again with its templates set up.
    void makeJob()
    {
        for (const auto &[key, type] : std::initializer_list<std::pair<const char *, int>>{
                 {"L1", 0}, {"P1", 1}, {"P2", 1}, {"S1", 10}, {"G1", 4}, {"C1", 5}, {"B1", 6}, {"B2", 6}, {"D1", 7}})
            makeTemplate(key, type);
        // A compound layout whose two parts, pack layouts, lie in a folder below.
        makeTemplate("parts/a", 0);
        makeTemplate("parts/b", 0);
        writeFile(file("Job#templates/L2.cmp"), "<QuorvaneDesign Type=\"CompoundLayout\">\n"
                                                " <CompoundLayout PaperSize=\"300 mm\" Orientation=\"LeftRight\">\n"
                                                "  <Layout File=\"parts/a.tgt\"/>\n  <Layout File=\"parts\\b.tgt\"/>\n"
                                                " </CompoundLayout>\n</QuorvaneDesign>\n");
        makeSavedJob(path("Job.gqv"));
        const CString used = linkImage(file("pics/a.jpg"), QByteArray(300000, 'a'));
        store().InsertImage(-2, -1, ImageSource(gqvtest::MakeNoisePicture(20, 10).get()));
        m_unusedImage = linkImage(file("other/c.jpg"), QByteArray("image c"));
        writeFile(file("art/logo.png"), QByteArray("logo"));
        store().AddGraphic(CGraphicValue(gqvtest::MakeNoisePicture(8, 8).get(), CGraphicValue::Key{}, -1),
                           CString(file("art/logo.png")));

        // The queued pages are Anna's: the send builds each one.
        const CString folder = document->AddFolder(CString(), CString("Class 1"), CDetailsValues());
        const CString subject = document->AddItem(folder, CString("Anna"), CDetailsValues());
        const CString queue = document->AddQueue(CString("Queue"), CString());
        CQueueEntry page;
        page.queueKey = queue;
        page.object = CObjectID(2, subject);
        page.layout = u"L1";
        page.item = u"P1";
        document->AddQueueEntry(page);
        page.layout = u"L2";
        document->AddQueueEntry(page);
        CQueueEntry sheet;
        sheet.queueKey = queue;
        sheet.kind = CQueueEntry::KindSheet;
        sheet.sheetDesigns.Item = u"P2";
        sheet.sheetDesigns.Design.Flags = CSheetDesign::UsesLayout;
        sheet.sheetDesigns.Design.Layout = u"S1";
        document->AddQueueEntry(sheet);
        store().AddItemSheet(ItemSheetNames{CString("Sheet"), {}, {}}, CItemsSet(), sheet.sheetDesigns, CItemsSort());

        CCompositeVersions composite;
        composite.First.Designs.PageLayout = u"C1";
        composite.First.Designs.BlockLayout = u"B1";
        composite.First.Designs.MainBlockLayout = u"B2";
        composite.First.Designs.BoardLayout = u"D1";
        store().CreateCompositePage({CString("Composite"), CString()}, CItemsSet(), composite);
        CGroupVersions group;
        group.base.PageLayout = u"G1";
        store().CreateGroupPage(folder, {CString("Group"), CString()}, group, CGroupCopies(), CGroupImages());
        // A subject with a pre-order and image a matched to it: the image in use.
        document->MatchImageToItem(document->GetImageNumber(used), subject);
        PreOrderItem item;
        item.PackageCode = u"A";
        document->AddPreOrder(CObjectID(2, subject), {item}, CString(), CString());
        ASSERT_TRUE(document->SaveJob());
        ASSERT_TRUE(document->CloseJob());
        ASSERT_TRUE(document->OpenJob(path("Job.gqv"), 8));
        ASSERT_NE(document->GetDesigns(), nullptr);
        ASSERT_TRUE(document->GetDesigns()->GetPackLayouts().Contains(u"L1"));
    }

    // Runs the command to a ZIP archive at `zip`.
    void sendZip(const QString &zip, int images = 0)
    {
        GetFileSendSettings().AsZIP = true;
        onSetupDialog(images, true);
        pickInDialog(CString(zip));
        document->OnSendToLab();
    }
    void sendFolder(const QString &folder, int images = 0)
    {
        GetFileSendSettings().AsZIP = false;
        GetFileSendSettings().FolderPath = CString(folder);
        onSetupDialog(images, true);
        prompter.onDialog = [](QDialog &d) {
            d.accept();
            return d.result();
        };
        document->OnSendToLab();
    }
    // The text of the last error box; empty when none was shown.
    QString lastBox() const { return prompter.boxes.empty() ? QString() : prompter.boxes.back().text.qstring(); }

    DesignsHost designsHost;
    CString m_unusedImage;

private:
    FileSendValues m_savedSettings;
    QByteArray m_savedTmp;
    CTheDocument::SendToLabCommand m_previousCommand;
};

// The template files the fixture job sends: nine templates, a compound layout and its two parts.
constexpr int kTemplateFiles = 12;

} // namespace

TEST_F(SendToLabTest, AZipHoldsTheJobCopyImagesGraphicsAndTemplatesInOrder)
{
    makeJob();
    const QString zip = file("out/Job.zip");
    QDir().mkpath(file("out"));
    sendZip(zip);
    ASSERT_TRUE(QFileInfo::exists(zip)) << lastBox().toStdString();
    QStringList expected{"Job.gqv", "Job#Images/a.jpg", "Job#Images/c.jpg", "Job#Graphics/logo.png"};
    // The queues' pages in the store's order, each queue followed by the item sheet: the layout (a
    // compound one with its parts) and plate of a page, the sheet layout and plate of a sheet, each
    // file once; then the composite page's four templates and the group page's.
    auto once = [&expected](std::initializer_list<const char *> files) {
        for (const char *name : files) {
            const QString entry = QStringLiteral("Job#Templates/") + QString::fromLatin1(name);
            if (!expected.contains(entry))
                expected << entry;
        }
    };
    for (const CString &queue : document->GetQueueKeys()) {
        for (const CString &page : document->FindQueuePages(queue)) {
            const CQueueEntry entry = document->GetQueueEntry(page);
            if (entry.kind == CQueueEntry::KindSheet)
                once({"S1.tgt", "P2.tgt"});
            else if (entry.layout == CString(u"L2"))
                once({"L2.cmp", "a.tgt", "b.tgt", "P1.tgt"});
            else
                once({"L1.tgt", "P1.tgt"});
        }
        once({"S1.tgt", "P2.tgt"});
    }
    once({"C1.tgt", "B1.tgt", "B2.tgt", "D1.tgt", "G1.tgt"});
    const QString script = QStringLiteral("zpath = r'%1'\nbase = r'%2'\n").arg(zip, dir.path()) + QStringLiteral(R"(
import olefile, os, time, zipfile
z = zipfile.ZipFile(zpath)
assert z.testzip() is None
for i in z.infolist():
    assert i.flag_bits & 0x800 and i.compress_type == 8, (i.filename, hex(i.flag_bits))
sources = {'Job#Images/a.jpg': 'pics/a.jpg', 'Job#Images/c.jpg': 'other/c.jpg', 'Job#Graphics/logo.png': 'art/logo.png'}
for name, src in sources.items():
    f = os.path.join(base, src)
    assert z.read(name) == open(f, 'rb').read(), name
    i = z.getinfo(name)
    assert abs(time.mktime(i.date_time + (0, 0, -1)) - os.path.getmtime(f)) <= 2
open(os.path.join(base, 'copy.gqv'), 'wb').write(z.read('Job.gqv'))
assert olefile.isOleFile(os.path.join(base, 'copy.gqv'))
print('\n'.join(i.filename for i in z.infolist()))
)");
    EXPECT_EQ(QString::fromUtf8(RunPython(script)).split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(' ').toStdString(),
              expected.join(' ').toStdString());
    EXPECT_EQ(GetFileSendSettings().ZIPPath, CString(file("out/")));
    EXPECT_TRUE(leftInTmp().isEmpty()) << leftInTmp().join(' ').toStdString();

    // The copy opens in our store with bare file names.
    CTheDocument copy(kFileStoreKind);
    ASSERT_TRUE(copy.OpenJob(path("copy.gqv"), 0));
    QStringList names;
    for (const CString &image : copy.GetAllImages())
        if (copy.IsImageKeptAsFile(image))
            names << copy.GetImageFile(image).qstring();
    EXPECT_EQ(names, (QStringList{"a.jpg", "c.jpg"}));
    copy.CloseJob();
}

TEST_F(SendToLabTest, ASendFolderHoldsTheSameFilesInRealSubFoldersByTheImagesChoice)
{
    makeJob();
    struct Row {
        int images;
        QStringList sent;
    };
    const Row rows[] = {{0, {"a.jpg", "c.jpg"}}, {1, {"a.jpg"}}, {2, {}}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.images);
        const QString out = file("send") + QString::number(r.images);
        QDir().mkpath(out);
        sendFolder(out, r.images);
        EXPECT_EQ(GetFileSendSettings().IncludeImages, r.images);
        EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Job.job"});
        const QStringList folders = r.sent.isEmpty()
                                        ? QStringList{"Job#Graphics", "Job#Templates", "Job.gqv"}
                                        : QStringList{"Job#Graphics", "Job#Images", "Job#Templates", "Job.gqv"};
        EXPECT_EQ(QDir(out + "/Job.job").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), folders);
        EXPECT_EQ(QDir(out + "/Job.job/Job#Images").entryList(QDir::Files), r.sent);
        EXPECT_EQ(readFile(out + "/Job.job/Job#Graphics/logo.png"), QByteArray("logo"));
        EXPECT_EQ(QDir(out + "/Job.job/Job#Templates").entryList(QDir::Files).size(), kTemplateFiles);
    }
    EXPECT_TRUE(leftInTmp().isEmpty());
}

TEST_F(SendToLabTest, CancelInTheSetupDialogChangesNothingAndSendsNothing)
{
    makeJob();
    GetFileSendSettings().IncludeImages = 1;
    onSetupDialog(2, false);
    document->OnSendToLab();
    EXPECT_EQ(GetFileSendSettings().IncludeImages, 1);
    EXPECT_EQ(prompter.dialogs, 0) << "no file dialog";
}

// Each failure shows its text once and leaves no temporary file, no archive, and a send folder the
// user had as it was.
TEST_F(SendToLabTest, FailuresLeaveNothingBehind)
{
    makeJob();
    writeFile(file("send/Job.job/mine.txt"), QByteArray("mine"));
    std::string missingFile;
    ASSERT_TRUE(FormatWin32ErrorText(missingFile, uint32_t(savefile::HResultFromErrno(ENOENT))));
    struct Row {
        const char *what;
        std::function<void()> breakIt;
        QString text;
    };
    const Row rows[] = {
        {"a template file missing on disk", [this] { QFile::remove(file("Job#templates/D1.tgt")); },
         QString::fromStdString(missingFile)},
        {"a linked image file missing on disk",
         [this] {
             makeTemplate("D1", 7);
             QFile::remove(file("other/c.jpg"));
         },
         QStringLiteral("Missing image file (3): c.jpg")},
        {"a template key the job's templates lack",
         [this] {
             writeFile(file("other/c.jpg"), QByteArray("image c"));
             CQueueEntry entry;
             entry.queueKey = document->GetQueueKeys().front();
             entry.layout = u"NOPE";
             document->AddQueueEntry(entry);
             document->SaveJob();
         },
         QStringLiteral("Missing template file: NOPE")},
        {"two images of one name",
         [this] {
             store().SetImageFile(m_unusedImage, CString(file("other/A.JPG")));
             writeFile(file("other/A.JPG"), QByteArray("other a"));
             document->SaveJob();
         },
         file("other/A.JPG")},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        r.breakIt();
        prompter.boxes.clear();
        sendZip(file("Job.zip"));
        EXPECT_TRUE(lastBox().contains(r.text)) << lastBox().toStdString();
        EXPECT_FALSE(QFileInfo::exists(file("Job.zip")));
        prompter.boxes.clear();
        sendFolder(file("send"));
        EXPECT_TRUE(lastBox().contains(r.text)) << lastBox().toStdString();
        EXPECT_EQ(QDir(file("send")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Job.job"});
        EXPECT_EQ(QDir(file("send/Job.job")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{"mine.txt"});
        EXPECT_TRUE(leftInTmp().isEmpty()) << leftInTmp().join(' ').toStdString();
    }
}

// With FTP the archive and the folder are made in the temporary folder, uploaded under the prefix
// and the job's name, and removed afterwards, together with what killed sends of the job left there.
TEST_F(SendToLabTest, ViaFtpTheZipAndTheFolderReachTheLabAndNothingStaysLocally)
{
    makeJob();
    for (const QString &left : {QStringLiteral("~kqJob.zip.Ab12Cd.TMP"), QStringLiteral("~kqJob.job.Xy34Zw/Job.gqv")}) {
        writeFile(tmp() + "/" + left, QByteArray("left by a killed send"));
        const struct timespec past[2] = {{1, 0}, {1, 0}};
        for (const QString &name : {left, left.section('/', 0, 0)})
            ::utimensat(AT_FDCWD, QFile::encodeName(tmp() + "/" + name).constData(), past, 0);
    }
    FtpServer server;
    ASSERT_TRUE(server.Start());
    SetBusyBoxExecutable(QStringLiteral(BUSYBOX_EXECUTABLE));
    FileSendValues &v = GetFileSendSettings();
    v.ViaFTP = true;
    v.Prefix = u"Studio ";
    v.FTPHost = u"127.0.0.1";
    v.FTPPort = server.port;
    v.FTPLogonUser = u"lab";
    v.FTPLogonPassword = u"lab pass";
    v.FTPPassive = true;

    v.AsZIP = true;
    onSetupDialog(0, true);
    document->OnSendToLab();
    ASSERT_TRUE(QFileInfo::exists(server.Remote("Studio Job.zip"))) << lastBox().toStdString();
    EXPECT_EQ(prompter.boxes.front().text, CString(u"Do you want create a ZIP file and upload it to the lab?"));
    const QString script = QStringLiteral("zpath = r'%1'\n").arg(server.Remote("Studio Job.zip")) + QStringLiteral(R"(
import zipfile
z = zipfile.ZipFile(zpath)
assert z.testzip() is None
print(z.read('Job#Images/a.jpg') == b'a' * 300000, len(z.infolist()))
)");
    EXPECT_EQ(RunPython(script).trimmed(), QByteArray("True 16"));

    prompter.boxes.clear();
    v.AsZIP = false;
    onSetupDialog(0, true);
    document->OnSendToLab();
    EXPECT_EQ(prompter.boxes.front().text, CString(u"Do you want create a folder and upload it to the lab?"));
    EXPECT_EQ(readFile(server.Remote("Studio Job/Job#Images/a.jpg")), QByteArray(300000, 'a'));
    EXPECT_EQ(readFile(server.Remote("Studio Job/Job#Graphics/logo.png")), QByteArray("logo"));
    EXPECT_TRUE(QFileInfo::exists(server.Remote("Studio Job/Job.gqv")));
    EXPECT_TRUE(leftInTmp().isEmpty()) << leftInTmp().join(' ').toStdString();
    SetBusyBoxExecutable(QString());
}

// A send killed while it held the job's copy left it in a folder of the temporary folder named after
// the job; the next send of the job removes it, and leaves another job's and one made since this
// program started alone.
TEST_F(SendToLabTest, TheJobCopyAKilledSendLeftGoesWithTheNextSendOfTheJob)
{
    makeJob();
    const QString killed = QStringLiteral("~kqJob.gqv.Ab12Cd"), otherJob = QStringLiteral("~kqOther.gqv.Ab12Cd"),
                  live = QStringLiteral("~kqJob.gqv.Xy34Zw");
    for (const QString &folder : {killed, otherJob, live})
        writeFile(tmp() + "/" + folder + "/Job.gqv", QByteArray("a job copy"));
    killedruns::DateBack(tmp(), killed);
    killedruns::DateBack(tmp(), otherJob);
    sendZip(file("Job.zip"));
    ASSERT_TRUE(QFileInfo::exists(file("Job.zip"))) << lastBox().toStdString();
    EXPECT_EQ(leftInTmp(), (QStringList{live, otherJob}));
}

// A send on a full disk (the file size limit stands in for it) says so in the system's words, naming
// no source file of the program, and leaves nothing behind.
TEST_F(SendToLabTest, AFullDiskIsSaidInTheSystemsWordsOnly)
{
    makeJob();
    {
        const FileSizeLimit limit(4096);
        sendZip(file("Job.zip"));
    }
    EXPECT_TRUE(lastBox().contains("There is not enough space on the disk.")) << lastBox().toStdString();
    EXPECT_FALSE(lastBox().contains(QRegularExpression(QStringLiteral("[a-z]+(\\.cpp)?\\(\\d+\\)"))))
        << lastBox().toStdString();
    EXPECT_FALSE(QFileInfo::exists(file("Job.zip")));
    EXPECT_TRUE(leftInTmp().isEmpty()) << leftInTmp().join(' ').toStdString();
}

// The dialog shows the settings' choice and writes the one made back only with OK.
TEST_F(SendToLabTest, TheSetupDialogShowsAndTakesTheImagesChoiceAndTheOffer)
{
    GetFileSendSettings().IncludeImages = 1;
    GetFileSendSettings().IncludeOffer = true;
    CFileSendSetupDlg dialog(&frame);
    QTimer::singleShot(0, [&] {
        auto button = [&](UINT id) { return static_cast<QAbstractButton *>(dialog.GetDlgItem(id)); };
        EXPECT_TRUE(button(CFileSendSetupDlg::IDC_SEND_IMAGES_IN_USE)->isChecked());
        EXPECT_TRUE(button(CFileSendSetupDlg::IDC_SEND_OFFER)->isChecked());
        EXPECT_EQ(dialog.windowTitle(), "File Send Setup");
        if (!qEnvironmentVariableIsEmpty("TESSALIN_XVFB")) {
            const QString folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
            QDir().mkpath(folder);
            QApplication::setActiveWindow(&dialog);
            EXPECT_TRUE(uitest::WaitExposed(&dialog));
            uitest::ExpectWindowShot(dialog, folder + "/file-send-setup.png");
            uitest::ExpectShowsText(dialog, "Only send images in use");
        }
        button(CFileSendSetupDlg::IDC_SEND_NO_IMAGES)->setChecked(true);
        button(CFileSendSetupDlg::IDC_SEND_OFFER)->setChecked(false);
        button(IDOK)->click();
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(GetFileSendSettings().IncludeImages, 2);
    EXPECT_FALSE(GetFileSendSettings().IncludeOffer);
}

// A temporary folder that is not there ends the send after its message, with FTP before any name is
// made in it and without FTP before the archive is put in place.
TEST_F(SendToLabTest, AMissingTemporaryFolderEndsTheSendAfterItsMessage)
{
    makeJob();
    std::string missing;
    ASSERT_TRUE(FormatWin32ErrorText(missing, uint32_t(savefile::HResultFromErrno(ENOENT))));
    qputenv("TMPDIR", file("gone").toUtf8());
    for (const bool viaFtp : {true, false}) {
        SCOPED_TRACE(viaFtp);
        GetFileSendSettings().ViaFTP = viaFtp;
        prompter.boxes.clear();
        sendZip(file("Job.zip"));
        EXPECT_TRUE(lastBox().contains(QString::fromStdString(missing))) << lastBox().toStdString();
        EXPECT_FALSE(QFileInfo::exists(file("gone")));
        EXPECT_FALSE(QFileInfo::exists(file("Job.zip")));
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.zip*"), QStringLiteral("~kq*")}), QStringList());
    }
}
