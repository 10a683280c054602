// The import from disk through its dialog over a job file: the hand-off in list order with eight
// readers (numbers 1 to 40, a missing file's question at its turn, Retry after it appeared, Abort
// leaving the later files listed), the Part's edge cases as a table of runs checked through the
// document and after save and reopen, pausing, and the dialog under Xvfb.
#include "images/import/imagesfromdiskdlg.h"

#include "foundation/graphics/bitmapobject.h"
#include "images/import/imagesfromdiskmaskeddlg.h"

#include "document/document.h"
#include "images/import/importpreviewctl.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/testing.h"
#include "platform/graphics/dc.h"
#include "importfixtures.h"
#include "tests/document/dialogs/dialogstest.h"
#include "tests/foundation/python.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPainter>

namespace {

using namespace importtest;

// images() and the barcode test both pass this to GetImages, so they look at the same list of
// images.
constexpr int kGroupImages = -1;

// The import events, "Start", "Stop:<finished>" and "Go:<enabled>".
class ImportEvents : public EventSink {
public:
    // The first cast that fits gives the entry, and an event of another type leaves none. A
    // finished run is recorded as "Stop:1", a stopped one as "Stop:0".
    int OnEvent(EventSource *, Event &e) override
    {
        if (dynamic_cast<ImageImportStartEvent *>(&e))
            names.push_back("Start");
        else if (auto *stop = dynamic_cast<ImageImportStopEvent *>(&e))
            names.push_back("Stop:" + std::to_string(stop->finished));
        else if (auto *go = dynamic_cast<ImageImportGoEvent *>(&e))
            names.push_back(std::string("Go:") + (go->enabled ? "1" : "0"));
        return 0;
    }
    // This is not cleared between runs, so a test that compares the whole vector sees every import
    // event since SetUp attached the sink, in the order they arrived.
    std::vector<std::string> names;
};

// Gives each test a fresh dialog over the fixture's job, a directory of its own for the pictures,
// and the scripted answers to the dialog's questions. The import settings and options are shared
// by the whole process, so they are put back after each test.
class ImportDialogTest : public dialogtest::DialogTest {
protected:
    static void SetUpTestSuite() { RegisterImagingClasses(); }
    void SetUp() override
    {
        dialogtest::DialogTest::SetUp();
        // Both copies are taken before anything is changed, or TearDown would restore the test's
        // own values.
        saved = ImagesFromDiskSettings::Get();
        savedOptions = GetImagesImportOptions();
        ImagesFromDiskSettings::Get().Reference = false;
        document->Attach(&importEvents);
        dlg = new CImagesFromDiskDlg(document.get(), nullptr);
        // Several readers let a later file be ready before an earlier one, which the tests of the
        // list order depend on.
        dlg->SetReaders(8);
    }
    void TearDown() override
    {
        // The tear-down also runs when SetUp skipped the test. The saved copies are then still
        // default-constructed, and restoring them would overwrite the real settings.
        if (!dlg)
            return; // skipped before the set-up
        dlg->DestroyWindow();
        // Delivers the pending deletions now, so that no dialog waits for deletion while the next
        // test sets up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Restored after the dialog is gone, so that anything it wrote to the shared settings
        // while closing is overwritten too.
        ImagesFromDiskSettings::Get() = saved;
        GetImagesImportOptions() = savedOptions;
    }

    QString pic(const QString &name) const { return workDir.filePath(name); }
    // Starts a run and pumps events until it ended.
    void runImport()
    {
        // The run advances only while events are pumped, so the loop pumps until the dialog
        // reports its end or 60 seconds have passed. A failed ASSERT here leaves only this helper:
        // the calling test goes on to its own checks.
        dlg->OnStart();
        QElapsedTimer clock;
        clock.start();
        while (dlg->IsRunning() && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_FALSE(dlg->IsRunning());
    }
    // The job's images as "file:number", in the list's order.
    std::vector<std::string> images()
    {
        std::vector<std::string> out;
        for (const CString &id : document->GetImages(kGroupImages))
            out.push_back(
                (document->GetImageFile(id) + u":" + CString(QString::number(document->GetImageNumber(id)))).toUtf8());
        return out;
    }
    std::vector<std::string> listed()
    {
        // File names without their directory; a "-" at the end marks an unticked row, so "a3.png-"
        // is a3.png still listed but no longer ticked.
        std::vector<std::string> out;
        for (const auto &[path, ticked] : dlg->ListedFiles())
            out.push_back(QFileInfo(path.qstring()).fileName().toStdString() + (ticked ? "" : "-"));
        return out;
    }
    std::string resultLine() const { return dlg->GetDlgItemText(CImagesFromDiskDlg::IDC_RESULT).toUtf8(); }

    QTemporaryDir workDir;
    // The boxes add up over several runs, so a test that counts them for each run has to clear
    // them first.
    uitest::ScriptedPrompter questions;
    ImportEvents importEvents;
    CImagesFromDiskDlg *dlg = nullptr;
    ImagesFromDiskSettings saved;
    ImagesImportOptions savedOptions;
};

// Number i + 1 belongs to file i whatever order the readers finish in. File 21 is missing at
// first, which makes the run ask in the middle of the list.
TEST_F(ImportDialogTest, FortyFilesInListOrderWithAQuestionAtItsTurn)
{
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        // Padded to two digits: file 7 is "f07.jpg".
        const QString name = QString("f%1.jpg").arg(i, 2, 10, QChar('0'));
        // Large and tiny files mixed, so later files are often read before earlier ones.
        const int side = i % 4 == 0 ? 1600 : 16 + 5 * i;
        // The file is not made but is still listed below, so the reader meets a path that does not
        // exist.
        if (i != 21)
            picture(pic(name), side, side * 3 / 4, i);
        dlg->AddFile(CString(pic(name)));
        expected.push_back(name.toStdString() + ":" + std::to_string(i + 1));
    }
    std::vector<std::string> atQuestion;
    // Called while the question is open, so images() shows what had been added by that moment.
    questions.onQuestion = [&] {
        atQuestion = images();
        picture(pic("f21.jpg"), 30, 20, 21); // the file appears, then Retry reads it
    };
    questions.answers = {IDRETRY};
    runImport();
    ASSERT_EQ(questions.boxes.size(), 1u);
    EXPECT_EQ(questions.boxes[0].text, CString(u"Unable to read file ") + CString(pic("f21.jpg")));
    // Files 0 to 20 are in the job and nothing later is, even if the readers already hold later
    // pictures: the hand-off waits at the missing file.
    EXPECT_EQ(atQuestion.size(), 21u);
    // f21.jpg has number 22, just as if it had been there from the start; Retry neither moves it
    // to the end nor leaves a gap.
    EXPECT_EQ(images(), expected);
    EXPECT_EQ(resultLine(), "Finished, 40 imported");
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(importEvents.names, (std::vector<std::string>{"Start", "Stop:1"}));
    // The dialog was never shown, and neither the run nor its question made it visible.
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(ImportDialogTest, AbortLeavesTheLaterFilesListed)
{
    for (int i = 0; i < 8; ++i) {
        const QString name = QString("a%1.png").arg(i);
        if (i != 3)
            plain(pic(name), 20 + i, 10);
        dlg->AddFile(CString(pic(name)));
    }
    questions.answers = {IDABORT};
    runImport();
    EXPECT_EQ(images(), (std::vector<std::string>{"a0.png:1", "a1.png:2", "a2.png:3"}));
    // The aborted file stays listed but loses its tick, while the four after it keep theirs, so a
    // new start would take up those four.
    EXPECT_EQ(listed(), (std::vector<std::string>{"a3.png-", "a4.png", "a5.png", "a6.png", "a7.png"}));
    EXPECT_EQ(resultLine(), "Stopped, 3 imported");
    EXPECT_EQ(importEvents.names, (std::vector<std::string>{"Start", "Stop:0"}));
}

TEST_F(ImportDialogTest, EdgeCases)
{
    // One run of the table. `prepare` makes and lists the files once the job is open, and a null
    // `told` means that no box may appear.
    struct Case {
        const char *name;
        std::function<void()> prepare;
        std::vector<std::string> images; // the job's images after the run
        std::vector<std::string> listed; // the list after the run ("-": unticked)
        const char *line;
        const char *told = nullptr; // the one box at the run's end
    };
    const auto file = [this](const char *name) { return CString(pic(name)); };
    const std::vector<Case> cases = {
        {"no ticked file", [] {}, {}, {}, "Finished, 0 imported"},
        {"a text file and a damaged picture are skipped without a question, then told once",
         [&] {
             QFile text(pic("notes.txt"));
             ASSERT_TRUE(text.open(QIODevice::WriteOnly));
             text.write("not a picture");
             text.close();
             QFile damaged(pic("damaged.jpg"));
             ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
             // The start of a JPEG followed by 600 equal bytes: the file looks like a picture by
             // its first bytes but holds none that can be decoded.
             damaged.write(QByteArray("\xFF\xD8\xFF\xE0") + QByteArray(600, '\x5A'));
             damaged.close();
             plain(pic("b1.png"), 12, 10);
             dlg->AddFile(file("notes.txt"));
             dlg->AddFile(file("damaged.jpg"));
             dlg->AddFile(file("b1.png"));
         },
         {"b1.png:1"},
         {"notes.txt-", "damaged.jpg-"},
         "Finished, 1 imported",
         "Files skipped because they could not be read as pictures (damaged or not a picture file): 2"},
        {"a listed path gives no second row; another letter case is another file",
         [&] {
             plain(pic("c1.png"), 12, 10);
             // Needs a file system that tells letter case apart; elsewhere this would overwrite
             // c1.png and leave one file under two names.
             plain(pic("C1.png"), 14, 10);
             dlg->AddFile(file("c1.png"));
             // A second row for the same path would show up as a third image in the job.
             dlg->AddFile(file("c1.png"));
             dlg->AddFile(file("C1.png"));
         },
         {"c1.png:1", "C1.png:2"},
         {},
         "Finished, 2 imported"},
        {"Reference keeps the full path",
         [&] {
             // Has to be set here, since the loop switches Reference off before each case's
             // `prepare`.
             ImagesFromDiskSettings::Get().Reference = true;
             plain(pic("d1.png"), 12, 10);
             dlg->AddFile(file("d1.png"));
         },
         {pic("d1.png").toStdString() + ":1"},
         {},
         "Finished, 1 imported"},
    };
    // The fixture's own job is closed first because each case creates, and at its end closes, a
    // job of its own; image numbers therefore start at 1 in every case.
    ASSERT_TRUE(document->CloseJob());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(document->CreateJob(path("edge.gqv"), 0, {}, false));
        ImagesFromDiskSettings::Get().Reference = false;
        questions.boxes.clear();
        c.prepare();
        runImport();
        EXPECT_EQ(images(), c.images);
        EXPECT_EQ(listed(), c.listed);
        EXPECT_EQ(resultLine(), c.line);
        if (c.told) {
            ASSERT_EQ(questions.boxes.size(), 1u);
            EXPECT_EQ(questions.boxes[0].text.toUtf8(), c.told);
            EXPECT_EQ(questions.boxes[0].flags, UINT(MB_OK | MB_ICONWARNING));
        } else {
            EXPECT_TRUE(questions.boxes.empty());
        }
        ASSERT_TRUE(document->SaveJob());
        ASSERT_TRUE(document->CloseJob());
        // Opened again from the file, so the second comparison checks what was stored and not what
        // the document still held in memory.
        ASSERT_TRUE(document->OpenJob(path("edge.gqv"), 0));
        EXPECT_EQ(images(), c.images) << "after reopening";
        ASSERT_TRUE(document->CloseJob());
        // The next case creates its job under the same name.
        QFile::remove(path("edge.gqv").qstring());
        // Skipped files stay in the list: without this, the two unticked rows of the damaged-file
        // case would turn up in the next case's list.
        dlg->SendMessage(WM_COMMAND, CImagesFromDiskDlg::IDC_EMPTY);
    }
}

TEST_F(ImportDialogTest, LeadImageGivesItsBarcodeToTheFollowers)
{
    ImagesImportOptions &options = GetImagesImportOptions();
    options.ImportUseBarcode = true;
    options.ImportUseExif = true;
    options.ImportBarcodeMode = 0;
    // With this off the lead image only supplies the barcode: lead.jpg leaves the list but is not
    // added, and the followers are numbered from 1.
    options.ImportLeadImage = false;
    plain(pic("lead.jpg"), 30, 20);
    // The barcode text travels in the Exif user comment, so no barcode has to be drawn; "/%FClass
    // 1" leads to a folder named "Class 1".
    tool("exiftool", {"-q", "-overwrite_original", "-UserComment=/%FClass 1", pic("lead.jpg")});
    for (const char *name : {"lead.jpg", "e1.png", "e2.png"}) {
        // lead.jpg already exists with its comment, and making it again would lose the text.
        if (QString(name) != "lead.jpg")
            plain(pic(name), 12, 10);
        dlg->AddFile(CString(pic(name)));
    }
    runImport();
    EXPECT_EQ(images(), (std::vector<std::string>{"e1.png:1", "e2.png:2"}));
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(resultLine(), "Finished, 2 imported");
    CString folder;
    for (const CString &id : document->GetFolders())
        if (document->GetFolderName(id) == u"Class 1")
            folder = id;
    ASSERT_FALSE(folder.IsEmpty());
    const IdList added = document->GetImages(kGroupImages);
    // The group page must hold exactly the job's two images in the same order, so a lead image put
    // on the page would fail here as well.
    EXPECT_EQ(document->GetGroupPageImages(document->GetFolderGroupPage(folder)).GetImageIDs(),
              std::vector<CString>(added.begin(), added.end()));
}

TEST_F(ImportDialogTest, PauseParksTheResultUntilResumeAndStopDropsIt)
{
    for (const char *name : {"p1.png", "p2.png"}) {
        plain(pic(name), 12, 10);
        dlg->AddFile(CString(pic(name)));
    }
    // The button toggles: this first press switches ImportEnabled off, the next one switches it on
    // again.
    dlg->SendMessage(WM_COMMAND, CImagesFromDiskDlg::IDC_PAUSE);
    EXPECT_FALSE(GetImagesImportOptions().ImportEnabled);
    dlg->OnStart();
    QElapsedTimer clock;
    clock.start();
    // A row leaves the list when its result is shown, before the picture is added, so one
    // remaining row means that p1.png is parked.
    while (listed().size() != 1 && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The first result is shown and has left the list, but waits to be added.
    EXPECT_EQ(listed(), std::vector<std::string>{"p2.png"});
    // Pumps events for a while, giving an add that ignored the pause the time to happen.
    QTest::qWait(200);
    EXPECT_TRUE(images().empty());
    dlg->SendMessage(WM_COMMAND, CImagesFromDiskDlg::IDC_PAUSE);
    // The clock is not restarted, so the 30 seconds cover all the waiting loops of this test
    // together.
    while (dlg->IsRunning() && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(images(), (std::vector<std::string>{"p1.png:1", "p2.png:2"}));

    // Paused again: Stop drops the parked result.
    plain(pic("p3.png"), 12, 10);
    dlg->AddFile(CString(pic("p3.png")));
    dlg->SendMessage(WM_COMMAND, CImagesFromDiskDlg::IDC_PAUSE);
    dlg->OnStart();
    // The empty list shows that p3.png has been read and is parked; stopping earlier would not
    // test the dropping of a result.
    while (!listed().empty() && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    dlg->SendMessage(WM_COMMAND, CImagesFromDiskDlg::IDC_STOP);
    EXPECT_FALSE(dlg->IsRunning());
    // Resuming after Stop would add p3.png if the parked result had survived; the wait below gives
    // it time to appear.
    dlg->SendMessage(WM_COMMAND, CImagesFromDiskDlg::IDC_PAUSE);
    QTest::qWait(100);
    EXPECT_EQ(images().size(), 2u);
    EXPECT_EQ(importEvents.names.back(), "Go:1");
    EXPECT_NE(std::find(importEvents.names.begin(), importEvents.names.end(), "Stop:0"), importEvents.names.end());
}

} // namespace

namespace {

TEST_F(ImportDialogTest, WarmingChangesNothingInTheStoredPictures)
{
    // A turn and sharpening, so that the drafts and finals are computed pictures, not the files' bytes.
    ImagesFromDiskSettings &settings = ImagesFromDiskSettings::Get();
    settings.Rotate = 1;
    settings.Sharpen = {true, 3, 100};
    constexpr int kPictures = 6;
    for (int i = 0; i < kPictures; ++i)
        picture(pic(QString("w%1.jpg").arg(i)), 1200 + 100 * i, 900, i);
    ASSERT_TRUE(document->CloseJob());
    // Imports the same six files into a new job and returns the cache hits of that run alone, as
    // the difference of a running counter. It uses EXPECT throughout because ASSERT cannot be used
    // in a function that returns a value.
    const auto importInto = [&](const std::string &job, bool cache) {
        imaging::testing::SetDerivedCacheEnabled(cache);
        const int64_t hits = imaging::testing::DerivedCacheHits();
        EXPECT_TRUE(document->CreateJob(path(job.c_str()), 0, {}, false));
        for (int i = 0; i < kPictures; ++i)
            dlg->AddFile(CString(pic(QString("w%1.jpg").arg(i))));
        runImport();
        EXPECT_EQ(images().size(), size_t(kPictures));
        EXPECT_TRUE(document->SaveJob());
        EXPECT_TRUE(document->CloseJob());
        return imaging::testing::DerivedCacheHits() - hits;
    };
    // With "Reference" off each image stores a draft and a final picture, with it on only the draft.
    const struct {
        bool reference;
        int streamsPerPicture;
    } cases[] = {{false, 2}, {true, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reference ? "Reference on" : "Reference off");
        settings.Reference = c.reference;
        // The names are warm0.gqv and cold0.gqv, then warm1.gqv and cold1.gqv. At least 6 * (2 +
        // 1) = 18 hits are wanted with Reference off and 6 * (1 + 1) = 12 with it on.
        const std::string warm = "warm" + std::to_string(c.reference) + ".gqv";
        const std::string cold = "cold" + std::to_string(c.reference) + ".gqv";
        // The add finds every stored form and the draft's reduction made ahead by the readers.
        EXPECT_GE(importInto(warm, true), kPictures * (c.streamsPerPicture + 1));
        EXPECT_EQ(importInto(cold, false), 0);
        // The switch outlives the test, so it must not stay off for the tests that follow.
        imaging::testing::SetDerivedCacheEnabled(true);
        // Every picture stream of the two job files, read by olefile, holds the same bytes.
        const QByteArray compared = RunPython(QString(R"(
import hashlib, olefile
def pictures(path):
    ole = olefile.OleFileIO(path)
    found = sorted(hashlib.md5(ole.openstream(e).read()).hexdigest()
                   for e in ole.listdir() if e[-1].startswith('@Bitmap'))
    ole.close()
    return found
warm, cold = pictures('%1'), pictures('%2')
print(len(warm), warm == cold)
)")
                                                  .arg(path(warm.c_str()).qstring(), path(cold.c_str()).qstring()));
        // "12 True" with Reference off and "6 True" with it on. The digests are sorted, so the
        // order of the streams within the files does not matter; the count keeps two empty lists
        // from passing as equal.
        EXPECT_EQ(compared.trimmed().toStdString(), std::to_string(kPictures * c.streamsPerPicture) + " True");
    }
}

TEST_F(ImportDialogTest, ClosingTheJobOrDestroyingTheDialogEndsTheRun)
{
    for (int i = 0; i < 3; ++i) {
        const QString name = QString("c%1.png").arg(i);
        plain(pic(name), 12, 10);
        dlg->AddFile(CString(pic(name)));
    }
    // Paused, so the run is still going when the job closes.
    dlg->SendMessage(WM_COMMAND, CImagesFromDiskDlg::IDC_PAUSE);
    dlg->OnStart();
    QTest::qWait(100);
    ASSERT_TRUE(dlg->IsRunning());
    ASSERT_TRUE(document->CloseJob());
    EXPECT_FALSE(dlg->IsRunning());
    EXPECT_EQ(importEvents.names, (std::vector<std::string>{"Go:0", "Start", "Stop:0"}));

    // The import is still paused, so the second run cannot finish before the dialog is destroyed
    // under it.
    ASSERT_TRUE(document->CreateJob(path("again.gqv"), 0, {}, false));
    dlg->OnStart();
    ASSERT_TRUE(dlg->IsRunning());
    dlg->DestroyWindow();
    EXPECT_EQ(importEvents.names.back(), "Stop:0");
    // The destroyed dialog is deleted here, which leaves `dlg` dangling until the next line
    // replaces it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dlg = new CImagesFromDiskDlg(document.get(), nullptr); // for the tear-down
    // The pause lives in the shared options and not in the dialog, so the new dialog's button
    // switches importing back on.
    dlg->SendMessage(WM_COMMAND, CImagesFromDiskDlg::IDC_PAUSE);
    EXPECT_TRUE(images().empty());
}

TEST_F(ImportDialogTest, PreviewFitsThePictureInsideItsMargins)
{
    auto *preview = new ImportPreviewCtl;
    ASSERT_TRUE(preview->Create(0, CRect(0, 0, 150, 90), nullptr, 1));
    preview->resize(150, 90);
    const ComPtr<IBitmap> picture = CreateBitmapObject();
    ASSERT_EQ(picture->Create(40, 40, 24, 0), S_OK); // black
    preview->SetPicture(document.get(), picture.get());
    const QImage shown = preview->grab().toImage();
    // GetSysColor keeps red in the lowest byte and blue in the third, so the bytes are taken out
    // one by one in the order QColor expects.
    const QColor face = QColor(int(GetSysColor(COLOR_BTNFACE) & 0xFF), int((GetSysColor(COLOR_BTNFACE) >> 8) & 0xFF),
                               int((GetSysColor(COLOR_BTNFACE) >> 16) & 0xFF));
    // A square picture in a wide control: black in the middle, the face colour at the sides.
    EXPECT_EQ(shown.pixelColor(75, 45), QColor(Qt::black));
    // Even at the full height of 90 the square would span only x = 30 to 120 around the middle, so
    // 20 and 130 lie outside it.
    EXPECT_EQ(shown.pixelColor(20, 45), face);
    EXPECT_EQ(shown.pixelColor(130, 45), face);
    preview->DestroyWindow();
}

// The rows of pixels that hold ink (darker than mid-grey) inside `area`.
int InkRows(const QImage &picture, const QRect &area)
{
    constexpr int kInk = 128;
    // Counts rows and not pixels: the first dark pixel settles a row. A grey of 127 is ink, 128 is
    // not. The result does not depend on where in the area the text stands, so drawings in areas
    // of different height can be compared.
    int rows = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(picture.pixel(x, y)) < kInk) {
                ++rows;
                break;
            }
    return rows;
}

// A listed row holds its whole text line: the underscore of "IMG_0001.jpg", drawn at the foot of the
// line, shows, so the path's ink is as high as the same text drawn with room to spare.
TEST_F(ImportDialogTest, ListedPathsShowTheirWholeLine)
{
    dlg->show();
    auto *list = dynamic_cast<CGridCtrl *>(dlg->GetDlgItem(CImagesFromDiskDlg::IDC_LIST));
    ASSERT_TRUE(list);
    const CString path(pic("IMG_0001.jpg"));
    dlg->AddFile(path);
    // Lets the grid take in the new row before its cell is measured and grabbed.
    QCoreApplication::processEvents();
    CRect cell;
    ASSERT_TRUE(list->GetCellRect(0, 1, cell));
    const QImage shown = list->viewport()->grab().toImage();
    const int listed = InkRows(shown, QRect(cell.left, cell.top, cell.Width(), cell.Height()));

    // Four times the cell's height, so that no part of the line can be cut off at the top or foot.
    QImage roomy(shown.width(), 4 * cell.Height(), QImage::Format_RGB32);
    roomy.fill(Qt::white);
    {
        // The inner block ends the painter before the image's pixels are read.
        QPainter painter(&roomy);
        CDC dc;
        dc.CreateOverPainter(&painter);
        CFont font;
        // The list's own font, since another size would give another number of ink rows.
        font.CreateFontIndirect(&list->GetFont());
        dc.SelectObject(&font);
        CRect all(0, 0, roomy.width(), roomy.height());
        dc.DrawText(path, all, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    EXPECT_EQ(listed, InkRows(roomy, roomy.rect()));
}

class ImportScreenshots : public ImportDialogTest {
protected:
    void SetUp() override
    {
        // Skipping returns before the base set-up, so `dlg` stays null, which the tear-down checks
        // for.
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            GTEST_SKIP() << "needs an X server: ctest -R ImportDiskDialogsUnderXvfb";
        ImportDialogTest::SetUp();
    }
};

TEST_F(ImportScreenshots, DiskDialogMidRunAndMaskDialog)
{
    // Paused on the first of three files: its thumbnail shows, the others wait in the list.
    for (int i = 0; i < 3; ++i) {
        const QString name = QString("IMG_000%1.jpg").arg(i);
        picture(pic(name), 400, 300, i);
        dlg->AddFile(CString(pic(name)));
    }
    dlg->SendMessage(WM_COMMAND, CImagesFromDiskDlg::IDC_PAUSE);
    dlg->show();
    dlg->OnStart();
    QElapsedTimer clock;
    clock.start();
    // Two rows left means that the first picture has been read and shown, the state the screenshot
    // is to catch.
    while (listed().size() != 2 && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    dialogtest::Screenshot(*dlg, "importdisk-running.png",
                           {"Images From Disk", "Files to import", "File 1 of 3", "Pause importing", "Last Image"});
    // Stop comes before the pause is lifted; the other way round, the parked picture would be
    // added and the run would go on.
    dlg->SendMessage(WM_COMMAND, CImagesFromDiskDlg::IDC_STOP);
    dlg->SendMessage(WM_COMMAND, CImagesFromDiskDlg::IDC_PAUSE);

    ImagesFromDiskSettings &settings = ImagesFromDiskSettings::Get();
    settings.Path = u"/photos/";
    // Prefix, number padded to four digits and extension make up names such as "IMG_0003.jpg",
    // which the screenshot below looks for.
    settings.FilenamePre = u"IMG_";
    settings.FilenameWidth = 4;
    settings.FilenameExt = u"jpg";
    CImagesFromDiskMaskedDlg masked(settings, nullptr);
    run<CImagesFromDiskMaskedDlg>(masked, [](CImagesFromDiskMaskedDlg &d) {
        dialogtest::Screenshot(d, "importdisk-mask.png", {"Import From Disk Masked", "IMG_0003.jpg", "from image no"});
        // Ends the modal dialog, which would otherwise keep `run` waiting.
        d.EndDialog(IDCANCEL);
    });
}

} // namespace
