/*
 * Checks a single group's stored form and the list that holds groups by page id. Group tests write
 * a group, compare or decode the bytes, and read them back, both into new groups and into used
 * ones. List tests change pages and then ask the lookups by name, key and image, which have to
 * follow every change. The remaining list tests cover storage order, equal ids and input that
 * breaks off. Expected bytes are hex text, where a schema word has its version in the second byte.
 */
#include "model/groups/groupslist.h"
#include "foundation/errors/myexception.h"
#include "tests/model/recordtesting.h"

#include <gtest/gtest.h>

namespace {

using Ids = std::vector<CString>;

// A schema word of version 1 followed by a 32-bit count of 0, the form of a list without entries.
const std::string EmptyPart = "00 01 00 00 00 00";

CGroup Group(const char *description, const char *key, std::initializer_list<const char *> images)
{
    CGroup group;
    group.Description = description;
    group.Key = key;
    // Inserting at the current count appends, so the images keep the order given.
    for (const char *image : images)
        group.Images.Insert(group.Images.GetCount(), {image, "", ""});
    return group;
}

std::string WrittenGroup(const CGroup &group)
{
    return Written([&](Archive &ar) { WriteGroup(ar, group); });
}

} // namespace

TEST(Group, WriterChoosesTheLowestSchema)
{
    // Schemas 1 to 3 share the early layout, 4 and 5 the late one. After its schema, the late
    // layout has images, names, a 32-bit number, details and the base version.
    const std::string early = " 00 " + EmptyPart + " " + EmptyPart + " 00 01 00 00 00 00 00 " + EmptyValues;
    const std::string late = " " + EmptyPart + " " + EmptyPart + " 00 00 00 00 " + EmptyValues + " 00 00 01 00";
    // The copies record with nothing set: a schema word, a 32-bit number, two 16-bit numbers and
    // another 32-bit number, 14 bytes in total.
    const std::string noCopies = " 00 01 00 00 00 00 00 00 00 00 00 00 00 00";

    // Each group sets the field that forces its schema: copies need 2, a key 3, an excluded base
    // version 4 and a description 5. The excluded group also has the key, which shows that the key
    // still comes last in the late layout.
    CGroup copies;
    copies.Copies.CopiesFrom = 3;
    copies.Copies.ExplicitCopies = 2;
    CGroup keyed;
    keyed.Key = "K";
    CGroup excluded = keyed;
    excluded.Versions.base.ExcludeOnline = true;
    CGroup described;
    described.Description = "D";

    struct Case {
        const char *what;
        CGroup group;
        std::string hex;
    } cases[] = {
        {"empty", CGroup(), "00 01" + early},
        {"copies", copies, "00 02" + early + " 00 01 03 00 00 00 02 00 00 00 00 00 00 00"},
        {"key", keyed, "00 03" + early + noCopies + " 01 4B"},
        {"base excluded", excluded, "00 04" + late + " 01 00 00 00 00 00 00 00" + noCopies + " 01 4B"},
        {"description", described, "00 05 01 44 00" + late + " 00 00 00 00 00 00 00 00" + noCopies + " 00"},
    };
    // Writing the group that was read must give the same bytes, which also covers the fields not
    // compared one by one.
    for (const Case &c : cases) {
        EXPECT_EQ(WrittenGroup(c.group), c.hex) << c.what;
        CGroup back;
        ReadHex(c.hex, back, ReadGroup);
        EXPECT_EQ(back.Key, c.group.Key) << c.what;
        EXPECT_EQ(back.Description, c.group.Description) << c.what;
        EXPECT_EQ(back.Copies.CopiesFrom, c.group.Copies.CopiesFrom) << c.what;
        EXPECT_EQ(back.Versions.base.ExcludeOnline, c.group.Versions.base.ExcludeOnline) << c.what;
        EXPECT_EQ(WrittenGroup(back), c.hex) << c.what;
    }
}

TEST(Group, VersionsAndImages)
{
    CGroup group;
    group.SubType = "S";
    group.Versions.base.NameFormat = "F";
    group.Versions.base.PageLayout = "P";
    // The base version's code is left out of the stored form, so it must read back empty.
    group.Versions.base.Code = "not stored";
    for (const char *code : {"A", "B", "C"})
        group.Versions.AddVersion({code, "d", "T", "N", true});
    group.Images = Group("", "", {"9", "3"}).Images;
    group.Names.AddRow("r", 0);
    group.Details.Set("f", Variant(int32_t(1)));
    group.Reserved = 4;

    CGroup back;
    ReadHex(WrittenGroup(group), back, ReadGroup);
    // Versions get ids 1, 2 and 3 in the order they are read. The third value passed to AddVersion
    // is the page layout, hence "T" below.
    EXPECT_EQ(back.Versions.GetOrder(), (std::vector<LONG>{1, 2, 3}));
    EXPECT_EQ(back.Versions.GetVersion(2).Code, "B");
    EXPECT_EQ(back.Versions.GetVersion(3).PageLayout, "T");
    EXPECT_TRUE(back.Versions.GetVersion(1).ExcludeOnline);
    EXPECT_EQ(back.Versions.base.Code, "");
    EXPECT_EQ(back.Versions.base.NameFormat, "F");
    EXPECT_EQ(back.Versions.base.PageLayout, "P");
    EXPECT_EQ(back.SubType, "S");
    EXPECT_EQ(back.Images.GetImageIDs(), (Ids{"9", "3"}));
    // The primary image is the first in the list, not the one with the lowest id.
    EXPECT_EQ(back.Images.GetPrimary().ImageID, "9");
    EXPECT_EQ(back.Names.GetRow(0).Description, "r");
    EXPECT_EQ(back.Details.Get("f").lVal, 1);
    EXPECT_EQ(back.Reserved, 4);
}

TEST(Group, ReadingIntoAUsedGroupGivesWhatANewOneGets)
{
    // Fills many fields, so that whatever a stored form does not mention would show up as a
    // leftover after reading.
    CGroup used = Group("old", "OLD", {"1", "2"});
    used.SubType = "S";
    used.Versions.base.Code = "c";
    used.Versions.base.ExcludeOnline = true;
    used.Versions.AddVersion({"A", "d", "T", "N", true});
    used.Copies.CopiesFrom = 2;
    used.Names.AddRow("r", 0);
    used.Details.Set("f", Variant(int32_t(1)));
    used.Reserved = 4;

    CGroup keyed = Group("", "K", {"9"});
    CGroup versioned = Group("", "", {"9"});
    versioned.Versions.AddVersion({"B", "", "", "", false});
    // The stored groups use different schemas, and a layout without a place for a field must still
    // reset that field.
    for (const CGroup &stored : {Group("", "", {"9"}), keyed, versioned, Group("D", "", {})}) {
        const std::string hex = WrittenGroup(stored);
        // The first five characters are the schema bytes, such as "00 03" for the keyed group,
        // enough to name the failing case.
        SCOPED_TRACE(hex.substr(0, 5));
        CGroup fresh, read = used;
        ReadHex(hex, fresh, ReadGroup);
        ReadHex(hex, read, ReadGroup);
        EXPECT_EQ(WrittenGroup(read), hex);
        EXPECT_EQ(read.Versions.GetOrder(), fresh.Versions.GetOrder());
        // The bytes cannot show a leftover here, because the base code is not stored; it is
        // compared with the newly made group instead.
        EXPECT_EQ(read.Versions.base.Code, fresh.Versions.base.Code);
        EXPECT_EQ(read.SubType, fresh.SubType);
    }
}

TEST(Group, SchemaWords)
{
    // Only whole versions are group schemas; the copies record looks at its high byte only.
    const std::string early = " 00 " + EmptyPart + " " + EmptyPart + " 00 01 00 00 00 00 00 " + EmptyValues;
    CGroup group;
    // Read as a little-endian word this is 0x0401: version 4 with a low byte that is not zero,
    // which a group refuses.
    QByteArray refused = Bytes("01 04");
    ArchiveMemory ar(refused.data(), ULONG(refused.size()));
    EXPECT_THROW(ReadGroup(ar, group), Archive::BadSchema);
    // Version 6 is one above the highest a group is written with.
    QByteArray six = Bytes("00 06");
    ArchiveMemory sixAr(six.data(), ULONG(six.size()));
    EXPECT_THROW(ReadGroup(sixAr, group), Archive::BadSchema);

    // FF 01 is accepted as the schema of the copies record. After it come 1 as a 32-bit number, 2
    // and 3 as 16-bit numbers, and 4 as a 32-bit number.
    ReadHex("00 02" + early + " FF 01 01 00 00 00 02 00 03 00 04 00 00 00", group, ReadGroup);
    EXPECT_EQ(group.Copies.ExplicitCopies, 2);
    EXPECT_EQ(group.Copies.ExtraCopies, 3);
    EXPECT_EQ(group.Copies.Reserved, 4);

    QByteArray images = Bytes("00 02 00 00 00 00");
    ArchiveMemory imagesAr(images.data(), ULONG(images.size()));
    CGroupImages list;
    EXPECT_THROW(ReadGroupImages(imagesAr, list), Archive::BadSchema);
}

TEST(GroupsList, UpdatesReindexWhatDiffers)
{
    CGroupsList list;
    list.AddOrUpdate("1", Group("Class 5", "K1", {"A", "B"}));
    list.AddOrUpdate("2", Group("Class 5", "K2", {"B"}));

    // Page 1 changes its name, its key and one image. A must lose the page, C must gain it, and B
    // keeps both pages because page 1 still uses it.
    list.AddOrUpdate("1", Group("Class 6", "K3", {"B", "C"}));
    EXPECT_EQ(list.FindByName("Class 5"), Ids{"2"});
    EXPECT_EQ(list.FindByName("Class 6"), Ids{"1"});
    EXPECT_EQ(list.FindByKey("K1"), "");
    EXPECT_EQ(list.FindByKey("K3"), "1");
    EXPECT_EQ(list.FindByKey("k3"), ""); // case-sensitive
    EXPECT_EQ(list.GetImagePages("A"), Ids{});
    EXPECT_EQ(list.GetImagePages("B"), (Ids{"1", "2"}));
    EXPECT_EQ(list.GetImagePages("C"), Ids{"1"});
    EXPECT_EQ(list.GetPageImages("1"), (Ids{"B", "C"}));
    EXPECT_EQ(list.GetGroup("1").Description, "Class 6");

    // This update also drops image B from page 1, so B has no pages left once page 2 is removed
    // below.
    list.AddOrUpdate("1", Group("Class 6", "", {"C"})); // key taken away
    EXPECT_EQ(list.FindByKey("K3"), "");
    EXPECT_EQ(list.FindByName("Class 6"), Ids{"1"});

    list.Remove("2");
    EXPECT_EQ(list.FindByName("Class 5"), Ids{});
    EXPECT_EQ(list.FindByKey("K2"), "");
    EXPECT_EQ(list.GetImagePages("B"), Ids{});
    // Page 2 is already gone, so removing it again and fetching it must both fail with
    // E_INVALIDARG.
    for (const auto &f : std::vector<std::function<void()>>{[&] { list.Remove("2"); }, [&] { list.GetGroup("2"); }}) {
        try {
            f();
            ADD_FAILURE() << "no error";
        } catch (const CMyException &e) {
            EXPECT_EQ(e.GetResult(), E_INVALIDARG);
        }
    }

    // Image C still belongs to page 1 here, so the empty answer below shows that the image lookup
    // is cleared along with the pages.
    list.Clear();
    EXPECT_EQ(list.Ids(), Ids{});
    EXPECT_EQ(list.GetImagePages("C"), Ids{});
}

TEST(GroupsList, ASharedKeyStaysWithTheFirstPage)
{
    struct Case {
        const char *what;
        std::function<void(CGroupsList &)> change;
        // The id expected for key "K" after the change; empty when the key finds no page.
        const char *owner;
    };
    // Changes to the second page must not disturb the first page's hold on the key. When the first
    // page gives the key up, the second does not take it over, although it still has "K".
    const Case cases[] = {
        {"nothing", [](CGroupsList &) {}, "1"},
        {"the second removed", [](CGroupsList &l) { l.Remove("2"); }, "1"},
        {"the second re-keyed", [](CGroupsList &l) { l.AddOrUpdate("2", Group("", "L", {})); }, "1"},
        {"the second's key taken away", [](CGroupsList &l) { l.AddOrUpdate("2", Group("", "", {})); }, "1"},
        {"the first removed", [](CGroupsList &l) { l.Remove("1"); }, ""},
        {"the first re-keyed", [](CGroupsList &l) { l.AddOrUpdate("1", Group("", "L", {})); }, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CGroupsList list;
        list.AddOrUpdate("1", Group("", "K", {}));
        list.AddOrUpdate("2", Group("", "K", {}));
        c.change(list);
        EXPECT_EQ(list.FindByKey("K"), c.owner);
    }
}

TEST(GroupsList, PagesOfEqualIdsAreKeptAndReported)
{
    CGroupsList list;
    list.AddOrUpdate("7", Group("seven", "", {"A"}));
    // In this hex form six bytes take 17 characters, 12 digits and 5 spaces. That is the schema
    // and count at the start, so substr(17) below leaves the page with its leading space.
    const std::string seven = Written([&](Archive &ar) { WriteGroups(ar, list); });
    const std::string ohSeven = Written([&](Archive &ar) {
        CGroupsList other;
        other.AddOrUpdate("07", Group("oh-seven", "", {}));
        WriteGroups(ar, other);
    });
    // Both lists hold one page: join their pages under a count of 2.
    const std::string stored = "00 01 02 00 00 00" + seven.substr(17) + ohSeven.substr(17);

    CGroupsList read;
    // Collects the ids that repeat an earlier one; "7" and "07" count as equal, and the later "07"
    // is reported.
    DuplicateIdsReport report;
    ReadHex(stored, read, [&](Archive &ar, CGroupsList &l) { ReadGroups(ar, l, &report); });
    ASSERT_EQ(report.Lists().size(), 1u);
    EXPECT_EQ(report.Lists()[0].ids, Ids{"07"});
    // A lookup by "07" finds the first of the equal pages, the one stored as "7".
    EXPECT_EQ(read.GetGroup("07").Description, "seven");
    EXPECT_EQ(read.FindByName("oh-seven"), Ids{"07"});
    // Both pages must survive with their own spelling of the id, so writing gives back the same
    // bytes.
    EXPECT_EQ(Written([&](Archive &ar) { WriteGroups(ar, read); }), stored);
}

TEST(GroupsList, StoredInIdOrder)
{
    CGroupsList list;
    // Added in reverse on purpose: ids are ordered as numbers, so 9 comes before 10, while plain
    // text order would put "10" first.
    list.AddOrUpdate("10", Group("", "", {}));
    list.AddOrUpdate("9", Group("", "", {"A"}));
    const std::string early = " 00 " + EmptyPart + " " + EmptyPart + " 00 01 00 00 00 00 00 " + EmptyValues;
    // The header counts 2 pages. Each page is its id, 00 01 01 39 for "9" and 00 01 02 31 30 for
    // "10", followed by its group in schema 1.
    const std::string hex = "00 01 02 00 00 00"
                            " 00 01 01 39 00 01 00 00 01 01 00 00 00 00 01 00 01 01 41 00 00 01 00 " +
                            EmptyPart + " 00 01 00 00 00 00 00 " + EmptyValues + " 00 01 02 31 30 00 01" + early;
    EXPECT_EQ(Written([&](Archive &ar) { WriteGroups(ar, list); }), hex);

    CGroupsList back;
    // This page and its key must be gone after reading, as the read replaces the whole list.
    back.AddOrUpdate("old", Group("", "K", {}));
    ReadHex(hex, back, [](Archive &ar, auto &l) { ReadGroups(ar, l); });
    EXPECT_EQ(back.Ids(), (Ids{"9", "10"}));
    EXPECT_EQ(back.FindByKey("K"), "");
    EXPECT_EQ(back.GetImagePages("A"), Ids{"9"});

    // A failing page is dropped; the pages before it stay.
    QByteArray cut = Bytes(hex.substr(0, hex.size() - 6));
    // Cutting six characters takes off two bytes, so the input ends inside page 10 after page 9
    // has been read in full.
    ArchiveMemory ar(cut.data(), ULONG(cut.size()));
    EXPECT_THROW(ReadGroups(ar, back), Archive::EndOfFile);
    EXPECT_EQ(back.Ids(), Ids{"9"});
}

TEST(Group, StoredFormAsPythonDecodesIt)
{
    CGroup group;
    group.Key = "KEY";
    group.Images.Insert(0, {"img", "first", "res"});
    group.Names.AddRow("Back", 1);
    CGroupNames::POSITION subject;
    subject.Type = CGroupNames::POSITION::TypeSubject;
    subject.SubjectKey = "s1";
    subject.Text = "not stored";
    subject.Prefix = "Dr ";
    group.Names.AddPosition(0, subject);
    group.Reserved = 9;
    group.Versions.base.NameFormat = "{name}";
    group.Versions.base.PageLayout = "L0";
    group.Versions.AddVersion({"V1", "one", "L1", "F1", true});
    group.Versions.AddVersion({"V2", "two", "L2", "F2", false});
    // V2 had id 2. Ids are not part of the stored form, so it is numbered from 1 when read back.
    group.Versions.RemoveVersion(1);
    group.Copies = {3, 4, -2, 7};

    ArchiveMemory ar(4000);
    WriteGroup(ar, group);
    // Names the kind of each field in the order WriteGroup writes them. The numbers used below are
    // positions in this list, so adding or removing a field shifts those after it.
    const QStringList kinds = {"schema",                                               // group 0x0400
                               "schema", "int32",  "schema", "id",     "string", "id", // images
                               "schema", "int32",  "schema", "string", "int32",  "int32",
                               "schema", "int32",  "id",     "string", "string", // names
                               "int32",  "schema", "int32",                      // details
                               "string", "id",     "int32",  "dword",  "string", "string",
                               "string", "id",     "int32",                                 // base, one version
                               "schema", "int32",  "word",   "word",   "int32",  "string"}; // copies, key
    const QJsonArray values = DecodeWithPython(ar, kinds);
    ASSERT_EQ(values.size(), kinds.size());
    // An id decodes to an object with its text inside, a string to a plain value; this reads
    // either.
    const auto text = [&](int i) { return values[i].isObject() ? values[i]["text"].toString() : values[i].toString(); };
    EXPECT_EQ(values[0].toInt(), 0x0400);
    EXPECT_EQ(values[2].toInt(), 1);
    EXPECT_EQ(text(4), "img");
    EXPECT_EQ(text(5), "first");
    EXPECT_EQ(text(6), "res");
    EXPECT_EQ(text(10), "Back");
    EXPECT_EQ(values[11].toInt(), 1);
    // The subject place has a prefix, so it is stored as version 2.
    EXPECT_EQ(values[13].toInt(), 0x0200);
    EXPECT_EQ(values[14].toInt(), 2);
    EXPECT_EQ(text(15), "s1");
    EXPECT_EQ(text(16), "Dr ");
    EXPECT_EQ(values[18].toInt(), 9);
    EXPECT_EQ(text(21), "{name}");
    EXPECT_EQ(text(22), "L0");
    EXPECT_EQ(values[23].toInt(), 0);
    EXPECT_EQ(values[24].toInt(), 1);
    EXPECT_EQ(text(25), "V2");
    EXPECT_EQ(text(26), "two");
    // The name format is stored before the page layout, the reverse of the order AddVersion takes
    // them in.
    EXPECT_EQ(text(27), "F2");
    EXPECT_EQ(text(28), "L2");
    EXPECT_EQ(values[29].toInt(), 0);
    EXPECT_EQ(values[30].toInt(), 0x0100);
    EXPECT_EQ(values[31].toInt(), 3);
    EXPECT_EQ(values[32].toInt(), 4);
    // -2 is stored in 16 bits and decoded without a sign: 65536 - 2 = 65534, or 0xFFFE. Reading it
    // back below must restore -2.
    EXPECT_EQ(values[33].toInt(), 0xFFFE);
    EXPECT_EQ(values[34].toInt(), 7);
    EXPECT_EQ(text(35), "KEY");

    // Read back, the one version gets id 1 again.
    ar.Seek(0, STREAM_SEEK_SET);
    CGroup back;
    ReadGroup(ar, back);
    EXPECT_EQ(back.Versions.GetOrder(), (std::vector<LONG>{1}));
    EXPECT_EQ(back.Versions.GetVersion(1).Code, "V2");
    EXPECT_EQ(back.Names.GetPosition(0, 0).Text, "");
    EXPECT_EQ(back.Copies.ExtraCopies, -2);
}
