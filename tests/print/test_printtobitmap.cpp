// The bitmap-file output over a pattern page: sizes, resolutions and formats read back with PIL,
// identify and exiftool; turns and mirror by the marker corner; the look-up table and sharpening
// against the image component's own; reuse within a run and through the page cache; copies, pieces,
// the running number, cancelling and the failures that stop a job.
#include "print/outputs/printtobitmap.h"

#include "foundation/errors/errortexts.h"
#include "imaging/include/hvz/bitmaptransform.h"
#include "imaging/include/hvz/lut.h"
#include "model/render/colormanagementsettings.h"
#include "print/print.h"
#include "print/dialogs/printingdlg.h"
#include "tests/foundation/python.h"
#include "tests/platform/ui/uitest.h"
#include "tests/print/patternpage.h"
#include "tests/print/printdlgtest.h"
#include "tests/print/printtesting.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

using namespace printdlgtest;
using printtest::PatternPage;
using rendertest::RenderTest;

namespace {

// Equal digests mean equal bytes, which is stricter than equal pixels: format, resolution and
// compression have to agree too. A file that will not open fails the test, but the helper carries
// on with whatever was read.
QByteArray md5Of(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex();
}

// Waits up to a minute and returns the standard output without surrounding white space. A program
// that cannot be started fails the wait, so a missing tool shows up with its name; the exit code
// and the error stream are not looked at.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Gives each test its own temporary folder, with the output in its subfolder "out" and the page
// cache's files directly beside that. The print settings and the cache are process-wide objects,
// so they are put into a known state before a test and cleared after it. printJob takes an output
// through BeginJob, Print and EndJob, and the other helpers read back what it left on disk.
class BitmapOutputTest : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        uitest::App();
        RegisterImagingClasses();
        ResetPrintSettings();
        ASSERT_TRUE(m_dir.isValid());
        m_oldTemp = qgetenv("TMPDIR");
        // TMPDIR has to point here before the first job, as cacheFiles() looks for the cache's
        // files in this folder. The cache is then emptied, because an entry left by an earlier
        // test could serve a page and spoil the render counts.
        qputenv("TMPDIR", m_dir.path().toUtf8());
        ReleasePrintPageCache();
        RegisterPrintSettings(&CPrint::GetInstance());
        CPrint &print = CPrint::GetInstance();
        print.ToScript = kOutputBitmaps;
        print.FilenamePathBitmap = CString(out());
        // At 50 pixels per inch the usual 2 x 3 inch page becomes 100 x 150 pixels, so a probe at
        // (90, 140) lies close to the bottom right corner.
        print.BitmapDPI = 50;
        // With 3 the file is named after the page's description, with 2 after the running number.
        // The number of copies follows in brackets: number 5 printed once gives "5(1).png".
        print.FilenameUse = 3;
        print.FilenameExt = CString("png");
        print.BitmapFormat = BITMAP_FILE_PNG;
        print.CutMarksOn = true;
    }
    void TearDown() override
    {
        RegisterPrintSettings(nullptr);
        ReleasePrintPageCache();
        GetColorManagementSettings() = ColorManagementSettings();
        ResetPrintSettings();
        // The environment belongs to the whole process; without this, later code would find TMPDIR
        // naming a folder that is removed with this fixture.
        qputenv("TMPDIR", m_oldTemp);
        PrintTest::TearDown();
    }
    QString out() const { return m_dir.filePath("out"); }
    QString file(const char *name) const { return out() + "/" + name; }
    QStringList outFiles() const { return QDir(out()).entryList(QDir::Files, QDir::Name); }
    QStringList cacheFiles() const { return QDir(m_dir.path()).entryList({"~kq*"}, QDir::Files); }

    // One job of the pages, each with its copies, through `output`; whether every page printed.
    bool printJob(CPrintToBitmap &output, std::initializer_list<CPage *> pages, int copies = 1)
    {
        // The dialog is made with the first job and kept for later ones. A test that has to reach
        // its controls while a page is drawn makes it beforehand, and this step then leaves it
        // alone.
        if (!m_dialog) {
            m_dialog = std::make_unique<CPrintingDlg>();
            EXPECT_TRUE(m_dialog->Create());
        }
        if (!output.BeginJob(m_dialog.get(), int(pages.size())))
            return false;
        bool ok = true;
        // Once ok is false, && no longer calls Print, so pages after the first failure are skipped
        // and a test can expect no renders of them.
        for (CPage *page : pages)
            ok = ok && output.Print(*page, copies, -1);
        // EndJob comes first in the expression, so the job is closed after a failed page as well
        // and learns of the failure through its argument.
        return output.EndJob(ok) && ok;
    }
    bool printOne(CPage &page, int copies = 1)
    {
        CPrintToBitmap output(nullptr);
        return printJob(output, {&page}, copies);
    }
    // The file's format, size and resolution as PIL reads them.
    QString pil(const QString &path)
    {
        // The resolution is rounded because a format may store it per metre: 51 per inch is
        // 2007.87 per metre, written as 2008, which reads back as 51.003. A file without a
        // resolution gives None.
        return QString::fromUtf8(RunPython(QString("from PIL import Image\n"
                                                   "im = Image.open('%1')\n"
                                                   "dpi = im.info.get('dpi')\n"
                                                   "print(im.format, im.size[0], im.size[1],"
                                                   " tuple(round(v) for v in dpi) if dpi else None)\n")
                                               .arg(path)))
            .trimmed();
    }

    QTemporaryDir m_dir;
    QByteArray m_oldTemp;
    std::unique_ptr<CPrintingDlg> m_dialog;
};

} // namespace

TEST_F(BitmapOutputTest, EachFormatHasTheTruncatedSizeAndTheResolution)
{
    struct Case {
        LONG format;
        const char *ext;
        const char *pil;
        const char *identify;
    } cases[] = {
        {BITMAP_FILE_JPEG, "jpg", "JPEG 101 152 (51, 51)", "JPEG 101x152 51x51"},
        {BITMAP_FILE_TIFF, "tif", "TIFF 101 152 (51, 51)", "TIFF 101x152 51x51"},
        {BITMAP_FILE_PNG, "png", "PNG 101 152 (51, 51)", "PNG 101x152 51x51"},
        {BITMAP_FILE_BMP, "bmp", "BMP 101 152 (51, 51)", "BMP3 101x152 51x51"},
        {BITMAP_FILE_TGA, "tga", "TGA 101 152 None", "TGA 101x152 72x72"},
    };
    CPrint &print = CPrint::GetInstance();
    print.BitmapDPI = 51; // 1.99 x 2.99 inches: 101.49 and 152.49 pixels, truncated
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ext);
        print.BitmapFormat = c.format;
        print.FilenameExt = CString(c.ext);
        PatternPage page(1.99, 2.99);
        // Using the extension as the description keeps the files of the cases apart, as in
        // "jpg(1).jpg", and lets the JPEG be read again after the loop.
        page.description = CString(c.ext);
        ASSERT_TRUE(printOne(page));
        const QString path = file(c.ext) + "(1)." + c.ext;
        EXPECT_EQ(pil(path), c.pil);
        if (c.format != BITMAP_FILE_TGA)
            EXPECT_EQ(run("identify", {"-units", "PixelsPerInch", "-format",
                                       "%m %wx%h %[fx:round(resolution.x)]x%[fx:round(resolution.y)]", path}),
                      c.identify);
    }
    // Asks for the density in the JFIF header itself, not for a resolution that another block of
    // the JPEG may carry. With -s3 exiftool prints the bare values, one per line.
    const QString jfif = run(
        "exiftool", {"-s3", "-JFIF:XResolution", "-JFIF:YResolution", "-JFIF:ResolutionUnit", file("jpg") + "(1).jpg"});
    EXPECT_EQ(jfif, "51\n51\ninches");
}

// The page's pixels reach a lossless file unchanged, whatever their place in a row: a ground whose
// three channels differ is one colour everywhere, the last pixels of each row included, for rows
// that end one or four pixels after a group of five, and rows of whole groups without padding.
TEST_F(BitmapOutputTest, EveryPixelOfARowReachesTheFile)
{
    CPrint &print = CPrint::GetInstance();
    print.CutMarksOn = false;
    const struct {
        double inches;
        int dpi;
        // Widths after truncation: 1.99 x 51 = 101.49 gives 101, which is 20 groups of five and
        // one pixel; 1.99 x 55 = 109.45 gives 109, 21 groups and four; 2 x 50 = 100 is 20 whole
        // groups, and its 300 bytes at three per pixel are a multiple of four.
        int width;
    } cases[] = {{1.99, 51, 101}, {1.99, 55, 109}, {2, 50, 100}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        print.BitmapDPI = c.dpi;
        PatternPage page(c.inches, c.inches, 0x306090);
        ASSERT_TRUE(printOne(page));
        // The page keeps its default description, so the cases share one file name and the picture
        // has to be read before the next job replaces it.
        const QImage picture = QImage(file("Page(1).png")).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(picture.width(), c.width);
        // The reference is the last pixel of the last row, and the rest of the ground is compared
        // with it. As the three channels differ, a shift by a single byte shows up as another
        // colour.
        const QRgb ground = picture.pixel(c.width - 1, picture.height() - 1);
        EXPECT_TRUE(qRed(ground) != qGreen(ground) && qGreen(ground) != qBlue(ground) &&
                    qRed(ground) != qBlue(ground));
        const int markerEnd = int(printtest::kMarkerInches * c.dpi) + 2; // its edge may be blended
        int differing = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if ((x >= markerEnd || y >= markerEnd) && picture.pixel(x, y) != ground)
                    ++differing;
        EXPECT_EQ(differing, 0);
        EXPECT_GT(qRed(picture.pixel(2, 2)), 2 * qBlue(picture.pixel(2, 2)));
    }
}

// Compares each of the eight combinations with PIL's version of the untouched picture. PIL mirrors
// first and then turns counter-clockwise, so the order is fixed too: with one quarter turn the
// marker goes from top left over top right back to top left, while turning first and mirroring
// afterwards would leave it at the bottom right.
TEST_F(BitmapOutputTest, TurnsAndMirrorAreThoseOfPil)
{
    CPrint &print = CPrint::GetInstance();
    PatternPage plain(2, 3);
    plain.description = CString("plain");
    ASSERT_TRUE(printOne(plain));
    for (int mirror = 0; mirror < 2; ++mirror)
        for (int turns = 0; turns < 4; ++turns) {
            SCOPED_TRACE(mirror * 10 + turns);
            print.Mirror = mirror != 0;
            print.BitmapRotate = turns;
            PatternPage page(2, 3);
            page.description = CString(QString("t%1%2").arg(mirror).arg(turns));
            ASSERT_TRUE(printOne(page));
            // The sizes are compared before the pixels, as an odd number of turns makes the 100 x
            // 150 picture 150 x 100. getbbox() gives None when the difference is black everywhere,
            // so "not" turns a perfect match into True.
            const QByteArray same =
                RunPython(QString("from PIL import Image, ImageChops\n"
                                  "a = Image.open('%1').convert('RGB')\n"
                                  "if %3: a = a.transpose(Image.FLIP_LEFT_RIGHT)\n"
                                  "a = a.rotate(90 * %4, expand=True)\n"
                                  "b = Image.open('%2').convert('RGB')\n"
                                  "print(a.size == b.size and not ImageChops.difference(a, b).getbbox(),"
                                  " b.getpixel((0, 0)))\n")
                              .arg(file("plain(1).png"), out() + "/" + page.description.qstring() + "(1).png")
                              .arg(mirror)
                              .arg(turns));
            EXPECT_TRUE(same.startsWith("True")) << same.toStdString();
        }
    // The marker is red at the top-left corner of the unturned picture.
    const QImage picture(file("plain(1).png"));
    EXPECT_EQ(picture.pixel(2, 2) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(picture.pixel(90, 140) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(BitmapOutputTest, TheLookUpTableAndSharpeningAreTheComponentsOwn)
{
    CPrint &print = CPrint::GetInstance();
    LUTEntry entry;
    entry.Id = CString("invert-red");
    entry.Name = CString("Invert red");
    // The two end points make a straight falling curve for red, so a value v becomes 255 - v,
    // while green and blue get no points. The marker FF0000 therefore turns black and the ground
    // 00FF00 turns FFFF00.
    const LutPoint inverted[] = {{0, 255}, {255, 0}};
    ComPtr<ILutPoints> points;
    ASSERT_EQ(entry.GetLut().query(points), S_OK);
    ASSERT_EQ(points->SetPoints(LUT_CURVE_RED, 2, inverted), S_OK);
    print.LUTs.Add(entry);
    print.LUT = entry.Id;
    PatternPage page(2, 3);
    page.description = CString("lut");
    ASSERT_TRUE(printOne(page));
    const QImage lut(file("lut(1).png"));
    EXPECT_EQ(lut.pixel(2, 2) & 0xFFFFFF, 0x000000u) << "red inverted in the marker";
    EXPECT_EQ(lut.pixel(90, 140) & 0xFFFFFF, 0xFFFF00u) << "and in the ground";

    // Sharpened: the unsharpened file sharpened by the component, pixel for pixel.
    print.LUT = CString();
    // Mid grey beside the marker, so that the sharpened edge is not clipped away.
    PatternPage grey(2, 3, 0x808080);
    // The same 5 and 150 are passed to the component's Sharpen further down; changing them in one
    // place alone breaks the comparison.
    print.Sharpen = SharpenValues{true, 5, 150};
    grey.description = CString("sharp");
    ASSERT_TRUE(printOne(grey));
    print.Sharpen = SharpenValues();
    grey.description = CString("soft");
    ASSERT_TRUE(printOne(grey));
    ComPtr<IBitmap> soft = RenderTest::make<IBitmap>(CLSID_Bitmap);
    ASSERT_EQ(soft->LoadFile(CString(file("soft(1).png")).GetString(), 0), S_OK);
    ASSERT_EQ(RenderTest::as<IBitmapTransform>(soft)->Sharpen(5, 150), S_OK);
    ASSERT_EQ(soft->SaveFile(CString(file("expected.png")).GetString(), BITMAP_FILE_PNG, 0, 0), S_OK);
    EXPECT_EQ(QImage(file("sharp(1).png")), QImage(file("expected.png")));
    // Without this check, sharpening that did nothing on either side would pass.
    EXPECT_NE(QImage(file("sharp(1).png")), QImage(file("soft(1).png")));
}

TEST_F(BitmapOutputTest, TheSameContentIsRenderedOnceAndCopied)
{
    CPrint &print = CPrint::GetInstance();
    print.FilenameUse = 2;
    PatternPage a(2, 3), b(2, 3), other(2, 3, 0xFF0000);
    b.design = a.design; // another page of the same content
    {
        CPrintToBitmap output(nullptr);
        ASSERT_TRUE(printJob(output, {&a, &b, &other}));
    }
    EXPECT_EQ(a.renders + b.renders, 1);
    EXPECT_EQ(other.renders, 1);
    EXPECT_EQ(outFiles(), (QStringList{"1(1).png", "2(1).png", "3(1).png"}));
    EXPECT_EQ(md5Of(file("1(1).png")), md5Of(file("2(1).png")));
    EXPECT_NE(md5Of(file("1(1).png")), md5Of(file("3(1).png")));
    EXPECT_EQ(cacheFiles().size(), 2);

    // A later run takes the page from the cache; a page that may not be shared is not cached.
    PatternPage again(2, 3);
    again.design = a.design;
    ASSERT_TRUE(printOne(again));
    EXPECT_EQ(again.renders, 0);
    // The number goes on from job to job because it is kept in the print settings: 1 to 3 went to
    // the first job, 4 to this one, 5 goes to the unshared page and 6 to the one at 40 pixels per
    // inch, so the last job starts at 7.
    EXPECT_EQ(md5Of(file("4(1).png")), md5Of(file("1(1).png")));
    PatternPage unshared(2, 3, 0x00FFFF);
    unshared.cacheable = false;
    ASSERT_TRUE(printOne(unshared));
    EXPECT_EQ(cacheFiles().size(), 2);

    // Another resolution never reuses a file.
    print.BitmapDPI = 40;
    PatternPage lower(2, 3);
    lower.design = a.design;
    ASSERT_TRUE(printOne(lower));
    EXPECT_EQ(lower.renders, 1);

    // "ToFileRerender": every page rendered, the cache neither read nor fed, no copies made.
    print.BitmapDPI = 50;
    print.ToFileRerender = true;
    print.ToFileCopies = true;
    const int cached = cacheFiles().size();
    PatternPage c(2, 3), d(2, 3), fresh(2, 3, 0x808080);
    c.design = d.design = a.design;
    {
        CPrintToBitmap output(nullptr);
        ASSERT_TRUE(printJob(output, {&c, &d, &fresh}, 2));
    }
    EXPECT_EQ(c.renders + d.renders + fresh.renders, 3);
    EXPECT_EQ(cacheFiles().size(), cached);
    // Had copies been made, the file would have been renamed to "7(2)[1].png". That the name
    // without an index exists shows that rerendering overrides ToFileCopies.
    EXPECT_TRUE(QFile::exists(file("7(2).png")));
}

TEST_F(BitmapOutputTest, ALostCachedFileIsRenderedAgainAndForgotten)
{
    PatternPage first(2, 3);
    ASSERT_TRUE(printOne(first));
    // Removes the files without telling the cache: its entry survives, as the count of 1 below
    // shows, but has no file behind it.
    for (const QString &cached : cacheFiles())
        QFile::remove(m_dir.filePath(cached));
    CPrintPageCache &cache = CPrintPageCache::Get();
    EXPECT_EQ(cache.GetCount(), 1);
    PatternPage second(2, 3);
    ASSERT_TRUE(printOne(second));
    EXPECT_EQ(second.renders, 1);
    EXPECT_EQ(cacheFiles().size(), 1) << "the page is cached again";
}

TEST_F(BitmapOutputTest, CopiesAreNumberedFilesOfTheFirst)
{
    CPrintToBitmap output(nullptr);
    const QString a = file("a.jpg");
    QDir().mkpath(out());
    // Each file holds its own name as its content. The old "a[1].jpg" is in the way on purpose:
    // reading "a.jpg" from it afterwards proves that it was replaced.
    for (const char *name : {"a.jpg", "a[1].jpg"}) {
        QFile f(out() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name);
    }
    // The original becomes the first copy, so "a.jpg" is gone from the listing and the path
    // returned is that of copy 1. No job is needed for this call, which is why the test made the
    // folder itself.
    EXPECT_EQ(output.MakeCopies(CString(a), 3), CString(file("a[1].jpg")));
    EXPECT_EQ(outFiles(), (QStringList{"a[1].jpg", "a[2].jpg", "a[3].jpg"}));
    for (const char *name : {"a[1].jpg", "a[2].jpg", "a[3].jpg"}) {
        QFile f(out() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("a.jpg")) << name;
    }
    QFile plain(file("x"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_EQ(output.MakeCopies(CString(file("x")), 2), CString(file("x[1]."))) << "no extension: still a dot";
    EXPECT_TRUE(QFile::exists(file("x[2].")));
    EXPECT_TRUE(output.MakeCopies(CString(file("missing.jpg")), 2).IsEmpty());
    EXPECT_TRUE(output.HasError());

    // Through a page: copies 3 of one page, and a single copy keeps its name.
    CPrint::GetInstance().ToFileCopies = true;
    PatternPage page(2, 3);
    page.description = CString("p");
    ASSERT_TRUE(printOne(page, 3));
    for (const char *name : {"p(3)[1].png", "p(3)[2].png", "p(3)[3].png"})
        EXPECT_EQ(md5Of(file(name)), md5Of(file("p(3)[1].png"))) << name;
    EXPECT_FALSE(QFile::exists(file("p(3).png")));
    page.description = CString("single");
    ASSERT_TRUE(printOne(page, 1));
    EXPECT_TRUE(QFile::exists(file("single(1).png")));
}

TEST_F(BitmapOutputTest, PiecesAreFilesWithTheSectionSuffix)
{
    CPrint &print = CPrint::GetInstance();
    // A mark one inch into the 2 inch page splits 100 pixels into 50 and 50. The mark of the
    // second row does not divide the picture, yet the name still gets "^1"; the third row has
    // marks switched off, so neither the cut nor the suffix appears.
    struct Case {
        bool cutMarksOn;
        std::vector<CCutMark> marks;
        QStringList files;
        QStringList sizes;
    } cases[] = {
        {true, {{1.0, true, false}}, {"p^1(1).png", "p^2(1).png"}, {"50x150", "50x150"}},
        {true, {{1.0, false, false}}, {"p^1(1).png"}, {"100x150"}},
        {false, {{1.0, true, false}}, {"p(1).png"}, {"100x150"}},
    };
    print.FilenameUse = 3;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.files.join(" ").toStdString());
        // outFiles() would count the files of the previous case, so the folder goes altogether;
        // the job makes it again.
        QDir(out()).removeRecursively();
        print.CutMarksOn = c.cutMarksOn;
        print.FilenameNextNo = 1;
        PatternPage page(2, 3);
        page.description = CString("p");
        page.marks.Units = 3;
        page.marks.Marks = c.marks;
        ASSERT_TRUE(printOne(page));
        EXPECT_EQ(outFiles(), c.files);
        QStringList sizes;
        for (const QString &name : outFiles()) {
            const QImage image(out() + "/" + name);
            sizes << QString("%1x%2").arg(image.width()).arg(image.height());
        }
        EXPECT_EQ(sizes, c.sizes);
    }
    // The left piece holds the marker, the right one the ground only.
    print.CutMarksOn = true;
    PatternPage page(2, 3);
    page.description = CString("q");
    page.marks.Units = 3;
    page.marks.Marks = {{1.0, true, false}};
    ASSERT_TRUE(printOne(page));
    EXPECT_EQ(QImage(file("q^1(1).png")).pixel(2, 2) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(QImage(file("q^2(1).png")).pixel(2, 2) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(BitmapOutputTest, TheRunningNumberRisesOncePerPrintedPage)
{
    CPrint &print = CPrint::GetInstance();
    print.FilenameUse = 2;
    print.FilenameNextNo = 5;
    PatternPage plain(2, 3), cut(2, 3, 0x111111), failing(2, 3, 0x222222);
    cut.marks.Units = 3;
    cut.marks.Marks = {{1.0, true, false}};
    // The exception leaves the callback while the page is being drawn. The output turns it into a
    // failed page and keeps its message as the error text.
    failing.onDraw = [] { throw std::runtime_error("no picture"); };
    CPrintToBitmap output(nullptr);
    EXPECT_FALSE(printJob(output, {&plain, &cut, &failing}));
    // Starting at 5, the plain page takes 5 and both pieces of the cut page share 6, which leaves
    // 7 as the next number; the failing page does not use it up.
    EXPECT_EQ(print.FilenameNextNo, 7) << "one for the plain page, one for the cut page, none for the failure";
    EXPECT_EQ(outFiles(), (QStringList{"5(1).png", "6^1(1).png", "6^2(1).png"}));
    EXPECT_TRUE(output.HasError());
    EXPECT_EQ(output.GetErrorText(), "no picture");
}

TEST_F(BitmapOutputTest, ACancelledPageLeavesNoFileAndNoNumber)
{
    CPrint &print = CPrint::GetInstance();
    print.FilenameUse = 2;
    // Made before printJob so that the callback below has a button to press; printJob finds
    // m_dialog set and uses it.
    m_dialog = std::make_unique<CPrintingDlg>();
    ASSERT_TRUE(m_dialog->Create());
    PatternPage page(2, 3);
    // The button is pressed from within the drawing, so the cancel arrives in the middle of a page
    // and not between two pages.
    page.onDraw = [this] { ClickControl(m_dialog->GetDlgItem(CPrintingDlg::IDC_ABORT)); };
    CPrintToBitmap output(nullptr);
    EXPECT_FALSE(printJob(output, {&page}));
    EXPECT_TRUE(outFiles().isEmpty());
    EXPECT_EQ(print.FilenameNextNo, 1);
    EXPECT_FALSE(output.HasError()) << "cancelling is no error";
    EXPECT_TRUE(cacheFiles().isEmpty());
}

TEST_F(BitmapOutputTest, AFolderThatCannotBeMadeStopsTheJob)
{
    CPrint &print = CPrint::GetInstance();
    // A plain file stands where the parent folder would be, so creating the folder fails even for
    // a user who may write anywhere.
    QFile blocker(m_dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString folder = m_dir.filePath("blocker/sub");
    print.FilenamePathBitmap = CString(folder);
    PatternPage page(2, 3);
    CPrintToBitmap output(nullptr);
    EXPECT_FALSE(printJob(output, {&page}));
    EXPECT_EQ(page.renders, 0);
    uitest::ScriptedPrompter prompter;
    output.ReportError();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, CString("Unable to create directory ") + CString(folder));
}

TEST_F(BitmapOutputTest, AnEmptyBitmapProfileIsRecordedAndShownOnceAtTheEnd)
{
    GetColorManagementSettings().Enabled = true;
    CPrint::GetInstance().IcmProfileBitmap = CString();
    PatternPage first(2, 3), second(2, 3, 0x333333);
    CPrintToBitmap output(nullptr);
    // In place before the job starts, so that a box shown too early is caught by the check after
    // it.
    uitest::ScriptedPrompter prompter;
    EXPECT_FALSE(printJob(output, {&first, &second}));
    EXPECT_TRUE(prompter.boxes.empty()) << "nothing is shown while the job runs";
    EXPECT_EQ(uint32_t(output.GetErrorCode()), 0x800707DBu);
    EXPECT_EQ(second.renders, 0);
    output.ReportError();
    output.ReportError();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_FALSE(prompter.boxes[0].text.IsEmpty());
    EXPECT_TRUE(outFiles().isEmpty());
}

TEST_F(BitmapOutputTest, APageBeyondThePictureLimitFailsWithItsName)
{
    // At 300 pixels per inch, 1000 inches are 300,000 pixels a side. The size is refused before
    // any drawing, as the render count of 0 shows.
    PatternPage huge(1000, 1000);
    huge.description = CString("Huge page");
    CPrintToBitmap output(nullptr);
    CPrint::GetInstance().BitmapDPI = 300;
    EXPECT_FALSE(printJob(output, {&huge}));
    EXPECT_EQ(huge.renders, 0);
    EXPECT_EQ(output.GetErrorCode(), E_OUTOFMEMORY);
    EXPECT_TRUE(output.GetErrorText().qstring().startsWith("Huge page"))
        << output.GetErrorText().qstring().toStdString();
}

TEST_F(BitmapOutputTest, ThePrefixIsTheDigestOfTheSettingsThatChangeTheFile)
{
    CPrint &print = CPrint::GetInstance();
    // Python packs the same numbers independently, so a change in their order, width or byte order
    // shows up as another digest.
    print.BitmapDPI = 300;
    print.BitmapFormat = 10;
    print.BitmapQuality = 2;
    const auto hex = [](const RenderKey &digest) {
        return QByteArray(reinterpret_cast<const char *>(digest.data()), int(digest.size())).toHex();
    };
    // Plain pictures: the three settings alone.
    EXPECT_EQ(hex(CPrintToBitmap::SettingsDigest(print)),
              RunPython("import hashlib, struct\n"
                        "print(hashlib.md5(struct.pack('<iii', 300, 10, 2)).hexdigest())\n")
                  .trimmed());
    // Turned, mirrored, sharpened or through a table: those settings too.
    print.BitmapRotate = 1;
    // With such a setting on, the digest covers eight little-endian 32-bit numbers: resolution,
    // format, quality, quarter turns, mirror, the sharpening switch and its two values. The
    // table's Id follows in UTF-16 without a terminator, which makes 32 + 4 bytes for "L1".
    print.Sharpen = SharpenValues{true, 5, 150};
    print.LUT = CString("L1");
    EXPECT_EQ(hex(CPrintToBitmap::SettingsDigest(print)),
              RunPython("import hashlib, struct\n"
                        "print(hashlib.md5(struct.pack('<iiiiiiii', 300, 10, 2, 1, 0, 1, 5, 150)"
                        " + 'L1'.encode('utf-16-le')).hexdigest())\n")
                  .trimmed());
}

// A file made under other settings is not taken from the cache: the sharpened page is not the soft one.
TEST_F(BitmapOutputTest, ChangedSettingsDoNotReuseCachedFiles)
{
    CPrint &print = CPrint::GetInstance();
    PatternPage page(2, 3);
    ASSERT_TRUE(printOne(page));
    // One page under two settings gives two cache entries side by side. The mirrored job adds the
    // second render, and the third job finds the first file still there, so the count stays at 2.
    print.Mirror = true;
    ASSERT_TRUE(printOne(page));
    EXPECT_EQ(page.renders, 2);
    print.Mirror = false;
    ASSERT_TRUE(printOne(page));
    EXPECT_EQ(page.renders, 2) << "the plain file is still cached";
}
