// Profile files in use: names and paths against the colour directory, the texts of every profile
// Debian installs as PIL reads them, the reader's refusals, and the life of a temporary copy of a
// profile the job stores.
#include "foundation/errors/myexception.h"
#include "foundation/files/profilepaths.h"
#include "platform/com/hresult.h"
#include "render/colour/colorprofile.h"
#include "tests/filestore/gqvtest.h"
#include "tests/foundation/iccbytes.h"
#include "tests/foundation/python.h"
#include "tests/platform/settingsfixture.h"
#include "tests/render/icctesting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QtEndian>

#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/stat.h>

namespace {

// Expected when the file can be opened but its header or tag table is refused. A file that isn't
// there gives the file-not-found code instead, so the two failures stay apart.
constexpr HRESULT kInvalidProfile = HRESULT(0x800707DB);
const QString kGhostscriptCmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

// A failed open is recorded but doesn't stop the caller, which then carries on with an empty
// array.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Gives each test its own empty colour directory and names it in the settings, so a bare file name
// in a test resolves inside `directory` and no installed profile is touched.
class ColorProfileTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        ASSERT_TRUE(m_colour.isValid());
        directory = m_colour.path() + "/icc";
        ASSERT_TRUE(QDir().mkpath(directory));
        WriteProfileString(u"Color Management", u"ColorDirectory", CString(directory));
    }
    QTemporaryDir m_colour;
    QString directory;
};

TEST_F(ColorProfileTest, NamesAndPaths)
{
    // `path` is what gets opened, `name` what is shown. Inside the colour directory the name is
    // the part below it, so directory + "/SUB//y.icc" becomes "SUB/y.icc", with the double slash
    // collapsed in the name but kept in the path. A relative name keeps its backslash while its
    // path turns it into a slash. The directory + "2" row shares the directory's leading
    // characters without lying in it, so a bare prefix comparison would fail there. None of these
    // files exist: construction needs none.
    struct Case {
        QString given;
        QString path, name;
    } cases[] = {
        {"x.icm", directory + "/x.icm", "x.icm"},
        {"SUB\\y.icc", directory + "/SUB/y.icc", "SUB\\y.icc"},
        {directory + "/SUB//y.icc", directory + "/SUB//y.icc", "SUB/y.icc"},
        {"/opt//p/z.icc", "/opt//p/z.icc", "/opt/p/z.icc"},
        {directory + "2/x.icc", directory + "2/x.icc", directory + "2/x.icc"},
        {"\\\\?\\C:\\p\\x.icc", "\\\\?\\C:\\p\\x.icc", "\\\\?\\C:\\p\\x.icc"},
    };
    for (const Case &c : cases) {
        ColorProfile profile{CString(c.given)};
        EXPECT_EQ(profile.path().qstring(), c.path) << c.given.toStdString();
        EXPECT_EQ(profile.name().qstring(), c.name) << c.given.toStdString();
        EXPECT_FALSE(profile.isTemporaryCopy());
    }
    // The constructor itself refuses these. The braces matter: with parentheses, `ColorProfile
    // profile(CString(invalid))` would declare a function and nothing would be thrown.
    for (const char *invalid : {"C:", ":x.icm", "\\\\ab", "\\x.icm"})
        EXPECT_EQ(failureOf([&] { ColorProfile profile{CString(invalid)}; }), HRESULT_FROM_WIN32(ERROR_INVALID_NAME))
            << invalid;
}

TEST_F(ColorProfileTest, TheStandardSrgbReadsAsDescribedSrgbWhenMissing)
{
    // The fixture's directory is empty, so this name has no file behind it, yet it yields the
    // described sRGB profile's texts and bytes.
    ColorProfile profile{CString(kStandardSrgbProfileName)};
    EXPECT_EQ(profile.GetDescriptions()[0], CString("sRGB IEC61966-2.1"));
    EXPECT_EQ(profile.ReadBytes(), colour::Profile::describedSrgb()->bytes());
    ColorProfile missing{CString("missing.icc")};
    EXPECT_EQ(failureOf([&] { missing.GetDescriptions(); }), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

// PIL's texts of each file: description, manufacturer, model, copyright ("" for a missing tag).
QJsonObject pilTexts(const QStringList &paths)
{
    // Paths arrive as a JSON list on standard input, and the result is an object keyed by path.
    // The `or ""` turns PIL's None for an absent tag into the empty text the C++ side is compared
    // with.
    const QString script = R"(
import json, sys
from PIL import ImageCms
out = {}
for path in json.load(sys.stdin):
    p = ImageCms.getOpenProfile(path).profile
    out[path] = [p.profile_description or "", p.manufacturer or "", p.model or "", p.copyright or ""]
print(json.dumps(out))
)";
    return RunPythonJson(script, QJsonDocument(QJsonArray::fromStringList(paths))).object();
}

void expectPilTexts(const QStringList &paths)
{
    const QJsonObject expected = pilTexts(paths);
    // Guards the loop below: a path missing from the object would read as four empty texts and
    // could match a profile that has none. A path listed twice also fails here, since the object
    // holds it once. The assertion leaves only this helper, not the calling test.
    ASSERT_EQ(expected.size(), paths.size());
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        ColorProfile profile{CString(path)};
        const ColorProfile::Descriptions &texts = profile.GetDescriptions();
        const QJsonArray pil = expected[path].toArray();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(texts[size_t(i)].qstring(), pil[i].toString()) << path.toStdString() << " text " << i;
    }
}

TEST(ColorProfileTexts, EveryInstalledProfileReadsAsPilReadsIt)
{
    ENUMTYPEW all;
    std::vector<CString> names;
    ASSERT_TRUE(EnumInstalledProfiles(all, names));
    QStringList paths;
    for (const CString &name : names) {
        CString path = name;
        // Turns the enumerated name into a full path in place, hence the copy of the loop's
        // constant.
        ASSERT_TRUE(ResolveProfilePath(path));
        // A name without a file is left out, because PIL has to open each path.
        if (QFileInfo::exists(path.qstring()))
            paths << path.qstring();
    }
    // icc-profiles-free and Ghostscript's profiles. Two of icc-profiles-free's place their last tags
    // at offsets that are no multiple of 4, which the reader refuses as a damaged table.
    ASSERT_TRUE(paths.contains("/usr/share/color/icc/ghostscript/default_cmyk.icc"));
    // Keeps the comparison from passing on an empty or nearly empty list. The count is taken
    // before the two misaligned files are removed.
    ASSERT_GE(paths.size(), 20);
    for (const char *misaligned : {"/usr/share/color/icc/LCMSLABI.ICM", "/usr/share/color/icc/LCMSXYZI.ICM"}) {
        // Removing them is needed because GetDescriptions throws for both, which would end the
        // comparison below. The result also proves that the file was listed.
        ASSERT_TRUE(paths.removeOne(misaligned)) << misaligned;
        ColorProfile profile{CString(misaligned)};
        EXPECT_EQ(failureOf([&] { profile.GetDescriptions(); }), kInvalidProfile) << misaligned;
    }
    expectPilTexts(paths);
}

TEST_F(ColorProfileTest, VersionFourTextsReadAsPilReadsThem)
{
    // The first row has letters outside ASCII in its texts. The second leaves out manufacturer and
    // model, which must read as empty on both sides.
    const ProfileTexts made[] = {
        {u"Prüfprofil für Äpfel", u"Hersteller", u"Modell 7", u"© 2026 Studio"},
        {u"Second", nullptr, nullptr, u"Copyright"},
    };
    QStringList paths;
    for (const ProfileTexts &texts : made) {
        // The number is the list's length before the append, so the files are v4-0.icc and
        // v4-1.icc.
        paths << directory + QStringLiteral("/v4-%1.icc").arg(paths.size());
        WriteFile(paths.back(), MakeV4Profile(texts));
    }
    expectPilTexts(paths);
}

using icctest::damaged;
using icctest::entry;

TEST_F(ColorProfileTest, DamagedTablesAreRefusedAsInvalidProfiles)
{
    const QByteArray text = QByteArray("text") + QByteArray(4, '\0') + "ok";
    // One tag whose data is 10 bytes: the type "text", four zero bytes and "ok". The replacement
    // has the same length as what it overwrites, so the table's offset and size stay right.
    QByteArray good = damaged(1, entry("desc", 200, uint32_t(text.size())));
    good.replace(200, text.size(), text);
    // Each refused row breaks one rule named in `what`. Offset 202 is no multiple of 4, where the
    // sound row's 200 is. A 60-byte tag at 200 would end at byte 260. The 100-byte file can't hold
    // the 128-byte ICC header.
    struct Case {
        const char *what;
        QByteArray bytes;
        HRESULT result;
    } cases[] = {
        {"sound", good, S_OK},
        {"no acsp", damaged(0, {}, 256, false), kInvalidProfile},
        {"misaligned offset", damaged(1, entry("desc", 202, 10)), kInvalidProfile},
        {"tag past the end", damaged(1, entry("desc", 200, 60)), kInvalidProfile},
        {"more than 5000 tags", damaged(5001, {}), kInvalidProfile},
        {"shorter than a header", QByteArray(100, 'x'), kInvalidProfile},
    };
    for (const Case &c : cases) {
        // Each case overwrites the same file, so a new ColorProfile is made per case and nothing
        // read earlier can carry over.
        const QString path = directory + "/damaged.icc";
        WriteFile(path, c.bytes);
        ColorProfile profile{CString(path)};
        EXPECT_EQ(failureOf([&] { profile.GetDescriptions(); }), c.result) << c.what;
    }
    // The file still holds the last refused bytes when this object is made and is replaced before
    // the first GetDescriptions. Getting "ok" shows that construction reads no contents.
    ColorProfile profile{CString(directory + "/damaged.icc")};
    WriteFile(profile.path().qstring(), good);
    EXPECT_EQ(profile.GetDescriptions()[0], CString("ok"));
}

TEST_F(ColorProfileTest, TextsPastTheFirstBytesAreReadFromTheFile)
{
    const QByteArray far = QByteArray("text") + QByteArray(4, '\0') + "far";
    const QByteArray near = QByteArray("text") + QByteArray(4, '\0') + "near";
    QByteArray bytes = damaged(
        2, entry("desc", 10000, uint32_t(far.size())) + entry("cprt", 200, uint32_t(near.size())), 10000 + far.size());
    bytes.replace(10000, far.size(), far);
    bytes.replace(200, near.size(), near);
    WriteFile(directory + "/far.icc", bytes);
    ColorProfile profile{CString("far.icc")};
    EXPECT_EQ(profile.GetDescriptions()[0], CString("far"));
    EXPECT_EQ(profile.GetDescriptions()[3], CString("near"));

    // A tag table that claims more bytes than a file shorter than the first block holds.
    bytes = damaged(1, entry("desc", 200, uint32_t(near.size())), 1000);
    // Header, tag count and the one table entry take 128 + 4 + 12 = 144 bytes, so they survive the
    // cut at 150. Only the tag's data, from byte 200 on, is gone.
    WriteFile(directory + "/cut.icc", bytes.left(150));
    ColorProfile cut{CString("cut.icc")};
    EXPECT_EQ(failureOf([&] { cut.GetDescriptions(); }), kInvalidProfile);
}

// A reader that writes `bytes` in two pieces, failing between them when asked to.
struct TwoPieceReader : ColorProfile::ProfileReader {
    QByteArray bytes;
    bool fail = false;
    QString seenPath; // the copy's file, found in the temporary folder half-way
    void stream(ColorProfile::ProfileStream &out) override
    {
        // Rounds down, so the second piece carries the odd byte: 7 bytes go out as 3 and 4.
        const int half = bytes.size() / 2;
        out.Write(bytes.constData(), size_t(half));
        // Throws after the first Write, when part of the profile has already been handed over.
        if (fail)
            throw std::runtime_error("reader failed");
        out.Write(bytes.constData() + half, size_t(bytes.size() - half));
    }
};

// Points TMPDIR at a private folder, so whatever is found there afterwards was left by the test.
// The folder is a member and thus created before SetUp changes the variable.
class TemporaryCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        m_oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_tmp.path().toUtf8());
    }
    void TearDown() override
    {
        // A null value means the variable was unset, which differs from set but empty, so it is
        // removed again rather than set to "".
        if (m_oldTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_oldTmp);
    }
    QStringList leftovers() const
    {
        // Hidden entries and folders count too, so a leftover with a dot name or an empty folder
        // is also caught.
        return QDir(m_tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    QTemporaryDir m_tmp;
    QByteArray m_oldTmp;
};

TEST_F(TemporaryCopy, LivesExactlyAsLongAsItsProfile)
{
    TwoPieceReader reader;
    reader.bytes = fileBytes(kGhostscriptCmyk);
    {
        // The inner block ends the profile's life before the folder is checked for leftovers.
        ColorProfile profile(reader);
        EXPECT_TRUE(profile.isTemporaryCopy());
        // A temporary copy has no name of its own, so its name is the full path.
        EXPECT_EQ(profile.name(), profile.path());
        const QFileInfo file(profile.path().qstring());
        ASSERT_TRUE(file.exists());
        EXPECT_EQ(fileBytes(file.filePath()), reader.bytes);
        EXPECT_EQ(file.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther), 0);
        struct stat folder {};
        ASSERT_EQ(::stat(QFile::encodeName(file.path()).constData(), &folder), 0);
        // The mask drops the file type bits that st_mode also holds, leaving the permissions:
        // access for the owner alone.
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
        // Dropping the last component of the folder's path must give the temporary folder, so the
        // copy sits in a folder of its own directly below it.
        EXPECT_EQ(file.path().section('/', 0, -2), m_tmp.path());
        EXPECT_FALSE(profile.GetDescriptions()[0].IsEmpty());
    }
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(TemporaryCopy, AReaderFailingHalfWayLeavesNone)
{
    TwoPieceReader reader;
    reader.bytes = fileBytes(kGhostscriptCmyk);
    reader.fail = true;
    // The exception leaves the constructor, so no finished profile exists whose end could remove
    // the copy. The half-written file and its folder must go while the exception passes through.
    EXPECT_THROW(ColorProfile profile(reader), std::runtime_error);
    EXPECT_EQ(leftovers(), QStringList());
}

class DocReader : public gqvtest::StoreTest {};

TEST_F(DocReader, ReadsTheStoredProfileOnceAndPointsIntoIt)
{
    ASSERT_TRUE(document->CreateJob(path("icc.gqv"), 0, {}, false));
    const QByteArray bytes = fileBytes(kGhostscriptCmyk);
    ASSERT_TRUE(document->SetColorProfile(CString(kGhostscriptCmyk), -1));
    // The number must be the one given to SetColorProfile above.
    iccDocReader reader(*document, -1);
    uint8_t *data = nullptr;
    // With a null pointer the reader supplies the address itself, here for the first 128 bytes.
    ASSERT_EQ(reader.Read(0, &data, 128), 0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(data), 128), bytes.left(128));
    uint8_t copy[4] = {};
    uint8_t *into = copy;
    // With a pointer already set, the bytes must land in the caller's buffer. Had the reader
    // redirected `into` instead, `copy` would still hold zeros. Offset 36 is where an ICC header
    // keeps its "acsp" signature.
    ASSERT_EQ(reader.Read(36, &into, 4), 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(copy), 4), QByteArray("acsp"));
    // Starts two bytes before the end and asks for four, so the request runs past the profile.
    EXPECT_EQ(reader.Read(uint32_t(bytes.size()) - 2, &into, 4), -2);

    iccReadDesc texts;
    EXPECT_GE(hvz::iccReadProfile(reader, texts), 0);
    EXPECT_FALSE(texts.desc.empty());
    // No profile was set under -2, and reading from it gives -1, a different result from reading
    // past the end.
    iccDocReader empty(*document, -2);
    EXPECT_EQ(empty.Read(0, &data, 128), -1);
}

} // namespace
