/*
 * Feeds layout XML to DesignCompoundLayoutFile from fixture files, from files written into a
 * temporary folder and from an in-memory row store, then checks the fields Read fills. Two kinds
 * of failure are kept apart: Read returns false for content it refuses and for a missing file, and
 * raises CMyException for locations it cannot take a layout from. Paper size and orientation are
 * more lenient, as text that is not understood does not fail the read. Small cases are built by
 * layoutWith, saved by write and read back through a CDesignLocation.
 */
#include "templates/designcompoundlayoutfile.h"

#include "foundation/errors/myexception.h"
#include "templates/designlocation.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

QString fixture(const char *name)
{
    return QStringLiteral(TEST_SOURCE_DIR "/fixtures/compound/") + QString::fromUtf8(name);
}

// Whether xmllint finds the file well-formed, so that only our own rules can refuse it.
bool wellFormed(const QString &file)
{
    QProcess process;
    process.start(QStringLiteral("xmllint"), QStringList{QStringLiteral("--noout"), file});
    // A program that cannot be started also ends here as false, so without xmllint TheXmlRules
    // stops at its first case instead of passing. The wait is limited to 60000 ms, one minute.
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A database row store for the reader: rows by key, in table "Layouts", column "Data".
class FakeBlobSource : public DesignBlobSource {
public:
    bool ReadBlob(const CString &table, const CString &column, const QByteArray &key, QByteArray &bytes) override
    {
        const auto row = rows.find(key);
        if (table.Compare(u"Layouts") != 0 || column.Compare(u"Data") != 0 || row == rows.end())
            return false;
        // Only a hit touches bytes. A row that exists but is empty still returns true, which lets
        // the tests tell an empty row from a missing one.
        bytes = row->second;
        return true;
    }
    std::map<QByteArray, QByteArray> rows;
};

class CompoundLayoutFileTest : public ::testing::Test {
protected:
    // A layout file in the temporary folder; its path.
    QString write(const QString &name, const QByteArray &xml)
    {
        const QString path = dir.filePath(name);
        // The name may hold a folder, as in "in/layout.cmp", and QFile does not create parent
        // folders itself.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns a QString. WriteOnly truncates, so cases can reuse one name; the
        // destructor of f closes the file before the caller reads it.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml);
        return path;
    }

    // Both arguments are pasted in as they are, with no escaping, so callers must pass text that
    // is already valid inside XML. Without layouts the result has no component at all, which Read
    // accepts.
    static QByteArray layoutWith(const QByteArray &attributes, const QByteArray &layouts = QByteArray())
    {
        return "<QuorvaneDesign Type=\"CompoundLayout\"><CompoundLayout " + attributes + ">" + layouts +
               "</CompoundLayout></QuorvaneDesign>";
    }

    QTemporaryDir dir;
};

TEST_F(CompoundLayoutFileTest, TheXmlRules)
{
    const struct {
        const char *file;
        bool valid;
    } cases[] = {
        {"valid.cmp", true},
        {"lowercase.cmp", true},
        {"empty-layout.cmp", true},
        {"declared-prefix.cmp", true}, // a namespace declared, but no name in it
        {"root-second-attribute.cmp", false},
        {"wrong-type.cmp", false},
        {"cutafter-true.cmp", false},
        {"cutafter-spaced.cmp", false},
        {"text-content.cmp", false},
        {"cdata-content.cmp", false},
        {"default-namespace.cmp", false},
        {"prefixed-attribute.cmp", false},
        {"second-compoundlayout.cmp", false},
        {"no-compoundlayout.cmp", false},
        {"unknown-attribute.cmp", false},
        {"repeated-attribute.cmp", false},
        {"layout-third-attribute.cmp", false},
        {"element-in-layout.cmp", false},
        {"skipped-entity.cmp", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // A file that is not well-formed would be refused for that reason alone, and the case
        // would prove nothing about its own rule. ASSERT leaves the whole test, not just this
        // case.
        ASSERT_TRUE(wellFormed(fixture(c.file)));
        DesignCompoundLayoutFile file;
        EXPECT_EQ(file.Read(CDesignLocation(CString(fixture(c.file)))), c.valid);
        if (!c.valid) {
            EXPECT_TRUE(file.components.empty());
            EXPECT_TRUE(file.folder.IsEmpty());
        }
    }
}

TEST_F(CompoundLayoutFileTest, AValidFileFillsEveryField)
{
    DesignCompoundLayoutFile file;
    ASSERT_TRUE(file.Read(CDesignLocation(CString(fixture("valid.cmp")))));
    // The folder keeps its closing slash and the file name is held apart, so the two joined give
    // the path again.
    EXPECT_EQ(file.folder.qstring(), QStringLiteral(TEST_SOURCE_DIR "/fixtures/compound/"));
    EXPECT_EQ(file.fileName.qstring(), QStringLiteral("valid.cmp"));
    EXPECT_EQ(file.description.qstring(), QStringLiteral("Café pair"));
    EXPECT_EQ(file.key.qstring(), QStringLiteral("PAIR"));
    EXPECT_EQ(file.priceCode.qstring(), QStringLiteral("P2"));
    EXPECT_EQ(file.sizeCode.qstring(), QStringLiteral("S10"));
    EXPECT_EQ(file.limitCode.qstring(), QStringLiteral("L1"));
    EXPECT_EQ(file.defaultItem.qstring(), QStringLiteral("D7"));
    // Units are 0 for inches and 1 for millimetres, as the cases of PaperSizeText show.
    EXPECT_EQ(file.paperSize.units, 0);
    EXPECT_FLOAT_EQ(file.paperSize.value, 12.5f);
    EXPECT_EQ(file.orientation, DesignCompoundLayoutFile::TopDown);
    ASSERT_EQ(file.components.size(), 2u);
    EXPECT_EQ(file.components[0].file.qstring(), QStringLiteral("first.tgt"));
    EXPECT_FALSE(file.components[0].cutAfter);
    EXPECT_EQ(file.components[1].file.qstring(), QStringLiteral("second.tgt"));
    EXPECT_TRUE(file.components[1].cutAfter); // absent: a cut after it

    DesignCompoundLayoutFile lower;
    ASSERT_TRUE(lower.Read(CDesignLocation(CString(fixture("lowercase.cmp")))));
    EXPECT_EQ(lower.paperSize.units, 1);
    EXPECT_FLOAT_EQ(lower.paperSize.value, 305.0f);
    ASSERT_EQ(lower.components.size(), 1u);
    EXPECT_EQ(lower.components[0].file.qstring(), QStringLiteral("a.tgt"));

    // Clear empties the texts and components but keeps paper and orientation.
    file.Clear();
    EXPECT_TRUE(file.description.IsEmpty() && file.limitCode.IsEmpty() && file.fileName.IsEmpty());
    EXPECT_TRUE(file.components.empty());
    EXPECT_FLOAT_EQ(file.paperSize.value, 12.5f);
    EXPECT_EQ(file.orientation, DesignCompoundLayoutFile::TopDown);
}

TEST_F(CompoundLayoutFileTest, PaperSizeText)
{
    const struct {
        const char *what;
        const char *text;
        // Set before Read, so that a unit that was kept can be told from one that was written:
        // "305" gives 0 after 0 and 1 after 1. A value of zero or less keeps the old unit even if
        // the text names another, so "-3 mm" after 0 stays 0 while "305 mm" after 0 becomes 1.
        int unitsBefore;
        int units;
        float value;
    } cases[] = {
        {"inches in capitals", "12.5 INCH", 1, 0, 12.5f},
        {"millimetres", "305 mm", 0, 1, 305},
        {"no unit keeps inches", "305", 0, 0, 305},
        {"no unit keeps millimetres", "305", 1, 1, 305},
        {"negative keeps the unit", "-3 mm", 0, 0, -3},
        {"zero keeps the unit", "0 mm", 0, 0, 0},
        {"unit without a space", "210mm", 0, 1, 210},
        {"leading white space", "  8.5   inch", 1, 0, 8.5f},
        {"exponent", "1e1 mm", 0, 1, 10},
        {"unknown unit", "20 cm", 1, 1, 20},
        {"unit must be the whole word", "20 mmx", 0, 0, 20},
        {"not a number", "wide mm", 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DesignCompoundLayoutFile file;
        file.paperSize.units = c.unitsBefore;
        const QString path = write(QStringLiteral("paper.cmp"), layoutWith("PaperSize=\"" + QByteArray(c.text) + "\""));
        // A size that makes no sense does not refuse the file: "wide mm" gives the value 0 and
        // Read still returns true.
        ASSERT_TRUE(file.Read(CDesignLocation(CString(path))));
        EXPECT_EQ(file.paperSize.units, c.units);
        EXPECT_FLOAT_EQ(file.paperSize.value, c.value);
    }
    // A file without "PaperSize" leaves the paper as it was.
    DesignCompoundLayoutFile file;
    file.paperSize = {1, 99};
    ASSERT_TRUE(file.Read(CDesignLocation(CString(write(QStringLiteral("none.cmp"), layoutWith(""))))));
    EXPECT_EQ(file.paperSize.units, 1);
    EXPECT_FLOAT_EQ(file.paperSize.value, 99);
}

TEST_F(CompoundLayoutFileTest, OrientationText)
{
    const struct {
        const char *text;
        // Orientation is 1 for TopDown and 0 for LeftRight. An unknown word keeps the value, so
        // "Vertical" gives 0 from 0 and 1 from 1. Only the first word counts and it must match
        // whole: "TopDown and then some" gives 1 from 0, while "TopDownward" leaves 0.
        int before;
        int orientation;
    } cases[] = {
        {"TopDown", 0, 1},  {"TopDown and then some", 0, 1}, {"topdown", 0, 1}, {"LeftRight", 1, 0}, {"Vertical", 0, 0},
        {"Vertical", 1, 1}, {"TopDownward", 0, 0},           {"", 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.before));
        DesignCompoundLayoutFile file;
        file.orientation = c.before;
        const QString path = write(QStringLiteral("o.cmp"), layoutWith("Orientation=\"" + QByteArray(c.text) + "\""));
        ASSERT_TRUE(file.Read(CDesignLocation(CString(path))));
        EXPECT_EQ(file.orientation, c.orientation);
    }
}

TEST_F(CompoundLayoutFileTest, ComponentsMustStayInTheLayoutsFolder)
{
    const struct {
        // Both slashes separate folders, and ".." is worked out on the text: "sub/../a.tgt"
        // becomes "a.tgt", while "sub/../../a.tgt" climbs above the folder and is refused.
        // Absolute paths and drive letters are refused as well, but two dots inside a name, as in
        // "a..b.tgt", are ordinary characters. The accepted components are not created on disk, so
        // acceptance does not depend on finding them.
        const char *file;
        const char *path; // below the layout's folder; null: the layout is refused
    } cases[] = {
        {"a.tgt", "a.tgt"},
        {"sub/a.tgt", "sub/a.tgt"},
        {"sub\\deeper\\a.tgt", "sub/deeper/a.tgt"},
        {"sub/../a.tgt", "a.tgt"},
        {"./a.tgt", "a.tgt"},
        {"a..b.tgt", "a..b.tgt"},
        {"../a.tgt", nullptr},
        {"..\\a.tgt", nullptr},
        {"sub/../../a.tgt", nullptr},
        {"/etc/passwd", nullptr},
        {"\\\\server\\share\\a.tgt", nullptr},
        {"\\a.tgt", nullptr},
        {"C:\\layouts\\a.tgt", nullptr},
        {"c:a.tgt", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // A good component comes first, so a refusal of the second has something to discard.
        const QByteArray layouts = "<Layout File=\"ok.tgt\"/><Layout File=\"" + QByteArray(c.file) + "\"/>";
        const QString path = write(QStringLiteral("in/layout.cmp"), layoutWith("Key=\"K\"", layouts));
        DesignCompoundLayoutFile file;
        const bool read = file.Read(CDesignLocation(CString(path)));
        EXPECT_EQ(read, c.path != nullptr);
        if (!read) {
            EXPECT_TRUE(file.components.empty());
            EXPECT_TRUE(file.key.IsEmpty());
            continue;
        }
        ASSERT_EQ(file.components.size(), 2u);
        EXPECT_EQ(file.ComponentPath(file.components[1]).qstring(), dir.filePath(QStringLiteral("in/")) + c.path);
    }
}

TEST_F(CompoundLayoutFileTest, LocationsAndTheirFailures)
{
    FakeBlobSource rows;
    // In a file, a path that climbs out like this one is refused; a row has no folder to leave, so
    // Read accepts it.
    rows.rows["7"] = layoutWith("Key=\"Row\"", "<Layout File=\"..\\shared\\a.tgt\"/>");
    rows.rows["8"] = QByteArray();

    // A row: no folder; file texts stay as written, for the store to resolve.
    DesignCompoundLayoutFile file;
    ASSERT_TRUE(file.Read(CDesignLocation::Database(&rows, u"Layouts", u"7", u"Data")));
    EXPECT_EQ(file.key.qstring(), QStringLiteral("Row"));
    EXPECT_TRUE(file.folder.IsEmpty());
    EXPECT_TRUE(file.fileName.IsEmpty());
    ASSERT_EQ(file.components.size(), 1u);
    EXPECT_EQ(file.ComponentPath(file.components[0]).qstring(), QStringLiteral("..\\shared\\a.tgt"));
    // An empty row is no layout.
    EXPECT_FALSE(file.Read(CDesignLocation::Database(&rows, u"Layouts", u"8", u"Data")));
    // Neither are a missing file and a file that is not XML.
    EXPECT_FALSE(file.Read(CDesignLocation(CString(dir.filePath(QStringLiteral("missing.cmp"))))));
    EXPECT_FALSE(file.Read(CDesignLocation(CString(write(QStringLiteral("plain.cmp"), "two layouts")))));

    const struct {
        const char *what;
        CDesignLocation location;
        // A missing row raises an exception although a missing file only gives false. The bytes in
        // memory hold a valid layout, so that case fails for its kind of location and not for its
        // content.
        HRESULT hr;
    } failures[] = {
        {"missing row", CDesignLocation::Database(&rows, u"Layouts", u"9", u"Data"), HRESULT(2)},
        {"bytes in memory", CDesignLocation::Bytes(layoutWith("")), E_INVALIDARG},
        {"resource", CDesignLocation::Resource(u"LAYOUT", u"a"), E_INVALIDARG},
        {"no location", CDesignLocation(), E_INVALIDARG},
        {"file without a path", CDesignLocation(CString()), E_FAIL},
    };
    for (const auto &c : failures) {
        SCOPED_TRACE(c.what);
        DesignCompoundLayoutFile filled;
        // Filled first, since on a new object the checks for emptiness below would pass even if
        // nothing were cleared.
        ASSERT_TRUE(filled.Read(CDesignLocation(CString(fixture("valid.cmp")))));
        try {
            filled.Read(c.location);
            ADD_FAILURE() << "no exception";
        } catch (const CMyException &e) {
            EXPECT_EQ(e.GetResult(), c.hr);
            EXPECT_NE(std::string(e.what()).find("designcompoundlayoutfile"), std::string::npos) << e.what();
        }
        // An exception leaves the object cleared.
        EXPECT_TRUE(filled.components.empty());
        EXPECT_TRUE(filled.description.IsEmpty());
        EXPECT_TRUE(filled.folder.IsEmpty());
    }
}

} // namespace
