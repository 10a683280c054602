#include "detailstesting.h"
#include "model/details/defaultdetails.h"
#include "tests/platform/settingsfixture.h"

#include <set>

using DefaultDetails = SettingsTest;

TEST_F(DefaultDetails, WithoutEntriesTheItemsGetTheSevenDefaults)
{
    DetailLevels levels;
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
    ASSERT_EQ(levels.itemFields.GetCount(), 7);
    std::set<std::string> ids;
    for (int i = 0; i < 7; ++i) {
        const CDetailsField &field = levels.itemFields.GetAt(i);
        EXPECT_EQ(field.name, expected[i].name);
        EXPECT_EQ(field.type, expected[i].type);
        EXPECT_EQ(field.special, expected[i].special);
        EXPECT_EQ(field.scope, 2);
        EXPECT_EQ(field.id.GetLength(), 22);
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
    const BYTE broken[] = {0x00, 0x01, 0x05, 0x00, 0x00, 0x00, 0x00, 0x01};
    ASSERT_TRUE(WriteProfileBinary(u"General\\Details", u"Items", broken, sizeof broken));
    ASSERT_TRUE(WriteProfileBinary(u"General\\Details", u"Folders", broken, sizeof broken));
    DetailLevels levels;
    levels.folderFields = Fields({Field("f", "Kept")});
    InitSubjectDetailFields(levels);
    EXPECT_EQ(levels.itemFields.GetCount(), 7);
    EXPECT_EQ(levels.folderFields, Fields({Field("f", "Kept")}));

    CDetailsTags tags;
    tags.entries[0].text = "kept";
    EXPECT_FALSE(ReadProfileDetailsTags(u"General\\Details", u"Items", tags));
    EXPECT_EQ(tags.entries[0].text, "kept");
}
