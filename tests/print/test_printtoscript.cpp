// The print-job file output over pattern pages, read back by independent readers: olefile and gsf
// for the container, printjob.py (written from the file's published layout) for "@Header" and
// "@Cutter", and the design walker of the imaging tests (hvzd.py) for each page's item and preview.
// Then the colour-space block's four cases, the preview sizes and switch, the names, the runs that
// must leave nothing behind, and a job file's pages whose picture goes once into "@Bitmaps".
#include "print/outputs/printtoscript.h"

#include "imaging/include/hvz/holes.h"
#include "model/render/colormanagementsettings.h"
#include "platform/settings/registry.h"
#include "print/print.h"
#include "print/outputs/printoutput.h"
#include "print/cutter/zkrcutter.h"
#include "render/pages/finalimages.h"
#include "tests/document/storetest.h"
#include "tests/filestore/gqvtest.h"
#include "tests/filestore/noisepicture.h"
#include "tests/foundation/python.h"
#include "tests/platform/filesizelimit.h"
#include "tests/platform/ui/uitest.h"
#include "tests/print/filetesting.h"
#include "tests/print/outputrun.h"
#include "tests/print/patternpage.h"
#include "tests/print/printdlgtest.h"
#include "tests/print/printtesting.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using printtest::kSrgbProfile;
using printtest::PatternPage;

namespace {

const char *const kLStarProfile = "/usr/share/color/icc/LStar-RGB.icc";
const char16_t *const kFlagsKey = u"SOFTWARE\\Quorvane\\PrintJobFlags";
constexpr int kIndividual = -2;
constexpr int kGroup = -1;
// The value equals kIndividual, but the two are not interchangeable: kIndividual and kGroup are
// image types, the keys of a colour-space entry, while kEmbedded is a space, the value under such
// a key.
constexpr int kEmbedded = -2;

// The digest comes out as lower-case hex, the form in which the summary's "icc_md5" is compared
// with it.
QString md5HexOf(const QString &path)
{
    return QCryptographicHash::hash(readFile(path), QCryptographicHash::Md5).toHex();
}

// A job "Spring 2026" whose colour spaces the test sets: a space per image type and, for embedded
// profiles, the file whose bytes the store streams out in pieces of 1000 bytes.
class ProfileStore : public TestStoreBase {
public:
    using TestStoreBase::TestStoreBase;
    // The settings are static because the tests hand over a store factory and hold no store object
    // of their own. They outlive a test, so the fixture's SetUp gives them their starting values
    // again.
    static inline std::map<int, int> spaces;
    static inline std::map<int, QString> profiles;
    static inline bool streamFails = false;

    // A whole path, so that the tests can tell its two uses apart: the output's file name takes
    // just "Spring 2026" from it, while the header keeps the full text.
    CString GetJobName() override { return CString("/studio/jobs/Spring 2026.tsj"); }
    int GetColorProfile(int imageType) override
    {
        // A type without an entry reads as space 0, which stands for "not set" in the tests of the
        // colour-space block.
        const auto found = spaces.find(imageType);
        return found == spaces.end() ? 0 : found->second;
    }
    bool GetColorProfileData(ColorProfileStreamOut &sink, int imageType) override
    {
        // Refusing before the first piece imitates a store that cannot deliver the profile at all.
        if (streamFails)
            return false;
        // A type whose space is kEmbedded needs an entry in `profiles` as well: at() throws where
        // there is none.
        const QByteArray bytes = readFile(profiles.at(imageType));
        // mid() shortens the last piece to what is left, so a profile of 2500 bytes goes out as
        // 1000, 1000 and 500. A piece the sink refuses ends the stream with false.
        for (int at = 0; at < bytes.size(); at += 1000)
            if (!sink.Write(bytes.mid(at, 1000)))
                return false;
        return true;
    }
};

// A pattern page with a page size in any unit, a layout flag and design items that can be missing
// or fail.
class JobPage : public PatternPage {
public:
    // `w` and `h` go to the pattern page, while `size` is what the page reports. Keeping them
    // apart lets a page of 6 x 4 inches report itself as 152.4 x 101.6 in unit 4 (millimetres) or
    // 8640 x 5760 in unit 5 (twips).
    JobPage(double w, double h, const hvzImage::THvzSize &size) : PatternPage(w, h), size(size) {}
    JobPage(double w, double h) : JobPage(w, h, {3, w, h, 0}) {}
    hvzImage::THvzSize GetPageSize() override { return size; }
    bool GetPrintJobFlag() override { return layout; }
    ComPtr<IImage> GetComposition(INT32 mode) override
    {
        // The throw comes before the check of `missing`, so a page with `fails` set throws for
        // every mode.
        if (fails)
            throw std::runtime_error("the page cannot be built");
        // Withholds the item of one mode and leaves the others intact. The failure cases use mode
        // 1 for the preview's item and mode 2 for the file's, so the two can fail separately.
        return missing == mode ? nullptr : PatternPage::GetComposition(mode);
    }

    hvzImage::THvzSize size;
    bool layout = false;
    bool fails = false;
    // -1 is neither of the modes the failure cases withhold, 1 and 2, so a page has its items
    // unless a test asks otherwise.
    INT32 missing = -1;
};

// Runs the print-job output over a document whose store is a ProfileStore, writing to a folder
// inside a temporary directory. The helpers then read the result back through Python, so the
// checks do not rest on the program's own reader.
class PrintJobTest : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        uitest::App();
        RegisterImagingClasses();
        // The settings live in the one CPrint instance, so values from an earlier test would still
        // be in force here. They are reset before the fixture sets its own below.
        printdlgtest::ResetPrintSettings();
        ASSERT_TRUE(m_dir.isValid());
        RegisterPrintSettings(&CPrint::GetInstance());
        CPrint &print = CPrint::GetInstance();
        print.ToScript = kOutputPrintJobFile;
        print.FilenamePathBZX = CString(out());
        // The default job has both kinds of space set, an embedded profile for individual images
        // and a plain space 5 for groups. Tests that need another mix replace these maps before
        // they print.
        ProfileStore::spaces = {{kIndividual, kEmbedded}, {kGroup, 5}};
        ProfileStore::profiles = {{kIndividual, kSrgbProfile}};
        ProfileStore::streamFails = false;
    }
    void TearDown() override
    {
        RegisterPrintSettings(nullptr);
        // These settings are shared by the whole process too; some tests change the default space
        // and profile, which would otherwise reach the next test.
        GetColorManagementSettings() = ColorManagementSettings();
        printdlgtest::ResetPrintSettings();
        PrintTest::TearDown();
    }
    QString out() const { return m_dir.filePath("out"); }
    // Hidden files are listed so that a leftover with a leading dot cannot go unnoticed. A folder
    // that does not exist gives an empty list, just like an empty one.
    QStringList outFiles() const { return QDir(out()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    // The one file in the output folder.
    QString theFile() const
    {
        // The size check does not stop the test: with no file the result is an empty string, and
        // with several it is the first by name.
        const QStringList files = outFiles();
        EXPECT_EQ(files.size(), 1) << files.join(' ').toStdString();
        return files.isEmpty() ? QString() : out() + "/" + files[0];
    }
    bool print(CPrintTo &output, const std::vector<std::pair<CPage *, int>> &pages)
    {
        // `m_dialog` is passed along still empty in a fresh test, and can be read after the run,
        // as the check of the shown file name does.
        return printtest::PrintPages(output, m_dialog, pages);
    }
    // printjob.py's summary of the file.
    QJsonObject summary(const QString &path)
    {
        // The path is pasted between single quotes in the Python text, so it must hold no quote or
        // backslash. If the script prints no valid JSON, the object is empty and the lookups give
        // 0 or empty text, which fails the comparisons.
        return QJsonDocument::fromJson(RunPython(QString("import json, sys\n"
                                                         "sys.path.insert(0, '%1')\n"
                                                         "import printjob\n"
                                                         "print(json.dumps(printjob.read('%2')))\n")
                                                     .arg(TEST_SOURCE_DIR, path)))
            .object();
    }
    // hvzd.py's walk of each "@Images" page stream: "name:objects:preview width x height", or
    // "name:objects:-" without a preview.
    QStringList pages(const QString &path)
    {
        // arg() replaces just %1 and %2; the script's own %d and %s stay, since no digit follows
        // their percent sign. The entries are sorted as text, which would put Page10 before Page2,
        // so the order matches the page order for up to ten pages.
        const QByteArray walked = RunPython(QString("import sys\n"
                                                    "sys.path.insert(0, '%1/../imaging')\n"
                                                    "import olefile, hvzd\n"
                                                    "ole = olefile.OleFileIO('%2')\n"
                                                    "for e in sorted(ole.listdir()):\n"
                                                    "    if e[0] != '@Images': continue\n"
                                                    "    p = hvzd.walk_page(ole.openstream(e).read())\n"
                                                    "    v = p.get('preview')\n"
                                                    "    size = '%dx%d' % (v['head']['width'], v['head']['height'])"
                                                    " if v else '-'\n"
                                                    "    print('%s:%d:%s' % (e[1], p['count'], size))\n")
                                                .arg(TEST_SOURCE_DIR, path));
        return QString::fromUtf8(walked).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir m_dir;
    // Declared before `m_document` on purpose: members are built in this order and destroyed in
    // reverse, so the store factory is in place when the document is built and is still there when
    // it goes.
    ScopedStoreKinds m_kinds{factoryOf<ProfileStore>()};
    std::unique_ptr<CTheDocument> m_document = std::make_unique<CTheDocument>(2);
    std::unique_ptr<CPrintingDlg> m_dialog;
    uitest::ScriptedPrompter m_prompter;
};

// Writes the value with whatever type and bytes the caller gives, matching or not, so that a value
// of the wrong type can be tried.
void setNoPreview(DWORD type, const QByteArray &data)
{
    HKEY key = nullptr;
    // The call opens the key if it exists and creates it otherwise, so repeated cases overwrite
    // the same value. The assertion leaves just this function; the calling test goes on.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kFlagsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, u"NoPreview", 0, type, reinterpret_cast<const BYTE *>(data.constData()),
                             DWORD(data.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// The bytes are in the machine's own order, as RegSetValueExW takes a REG_DWORD.
QByteArray dword(DWORD value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
}

} // namespace

TEST_F(PrintJobTest, ThreePagesMakeAFileThatIndependentReadersRead)
{
    // A value other than zero, so that its arrival in the "align" field of the page records can be
    // seen.
    CPrint::GetInstance().Align = 5;
    // The last two pages have the same real size in different units: 152.4 / 25.4 = 6 and 8640 /
    // 1440 = 6. Both must come back as 6 x 4 inches.
    JobPage portrait(8, 10), metric(6, 4, {4, 152.4, 101.6, 0}), twips(6, 4, {5, 8640, 5760, 0});
    portrait.layout = true;
    portrait.description = CString("Class 4A");
    // The comma and the letter outside ASCII check that a title passes through the file unchanged.
    metric.description = CString(u"Smith, Zoë");
    metric.marks.Units = 3;
    metric.marks.Marks = {{2.0, true, false}};
    twips.description = CString("Twips");
    const QDateTime before = QDateTime::currentDateTime();
    CPrintToScript output(m_document.get());
    ASSERT_TRUE(print(output, {{&portrait, 1}, {&metric, 3}, {&twips, 2}}))
        << output.GetErrorText().qstring().toStdString();
    const QDateTime after = QDateTime::currentDateTime();
    const QString path = theFile();
    EXPECT_EQ(output.GetFilePath(), CString(path));
    EXPECT_TRUE(QRegularExpression("/@Spring 2026_\\d{4}\\.bzx$").match(path).hasMatch()) << path.toStdString();
    EXPECT_TRUE(m_prompter.boxes.empty());
    EXPECT_EQ(m_dialog->GetDlgItemText(CPrintingDlg::IDC_FILE), CString(QFileInfo(path).fileName()));

    const QJsonObject file = summary(path);
    EXPECT_EQ(file["version"].toInt(), 4);
    EXPECT_EQ(file["sector"].toInt(), 4096);
    EXPECT_EQ(file["entries"].toArray(),
              (QJsonArray{"@Bitmaps", "@Header", "@Images", "@Images/Page0", "@Images/Page1", "@Images/Page2"}));
    const QJsonObject header = file["header"].toObject();
    EXPECT_EQ(header["kind"].toString(), "<print>");
    EXPECT_EQ(header["schema"].toInt(), 0x0400);
    EXPECT_EQ(header["guid_version"].toInt(), 4) << "a random GUID in its standard byte layout";
    // User and computer are asked of Python, so the expected values do not come from the code
    // under test.
    const QString identity = QString::fromUtf8(
        RunPython("import getpass, socket\nprint(getpass.getuser() + '|' + socket.gethostname())\n").trimmed());
    EXPECT_EQ(header["user"].toString() + "|" + header["computer"].toString(), identity);
    const double seconds = header["date_seconds"].toDouble();
    EXPECT_NEAR(seconds, std::round(seconds), 1e-3) << "whole seconds";
    const QDateTime created = QDateTime::fromString(header["date"].toString(), Qt::ISODate);
    // The file holds whole seconds, so the lower bound is cut to its second as well. A run begun
    // at 12:00:05.700 may carry the date 12:00:05, which would otherwise seem to lie before the
    // start.
    EXPECT_GE(created, before.addMSecs(-before.time().msec())) << header["date"].toString().toStdString();
    EXPECT_LE(created, after);
    EXPECT_EQ(header["application"].toString(), "Tessalin");
    EXPECT_EQ(header["job"].toString(), "/studio/jobs/Spring 2026.tsj");
    EXPECT_EQ(
        header["spaces"].toArray(),
        (QJsonArray{QJsonArray{kIndividual, QJsonObject{{"space", kEmbedded}, {"icc_md5", md5HexOf(kSrgbProfile)}}},
                    QJsonArray{kGroup, QJsonObject{{"space", 5}}}}));
    EXPECT_EQ(header["count"].toInt(), 3);
    // Holds the fields that can be compared exactly. Width, height and cuts are missing here
    // because the loop below takes them out of the records first.
    const auto record = [](int schema, int layout, const char *title, const char *item, int copies) {
        return QJsonObject{{"schema", schema}, {"layout", layout}, {"title", QString::fromUtf8(title)},
                           {"item", item},     {"copies", copies}, {"align", 5},
                           {"reserved", 0},    {"variant", 0}};
    };
    QJsonArray records = header["pages"].toArray();
    ASSERT_EQ(records.size(), 3);
    // Sizes in inches, from inches, millimetres and twips.
    const double sizes[][2] = {{8, 10}, {6, 4}, {6, 4}};
    QJsonArray cuts;
    for (int i = 0; i < records.size(); ++i) {
        // toObject() gives a copy, so the reduced page has to be written back at the end of the
        // loop. take() both returns a field and removes it, which leaves the record ready for the
        // exact comparison.
        QJsonObject page = records[i].toObject();
        // The sizes are compared with a tolerance because converting millimetres, as in 152.4 /
        // 25.4, need not give exactly 6 in floating point.
        EXPECT_NEAR(page.take("width").toDouble(), sizes[i][0], 1e-12) << i;
        EXPECT_NEAR(page.take("height").toDouble(), sizes[i][1], 1e-12) << i;
        cuts.append(page.take("cuts"));
        records[i] = page;
    }
    // The page with the layout flag has schema 0x0300 and layout 1, the pages without it 0x0200
    // and 0. "item" names the page's stream under "@Images", numbered from 0 in print order.
    EXPECT_EQ(records[0].toObject(), record(0x0300, 1, "Class 4A", "Page0", 1));
    EXPECT_EQ(records[1].toObject(), record(0x0200, 0, "Smith, Zoë", "Page1", 3));
    EXPECT_EQ(records[2].toObject(), record(0x0200, 0, "Twips", "Page2", 2));
    // The cut marks in their stored form: direction flag, unit, then each cut's offset and kind.
    EXPECT_EQ(cuts[1].toObject()["flag"].toInt(), 1);
    // The unit is the 3 set in `metric.marks.Units`, and the offset below is the 2.0 of its one
    // mark.
    EXPECT_EQ(cuts[1].toObject()["extra"].toInt(), 3);
    EXPECT_EQ(cuts[1].toObject()["cuts"].toArray().size(), 1);
    EXPECT_EQ(cuts[1].toObject()["cuts"].toArray()[0].toArray()[0].toDouble(), 2.0);
    EXPECT_TRUE(cuts[0].toObject()["cuts"].toArray().isEmpty());

    EXPECT_EQ(pages(path), (QStringList{"Page0:3:373x467", "Page1:3:512x341", "Page2:3:512x341"}));

    // A second reader, independent of olefile, has to find the same storages and streams.
    QProcess gsf;
    gsf.start("gsf", {"list", path});
    ASSERT_TRUE(gsf.waitForFinished(60000));
    const QString listed = QString::fromUtf8(gsf.readAllStandardOutput());
    for (const char *name : {"@Header", "@Images", "Page0", "Page1", "Page2", "@Bitmaps"})
        EXPECT_TRUE(listed.contains(name)) << name << "\n" << listed.toStdString();
}

TEST_F(PrintJobTest, TheColourSpaceBlockCarriesTheSetSpacesOrTheDefault)
{
    ColorManagementSettings &settings = GetColorManagementSettings();
    // The default is a different profile from the job's own, so the digest in the block shows
    // which of the two was used.
    settings.DefaultSpace = kEmbedded;
    settings.DefaultProfile = CString(kLStarProfile);
    const QJsonObject srgb{{"space", kEmbedded}, {"icc_md5", md5HexOf(kSrgbProfile)}};
    const QJsonObject lstar{{"space", kEmbedded}, {"icc_md5", md5HexOf(kLStarProfile)}};
    // With both types set, the block has an entry for each under its own type. With just one set,
    // or none, it has a single entry under 0: the space that is set, or the program's default.
    struct Case {
        const char *name;
        std::map<int, int> spaces;
        QJsonArray block;
    } cases[] = {
        {"both",
         {{kIndividual, 7}, {kGroup, kEmbedded}},
         {QJsonArray{kIndividual, QJsonObject{{"space", 7}}}, QJsonArray{kGroup, srgb}}},
        {"individual only", {{kIndividual, kEmbedded}}, {QJsonArray{0, srgb}}},
        {"group only", {{kGroup, 3}}, {QJsonArray{0, QJsonObject{{"space", 3}}}}},
        {"neither: the program's default", {}, {QJsonArray{0, lstar}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // theFile() expects exactly one file, so the previous case's file must go. The run makes
        // the folder anew.
        QDir(out()).removeRecursively();
        ProfileStore::spaces = c.spaces;
        ProfileStore::profiles = {{kIndividual, kSrgbProfile}, {kGroup, kSrgbProfile}};
        JobPage page(2, 3);
        CPrintToScript output(m_document.get());
        ASSERT_TRUE(print(output, {{&page, 1}}));
        EXPECT_EQ(summary(theFile())["header"].toObject()["spaces"].toArray(), c.block);
    }
}

TEST(PrintJobPreviewSize, KeepsTheProportionsWithinTheCapAndNoneForTinyPages)
{
    // The expected sizes fit one rule: the scale is the square root of 524288 / n, where n is 3 x
    // width x height cut to a whole number, and the results are cut to whole pixels. For 8 x 10, n
    // is 240, the scale about 46.7 and the preview 373 x 467. For 0.6 x 0.6, 1.08 becomes 1, which
    // gives 434 rather than 418. For 1 x 0.3, 0.9 becomes 0 and there is no preview.
    struct Case {
        float width, height;
        QSize preview;
    } cases[] = {
        {8, 10, {373, 467}}, {6, 4, {512, 341}},   {10, 8, {467, 373}},
        {1, 0.3f, {0, 0}},   {0.5f, 0.5f, {0, 0}}, {0.6f, 0.6f, {434, 434}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PrintJobPreviewSize(c.width, c.height), c.preview) << c.width << " x " << c.height;
}

TEST_F(PrintJobTest, APageUnderAThirdOfASquareInchIsWrittenWithoutPreview)
{
    // 0.5 x 0.5 is a quarter of a square inch, below the limit of a third. The larger page in the
    // same job shows that the preview is decided page by page, and the tiny page still has its 3
    // objects.
    JobPage tiny(0.5, 0.5), wide(4, 2);
    CPrintToScript output(m_document.get());
    ASSERT_TRUE(print(output, {{&tiny, 1}, {&wide, 1}}));
    EXPECT_EQ(pages(theFile()), (QStringList{"Page0:3:-", "Page1:3:591x295"}));
}

TEST_F(PrintJobTest, AFailingSecondPageLeavesNoFile)
{
    // `arm` spoils a page in one way, and `boxes` is the number of message boxes expected: a
    // missing item or size raises none, while an exception from the page raises one.
    struct Case {
        const char *name;
        std::function<void(JobPage &)> arm;
        std::size_t boxes;
    } cases[] = {
        {"no item for the file", [](JobPage &page) { page.missing = 2; }, 0},
        {"no item for the preview", [](JobPage &page) { page.missing = 1; }, 0},
        {"no size",
         [](JobPage &page) {
             // The width is 0 while unit and height are valid.
             page.size = {3, 0, 4, 0};
         },
         0},
        {"the page raises", [](JobPage &page) { page.fails = true; }, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_prompter.boxes.clear();
        JobPage first(2, 3), second(2, 3), third(2, 3);
        // Just the second page is spoiled, so the run fails after a page has already gone through,
        // with another still waiting.
        c.arm(second);
        CPrintToScript output(m_document.get());
        EXPECT_FALSE(print(output, {{&first, 1}, {&second, 1}, {&third, 1}}));
        EXPECT_TRUE(output.HasError());
        // These failures carry no system error code, so callers have to ask HasError(); the code
        // alone would look like success.
        EXPECT_EQ(output.GetErrorCode(), 0);
        EXPECT_EQ(m_prompter.boxes.size(), c.boxes);
        EXPECT_TRUE(outFiles().isEmpty()) << outFiles().join(' ').toStdString();
    }
}

TEST_F(PrintJobTest, AFileWhoseSetUpFailedIsDeleted)
{
    const QString large = m_dir.filePath("large.icc");
    // 0x400000 bytes are 4 MiB, so with the real profile in front the file is over the limit by
    // that profile's size.
    writeFile(large, readFile(kSrgbProfile) + QByteArray(0x400000, '\0'));
    struct Case {
        const char *name;
        bool streamFails;
        QString defaultProfile; // with no job space set
    } cases[] = {
        {"the job's profile is not streamed", true, {}},
        {"the default profile is above 4 MiB", false, large},
        {"the default profile is missing", false, m_dir.filePath("missing.icc")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_prompter.boxes.clear();
        ProfileStore::streamFails = c.streamFails;
        // The order of the cases matters. The first needs the embedded space from SetUp so that
        // the store is asked for its profile; the others clear the job's spaces so that the
        // default is used, and they stay cleared.
        if (!c.defaultProfile.isEmpty()) {
            ProfileStore::spaces.clear();
            GetColorManagementSettings().DefaultSpace = kEmbedded;
            GetColorManagementSettings().DefaultProfile = CString(c.defaultProfile);
        }
        JobPage page(2, 3);
        CPrintToScript output(m_document.get());
        EXPECT_FALSE(print(output, {{&page, 1}}));
        EXPECT_EQ(m_prompter.boxes.size(), 1u) << "the header's failure is shown at once";
        EXPECT_TRUE(output.HasError());
        // No page was rendered: the header fails before the first page is asked for its design.
        EXPECT_EQ(page.renders, 0);
        EXPECT_TRUE(outFiles().isEmpty()) << outFiles().join(' ').toStdString();
    }
}

TEST_F(PrintJobTest, TakenNamesDrawOtherNumbersAndNoneIsReplaced)
{
    QDir().mkpath(out());
    // The number is filled with zeros to four digits, so name(7) is "@Spring 2026_0007.bzx".
    const auto name = [](int n) { return QString::asprintf("@Spring 2026_%04d.bzx", n); };
    // With 9998 of the 9999 numbers taken, the run can succeed only by finding 4242, whichever
    // number it tries first.
    for (int n = 1; n <= 9999; ++n)
        if (n != 4242)
            writeFile(out() + "/" + name(n), QByteArray());
    JobPage page(2, 3);
    CPrintToScript output(m_document.get());
    ASSERT_TRUE(print(output, {{&page, 1}}));
    EXPECT_EQ(output.GetFilePath(), CString(out() + "/" + name(4242)));
    EXPECT_EQ(summary(out() + "/" + name(4242))["header"].toObject()["count"].toInt(), 1);
    // The file under number 1 was written empty, so it would have content if the run had replaced
    // it.
    EXPECT_EQ(readFile(out() + "/" + name(1)), QByteArray());

    // Every name taken: the run ends before it starts, with nothing replaced.
    CPrintToScript full(m_document.get());
    EXPECT_FALSE(print(full, {{&page, 1}}));
    EXPECT_EQ(full.GetErrorCode(), HRESULT_FROM_WIN32(ERROR_FILE_EXISTS));
    // The 9998 empty files and the one job make 9999; the refused run added none and removed none.
    EXPECT_EQ(outFiles().size(), 9999);
    EXPECT_EQ(summary(out() + "/" + name(4242))["header"].toObject()["count"].toInt(), 1);
}

// A full disk at any point of the run (the file size limit stands in for it) fails the run, says so
// with the system's text, and leaves no file, neither under a print-job name nor beside one.
TEST_F(PrintJobTest, AFullDiskAnywhereFailsTheRunAndLeavesNoFile)
{
    JobPage first(2, 3), second(3, 2), third(2, 3);
    const std::vector<std::pair<CPage *, int>> pages = {{&first, 1}, {&second, 2}, {&third, 1}};
    int64_t size = 0;
    {
        // A run without a limit measures the full size, from which the limits below are derived.
        // Its file is deleted so that the folder is empty for the cases.
        CPrintToScript whole(m_document.get());
        ASSERT_TRUE(print(whole, pages)) << whole.GetErrorText().qstring().toStdString();
        size = QFileInfo(whole.GetFilePath().qstring()).size();
        QFile::remove(whole.GetFilePath().qstring());
    }
    // A size above 12288 keeps the limits below in rising order: half of it is over 6144, so
    // beyond 4096, and the size less 4096 is larger still.
    ASSERT_GT(size, 3 * 4096);
    // The limits range from no room at all to one byte too few, so that the first write, the
    // middle and the very end of the run are each made to fail.
    for (const int64_t room : {int64_t(0), int64_t(512), int64_t(4096), size / 2, size - 4096, size - 1}) {
        SCOPED_TRACE("room for " + std::to_string(room) + " of " + std::to_string(size));
        m_prompter.boxes.clear();
        CPrintToScript output(m_document.get());
        bool printed;
        {
            // The limit has a scope of its own so that it is gone before the checks, which may
            // have to write their own messages.
            const FileSizeLimit limit(room);
            printed = print(output, pages);
        }
        EXPECT_FALSE(printed);
        // The system's text may be in the output's error or in a message box, depending on where
        // the run failed, so both are searched together.
        QString said = output.GetErrorText().qstring();
        for (const uitest::Box &box : m_prompter.boxes)
            said += '|' + box.text.qstring();
        EXPECT_TRUE(said.contains("There is not enough space on the disk.")) << said.toStdString();
        // The user must not be shown the source file in which the error arose.
        EXPECT_FALSE(said.contains(".cpp")) << said.toStdString();
        EXPECT_TRUE(outFiles().isEmpty()) << outFiles().join(' ').toStdString();
    }
}

// A run killed at any moment leaves no file under a print-job name or a whole one, never an empty
// or partial one; what it left beside goes with the next run of the job.
TEST_F(PrintJobTest, AKilledRunLeavesAWholeFileOrNoneAndTheNextRunTidiesUp)
{
    constexpr int kKills = 20;
    JobPage first(2, 3), second(3, 2);
    const std::vector<std::pair<CPage *, int>> pages = {{&first, 1}, {&second, 1}};
    QDir().mkpath(out());
    // A fixed seed gives the same sequence of delays on each run, though not the same point of the
    // job at which the child is hit.
    std::mt19937 random(kKills);
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child prints job after job until it is killed. The loop has no way out, so the
            // child cannot return into the test and go on running it beside the parent.
            for (;;) {
                CPrintToScript output(m_document.get());
                if (output.BeginJob(nullptr, 2)) {
                    const bool printed = output.Print(first, 1, -1) && output.Print(second, 1, -1);
                    output.EndJob(printed);
                }
            }
        }
        ::usleep(useconds_t(std::uniform_int_distribution<int>(2000, 80000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waiting for the child makes sure it has ended, so it can no longer add or rename files
        // when the folder is listed.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
    }
    // Finished files start with "@", and what a killed run left unfinished does not. The two
    // groups are checked by different rules below.
    QStringList made, beside;
    for (const QString &name : outFiles())
        (name.startsWith('@') ? made : beside).append(name);
    for (const QString &name : made) {
        SCOPED_TRACE(name.toStdString());
        // Both pages must be in a file that bears a print-job name, since it gets that name at the
        // end of the run.
        EXPECT_EQ(summary(out() + "/" + name)["header"].toObject()["count"].toInt(), 2);
    }
    // What the killed runs left beside is older than a later run's process: the next run removes it.
    for (const QString &name : beside) {
        EXPECT_TRUE(name.startsWith("~kq@Spring 2026.bzx.") && name.endsWith(".TMP")) << name.toStdString();
        // Sets access and modification time to one second after the start of 1970, well before
        // this process began. Without it the leftovers would be younger than the process that is
        // to remove them.
        const struct timespec past[2] = {{1, 0}, {1, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(out() + "/" + name).constData(), past, 0);
    }
    CPrintToScript next(m_document.get());
    ASSERT_TRUE(print(next, pages)) << next.GetErrorText().qstring().toStdString();
    for (const QString &name : outFiles())
        EXPECT_TRUE(name.startsWith('@')) << name.toStdString();
    // The finished files of the killed runs stay; just the leftovers go, and one new file is
    // added.
    EXPECT_EQ(outFiles().size(), made.size() + 1);
}

TEST_F(PrintJobTest, TheCutterStreamHoldsTheCuttersTypeAndHeaderLine)
{
    CPrint &print = CPrint::GetInstance();
    print.PrintCutter = true;
    // The cast to a reference throws if another cutter is configured, so the test cannot go on
    // with the wrong type.
    auto &cutter = dynamic_cast<CZKRCutter &>(print.GetCutter());
    const CZKRCutter::Settings saved = cutter.GetSettings();
    CZKRCutter::Settings settings = saved;
    // The cutter's own files go to the temporary directory, outside the output folder, so
    // theFile() still finds a single file there.
    settings.path = CString(m_dir.filePath("cutter"));
    settings.batchNext = 40000;
    cutter.SetSettings(settings);
    JobPage page(2, 3);
    CPrintToScript output(m_document.get());
    // `this->` is needed because the local `print` hides the fixture's method of that name.
    ASSERT_TRUE(this->print(output, {{&page, 1}})) << output.GetErrorText().qstring().toStdString();
    cutter.SetSettings(saved);
    const QJsonObject file = summary(theFile());
    const QJsonObject stream = file["cutter"].toObject();
    EXPECT_EQ(stream["type"].toString(), "ZKR");
    // The number is the `batchNext` set above, which shows that the line was made from these
    // settings.
    EXPECT_TRUE(stream["line"].toString().endsWith("|batch=40000")) << stream["line"].toString().toStdString();
    EXPECT_EQ(stream["zero"].toInt(), 0);
    // The cutter's header page goes first, as a page of its own.
    EXPECT_EQ(file["header"].toObject()["count"].toInt(), 2);
}

TEST_F(PrintJobTest, AnUnsuccessfulFinishDeletesTheFile)
{
    JobPage page(2, 3);
    CPrintToScript output(m_document.get());
    ASSERT_TRUE(output.BeginJob(nullptr, 1));
    ASSERT_TRUE(output.Print(page, 1, -1));
    // The file is already in the folder while the job runs, so its absence after EndJob is a
    // deletion and not a file that was never made.
    EXPECT_EQ(outFiles().size(), 1);
    EXPECT_FALSE(output.EndJob(false));
    EXPECT_TRUE(outFiles().isEmpty()) << outFiles().join(' ').toStdString();
}

// The last step failing, the file's renaming to its print-job name (the folder is gone by then),
// fails the run with the system's text and leaves no file.
TEST_F(PrintJobTest, AFailedRenamingAtTheEndFailsTheRun)
{
    JobPage page(2, 3);
    CPrintToScript output(m_document.get());
    ASSERT_TRUE(output.BeginJob(nullptr, 1));
    ASSERT_TRUE(output.Print(page, 1, -1));
    // The output still has its file open here. On POSIX systems an open file can be removed, so
    // the trouble does not show until the renaming in EndJob.
    ASSERT_TRUE(QDir(out()).removeRecursively());
    EXPECT_FALSE(output.EndJob(true));
    EXPECT_EQ(output.GetErrorCode(), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(output.GetErrorText().IsEmpty());
    // No path is reported for a file that did not come to be, and the failed run does not make the
    // folder again.
    EXPECT_TRUE(output.GetFilePath().IsEmpty());
    EXPECT_FALSE(QFileInfo::exists(out()));
}

TEST_F(PrintJobTest, TheNoPreviewSwitchIsReadAsADwordOnly)
{
    // The text case is "1" with its terminator in UTF-16, four bytes and so as long as a DWORD:
    // read without a look at the type, it would give 0x31, not 0. The eight bytes are non-zero but
    // neither of the right type nor the right length.
    struct Case {
        const char *name;
        DWORD type;
        QByteArray data;
        DWORD read;
    } cases[] = {
        {"a DWORD 1", REG_DWORD, dword(1), 1},
        {"a DWORD 0", REG_DWORD, dword(0), 0},
        {"the text 1", REG_SZ, QByteArray("1\0\0\0", 4), 0},
        {"eight bytes", REG_BINARY, QByteArray(8, '\1'), 0},
    };
    // This has to come before the loop, whose first case creates the key.
    EXPECT_EQ(ReadNoPreviewSwitch(), 0u) << "no key";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setNoPreview(c.type, c.data);
        EXPECT_EQ(ReadNoPreviewSwitch(), c.read);
    }
}

TEST_F(PrintJobTest, WithNoPreviewSetThePagesHaveNoPreviewAndATextIsIgnored)
{
    // The switch is read once per process: each case runs in a process of its own, which runs this
    // test from its start up to that case.
    const std::string style = ::testing::GTEST_FLAG(death_test_style);
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    struct Case {
        DWORD type;
        QByteArray data;
        const char *page;
    } cases[] = {
        {REG_DWORD, dword(1), "Page0:3:-"},
        {REG_SZ, QByteArray("1\0\0\0", 4), "Page0:3:341x512"},
    };
    for (const Case &c : cases) {
        // The process made for a case repeats the test from the start and so writes the earlier
        // cases' values too. This case's value is written last, before the block below reads the
        // switch for the first time.
        setNoPreview(c.type, c.data);
        EXPECT_EXIT(
            {
                JobPage page(2, 3);
                CPrintToScript output(m_document.get());
                const bool printed = print(output, {{&page, 1}});
                std::exit(printed && pages(theFile()) == QStringList{c.page} ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << c.page;
    }
    ::testing::GTEST_FLAG(death_test_style) = style;
}

TEST_F(PrintJobTest, TheFactoryMakesThePrintJobOutputForTypeOne)
{
    // SetUp has chosen kOutputPrintJobFile, and the factory takes its choice from that setting.
    EXPECT_NE(dynamic_cast<CPrintToScript *>(CreatePrintOutput(m_document.get()).get()), nullptr);
}

namespace {

// A 2 x 3 page of a job file whose design shows one of the job's images in a hole: in page mode 2
// the image's holder is the final one, named by the image's key.
class PicturePage : public CPage {
public:
    PicturePage(CTheDocument *document, const CString &key) : CPage(document), m_key(key) {}
    hvzImage::THvzSize GetPageSize() override { return {3, 2, 3, 0}; }
    ComPtr<IImage> GetComposition(INT32 mode) override
    {
        using rendertest::RenderTest;
        // The mode is passed through, so the same page gives a picture for the preview and, in
        // mode 2, the holder that carries the image's key. A picture that cannot be made leaves
        // the page without a design.
        const ComPtr<IImage> shown = RenderImage({m_key, CString()}, CString(), mode, true);
        if (!shown)
            return nullptr;
        const auto design = RenderTest::newDesign({3, 2, 3, 0});
        const auto hole = RenderTest::make<IHoleItem>(CLSID_HoleItem);
        EXPECT_EQ(hole->SetPicture(shown.get()), S_OK);
        RenderTest::add(design, u"hole", {3, 1, 1.5, 2, 3, 0}, hole);
        return RenderTest::as<IImage>(design);
    }

private:
    CString m_key;
};

// Works on a real job file instead of the ProfileStore, because the pictures must come from images
// stored in a job under their keys.
class PrintJobOfAJobFile : public gqvtest::StoreTest {
protected:
    void SetUp() override
    {
        RegisterImagingClasses();
        printdlgtest::ResetPrintSettings();
        RegisterPrintSettings(&CPrint::GetInstance());
        CPrint &print = CPrint::GetInstance();
        print.ToScript = kOutputPrintJobFile;
        print.FilenamePathBZX = CString(dir.filePath("out"));
        // The job needs to exist before a test can insert an image into it.
        ASSERT_TRUE(document->CreateJob(path("Spring.gqv"), 0, {}, false));
    }
    void TearDown() override
    {
        RegisterPrintSettings(nullptr);
        printdlgtest::ResetPrintSettings();
    }
};

} // namespace

TEST_F(PrintJobOfAJobFile, ThePagesPicturesAreKeptOnceInBitmapsAndTheItemsReferToThem)
{
    // The returned key is what both pages ask for and, further down, the expected name of the
    // stream in "@Bitmaps".
    const CString key = document->InsertImage(-2, -1, ImageSource(gqvtest::MakeNoisePicture(40, 30).get()));
    ASSERT_FALSE(key.IsEmpty());
    // The scope lasts to the end of the test, so the final mode is in force for the whole run.
    const CPage::FinalImageModeScope final(document.get(), 2);
    // Two pages with the same key: a picture stored per page would show up as a second name in
    // "@Bitmaps".
    PicturePage first(document.get(), key), second(document.get(), key);
    CPrintToScript output(document.get());
    std::unique_ptr<CPrintingDlg> dialog;
    ASSERT_TRUE(printtest::PrintPages(output, dialog, {{&first, 1}, {&second, 1}}))
        << output.GetErrorText().qstring().toStdString();
    const QStringList files = QDir(dir.filePath("out")).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // olefile's entries, the picture in "@Bitmaps" read by the picture reader, and the "id" of each
    // page's holder as the walker finds it.
    const QByteArray result = RunPython(QString("import sys\n"
                                                "sys.path.insert(0, '%1/../imaging')\n"
                                                "import olefile, hvzd, hvzp_reader\n"
                                                "ole = olefile.OleFileIO('%2')\n"
                                                "bitmaps = [e[1] for e in ole.listdir() if e[0] == '@Bitmaps']\n"
                                                "print(','.join(bitmaps))\n"
                                                "head = hvzp_reader.read_bytes(ole.openstream(['@Bitmaps', "
                                                "bitmaps[0]]).read())['records'][0]['head']\n"
                                                "print('%dx%d' % (head['width'], head['height']))\n"
                                                "for n in ('Page0', 'Page1'):\n"
                                                "    page = hvzd.walk_page(ole.openstream(['@Images', n]).read())\n"
                                                "    print(n, sorted(set(p for o in page['objects'] for p in "
                                                "o.get('properties', []))), 'preview' in page)\n")
                                            .arg(TEST_SOURCE_DIR, dir.filePath("out/" + files[0])));
    const QStringList lines = QString::fromUtf8(result).split('\n', Qt::SkipEmptyParts);
    // The script prints one line with the names in "@Bitmaps", one with the picture's size and one
    // for each of the two pages.
    ASSERT_EQ(lines.size(), 4) << result.toStdString();
    // The names are joined by commas, so a second picture would make this line differ from the
    // key.
    EXPECT_EQ(lines[0], key.qstring()) << "one picture, under its key";
    EXPECT_EQ(lines[1], "40x30");
    // "id" is the property by which the page's holder refers to the stored picture, and the
    // closing "True" says that the page has a preview too.
    EXPECT_TRUE(lines[2].startsWith("Page0 [") && lines[2].contains("'id'") && lines[2].endsWith("True"))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith("Page1 [") && lines[3].contains("'id'")) << lines[3].toStdString();
}
