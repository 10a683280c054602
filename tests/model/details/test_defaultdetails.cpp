/*
 * Checks that detail levels saved to the profile come back, what stands in for an entry that is
 * missing or does not read, and which record GetDefaultDetailLevels hands out for each kind.
 * SaveDefaultDetailFields or SetDefaultDetailFields puts the levels into the profile, and
 * InitSubjectDetailFields fills a fresh DetailLevels from it for comparison. The application
 * record and the registered database source outlive a single test, so the first-use test runs in a
 * child process and the database test registers the earlier source again when it is done.
 */
#include "detailstesting.h"
#include "model/details/defaultdetails.h"
#include "foundation/archive/archive.h"
#include "foundation/errors/myexception.h"
#include "tests/platform/settingsfixture.h"

#include <cstdlib>
#include <set>
#include <string>

using DefaultDetails = SettingsTest;

TEST_F(DefaultDetails, WithoutEntriesTheItemsGetTheSevenDefaults)
{
    DetailLevels levels;
    // Folder fields are set beforehand to show the difference between the levels: a missing items
    // entry is replaced by defaults, a missing folders entry changes nothing.
    levels.folderFields = Fields({Field("f", "Kept")});
    InitSubjectDetailFields(levels);

    const struct {
        const char *name;
        int type;
        int special;
    } expected[] = {
        {"Lastname", DetailText, SpecialLastName}, {"Firstname", DetailText, SpecialFirstName},
        {"ID", DetailText, SpecialUnique},         {"Birthdate", DetailDate, SpecialBirthdate},
        {"Email", DetailText, SpecialEmail},       {"Height", DetailText, SpecialHeight},
        {"Sort", DetailText, SpecialSort},
    };
    // A wrong count has to stop the test here, because GetAt in the loop throws for a position
    // past the end.
    ASSERT_EQ(levels.itemFields.GetCount(), 7);
    std::set<std::string> ids;
    for (int i = 0; i < 7; ++i) {
        const CDetailsField &field = levels.itemFields.GetAt(i);
        EXPECT_EQ(field.name, expected[i].name);
        EXPECT_EQ(field.type, expected[i].type);
        EXPECT_EQ(field.special, expected[i].special);
        EXPECT_EQ(field.scope, 2);
        EXPECT_EQ(field.id.GetLength(), 22);
        // Collecting the ids in a set shows that they differ: if two fields shared an id, fewer
        // than seven would remain.
        ids.insert(field.id.toUtf8());
    }
    EXPECT_EQ(ids.size(), 7u);
    EXPECT_EQ(levels.folderFields.GetCount(), 1); // no entry: left as it was
}

TEST_F(DefaultDetails, SavedDefaultsReadBack)
{
    DetailLevels saved;
    saved.itemFields = Fields({Field("i", "Pupil", SpecialWholeName)});
    saved.fileFields = Fields({Field("j", "Job")});
    saved.folderFields = Fields({Field("c", "Class")});
    saved.imageFields = Fields({Field("p", "Pose")});
    // The family level has no place in the profile. Its fields and tags are filled here so that
    // the checks at the end can show them coming back empty.
    saved.familyFields = Fields({Field("x", "Not stored")});
    saved.folderTags.entries[1] = {false, "@Class"};
    saved.itemTags.entries[2] = {true, ""};
    saved.imageTags.entries[3].text = "@Pose";
    saved.familyTags.entries[1].text = "not stored";
    SaveDefaultDetailFields(saved);

    DetailLevels read;
    InitSubjectDetailFields(read);
    EXPECT_EQ(read.itemFields, saved.itemFields);
    EXPECT_EQ(read.fileFields, saved.fileFields);
    EXPECT_EQ(read.folderFields, saved.folderFields);
    EXPECT_EQ(read.imageFields, saved.imageFields);
    EXPECT_EQ(read.folderTags, saved.folderTags);
    EXPECT_EQ(read.itemTags, saved.itemTags);
    EXPECT_EQ(read.imageTags, saved.imageTags);
    EXPECT_EQ(read.familyFields.GetCount(), 0);
    EXPECT_EQ(read.familyTags, CDetailsTags());
}

TEST_F(DefaultDetails, AnEntryThatDoesNotReadCountsAsMissing)
{
    // A valid start that breaks off: schema 0x0100, a count of five, then only the schema of the
    // first definition.
    const BYTE broken[] = {0x00, 0x01, 0x05, 0x00, 0x00, 0x00, 0x00, 0x01};
    ASSERT_TRUE(WriteProfileBinary(u"General\\Details", u"Items", broken, sizeof broken));
    ASSERT_TRUE(WriteProfileBinary(u"General\\Details", u"Folders", broken, sizeof broken));
    DetailLevels levels;
    levels.folderFields = Fields({Field("f", "Kept")});
    InitSubjectDetailFields(levels);
    // Both entries hold the same broken bytes, yet items fall back to the seven defaults and
    // folders keep what the caller had, just as with no entry at all.
    EXPECT_EQ(levels.itemFields.GetCount(), 7);
    EXPECT_EQ(levels.folderFields, Fields({Field("f", "Kept")}));

    CDetailsTags tags;
    tags.entries[0].text = "kept";
    // A failed read of tags reports false and leaves the caller's record untouched, so a preset
    // value survives.
    EXPECT_FALSE(ReadProfileDetailsTags(u"General\\Details", u"Items", tags));
    EXPECT_EQ(tags.entries[0].text, "kept");
}

namespace {

// Fills each level that the profile stores with something other than the built-in defaults, so
// that a match after reading cannot come from a fallback. The family level stays empty because it
// would not come back.
DetailLevels SomeLevels()
{
    DetailLevels levels;
    levels.itemFields = Fields({Field("i", "Pupil", SpecialWholeName), Field("h", "Height", SpecialHeight)});
    levels.fileFields = Fields({Field("j", "Job")});
    levels.folderFields = Fields({Field("c", "Class")});
    levels.imageFields = Fields({Field("p", "Pose")});
    levels.folderTags.entries[1] = {false, "@Class"};
    levels.itemTags.entries[0].text = "@Pupil";
    levels.imageTags.entries[2] = {true, ""};
    return levels;
}

} // namespace

TEST_F(DefaultDetails, EveryKindButTheDatabaseSharesTheApplicationRecord)
{
    // The addresses are compared, not the contents: a change made through one kind must be seen
    // through the others.
    DetailLevels &levels = GetDefaultDetailLevels(2);
    EXPECT_EQ(&GetDefaultDetailLevels(0), &levels);
    EXPECT_EQ(&GetDefaultDetailLevels(-1), &levels);
}

TEST_F(DefaultDetails, TheApplicationRecordIsReadFromTheProfileOnFirstUse)
{
    const DetailLevels saved = SomeLevels();
    SaveDefaultDetailFields(saved);
    // A process of its own, where nothing has read the record yet.
    const std::string style = ::testing::GTEST_FLAG(death_test_style);
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    // The threadsafe style starts the test program anew and runs this test up to here, so the
    // child repeats the save above and then makes the first use of the record. The result travels
    // in the exit code, since a failed expectation inside the child would not reach the parent.
    EXPECT_EXIT(
        {
            const DetailLevels &levels = GetDefaultDetailLevels(2);
            const bool same = levels.itemFields == saved.itemFields && levels.fileFields == saved.fileFields &&
                              levels.folderFields == saved.folderFields && levels.imageFields == saved.imageFields &&
                              levels.folderTags == saved.folderTags && levels.itemTags == saved.itemTags &&
                              levels.imageTags == saved.imageTags;
            std::exit(same ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    ::testing::GTEST_FLAG(death_test_style) = style;
}

TEST_F(DefaultDetails, SetDefaultDetailFieldsKeepsAndSavesTheLevels)
{
    const DetailLevels levels = SomeLevels();
    SetDefaultDetailFields(levels);

    // The record in memory must follow at once, even if an earlier test in this process has
    // already caused it to be read.
    const DetailLevels &kept = GetDefaultDetailLevels(2);
    EXPECT_EQ(kept.itemFields, levels.itemFields);
    EXPECT_EQ(kept.imageTags, levels.imageTags);

    // Reading into a fresh object shows that the levels also reached the profile and not just the
    // record in memory.
    DetailLevels read;
    InitSubjectDetailFields(read);
    EXPECT_EQ(read.itemFields, levels.itemFields);
    EXPECT_EQ(read.fileFields, levels.fileFields);
    EXPECT_EQ(read.folderFields, levels.folderFields);
    EXPECT_EQ(read.imageFields, levels.imageFields);
    EXPECT_EQ(read.folderTags, levels.folderTags);
    EXPECT_EQ(read.itemTags, levels.itemTags);
    EXPECT_EQ(read.imageTags, levels.imageTags);
}

TEST_F(DefaultDetails, TheDatabaseKindAsksTheRegisteredSource)
{
    // An empty source stands for none registered. The returned source is kept so that it can be
    // registered again at the end.
    const DatabaseDetailLevels none = RegisterDatabaseDetailLevels({});
    try {
        GetDefaultDetailLevels(1);
        ADD_FAILURE() << "no source, yet an answer";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_NOTIMPL);
    }

    DetailLevels database;
    database.itemFields = Fields({Field("d", "Database")});
    // The source refers to a local variable, so it must be replaced before this test returns.
    RegisterDatabaseDetailLevels([&database]() -> DetailLevels & { return database; });
    EXPECT_EQ(&GetDefaultDetailLevels(1), &database);
    EXPECT_NE(&GetDefaultDetailLevels(2), &database);
    RegisterDatabaseDetailLevels(none);
}

TEST_F(DefaultDetails, AFailedEncodingLeavesTheStoredValue)
{
    const CDetailsFields fields = Fields({Field("a", "Pupil"), Field("b", "Class")});
    CDetailsTags tags;
    tags.entries[1].text = "@<Pupil>";
    // These good values are stored first, so that the failed writes below have something they
    // could damage.
    ASSERT_TRUE(WriteProfileDetailsFields(u"General\\Details", u"Items", fields));
    ASSERT_TRUE(WriteProfileDetailsTags(u"General\\Details", u"ItemTags", tags));

    // An encoder that fails part way, after the start of a longer list and of a tag record.
    const CDetailsFields longer = Fields({Field("c", "Other"), Field("d", "Longer"), Field("e", "List")});
    // This writes a complete list of three before it throws. If the bytes went to the profile as
    // they were produced, the stored list of two would be lost.
    const auto failingFields = [&](Archive &ar) {
        WriteDetailsFields(ar, longer);
        throw CMyException(E_FAIL, "E_FAIL", __FILE__, __LINE__);
    };
    const auto failingTags = [&](Archive &ar) {
        ar.WriteSchema(0x0100);
        throw CMyException(E_FAIL, "E_FAIL", __FILE__, __LINE__);
    };
    // The encoder's exception does not reach the caller; it comes out as false.
    EXPECT_FALSE(WriteProfileArchive(u"General\\Details", u"Items", failingFields));
    EXPECT_FALSE(WriteProfileArchive(u"General\\Details", u"ItemTags", failingTags));

    CDetailsFields readFields;
    CDetailsTags readTags;
    EXPECT_TRUE(ReadProfileDetailsFields(u"General\\Details", u"Items", readFields));
    EXPECT_TRUE(ReadProfileDetailsTags(u"General\\Details", u"ItemTags", readTags));
    EXPECT_EQ(readFields, fields);
    EXPECT_EQ(readTags, tags);
}
