// Template locations: sameness by kind (files by identity, not by name), their texts, and what
// copies and moves share.
#include "templatetest.h"

#include "templates/designlocation.h"

#include <unistd.h>

namespace {

using templatetest::WriteFile;

// Stands in for a database. The comparisons need only its address, so reading a blob simply
// reports failure.
struct FakeSource : DesignBlobSource {
    bool ReadBlob(const CString &, const CString &, const QByteArray &, QByteArray &) override { return false; }
};

TEST(DesignLocation, SamenessByKind)
{
    // Two objects of the same class, so rows with identical texts can differ in nothing but the
    // source they belong to.
    FakeSource one, two;
    const QByteArray bytes("compound");
    // Case is judged by kind: table, key and column of a row are compared without it, while
    // resource names must match letter for letter. Byte locations compare by content, not by
    // buffer.
    struct Case {
        const char *what;
        CDesignLocation a, b;
        bool same;
    } cases[] = {
        {"two empty locations", CDesignLocation(), CDesignLocation(), true},
        {"different kinds", CDesignLocation(), CDesignLocation(CString("x")), false},
        {"rows differing in case only", CDesignLocation::Database(&one, "Designs", "Key1", "Data"),
         CDesignLocation::Database(&one, "DESIGNS", "key1", "DATA"), true},
        {"rows of two sources", CDesignLocation::Database(&one, "Designs", "Key1", "Data"),
         CDesignLocation::Database(&two, "Designs", "Key1", "Data"), false},
        {"rows with other keys", CDesignLocation::Database(&one, "Designs", "Key1", "Data"),
         CDesignLocation::Database(&one, "Designs", "Key2", "Data"), false},
        {"resources alike", CDesignLocation::Resource("tgt", "Group"), CDesignLocation::Resource("tgt", "Group"), true},
        {"resources differing in case", CDesignLocation::Resource("tgt", "Group"),
         CDesignLocation::Resource("tgt", "group"), false},
        {"equal bytes", CDesignLocation::Bytes(bytes), CDesignLocation::Bytes(QByteArray("compound")), true},
        {"other bytes", CDesignLocation::Bytes(bytes), CDesignLocation::Bytes(QByteArray("compounD")), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.a.IsSame(c.b), c.same);
        // Asked both ways round, because the answer must not depend on which location does the
        // asking.
        EXPECT_EQ(c.b.IsSame(c.a), c.same);
    }
}

TEST(DesignLocation, FilesAreTheSameWhenTheyAreOneFile)
{
    QTemporaryDir dir;
    const QString upper = dir.filePath("A.tgt"), lower = dir.filePath("a.tgt"), link = dir.filePath("link.tgt");
    // This one object is compared before and after the files exist. Its answers change with the
    // disk, so identity is looked up at each comparison and not stored.
    const CDesignLocation a{CString(upper)};
    // Neither exists: the names decide, letter for letter.
    EXPECT_FALSE(a.IsSame(CDesignLocation(CString(lower))));
    // The folder "sub" does not exist; the path is tidied as text, and "sub/../A.tgt" becomes
    // "A.tgt".
    EXPECT_TRUE(a.IsSame(CDesignLocation(CString(dir.path() + "/sub/../A.tgt"))));
    WriteFile(upper, "1");
    // Needs a file system that tells case apart. On one that does not, this would overwrite the
    // first file.
    WriteFile(lower, "2");
    // A hard link gives one file two unrelated names, so only a look at the file itself can find
    // them the same.
    ASSERT_EQ(::link(QFile::encodeName(upper).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_FALSE(a.IsSame(CDesignLocation(CString(lower)))) << "two files whose names differ in case";
    EXPECT_TRUE(a.IsSame(CDesignLocation(CString(link)))) << "a second name of the same file";
    EXPECT_TRUE(a.IsSame(CDesignLocation(CString(QDir::toNativeSeparators(upper)))));
}

TEST(DesignLocation, Describe)
{
    FakeSource source;
    EXPECT_EQ(CDesignLocation(CString("/t/a.tgt")).Describe(), CString("/t/a.tgt"));
    EXPECT_EQ(CDesignLocation::Database(&source, "Designs", "7", "Data").Describe(), CString("Designs:7:Data"));
    // The resource type "tgt" does not appear in the text, so two resources that differ only in
    // type read alike.
    EXPECT_EQ(CDesignLocation::Resource("tgt", "Group").Describe(), CString("rc/Group"));
    EXPECT_EQ(CDesignLocation::Bytes("x").Describe(), CString());
    EXPECT_EQ(CDesignLocation().Describe(), CString());
}

TEST(DesignLocation, CopiesShareAndMovesEmpty)
{
    struct Resolver : DesignLocationResolver {
        CDesignLocation Resolve(const CString &) const override { return CDesignLocation(); }
    };
    CDesignLocation original = CDesignLocation::Bytes(QByteArray(1000, 'x'));
    original.resolver = std::make_shared<Resolver>();
    // Taken before the move, so it still holds the shared resolver and bytes that the later checks
    // compare with.
    const CDesignLocation copy = original;
    EXPECT_EQ(copy.resolver, original.resolver);
    // constData is needed here: data() on a non-const array would detach it and give each object
    // its own buffer.
    EXPECT_EQ(copy.bytes.constData(), original.bytes.constData()) << "the bytes are shared, not copied";

    CDesignLocation moved = std::move(original);
    EXPECT_EQ(moved.kind, CDesignLocation::KindBytes);
    EXPECT_EQ(moved.resolver, copy.resolver);
    EXPECT_TRUE(original.bytes.isEmpty()); // NOLINT(bugprone-use-after-move): the state is specified
    EXPECT_FALSE(original.resolver);
    CDesignLocation assigned;
    // Move assignment must empty its source just as move construction does, and all 1000 bytes
    // must arrive.
    assigned = std::move(moved);
    EXPECT_TRUE(moved.bytes.isEmpty());
    EXPECT_FALSE(moved.resolver);
    EXPECT_EQ(assigned.bytes.size(), 1000);
}

} // namespace
