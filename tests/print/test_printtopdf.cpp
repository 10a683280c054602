// The PDF output over pattern pages, read back with qpdf, pdfinfo, pdfimages and pdftoppm: page
// sizes and copies, shared page images, the embedded colour profile, the picture against the bitmap
// output at the same resolution, cut pieces, a masked picture's soft mask, the file names and the
// jobs that must leave nothing.
#include "print/outputs/printtopdf.h"

#include "imaging/include/hvz/identifiers.h"
#include "model/render/colormanagementsettings.h"
#include "platform/com/comclasses.h"
#include "print/print.h"
#include "print/dialogs/printingdlg.h"
#include "print/outputs/printoutput.h"
#include "print/outputs/printtobitmap.h"
#include "render/devices/frameunits.h"
#include "tests/foundation/python.h"
#include "tests/platform/filesizelimit.h"
#include "tests/platform/ui/uitest.h"
#include "tests/print/filetesting.h"
#include "tests/print/outputrun.h"
#include "tests/print/patternpage.h"
#include "tests/print/printdlgtest.h"
#include "tests/print/printtesting.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace printdlgtest;
using printtest::kSrgbProfile;
using printtest::PatternPage;

namespace {

// Feeds the job a profile that is readable but grey, so the refusal comes from its colour space.
const char *const kGreyProfile = "/usr/share/color/icc/Gray.icc";

// The program's exit code and everything it printed, standard output first and standard error
// after it.
struct ToolRun {
    int exitCode;
    QString out;
};

// Both output streams are joined because a tool may put its findings on either one, and the
// callers search the text for them. A program that cannot start or runs longer than 60 seconds is
// recorded as a failure here, but the caller still gets a result and carries on.
ToolRun runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())};
}

// Each test works in its own temporary folder: finished files go to "out", the process's TMPDIR
// points to "tmp", and helper files lie beside them so that they don't show up in either listing.
// Print settings, colour management and TMPDIR are process-wide, so SetUp puts them in a known
// state and TearDown puts them back for the tests that follow.
class PdfOutputTest : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        uitest::App();
        RegisterImagingClasses();
        ResetPrintSettings();
        ASSERT_TRUE(m_dir.isValid());
        // The old value has to be read before the next line overwrites it. m_dir is already
        // constructed by now, so its own folder lies in the original temporary location.
        m_oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_dir.filePath("tmp").toUtf8());
        QDir().mkpath(m_dir.filePath("tmp"));
        // The settings object is registered before its fields are set. TearDown unregisters it
        // before it resets the settings.
        RegisterPrintSettings(&CPrint::GetInstance());
        CPrint &print = CPrint::GetInstance();
        print.ToScript = kOutputPdf;
        print.FilenamePathPDF = CString(out());
        // A low resolution keeps the pictures small and the numbers easy to follow: an 8 x 10 inch
        // page becomes 240 x 300 pixels.
        print.PDF_DPI = 30;
        // With this value the files are named by the running number, so the first job writes 1.pdf
        // and leaves the counter at 2.
        print.FilenameUse = 2;
        print.FilenameNextNo = 1;
        print.CutMarksOn = true;
    }
    void TearDown() override
    {
        RegisterPrintSettings(nullptr);
        GetColorManagementSettings() = ColorManagementSettings();
        ResetPrintSettings();
        qputenv("TMPDIR", m_oldTemp);
        PrintTest::TearDown();
    }
    // SetUp does not create this folder. Tests that put a file there first, drive CPdf directly or
    // fork have to make it themselves.
    QString out() const { return m_dir.filePath("out"); }
    QString file(const QString &name) const { return out() + "/" + name; }
    // Hidden files are listed too, so a leftover with a leading dot would be noticed. A folder
    // that does not exist gives an empty list, which counts as "nothing left".
    QStringList outFiles() const { return QDir(out()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    QStringList tempFiles() const { return QDir(m_dir.filePath("tmp")).entryList(QDir::Files, QDir::Name); }

    // One job of the pages, each with its copies; whether every page printed and the job ended.
    bool printJob(CPrintTo &output, std::initializer_list<CPage *> pages, int copies = 1)
    {
        // The pages are kept as pointers, so the same page object may stand in the list more than
        // once and its render count adds up over the whole job.
        std::vector<std::pair<CPage *, int>> run;
        for (CPage *page : pages)
            run.emplace_back(page, copies);
        return printtest::PrintPages(output, m_dialog, run);
    }
    // A clean qpdf check of the file.
    void expectValid(const QString &path)
    {
        // Exit code and text are both checked: qpdf returns 0 only without errors and warnings,
        // and the sentence confirms that the streams were decoded as well.
        const ToolRun check = runTool("qpdf", {"--check", path});
        EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
        EXPECT_TRUE(check.out.contains("No syntax or stream encoding errors")) << check.out.toStdString();
    }
    // The distinct images of pdfimages -list: type, size, colour space and object number.
    QStringList images(const QString &path)
    {
        QStringList rows;
        const QStringList lines = runTool("pdfimages", {"-list", path}).out.split('\n', Qt::SkipEmptyParts);
        // The first two lines are the table's heading and its rule. In a row, columns 2 to 5 are
        // type, width, height and colour, and column 10 is the object number, giving for example
        // "image 240x300 rgb 1". An image used on three pages has three rows that differ only in
        // the page, so they fall together into one entry.
        for (int i = 2; i < lines.size(); ++i) {
            const QStringList columns = lines[i].split(' ', Qt::SkipEmptyParts);
            const QString row = columns[2] + " " + columns[3] + "x" + columns[4] + " " + columns[5] + " " + columns[10];
            if (!rows.contains(row))
                rows << row;
        }
        return rows;
    }

    // The image as a picture loaded from a PNG file: one with alpha gets a mask, one without none.
    ComPtr<IBitmap> loadPicture(const QImage &image, const QString &name)
    {
        // The detour over a file matters because the mask comes from loading: Format_ARGB32 is
        // saved with an alpha channel, Format_RGB32 without. A second call with the same name
        // overwrites the file.
        const QString png = m_dir.filePath(name + ".png");
        EXPECT_TRUE(image.save(png));
        ComPtr<IBitmap> picture;
        EXPECT_EQ(CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_INPROC_SERVER, IBitmap::iid(),
                                   reinterpret_cast<void **>(picture.put())),
                  S_OK);
        EXPECT_EQ(picture->LoadFile(CString(png).GetString(), 0), S_OK);
        return picture;
    }
    // The image objects of the file, on a page or not, as qpdf reads them.
    int imageObjects(const QString &path)
    {
        // pdfimages walks the pages and would miss images in a file that has none, so this goes
        // through the cross-reference table instead. A line such as "5/0: ..." yields object 5,
        // which is then shown and searched for the image subtype. Soft masks are image objects
        // themselves and are counted too.
        int count = 0;
        const QStringList objects = runTool("qpdf", {"--show-xref", path}).out.split('\n', Qt::SkipEmptyParts);
        for (const QString &line : objects) {
            const QString object = runTool("qpdf", {"--show-object=" + line.section('/', 0, 0), path}).out;
            count += object.contains(QRegularExpression("/Subtype\\s*/Image")) ? 1 : 0;
        }
        return count;
    }
    // The object number of the image object's soft mask, 0 for none.
    int softMaskOf(const QString &path, pdf::ObjectRef image)
    {
        // Two pictures without a mask both give 0 and so compare as having the same mask, which
        // the sharing test relies on.
        const QString object = runTool("qpdf", {QString("--show-object=%1").arg(image), path}).out;
        const QRegularExpressionMatch mask = QRegularExpression("/SMask (\\d+) 0 R").match(object);
        return mask.hasMatch() ? mask.captured(1).toInt() : 0;
    }

    QTemporaryDir m_dir;
    QByteArray m_oldTemp;
    std::unique_ptr<CPrintingDlg> m_dialog;
};

} // namespace

// A point is 1/72 inch, so 8 x 10 inches are 576 x 720 points, and at 30 dpi the picture has 240 x
// 300 pixels. Three copies make three pages, yet the page is drawn once and all three refer to
// object 1.
TEST_F(PdfOutputTest, AnEightByTenPageIsSizedInPointsAndCopiesShareOneImage)
{
    PatternPage page(8, 10);
    CPrintToPdf output(nullptr);
    ASSERT_TRUE(printJob(output, {&page}, 3)) << output.GetErrorText().qstring().toStdString();
    EXPECT_EQ(outFiles(), QStringList{"1.pdf"});
    // The counter moves on by one for the file, not for its three pages.
    EXPECT_EQ(CPrint::GetInstance().FilenameNextNo, 2);
    expectValid(file("1.pdf"));
    const QString info = runTool("pdfinfo", {file("1.pdf")}).out;
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+3\\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains("Page size:       576 x 720 pts")) << info.toStdString();
    EXPECT_EQ(images(file("1.pdf")), QStringList{"image 240x300 rgb 1"});
    EXPECT_EQ(page.renders, 1);
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(PdfOutputTest, RepeatedContentIsEmbeddedOnceAndOtherContentApart)
{
    // The same page twice is rendered once; another page of equal pixels is rendered but shares
    // the picture.
    PatternPage green(2, 3), same(2, 3), blue(2, 3, 0xFF0000);
    // Two levels of sharing are at work: a repeated page object saves the drawing, equal pixels
    // save only the embedding. Four pages therefore end up with two images, one for the three
    // green pages and one for the blue.
    CPrintToPdf output(nullptr);
    ASSERT_TRUE(printJob(output, {&green, &green, &same, &blue}));
    expectValid(file("1.pdf"));
    EXPECT_EQ(images(file("1.pdf")).size(), 2) << images(file("1.pdf")).join(", ").toStdString();
    EXPECT_EQ(green.renders, 1);
    EXPECT_TRUE(runTool("pdfinfo", {file("1.pdf")}).out.contains(QRegularExpression("Pages:\\s+4\\n")));
}

// Both outputs print the same page object at 30 dpi, and pdftoppm draws the PDF at 30 dpi again,
// so the two pictures can be compared pixel by pixel without scaling.
TEST_F(PdfOutputTest, ThePageEqualsTheBitmapOutputAtTheSameResolution)
{
    CPrint &print = CPrint::GetInstance();
    PatternPage page(2, 3);
    CPrintToPdf pdfOutput(nullptr);
    ASSERT_TRUE(printJob(pdfOutput, {&page}));
    // The PDF job has ended by now, so the shared settings can be switched over to the bitmap
    // output. The page's description and the naming mode give the file name p(1).png that the
    // script opens.
    print.ToScript = kOutputBitmaps;
    print.FilenamePathBitmap = CString(m_dir.filePath("bitmap"));
    print.BitmapDPI = print.PDF_DPI;
    print.BitmapFormat = BITMAP_FILE_PNG;
    print.FilenameExt = CString("png");
    print.FilenameUse = 3;
    page.description = CString("p");
    CPrintToBitmap bitmapOutput(nullptr);
    ASSERT_TRUE(printJob(bitmapOutput, {&page}));
    ASSERT_EQ(runTool("pdftoppm", {"-r", "30", "-png", "-singlefile", file("1.pdf"), m_dir.filePath("page")}).exitCode,
              0);
    // The mean difference of the worst channel may be up to 3 of 255, which leaves room for lossy
    // compression but not for a shifted picture or swapped colours. The printed pixel at (2, 2) is
    // not checked; it is there for the failure message.
    const QByteArray result = RunPython(QString("from PIL import Image, ImageChops, ImageStat\n"
                                                "a = Image.open('%1').convert('RGB')\n"
                                                "b = Image.open('%2').convert('RGB')\n"
                                                "d = ImageStat.Stat(ImageChops.difference(a, b)).mean\n"
                                                "print(a.size == b.size, max(d) <= 3, a.getpixel((2, 2)))\n")
                                            .arg(m_dir.filePath("page.png"), m_dir.filePath("bitmap/p(1).png")));
    EXPECT_TRUE(result.startsWith("True True")) << result.toStdString();
}

// Two pages of different colours give two images, and both have to refer to one and the same
// profile stream.
TEST_F(PdfOutputTest, ThePageImagesCarryThePdfProfileAsEmbedded)
{
    GetColorManagementSettings().Enabled = true;
    CPrint::GetInstance().IcmProfilePDF = CString(kSrgbProfile);
    PatternPage page(2, 3), other(2, 3, 0x00FFFF);
    CPrintToPdf output(nullptr);
    ASSERT_TRUE(printJob(output, {&page, &other})) << output.GetErrorText().qstring().toStdString();
    expectValid(file("1.pdf"));
    const QStringList distinct = images(file("1.pdf"));
    ASSERT_EQ(distinct.size(), 2);
    EXPECT_TRUE(distinct[0].contains(" icc ") && distinct[1].contains(" icc ")) << distinct.join(", ").toStdString();
    // The script looks for objects whose dictionary has "/N 3", the component count of an RGB
    // profile stream. There must be exactly one, and its decompressed bytes must equal the profile
    // file, so the profile is neither repeated per image nor changed on the way.
    const QByteArray check = RunPython(QString("import subprocess, re\n"
                                               "pdf = '%1'\n"
                                               "objects = subprocess.run(['qpdf', '--show-xref', pdf],"
                                               " capture_output=True, text=True).stdout\n"
                                               "found = []\n"
                                               "for n in re.findall(r'^(\\d+)/0:', objects, re.M):\n"
                                               "    d = subprocess.run(['qpdf', '--show-object=' + n, pdf],"
                                               " capture_output=True, text=True).stdout\n"
                                               "    if '/N 3' in d: found.append(n)\n"
                                               "raw = subprocess.run(['qpdf', '--show-object=' + found[0],"
                                               " '--filtered-stream-data', pdf], capture_output=True).stdout\n"
                                               "print(len(found), raw == open('%2', 'rb').read())\n")
                                           .arg(file("1.pdf"), kSrgbProfile));
    EXPECT_EQ(check.trimmed(), "1 True");
}

// The profile is refused before any drawing, which is why the render count stays 0 and the folder
// stays empty, without even a started file.
TEST_F(PdfOutputTest, AProfileThatIsNotRgbStopsTheJob)
{
    GetColorManagementSettings().Enabled = true;
    CPrint::GetInstance().IcmProfilePDF = CString(kGreyProfile);
    PatternPage page(2, 3);
    CPrintToPdf output(nullptr);
    EXPECT_FALSE(printJob(output, {&page}));
    EXPECT_TRUE(output.GetErrorText().qstring().contains("not an RGB profile"))
        << output.GetErrorText().qstring().toStdString();
    EXPECT_EQ(page.renders, 0);
    EXPECT_TRUE(outFiles().isEmpty()) << outFiles().join(' ').toStdString();
}

// A single mark at 2.0 divides the 4 inch width into two pieces of 2 x 6 inches, each 144 x 432
// points. Cutting depends on CutMarksOn, which SetUp turns on.
TEST_F(PdfOutputTest, EachCutPieceIsAPageOfItsSize)
{
    PatternPage page(4, 6);
    page.marks.Units = 3;
    page.marks.Marks = {{2.0, true, false}};
    CPrintToPdf output(nullptr);
    ASSERT_TRUE(printJob(output, {&page}));
    expectValid(file("1.pdf"));
    // With a page range pdfinfo prints the size of each page in it instead of a single size for
    // the document.
    const QString sizes = runTool("pdfinfo", {"-f", "1", "-l", "2", file("1.pdf")}).out;
    EXPECT_TRUE(sizes.contains("Page    1 size:  144 x 432 pts")) << sizes.toStdString();
    EXPECT_TRUE(sizes.contains("Page    2 size:  144 x 432 pts")) << sizes.toStdString();
}

// The counter starts at 7, but 7.pdf is taken, so the job writes 8.pdf and leaves the counter at
// 9. The text in 7.pdf is no PDF: the name alone makes it count as taken, and its content must
// survive.
TEST_F(PdfOutputTest, RunningNumbersSkipExistingFilesAndNothingIsReplaced)
{
    CPrint &print = CPrint::GetInstance();
    print.FilenameNextNo = 7;
    QDir().mkpath(out());
    QFile taken(file("7.pdf"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("mine");
    taken.close();
    PatternPage page(2, 3);
    CPrintToPdf output(nullptr);
    ASSERT_TRUE(printJob(output, {&page}));
    EXPECT_EQ(outFiles(), (QStringList{"7.pdf", "8.pdf"}));
    EXPECT_EQ(print.FilenameNextNo, 9);
    QFile kept(file("7.pdf"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "mine");
}

// The digits differ from run to run, so the name is matched against a pattern. The page has no
// title to put in front, which leaves the underscore as the first character.
TEST_F(PdfOutputTest, WithoutOneOwnerTheNameGetsFourRandomDigits)
{
    CPrint::GetInstance().FilenameUse = 3;
    PatternPage page(2, 3);
    CPrintToPdf output(nullptr);
    ASSERT_TRUE(printJob(output, {&page}));
    ASSERT_EQ(outFiles().size(), 1);
    EXPECT_TRUE(QRegularExpression("^_\\d{4}\\.pdf$").match(outFiles()[0]).hasMatch()) << outFiles()[0].toStdString();
}

// The random number is passed in, so the names can be compared exactly. It is padded to four
// digits, 42 becoming 0042, and does not appear once an owner is given. The slash in the owner's
// name becomes an underscore, since in a file name it would start a new folder.
TEST(PdfBaseName, TitleOwnerShownObjectOrRandomDigits)
{
    const CString owner("Smith/Ann"), shown("Class 4");
    struct Case {
        const CString *owner;
        const CString *shown;
        int random;
        const char *name;
    } cases[] = {
        {&owner, nullptr, 0, "Spring (Smith_Ann)"},
        {&owner, &shown, 0, "Spring (Smith_Ann - Class 4)"},
        {nullptr, nullptr, 42, "Spring_0042"},
        {nullptr, nullptr, 9999, "Spring_9999"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MakePdfBaseName(CString("Spring"), c.owner, c.shown, c.random), c.name);
}

// The trouble is started from onDraw, in the middle of drawing a page when the job is already
// under way. A cancelled job returns false like a failed one, and HasError tells the two apart.
TEST_F(PdfOutputTest, FailedCancelledAndUnwritableJobsLeaveNothing)
{
    struct Case {
        const char *name;
        bool error;
        std::function<void(PatternPage &, CPrintingDlg &)> arm;
    } cases[] = {
        {"failed page", true,
         [](PatternPage &page, CPrintingDlg &) { page.onDraw = [] { throw std::runtime_error("no picture"); }; }},
        {"cancelled", false,
         [](PatternPage &page, CPrintingDlg &dialog) {
             // The button is clicked while the page is being drawn, so the job has to notice the
             // cancellation after the page's drawing returns normally.
             page.onDraw = [&dialog] { ClickControl(dialog.GetDlgItem(CPrintingDlg::IDC_ABORT)); };
         }},
        // The output folder disappears under the open file: finishing it fails.
        {"write failed", true,
         [this](PatternPage &page, CPrintingDlg &) { page.onDraw = [this] { QDir(out()).removeRecursively(); }; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh dialog for each case keeps the pressed abort button of one case from cancelling
        // the next. It must exist before arm runs, because the cancelling case keeps a reference
        // to it.
        m_dialog = std::make_unique<CPrintingDlg>();
        ASSERT_TRUE(m_dialog->Create());
        PatternPage page(2, 3);
        c.arm(page, *m_dialog);
        CPrintToPdf output(nullptr);
        EXPECT_FALSE(printJob(output, {&page}));
        EXPECT_EQ(output.HasError(), c.error);
        EXPECT_TRUE(outFiles().isEmpty()) << outFiles().join(' ').toStdString();
        EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(' ').toStdString();
    }
}

// A page in millimetres: A4 is 595.28 x 841.89 points and at 30 dpi 248.03 x 350.79 pixels, each
// cut to whole units (rounding would give 842 points and 351 pixels; millimetres read as inches a
// page of 15120 points).
TEST_F(PdfOutputTest, AnA4PageInMillimetresIsCutToWholePointsAndPixels)
{
    // The base class takes inches for its pattern, hence the division by 25.4, while the
    // overridden size reports the same page in millimetres. That makes the output convert the unit
    // itself.
    class A4Page : public PatternPage {
    public:
        A4Page() : PatternPage(210 / 25.4, 297 / 25.4) {}
        hvzImage::THvzSize GetPageSize() override { return {kMillimetres, 210, 297, 0}; }
    } page;
    CPrint::GetInstance().CutMarksOn = false;
    CPrintToPdf output(nullptr);
    ASSERT_TRUE(printJob(output, {&page})) << output.GetErrorText().qstring().toStdString();
    expectValid(file("1.pdf"));
    const QString info = runTool("pdfinfo", {file("1.pdf")}).out;
    EXPECT_TRUE(info.contains("Page size:       595 x 841 pts")) << info.toStdString();
    EXPECT_EQ(images(file("1.pdf")), QStringList{"image 248x350 rgb 1"});
}

// Pictures go into the PDF from memory: a temporary folder that cannot be written is no obstacle.
TEST_F(PdfOutputTest, PicturesAreEmbeddedWithoutTemporaryFiles)
{
    // The folder "missing" is never created, so any attempt to write a temporary file there would
    // fail. The 2 x 3 inch page must still arrive as 60 x 90 pixels.
    qputenv("TMPDIR", m_dir.filePath("missing").toUtf8());
    PatternPage page(2, 3);
    CPrintToPdf output(nullptr);
    ASSERT_TRUE(printJob(output, {&page})) << output.GetErrorText().qstring().toStdString();
    expectValid(file("1.pdf"));
    EXPECT_EQ(images(file("1.pdf")), QStringList{"image 60x90 rgb 1"});
}

// A full disk at any point of the write (the file size limit stands in for it) fails the job with
// the system's text and leaves nothing in the folder but what was there.
TEST_F(PdfOutputTest, AFullDiskAnywhereFailsTheJobAndLeavesNothing)
{
    // Two pages of different shape and colour put two images into the file, so the limits below
    // fall at different stages of writing it.
    PatternPage first(2, 3), second(3, 2, 0x0000FF);
    int64_t size = 0;
    {
        // A first job without a limit shows how large the finished file is. The limits are derived
        // from that size, which works because the same pages give the same length again.
        CPrintToPdf whole(nullptr);
        ASSERT_TRUE(printJob(whole, {&first, &second}));
        size = QFileInfo(file("1.pdf")).size();
        QFile::remove(file("1.pdf"));
    }
    // This file belongs to somebody else as far as the jobs are concerned: cleaning up after a
    // failure must leave it there with its content.
    QFile mine(file("1.pdf"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("mine");
    mine.close();
    // The limits run from no room at all, over the first bytes and the middle, to the end of the
    // file. With size - 1 only the very last byte does not fit, so an error that shows up as late
    // as the final flush has to be caught too.
    for (const int64_t room : {int64_t(0), int64_t(19), size / 2, size - 200, size - 1}) {
        SCOPED_TRACE("room for " + std::to_string(room) + " of " + std::to_string(size));
        CPrintToPdf output(nullptr);
        bool printed;
        {
            // The limit holds for the print job alone. It is lifted at the end of the block,
            // before the checks read files and the test writes its own output.
            const FileSizeLimit limit(room);
            printed = printJob(output, {&first, &second});
        }
        EXPECT_FALSE(printed);
        const QString said = output.GetErrorText().qstring();
        EXPECT_TRUE(said.contains("There is not enough space on the disk.")) << said.toStdString();
        // The message is meant for the user and must not carry a source position.
        EXPECT_FALSE(said.contains(".cpp")) << said.toStdString();
        EXPECT_EQ(outFiles(), QStringList{"1.pdf"});
        EXPECT_EQ(readFile(file("1.pdf")), "mine");
    }
}

// A job killed at any moment leaves whole PDF files or none, never an empty or partial one; what it
// left beside goes with the next job.
TEST_F(PdfOutputTest, AKilledJobLeavesWholeFilesOnlyAndTheNextJobTidiesUp)
{
    constexpr int kKills = 20;
    PatternPage first(2, 3), second(3, 2, 0x0000FF);
    // At 100 dpi a 2 x 3 inch page has 200 x 300 pixels instead of 60 x 90, about eleven times as
    // many. The jobs take longer, and the kills reach more of their stages.
    CPrint::GetInstance().PDF_DPI = 100;
    // The folder is made before the first fork, so it exists even if a child dies before it has
    // written anything.
    QDir().mkpath(out());
    // The fixed seed repeats the same delays in every run; where in a job a kill lands still
    // depends on the machine.
    std::mt19937 random(kKills);
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child prints one job after another until it is killed and must not leave this
            // loop, or it would go on running the tests as a second process. It starts with a copy
            // of the parent's settings, in which the running number is still 1, so every child has
            // to step over the files its predecessors finished.
            for (;;) {
                CPrintToPdf output(nullptr);
                if (output.BeginJob(nullptr, 2)) {
                    const bool printed = output.Print(first, 1, -1) && output.Print(second, 1, -1);
                    output.EndJob(printed);
                }
            }
        }
        ::usleep(useconds_t(std::uniform_int_distribution<int>(2000, 80000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waiting makes sure the child is gone before the next one starts and before the folder is
        // inspected, and it leaves no zombie behind.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
    }
    // Whatever bears the final .pdf ending has to be a complete document; everything else must be
    // recognisable as a temporary file of the output.
    QStringList made, beside;
    for (const QString &name : outFiles())
        (name.endsWith(".pdf") ? made : beside).append(name);
    for (const QString &name : made) {
        SCOPED_TRACE(name.toStdString());
        expectValid(file(name));
    }
    // What the killed jobs left beside is older than a later job's process: the next job removes it.
    for (const QString &name : beside) {
        EXPECT_TRUE(name.startsWith("~kq.pdf.") && name.endsWith(".TMP")) << name.toStdString();
        // Access and modification time are set to one second after the epoch, so the leftovers are
        // older than any running process. Without this they would be as young as the test itself,
        // and the next job could take them for files still in use.
        const struct timespec past[2] = {{1, 0}, {1, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(file(name)).constData(), past, 0);
    }
    CPrintToPdf next(nullptr);
    ASSERT_TRUE(printJob(next, {&first}));
    for (const QString &name : outFiles())
        EXPECT_TRUE(name.endsWith(".pdf")) << name.toStdString();
    // Tidying up must not touch finished files: all of them are still there, plus the one from
    // this last job.
    EXPECT_EQ(outFiles().size(), made.size() + 1);
}

// In the mask plane 0 means opaque, the opposite of a PDF soft mask. The plane is stored as it is,
// and the decode array [1 0] turns it round for the reader. At x = 10 alpha is 215 and the stored
// value 40; at x = 63 they are 3 and 252.
TEST_F(PdfOutputTest, AMaskedPictureGetsASoftMaskInMaskPolarityOnce)
{
    // Alpha falls from 255 at the left to 0 at the right; the mask plane is 255 - alpha.
    QImage rgba(64, 16, QImage::Format_ARGB32);
    for (int y = 0; y < rgba.height(); ++y)
        for (int x = 0; x < rgba.width(); ++x)
            rgba.setPixel(x, y, qRgba(200, 40, 40, 255 - x * 4));
    const ComPtr<IBitmap> picture = loadPicture(rgba, "masked");
    QDir().mkpath(out());
    // CPdf is used directly here, without a print job and without a page, so the image can only be
    // found through its object number.
    CPdf pdf(nullptr);
    pdf.Open();
    const pdf::ImageRef image = pdf.AddImage(picture.get());
    EXPECT_EQ(pdf.AddImage(picture.get()).object, image.object) << "the same pixels are embedded once";
    EXPECT_EQ(pdf.Close(true), CString(file("1.pdf")));
    expectValid(file("1.pdf"));
    // The script follows /SMask from the picture to its mask and opens the raw stream as an image
    // file. Raw data matters: the decode array is not applied to it, so the expected values are x
    // * 4 and not the alpha. A mean difference of up to 3 allows for JPEG loss. QString::arg
    // replaces only markers with digits and leaves Python's %d alone.
    const QByteArray result =
        RunPython(QString("import subprocess, re, io\n"
                          "from PIL import Image, ImageChops, ImageStat\n"
                          "pdf = '%1'\n"
                          "def show(n, *extra):\n"
                          "    return subprocess.run(['qpdf', '--show-object=%d' % n, *extra, pdf],"
                          " capture_output=True).stdout\n"
                          "picture = show(%2).decode()\n"
                          "mask = int(re.search(r'/SMask (\\d+) 0 R', picture).group(1))\n"
                          "head = show(mask).decode()\n"
                          "plane = Image.open(io.BytesIO(show(mask, '--raw-stream-data')))\n"
                          "want = Image.new('L', plane.size)\n"
                          "want.putdata([x * 4 for y in range(16) for x in range(64)])\n"
                          "d = ImageStat.Stat(ImageChops.difference(plane.convert('L'), want)).mean[0]\n"
                          "print('/DeviceGray' in head, re.search(r'/Decode \\[ *1 +0 *\\]', head) is not None,"
                          " plane.mode, d <= 3)\n")
                      .arg(file("1.pdf"))
                      .arg(image.object));
    EXPECT_EQ(result.trimmed(), "True True L True");
    EXPECT_TRUE(tempFiles().isEmpty()) << "the JPEG files are deleted after embedding";
}

// The mask is part of what makes two pictures equal, because an image object can refer to one soft
// mask only. Masks are shared on their own, though: red and blue with the same ramp give two
// pictures and one mask, three objects in all.
TEST_F(PdfOutputTest, PicturesShareAnImageOnlyWithEqualPixelsAndMask)
{
    // Red and blue, opaque or with one of two alpha ramps (the mask plane is 255 - alpha).
    const auto image = [](QRgb colour, int step) {
        // Step 0 chooses a format without alpha, so the loaded picture has no mask. The other
        // steps stay within range over 32 columns: at x = 31 step 4 gives alpha 131 and step 8
        // gives 7.
        QImage pixels(32, 8, step ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                pixels.setPixel(x, y,
                                step ? qRgba(qRed(colour), qGreen(colour), qBlue(colour), 255 - x * step) : colour);
        return pixels;
    };
    const QRgb red = qRgb(200, 40, 40), blue = qRgb(40, 40, 200);
    const struct {
        const char *name;
        QImage first, second;
        bool sameImage, sameMask;
        int embedded; // image objects, soft masks included
    } cases[] = {
        {"equal opaque pixels", image(red, 0), image(red, 0), true, true, 1},
        {"equal pixels and masks", image(red, 4), image(red, 4), true, true, 2},
        {"equal colours, other masks", image(red, 4), image(red, 8), false, false, 4},
        {"equal colours, one masked", image(red, 0), image(red, 4), false, false, 3},
        {"other colours, equal masks", image(red, 4), image(blue, 4), false, true, 3},
        {"other opaque colours", image(red, 0), image(blue, 0), false, true, 2},
    };
    QDir().mkpath(out());
    int job = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both pictures are loaded separately even when their pixels are equal, so sharing has to
        // be found by content and not by the object's address.
        const ComPtr<IBitmap> first = loadPicture(c.first, "first"), second = loadPicture(c.second, "second");
        CPdf pdf(nullptr);
        pdf.Open();
        const pdf::ObjectRef one = pdf.AddImage(first.get()).object, two = pdf.AddImage(second.get()).object;
        const QString path = pdf.Close(true).qstring();
        // Each case writes its own file, and the running number carries on from case to case,
        // 1.pdf to 6.pdf.
        EXPECT_EQ(path, file(QString("%1.pdf").arg(++job)));
        expectValid(path);
        EXPECT_EQ(one == two, c.sameImage);
        EXPECT_EQ(imageObjects(path), c.embedded);
        EXPECT_EQ(softMaskOf(path, one) == softMaskOf(path, two), c.sameMask);
    }
}

// The factory takes the kind of output from the settings, where SetUp has chosen the PDF; the
// argument says nothing about it.
TEST_F(PdfOutputTest, TheFactoryMakesThePdfOutputForTypeFour)
{
    EXPECT_NE(dynamic_cast<CPrintToPdf *>(CreatePrintOutput(nullptr).get()), nullptr);
}

// The design holds nothing but a small marker, so the rest of the page is never painted. The page
// image has no alpha, and those pixels need a definite colour.
TEST_F(PdfOutputTest, WhatThePageLeavesTransparentIsWhite)
{
    using rendertest::RenderTest;
    PatternPage page(2, 3);
    page.design = RenderTest::newDesign({3, 2, 3, 0});
    const auto marker = RenderTest::make<IFillItem>(CLSID_FillItem);
    ASSERT_EQ(marker->SetColors(printtest::kMarker, printtest::kMarker), S_OK);
    RenderTest::add(page.design, u"marker", {3, 0.25, 0.25, 0.5, 0.5, 0}, marker);
    CPrintToPdf output(nullptr);
    ASSERT_TRUE(printJob(output, {&page}));
    // Drawing at the job's own 30 dpi makes one pixel of the result one pixel of the embedded
    // picture, so 2 x 3 inches come back as 60 x 90.
    ASSERT_EQ(runTool("pdftoppm", {"-r", "30", "-png", "-singlefile", file("1.pdf"), m_dir.filePath("page")}).exitCode,
              0);
    const QImage picture(m_dir.filePath("page.png"));
    ASSERT_EQ(picture.size(), QSize(60, 90));
    // Pixel (3, 3) lies a tenth of an inch from the corner, inside the marker, and (40, 60) lies
    // far outside it. The bounds are not exact values, because lossy compression may shift a
    // colour slightly.
    const QRgb marked = picture.pixel(3, 3);
    EXPECT_GT(qRed(marked), 230);
    EXPECT_LT(qGreen(marked), 25);
    const QRgb empty = picture.pixel(40, 60);
    EXPECT_GT(std::min({qRed(empty), qGreen(empty), qBlue(empty)}), 250);
}
