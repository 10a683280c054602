// The export run through its dialog over a job file, answered by the scripted prompter: tables of
// runs (empty, stopped, aborted, ignored, include off, copy originals, the given list, the names of
// one run), the scope offered, the path refused, the settings the dialog stores, and every file type
// at 24 and 8 bits read back by PIL and ImageMagick with a LUT and sharpening applied.
#include "exporttest.h"
#include "piltest.h"
#include "imaging/include/hvz/lut.h"
#include "imaging/include/hvz/luteditor.h"
#include "platform/ui/window/idledriver.h"
#include "tests/platform/filesizelimit.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QProgressBar>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>

#include <map>
#include <stdexcept>

namespace {

using namespace exporttest;

// An entry whose master curve passes through (128, 60).
LUTEntry darkening(const char16_t *id)
{
    LUTEntry entry;
    entry.Id = id;
    entry.Name = u"Dark";
    ComPtr<ILutPoints> points;
    EXPECT_EQ(entry.GetLut().query(points), S_OK);
    const LutPoint master[] = {{0, 0}, {128, 60}, {255, 255}};
    EXPECT_EQ(points->SetPoints(LUT_CURVE_MASTER, 3, master), S_OK);
    return entry;
}

class ExportRun : public ExportTest {
protected:
    // `count` images kept as files i1.png ... in the job.
    std::vector<CString> images(int count)
    {
        std::vector<CString> ids;
        for (int i = 1; i <= count; ++i)
            ids.push_back(fileImage(QString("i%1.png").arg(i), Solid(30 + i, 20, qRgb(20 * i, 80, 120))));
        return ids;
    }
    void press(UINT id) { qobject_cast<QAbstractButton *>(dlg->GetDlgItem(id))->click(); }
    int runBar() const
    {
        return qobject_cast<QProgressBar *>(dlg->GetDlgItem(CImagesExportDlg::IDC_RUN_PROGRESS))->value();
    }
    std::string status() const { return dlg->GetDlgItemText(CImagesExportDlg::IDC_STATUS).toUtf8(); }
    std::vector<std::string> boxes() const
    {
        std::vector<std::string> texts;
        for (const auto &box : prompter.boxes)
            texts.push_back(box.text.toUtf8());
        return texts;
    }
    static QStringList numbered(int first, int last, const char *extension = "jpg")
    {
        QStringList names;
        for (int i = first; i <= last; ++i)
            names << QString("%1.%2").arg(i).arg(extension);
        return names;
    }
};

TEST_F(ExportRun, AnEmptyListFinishesAtOnce)
{
    open();
    start(out());
    EXPECT_EQ(lastLine(), "Finished, 0 exported");
    EXPECT_TRUE(written().isEmpty());
    EXPECT_TRUE(QDir(out()).exists());
    EXPECT_FALSE(dlg->Exported);
}

TEST_F(ExportRun, StopDuringTheThirdOfTenIsSeenByThePump)
{
    images(10);
    open();
    dlg->SetAfterWrite([this](int position) {
        if (position == 2) // Stop pressed while image 3 is written: handled when the run pumps
            QMetaObject::invokeMethod(
                dlg, [this] { dlg->OnStop(); }, Qt::QueuedConnection);
    });
    start(out());
    EXPECT_EQ(lastLine(), "Stopped, 3 exported");
    EXPECT_EQ(runBar(), 30);
    EXPECT_EQ(written(), numbered(1, 3));
    EXPECT_TRUE(dlg->Exported);
    EXPECT_FALSE(dlg->IsRunning());
    EXPECT_TRUE(dlg->GetDlgItem(CImagesExportDlg::IDC_START)->isEnabled());
    EXPECT_FALSE(dlg->GetDlgItem(CImagesExportDlg::IDC_STOP)->isEnabled());
}

TEST_F(ExportRun, AnErrorThatEndsTheRunLeavesWhatWasWrittenCounted)
{
    images(5);
    open();
    dlg->SetAfterWrite([](int position) {
        if (position == 2) // raised after the third write, before it is counted
            throw std::runtime_error("Disk gone");
    });
    start(out());
    EXPECT_EQ(boxes(), std::vector<std::string>{"Disk gone"});
    EXPECT_EQ(lastLine(), "Finished, 2 exported");
    EXPECT_EQ(written(), numbered(1, 3));
    EXPECT_TRUE(dlg->Exported);
    EXPECT_FALSE(dlg->IsRunning());
}

TEST_F(ExportRun, AnswersToFailuresAsATable)
{
    struct Case {
        const char *name;
        int answer;
        const char *line;
        QStringList files;
    };
    const Case cases[] = {
        {"abort", IDABORT, "Stopped, 1 exported", {"1.jpg"}},
        {"ignore", IDIGNORE, "Finished, 2 exported", {"1.jpg", "3.jpg"}},
    };
    images(3);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = work.filePath(c.name);
        // A folder holds the name of image 2's file, so writing it fails.
        ASSERT_TRUE(QDir().mkpath(QDir(folder).filePath("2.jpg")));
        prompter.boxes.clear();
        prompter.answers = {c.answer};
        open();
        start(folder);
        EXPECT_EQ(lastLine(), c.line);
        EXPECT_EQ(boxes(),
                  std::vector<std::string>{"Unable to write file " + QDir(folder).filePath("2.jpg").toStdString() +
                                           "\n\nAccess is denied."});
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), c.files);
        dlg->DestroyWindow();
        dlg = nullptr;
    }
}

// On a full disk (the file size limit stands in for it) the question about a file that could not
// be written or copied gives the system's text, and the file that was there stays whole.
TEST_F(ExportRun, AFullDiskIsNamedInTheQuestionAndTheOldFileStays)
{
    const std::vector<CString> ids = images(1);
    for (const bool copyOriginals : {false, true}) {
        SCOPED_TRACE(copyOriginals ? "copying originals" : "writing pictures");
        const QString target = QDir(out()).filePath(copyOriginals ? "i1.png" : "1.jpg");
        const QByteArray old("the file that was there");
        QDir().mkpath(out());
        {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(old);
        }
        ImagesExportSettings::Get().CopyOriginals = copyOriginals;
        prompter.boxes.clear();
        prompter.answers = {IDABORT};
        open();
        {
            const FileSizeLimit limit(0);
            start(out());
        }
        const std::string asked =
            copyOriginals ? "Unable to copy image file " + document->GetImageFile(ids[0]).qstring().toStdString() + "."
                          : "Unable to write file " + target.toStdString();
        EXPECT_EQ(boxes(), std::vector<std::string>{asked + "\n\nThere is not enough space on the disk."});
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), old);
        EXPECT_EQ(written(), QStringList{QFileInfo(target).fileName()});
        dlg->DestroyWindow();
        dlg = nullptr;
        QFile::remove(target);
    }
}

TEST_F(ExportRun, IgnoreOnAMissingPictureGoesOnWithTheNext)
{
    const std::vector<CString> ids = images(3);
    const QString gone = QDir(sources()).filePath("i2.png");
    ASSERT_TRUE(QFile::remove(gone));
    prompter.answers = {IDRETRY, IDIGNORE};
    open();
    start(out());
    EXPECT_EQ(boxes(), (std::vector<std::string>{"Cannot find bitmap image file " + gone.toStdString(),
                                                 "Cannot find bitmap image file " + gone.toStdString()}));
    EXPECT_EQ(written(), (QStringList{"1.jpg", "3.jpg"}));
    EXPECT_EQ(lastLine(), "Finished, 2 exported");
}

TEST_F(ExportRun, IncludeOffDecidesWhetherSwitchedOffImagesAreCounted)
{
    const std::vector<CString> ids = images(3);
    document->SetImageOff(ids[1], true);
    open();
    start(out());
    EXPECT_EQ(written(), (QStringList{"1.jpg", "3.jpg"}));
    EXPECT_EQ(status(), "Image 2 of 2");

    press(CImagesExportDlg::IDC_INCLUDE_OFF);
    start(work.filePath("all"));
    EXPECT_EQ(QDir(work.filePath("all")).entryList(QDir::Files, QDir::Name), numbered(1, 3));
    EXPECT_EQ(status(), "Image 3 of 3");
}

TEST_F(ExportRun, CopyingOriginalsAsksAboutAnImageStoredInTheJob)
{
    images(2);
    storedImage(Solid(8, 8, qRgb(1, 2, 3)));
    images(1); // after the question: not reached
    prompter.answers = {IDNO};
    ImagesExportSettings::Get().CopyOriginals = true;
    open();
    start(out());
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text.toUtf8(), "Image file  is not referenced. Continue?");
    EXPECT_EQ(written(), (QStringList{"i1.png", "i2.png"}));
    EXPECT_EQ(lastLine(), "Stopped, 2 exported");
    // Copies are byte for byte.
    QFile source(QDir(sources()).filePath("i2.png")), copy(QDir(out()).filePath("i2.png"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(source.readAll(), copy.readAll());
}

// However fast the copies go, the run ends showing the last image it reached: its status line and
// bar those of the last file copied, its preview that image's draft.
TEST_F(ExportRun, ACopyRunEndsShowingWhereItStopped)
{
    struct Case {
        const char *name;
        bool lastMissing;
        const char *status;
        int bar;
        const char *line;
    };
    const Case cases[] = {
        {"all copied", false, "Image 4 of 4", 100, "Finished, 4 exported"},
        {"abort on the last", true, "Image 3 of 4", 75, "Stopped, 3 exported"},
    };
    const std::vector<CString> ids = images(4);
    const QString last = QDir(sources()).filePath("i4.png");
    ImagesExportSettings::Get().CopyOriginals = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.lastMissing) {
            ASSERT_TRUE(QFile::remove(last));
        }
        prompter.boxes.clear();
        prompter.answers = {IDABORT};
        open();
        start(work.filePath(c.name));
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(runBar(), c.bar);
        EXPECT_EQ(lastLine(), c.line);
        EXPECT_EQ(prompter.boxes.size(), c.lastMissing ? 1u : 0u);
        EXPECT_TRUE(dlg->GetDlgItemText(CImagesExportDlg::IDC_CURRENT_FILE).IsEmpty());
        const IBitmapPtr draft = document->GetImagePicture(ids.back(), 0);
        ASSERT_TRUE(draft);
        EXPECT_EQ(dlg->Preview().GetPicture(), draft.get());
        dlg->DestroyWindow();
        dlg = nullptr;
    }
}

// The copy run pumps once a screen frame has passed since it last pumped, not after every copy: Stop,
// pressed while the run asks about its third image, is seen after the next copy when a frame has
// passed by then, and not within the run when less has.
TEST_F(ExportRun, ACopyRunPumpsOnceAFrameHasPassed)
{
    struct Case {
        const char *name;
        qint64 elapsed;
        const char *line;
        const char *files;
    };
    const Case cases[] = {
        {"within a frame", 15, "Finished, 5 exported", "i1.png i2.png i3.png i4.png i5.png"},
        {"a frame later", 16, "Stopped, 3 exported", "i1.png i2.png i3.png"},
    };
    images(2);
    storedImage(Solid(8, 8, qRgb(1, 2, 3)));
    for (int i = 3; i <= 5; ++i)
        fileImage(QString("i%1.png").arg(i), Solid(8, 8, qRgb(i, 2, 3)));
    ImagesExportSettings::Get().CopyOriginals = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        uitest::ManualClock clock;
        uitest::ScriptedPrompter questions;
        questions.answers = {IDYES};
        questions.onQuestion = [&] {
            QMetaObject::invokeMethod(
                dlg, [this] { dlg->OnStop(); }, Qt::QueuedConnection);
            clock.Advance(c.elapsed);
        };
        open();
        const QString folder = work.filePath(c.name);
        start(folder);
        EXPECT_EQ(lastLine(), c.line);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name).join(' ').toStdString(), c.files);
        dlg->DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dlg = nullptr;
        // A pump's idle work re-armed its timer on this clock: it fires here, before the clock goes.
        clock.Advance(ui::IdleDriver::kRearmMilliseconds);
    }
}

// The run ends showing the last image's draft as the preview draws it: a draft that shrinks into the
// preview (made beside the copies from the draft read back from the job), one that grows into it and
// one with a mask.
TEST_F(ExportRun, ACopyRunEndsShowingTheLastDraftAsThePreviewDrawsIt)
{
    struct Case {
        const char *name;
        QSize size;
        const char *extension;
        QImage::Format format;
    };
    const Case cases[] = {
        {"shrunk", {900, 600}, "jpg", QImage::Format_RGB888},
        {"grown", {40, 30}, "jpg", QImage::Format_RGB888},
        {"masked", {900, 600}, "png", QImage::Format_ARGB32},
    };
    ImagesExportSettings::Get().CopyOriginals = true;
    // What the shown dialog's preview shows once painted.
    const auto shownPreview = [this] {
        QCoreApplication::sendPostedEvents(dlg, QEvent::UpdateRequest);
        const QWidget *preview = dlg->GetDlgItem(CImagesExportDlg::IDC_PREVIEW);
        return dlg->screen()
            ->grabWindow(dlg->winId())
            .toImage()
            .copy(QRect(preview->mapTo(dlg, QPoint(0, 0)), preview->size()));
    };
    int copies = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage pixels(c.size, c.format);
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                pixels.setPixel(x, y, qRgba(x * 7 % 256, y * 5 % 256, x * y % 256, x % 256));
        fileImage(QString("%1-first.%2").arg(c.name, c.extension), pixels);
        const CString last = fileImage(QString("%1-last.%2").arg(c.name, c.extension), pixels.mirrored(true, false));
        copies += 2;
        ASSERT_TRUE(document->SaveJob() && document->CloseJob() && document->OpenJob(path("dialogs.gqv"), 0));
        open();
        dlg->show();
        QCoreApplication::processEvents();
        start(work.filePath(c.name));
        EXPECT_EQ(lastLine(), QString("Finished, %1 exported").arg(copies).toStdString());
        const QImage ended = shownPreview();
        const IBitmapPtr draft = document->GetImagePicture(last, 0);
        ASSERT_TRUE(draft);
        dlg->Preview().SetPicture(document.get(), draft.get());
        const QImage drawn = shownPreview();
        EXPECT_EQ(ended, drawn);
        EXPECT_NE(drawn.pixel(drawn.rect().center()), drawn.pixel(1, 1)) << "a picture is shown";
        dlg->DestroyWindow();
        dlg = nullptr;
    }
}

// What each watched widget showed when it was last painted: a bar its value, a button whether it
// was enabled; and how often it was painted since it was first watched.
class PaintWatch : public QObject {
public:
    // The widget has just been painted as it is.
    void watch(QWidget *widget)
    {
        painted[widget] = shown(widget);
        paints[widget] = 0;
        widget->installEventFilter(this);
    }
    std::map<const QObject *, int> painted;
    std::map<const QObject *, int> paints;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            painted[watched] = shown(static_cast<QWidget *>(watched));
            ++paints[watched];
        }
        return false;
    }

private:
    static int shown(const QWidget *widget)
    {
        const auto *bar = qobject_cast<const QProgressBar *>(widget);
        return bar ? bar->value() : int(widget->isEnabled());
    }
};

// The run blocks the dialog's event loop: the shown dialog is painted disabled before the first
// image (here a question about it), and its paint after the run shows both bars full and Start
// enabled again.
TEST_F(ExportRun, TheShownDialogPaintsTheRunsStartAndEnd)
{
    storedImage(Solid(8, 8, qRgb(1, 2, 3)));
    images(2);
    ImagesExportSettings::Get().CopyOriginals = true;
    open();
    dlg->show();
    QCoreApplication::processEvents();
    PaintWatch paints;
    QWidget *startButton = dlg->GetDlgItem(CImagesExportDlg::IDC_START);
    QWidget *fileBar = dlg->GetDlgItem(CImagesExportDlg::IDC_FILE_PROGRESS);
    QWidget *runBar = dlg->GetDlgItem(CImagesExportDlg::IDC_RUN_PROGRESS);
    for (QWidget *widget : {startButton, fileBar, runBar})
        paints.watch(widget);
    // What the Start button showed at each question asked.
    std::vector<int> startShown;
    uitest::ScriptedPrompter questions;
    questions.onQuestion = [&] { startShown.push_back(paints.painted.at(startButton)); };
    questions.answers = {IDYES};
    start(out());
    EXPECT_EQ(startShown, std::vector<int>{0});
    EXPECT_EQ(lastLine(), "Finished, 2 exported");
    QCoreApplication::sendPostedEvents(dlg, QEvent::UpdateRequest);
    EXPECT_EQ(paints.painted[fileBar], 100);
    EXPECT_EQ(paints.painted[runBar], 100);
    EXPECT_EQ(paints.painted[startButton], 1);
}

// A run's start empties the preview: a preview showing the previous run's draft is painted empty, an
// empty one is left alone (painting it again would show the same).
TEST_F(ExportRun, TheStartPaintsThePreviewOnlyWhenItShowedAPicture)
{
    struct Step {
        const char *name;
        bool imageOff; // the run's list is empty
        bool shows;
        bool painted;
    };
    const Step steps[] = {
        {"empty, nothing to copy", true, false, false},
        {"the image copied", false, true, true},
        {"shown, nothing to copy", true, false, true},
    };
    const CString id = images(1).front();
    ImagesExportSettings::Get().CopyOriginals = true;
    open();
    dlg->show();
    QCoreApplication::processEvents();
    QWidget *preview = dlg->GetDlgItem(CImagesExportDlg::IDC_PREVIEW);
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        document->SetImageOff(id, step.imageOff);
        PaintWatch paints;
        paints.watch(preview);
        start(out());
        QCoreApplication::sendPostedEvents(dlg, QEvent::UpdateRequest);
        EXPECT_EQ(dlg->Preview().GetPicture() != nullptr, step.shows);
        EXPECT_EQ(paints.paints[preview] > 0, step.painted);
    }
}

TEST_F(ExportRun, EqualOriginalNamesFromTwoFoldersAreBothCopied)
{
    images(1);
    const QString other = work.filePath("other");
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_TRUE(Solid(5, 5, qRgb(0, 0, 0)).save(QDir(other).filePath("i1.png")));
    ImageSource source(LoadPicture(QDir(other).filePath("i1.png")).get());
    source.imageFile = CString(QDir(other).filePath("i1.png"));
    document->InsertImage(-1, -1, source, 1 | 2);
    ImagesExportSettings::Get().CopyOriginals = true;
    open();
    start(out());
    EXPECT_EQ(written(), (QStringList{"i1.png", "i1_2.png"}));
    EXPECT_EQ(lastLine(), "Finished, 2 exported");
}

TEST_F(ExportRun, TheGivenListCopiesItsImagesIntoPathEdit)
{
    const std::vector<CString> ids = images(4);
    document->SetImageOff(ids[2], true);
    ImagesExportSettings &s = ImagesExportSettings::Get();
    s.Path = CString(work.filePath("normal"));
    s.PathEdit = CString(out());
    s.CopyOriginals = false;
    s.UseDrafts = true;
    open({ids[0], ids[2], ids[3]}, true);
    EXPECT_EQ(dlg->GetDlgItemText(CImagesExportDlg::IDC_PATH).qstring(), out());
    for (const UINT id :
         {CImagesExportDlg::IDC_ALL, CImagesExportDlg::IDC_SELECTED, CImagesExportDlg::IDC_COPY_ORIGINALS,
          CImagesExportDlg::IDC_SETUP, CImagesExportDlg::IDC_WITH_MASK})
        EXPECT_FALSE(dlg->GetDlgItem(id)->isEnabled()) << id;
    EXPECT_TRUE(checked(dlg->GetDlgItem(CImagesExportDlg::IDC_SELECTED)));
    dlg->OnStart();
    EXPECT_EQ(written(), (QStringList{"i1.png", "i4.png"}));
    EXPECT_TRUE(dlg->Exported);
    // Start stored both boxes; closing keeps the path only as PathEdit.
    dlg->SetDlgItemText(CImagesExportDlg::IDC_PATH, CString(work.filePath("edited")));
    dlg->DestroyWindow();
    dlg = nullptr;
    EXPECT_TRUE(s.CopyOriginals);
    EXPECT_FALSE(s.UseDrafts);
    EXPECT_EQ(s.PathEdit.qstring(), work.filePath("edited"));
    EXPECT_EQ(s.Path.qstring(), work.filePath("normal"));
}

TEST_F(ExportRun, SelectedWithoutASelectionFallsBackToAll)
{
    images(2);
    ImagesExportSettings::Get().DoSelected = true;
    open();
    EXPECT_FALSE(dlg->GetDlgItem(CImagesExportDlg::IDC_SELECTED)->isEnabled());
    EXPECT_EQ(dlg->GetDlgItem(CImagesExportDlg::IDC_SELECTED)->property("text").toString(), "S&elected");
    EXPECT_TRUE(checked(dlg->GetDlgItem(CImagesExportDlg::IDC_ALL)));
    EXPECT_TRUE(dlg->GetDlgItem(CImagesExportDlg::IDC_FILTERED)->isHidden());
    start(out());
    EXPECT_EQ(written(), numbered(1, 2));
}

TEST_F(ExportRun, TwoImagesOfOneNameAreBothWrittenAndOldFilesReplaced)
{
    images(3);
    ImagesExportSettings &s = ImagesExportSettings::Get();
    s.SetFileNameChoice(ImagesExportSettings::ImageType, ImagesExportSettings::TextTemplate);
    s.SetFilenameText(ImagesExportSettings::ImageType, u"same");
    s.FilenameExt = u"png";
    s.Type = BITMAP_FILE_PNG;
    ASSERT_TRUE(QDir().mkpath(out()));
    ASSERT_TRUE(Solid(3, 3, qRgb(0, 0, 0)).save(QDir(out()).filePath("same.png")));
    open();
    start(out());
    EXPECT_EQ(written(), (QStringList{"same.png", "same_2.png", "same_3.png"}));
    EXPECT_EQ(ReadWithPil(QDir(out()).filePath("same.png")).width, 31); // image 1, not the old file
    EXPECT_EQ(ReadWithPil(QDir(out()).filePath("same_3.png")).width, 33);
}

TEST_F(ExportRun, AnEmptyOrRelativePathIsRefused)
{
    images(1);
    open();
    for (const char *path : {"", "relative/folder"}) {
        prompter.boxes.clear();
        start(path);
        ASSERT_EQ(prompter.boxes.size(), 1u) << path;
        EXPECT_EQ(prompter.boxes[0].text.toUtf8(), "Enter the full path of the folder to export images to.");
        EXPECT_EQ(lastLine(), "");
        EXPECT_FALSE(QDir("relative").exists());
        EXPECT_FALSE(dlg->Exported);
    }
}

TEST_F(ExportRun, AFolderThatCannotBeMadeEndsWithoutASummary)
{
    images(1);
    ASSERT_TRUE(Solid(2, 2, qRgb(0, 0, 0)).save(work.filePath("file.png")));
    open();
    const QString below = QDir(work.filePath("file.png")).filePath("sub");
    start(below);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text.qstring(), "Unable to create directory " + below);
    EXPECT_EQ(lastLine(), "");
}

TEST_F(ExportRun, ClosingStoresTheChoices)
{
    images(1);
    ImagesExportSettings &s = ImagesExportSettings::Get();
    s.WithMask = true;
    open();
    dlg->SetDlgItemText(CImagesExportDlg::IDC_PATH, CString(out()));
    press(CImagesExportDlg::IDC_WITH_MASK);
    press(CImagesExportDlg::IDC_INCLUDE_OFF);
    dlg->DestroyWindow();
    dlg = nullptr;
    EXPECT_EQ(s.Path.qstring(), out());
    EXPECT_FALSE(s.WithMask);
    EXPECT_TRUE(s.DoOff);
    EXPECT_FALSE(s.DoSelected);
    EXPECT_FALSE(s.DoFiltered);
}

// Every file type at 24 and 8 bits through a run, read back by PIL (PICT by ImageMagick), with the
// settings' LUT against numpy's application of its table, and sharpening.
TEST_F(ExportRun, EveryTypeAndDepthWithALutAndSharpening)
{
    QImage pixels(64, 48, QImage::Format_RGB888);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            pixels.setPixel(x, y, qRgb(x * 4, y * 5, (x + y) * 2));
    fileImage("ramp.png", pixels);
    ImagesExportSettings &s = ImagesExportSettings::Get();
    s.DPI = 200;
    LUTEntry lut = darkening(u"L1");
    s.LutList.Add(lut);
    s.LUT = u"L1";
    for (int i = 0; i < ImagesExportSettings::FileTypeCount; ++i) {
        const ExportFileType &type = ImagesExportSettings::GetFileType(i);
        for (const int bits : {24, 8}) {
            SCOPED_TRACE(QString("%1 %2").arg(type.Type).arg(bits).toStdString());
            s.Type = type.Type;
            s.Bits = bits;
            s.FilenameExt = type.Extension;
            const QString folder = work.filePath(QString("t%1-%2").arg(type.Type).arg(bits));
            open();
            start(folder);
            dlg->DestroyWindow();
            dlg = nullptr;
            const QString file = QDir(folder).filePath(QString("1.") + QString::fromUtf16(type.Extension));
            ASSERT_TRUE(QFile::exists(file));
            if (type.Type == BITMAP_FILE_PICT) { // no reader here takes the component's PICT files
                EXPECT_GT(QFileInfo(file).size(), 512);
                continue;
            }
            const PilRead read = ReadWithPil(file);
            EXPECT_EQ(read.width, 64);
            EXPECT_EQ(read.height, 48);
            EXPECT_TRUE(bits == 24 ? read.mode == "RGB" : (read.mode == "L" || read.mode == "P"))
                << read.mode.toStdString();
            if (type.Type != BITMAP_FILE_TGA) { // TGA keeps no resolution
                EXPECT_EQ(read.dpi, 200);
            }
        }
    }

    // The LUT as numpy applies its table (channel table, then master), on a lossless PNG without
    // sharpening; then sharpening changes the pixels.
    Variant table;
    lut.GetTable(&table);
    ASSERT_EQ(table.vt, VT_ARRAY | VT_UI1);
    QJsonArray bytes;
    const auto *data = static_cast<const BYTE *>(table.parray->pvData);
    for (int i = 0; i < 256 * 4; ++i)
        bytes.append(data[i]);
    s.Type = BITMAP_FILE_PNG;
    s.Bits = 24;
    s.FilenameExt = u"png";
    open();
    start(work.filePath("lut"));
    dlg->DestroyWindow();
    dlg = nullptr;
    s.Sharpen = {true, 5, 100};
    open();
    start(work.filePath("sharp"));
    const QJsonDocument answer = RunPythonJson(R"(
import json, sys
import numpy as np
from PIL import Image
r = json.load(sys.stdin)
table = np.array(r['table'], dtype=np.uint8).reshape(4, 256)  # column-major 256 x 4: table c at c * 256
source = np.asarray(Image.open(r['source']).convert('RGB')).astype(int)
expected = np.stack([table[0][table[1 + c][source[..., c]]] for c in range(3)], axis=-1)
lut = np.asarray(Image.open(r['lut']).convert('RGB')).astype(int)
sharp = np.asarray(Image.open(r['sharp']).convert('RGB')).astype(int)
json.dump({'lut': int(np.abs(lut - expected).max()), 'sharp': int(np.abs(sharp - expected).max())}, sys.stdout)
)",
                                               QJsonDocument(QJsonObject{
                                                   {"table", bytes},
                                                   {"source", QDir(sources()).filePath("ramp.png")},
                                                   {"lut", QDir(work.filePath("lut")).filePath("1.png")},
                                                   {"sharp", QDir(work.filePath("sharp")).filePath("1.png")},
                                               }));
    EXPECT_EQ(answer.object()["lut"].toInt(), 0);
    EXPECT_GT(answer.object()["sharp"].toInt(), 0);
}

} // namespace
