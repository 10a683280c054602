/*
 * Checks the composites list from outside: composites go in through Set or a stored stream and are
 * read back by id, by key and by member list. The stream tests lay down a schema, a count and then
 * id and composite in turn, rewind the archive and hand it to ReadCompositesList, which replaces
 * what the list held. The other tests follow the key index and the member links as entries are set
 * again, removed or cleared.
 */
#include "model/composite/compositeslist.h"
#include "foundation/errors/myexception.h"
#include "tests/foundation/archivetesting.h"

#include <gtest/gtest.h>

namespace {

using Members = CCompositesList::Members;

CComposite composite(const char *description, const char *key = "", std::vector<CString> subjects = {})
{
    CComposite c;
    c.Description = description;
    c.Key = key;
    c.Items.includedSubjects = std::move(subjects);
    return c;
}

std::vector<std::string> texts(const std::vector<CString> &ids)
{
    std::vector<std::string> out;
    for (const CString &id : ids)
        out.push_back(id.toUtf8());
    return out;
}

using Texts = std::vector<std::string>;

TEST(CompositesList, TheWriterStoresTheEntriesInIdOrder)
{
    CCompositesList list;
    list.Set("10", composite("ten"));
    list.Set("9", composite("nine"));
    list.Set("A", composite("a"));
    // Ids do not sort as plain text, which would put "10" before "9"; here 9 comes before 10, and
    // the letter after both.
    EXPECT_EQ(texts(list.GetIds()), (Texts{"9", "10", "A"}));
    ArchiveMemory ar(4000);
    WriteCompositesList(ar, list);

    // The expected stream is built entry by entry in id order, so the comparison pins the header,
    // the count and the order, while the form of a single composite is left to WriteComposite.
    ArchiveMemory expected(4000);
    expected.WriteSchema(0x0100);
    expected.WriteDword(LONG(3));
    for (const char *id : {"9", "10", "A"}) {
        WriteId(expected, CString(id));
        WriteComposite(expected, list.GetComposite(CString(id)));
    }
    EXPECT_EQ(Hex(ar), Hex(expected));

    // Writing left the position at the end, so the archive has to be rewound before it can be
    // read.
    ar.Seek(0, STREAM_SEEK_SET);
    CCompositesList read;
    // An entry that is not in the stream shows that a read drops the earlier contents, from the
    // key index as well as from the entries.
    read.Set("old", composite("old", "OLD"));
    ReadCompositesList(ar, read);
    EXPECT_EQ(texts(read.GetIds()), (Texts{"9", "10", "A"}));
    EXPECT_EQ(read.GetComposite("10").Description, "ten");
    EXPECT_FALSE(read.Contains("old"));
    EXPECT_TRUE(read.FindByKey("OLD").IsEmpty());
}

TEST(CompositesList, ReadingAnEmptyOrRepeatedStream)
{
    // The first two bytes are schema 0x0100, low byte first, and the other four a count of zero.
    // Reading this still empties the list.
    QByteArray empty = Bytes("00 01 00 00 00 00");
    ArchiveMemory ar(empty.data(), ULONG(empty.size()));
    CCompositesList list;
    list.Set("1", composite("one"));
    ReadCompositesList(ar, list);
    EXPECT_EQ(list.GetCount(), 0);

    ArchiveMemory twice(4000);
    twice.WriteSchema(0x0100);
    // The count is of stored records, not of distinct ids: three records with "5" twice leave two
    // entries, and the later "5" wins along with its members.
    twice.WriteDword(LONG(3));
    WriteId(twice, "5");
    WriteComposite(twice, composite("first"));
    WriteId(twice, "6");
    WriteComposite(twice, composite("other"));
    WriteId(twice, "5");
    WriteComposite(twice, composite("second", "", {"S1"}));
    twice.Seek(0, STREAM_SEEK_SET);
    ReadCompositesList(twice, list);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetComposite("5").Description, "second");
    EXPECT_EQ(texts(list.GetMembers("5", Members::IncludedSubjects)), Texts{"S1"});

    // Schema 0x0200 is refused even though the count of zero promises nothing to read.
    QByteArray wrong = Bytes("00 02 00 00 00 00");
    ArchiveMemory wrongAr(wrong.data(), ULONG(wrong.size()));
    EXPECT_THROW(ReadCompositesList(wrongAr, list), Archive::BadSchema);
}

TEST(CompositesList, AFailedReadKeepsTheEntriesReadBeforeIt)
{
    ArchiveMemory ar(4000);
    ar.WriteSchema(0x0100);
    ar.WriteDword(LONG(2));
    WriteId(ar, "1");
    WriteComposite(ar, composite("one", "K"));
    WriteId(ar, "2");
    // This schema stands where the second composite should begin, so the read fails after "1" has
    // been stored in full, its key included.
    ar.WriteSchema(0x0A00);
    ar.Seek(0, STREAM_SEEK_SET);
    CCompositesList list;
    EXPECT_THROW(ReadCompositesList(ar, list), Archive::BadSchema);
    EXPECT_EQ(texts(list.GetIds()), Texts{"1"});
    EXPECT_EQ(list.FindByKey("K"), "1");
}

TEST(CompositesList, AChangedKeyMovesInTheKeyIndex)
{
    CCompositesList list;
    list.Set("1", composite("one", "old"));
    EXPECT_EQ(list.FindByKey("old"), "1");
    EXPECT_TRUE(list.FindByKey("OLD").IsEmpty()); // case-sensitive
    list.Set("1", composite("one", "new"));
    EXPECT_EQ(list.FindByKey("new"), "1");
    EXPECT_TRUE(list.FindByKey("old").IsEmpty());
    // An empty key takes the composite out of the key index and leaves no entry for the old key.
    list.Set("1", composite("one", ""));
    EXPECT_TRUE(list.FindByKey("new").IsEmpty());
}

TEST(CompositesList, ASharedKeyStaysWithTheFirstComposite)
{
    CCompositesList list;
    list.Set("1", composite("one", "K"));
    list.Set("2", composite("two", "K"));
    EXPECT_EQ(list.FindByKey("K"), "1");
    // Removing the composite that does not hold the key leaves the key with the one that does.
    list.Remove("2");
    EXPECT_EQ(list.FindByKey("K"), "1");
    list.Remove("1");
    EXPECT_TRUE(list.FindByKey("K").IsEmpty());

    list.Set("3", composite("three", "K"));
    list.Clear();
    EXPECT_TRUE(list.FindByKey("K").IsEmpty());
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(list.GetMembers("3", Members::IncludedSubjects).empty());
}

TEST(CompositesList, MemberLinksFollowTheListsByDifference)
{
    CCompositesList list;
    CComposite c = composite("c", "", {"S1", "S2", "S3"});
    c.Items.includedFolders = {"F1"};
    c.Items.excludedFolders = {"F2"};
    c.Items.excludedSubjects = {"S9"};
    list.Set("1", c);
    EXPECT_EQ(texts(list.GetMembers("1", Members::IncludedSubjects)), (Texts{"S1", "S2", "S3"}));
    EXPECT_EQ(texts(list.GetMembers("1", Members::IncludedFolders)), Texts{"F1"});
    EXPECT_EQ(texts(list.GetMembers("1", Members::ExcludedFolders)), Texts{"F2"});
    EXPECT_EQ(texts(list.GetMembers("1", Members::ExcludedSubjects)), Texts{"S9"});

    // The same three subjects in another order are no change, and the links still come back
    // sorted.
    c.Items.includedSubjects = {"S3", "S1", "S2"};
    list.Set("1", c);
    EXPECT_EQ(texts(list.GetMembers("1", Members::IncludedSubjects)), (Texts{"S1", "S2", "S3"}));

    // Against S1, S2, S3 this drops S2 and adds S4, while S1 and S3 stay.
    c.Items.includedSubjects = {"S4", "S1", "S3"};
    list.Set("1", c);
    EXPECT_EQ(texts(list.GetMembers("1", Members::IncludedSubjects)), (Texts{"S1", "S3", "S4"}));

    c.Items.includedSubjects = {"s1", "S3", "S4"}; // members compare case-sensitively
    list.Set("1", c);
    // The lower-case "s1" is a new member in place of "S1", and it sorts after the capitals.
    EXPECT_EQ(texts(list.GetMembers("1", Members::IncludedSubjects)), (Texts{"S3", "S4", "s1"}));

    // "S3" now belongs to both composites, so removing "1" must take away only its own links.
    list.Set("2", composite("other", "", {"S3"}));
    list.Remove("1");
    EXPECT_TRUE(list.GetMembers("1", Members::IncludedSubjects).empty());
    EXPECT_TRUE(list.GetMembers("1", Members::ExcludedFolders).empty());
    EXPECT_EQ(texts(list.GetMembers("2", Members::IncludedSubjects)), Texts{"S3"});
}

TEST(CompositesList, ReplacingKeepsThePlaceAndThesecondIds)
{
    CCompositesList list;
    CComposite c = composite("c");
    c.Items.secondIds = {"S2", "S1"};
    list.Set("1", c);
    // The second ids were given as S2, S1 and are compared as a set, so their order does not
    // matter.
    EXPECT_EQ(list.GetSecondIdSet("1"), (CIdSet{"S1", "S2"}));
    c.Description = "changed";
    c.Versions.SetFurther({{"v", CCompositeVersion()}});
    list.Set("1", c);
    EXPECT_EQ(list.GetComposite("1").Description, "changed");
    EXPECT_EQ(list.GetComposite("1").Versions.GetFurtherCount(), 1);
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(CompositesList, AnAbsentIdIsAnInvalidArgument)
{
    CCompositesList list;
    list.Set("1", composite("one", "K", {"S1"}));
    // These three calls throw for an unknown id. GetMembers is not among them because it answers
    // with an empty list, as the last check shows.
    for (const std::function<void()> &f : std::vector<std::function<void()>>{
             [&] { list.GetComposite("2"); }, [&] { list.GetSecondIdSet("2"); }, [&] { list.Remove("2"); }}) {
        try {
            f();
            ADD_FAILURE() << "no exception";
        } catch (const CMyException &e) {
            EXPECT_EQ(e.GetResult(), E_INVALIDARG);
            EXPECT_NE(std::string(e.what()).find("compositeslist"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(texts(list.GetMembers("1", Members::IncludedSubjects)), Texts{"S1"});
    EXPECT_TRUE(list.GetMembers("2", Members::IncludedSubjects).empty());
}

} // namespace

TEST(CompositesList, CompositesOfEqualIdsAreKeptAndReported)
{
    // Two composites stored under "7" and "07", as the list's stored form puts them.
    ArchiveMemory stored(4000);
    stored.WriteSchema(0x0100);
    stored.WriteDword(LONG(2));
    WriteId(stored, "7");
    WriteComposite(stored, composite("seven", "", {"S1"}));
    WriteId(stored, "07");
    WriteComposite(stored, composite("oh-seven", "K"));
    stored.Seek(0, STREAM_SEEK_SET);

    CCompositesList list;
    DuplicateIdsReport report;
    ReadCompositesList(stored, list, &report);
    ASSERT_EQ(report.Lists().size(), 1u);
    EXPECT_EQ(texts(report.Lists()[0].ids), Texts{"07"});
    // "7" and "07" count as the same id, so looking up "07" reaches the entry stored first, while
    // the key of the second entry still leads to "07".
    EXPECT_EQ(list.GetComposite("07").Description, "seven");
    EXPECT_EQ(list.FindByKey("K"), "07");
    // Writing gives back the very bytes that were read, so both entries keep their own spelling
    // and their order.
    EXPECT_EQ(Written([&](Archive &ar) { WriteCompositesList(ar, list); }), Hex(stored));
}
