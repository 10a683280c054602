// The group names import settings: the defaults of a fresh profile, corrections on load, and the
// stored form as python's json reader finds it in the settings file.
#include "document/importexport/groupnamesimportsettings.h"

#include "tests/platform/settingsfixture.h"

#include <gtest/gtest.h>

namespace {

// The Python script in StoredForm spells this section name out again, so the two have to change
// together.
const char16_t *const kGroupNamesSection = u"GroupNames Import";

// GetGroupNamesImportSettings() hands out one shared object, so each test resets it on the way in
// and on the way out; otherwise values set by one test would show up in the next.
class GroupNamesImportProfile : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        settings() = GroupNamesImportSettings();
    }
    void TearDown() override
    {
        settings() = GroupNamesImportSettings();
        SettingsTest::TearDown();
    }
    static GroupNamesImportSettings &settings() { return GetGroupNamesImportSettings(); }
};

TEST_F(GroupNamesImportProfile, AFreshProfileGivesTheDefaults)
{
    // Nothing has been written to the profile yet, so every value checked below comes from the
    // defaults.
    LoadGroupNamesImportSettings();
    const GroupNamesImportSettings &s = settings();
    EXPECT_EQ(s.Path, "");
    EXPECT_EQ(s.FileType, 1);
    EXPECT_EQ(s.FieldDelimiter, u',');
    EXPECT_EQ(s.FormGroup, 2);
    EXPECT_FALSE(s.FieldDelimitedTab || s.SkipFirstLine || s.HaveNamed || s.HaveRowNames);
    for (const ColumnPosition &c :
         {s.FieldItem, s.FieldRowAndPosition, s.FieldRow, s.FieldRowPosition, s.FieldNamed, s.FieldRowName})
        EXPECT_FALSE(c.IsMapped());
    EXPECT_EQ(s.UniqueField, "");
}

TEST_F(GroupNamesImportProfile, ChoicesOutOfRangeReadAsZero)
{
    // FileType accepts 0 and 1, FormGroup 0 to 2, so a stored 2 reads as 0 for the first and stays
    // 2 for the second. Values outside the range become 0, not the fresh defaults of 1 and 2.
    struct Case {
        int fileType, form;
        int readType, readForm;
    } cases[] = {{5, 3, 0, 0}, {-1, -1, 0, 0}, {0, 1, 0, 1}, {1, 0, 1, 0}, {2, 2, 0, 2}};
    for (const Case &c : cases) {
        WriteProfileInt(kGroupNamesSection, u"FileType", c.fileType);
        WriteProfileInt(kGroupNamesSection, u"FormGroup", c.form);
        LoadGroupNamesImportSettings();
        EXPECT_EQ(settings().FileType, c.readType) << c.fileType;
        EXPECT_EQ(settings().FormGroup, c.readForm) << c.form;
    }
}

TEST_F(GroupNamesImportProfile, StoredForm)
{
    // A reference to the shared object, so the changes below are what the save writes.
    GroupNamesImportSettings &s = settings();
    s.Path = u"/jobs/";
    s.FileType = 0;
    s.FieldDelimitedTab = true;
    s.FieldDelimiter = u';';
    s.SkipFirstLine = true;
    s.FormGroup = 1;
    s.HaveRowNames = true;
    // The three numbers are from, to and field#, in that order: {1, 6, 2} is stored as
    // FieldItem_From 1, FieldItem_To 6 and FieldItem_No 2.
    s.FieldItem = {1, 6, 2};
    s.FieldRowAndPosition = {7, 9, 3};
    // Parts that are 0 are not written: this gives FieldRowName_No alone, and positions left unset
    // give no values at all. Flags differ, since a false HaveNamed is stored as 0.
    s.FieldRowName = {0, 0, 4};
    s.UniqueField = u"Student ID";
    SaveGroupNamesImportSettings();
    // The script compares the whole section, so an extra value fails the test just as a missing or
    // wrong one does. The delimiter is expected as its character code, 59 for ';'.
    ASSERT_TRUE(runPython(QStringLiteral(R"(
import json, sys
doc = json.load(open(sys.argv[1]))
app = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']['keys']
values = app['GroupNames Import']['values']
def dword(v): return {'type': 'REG_DWORD', 'data': v}
def text(v): return {'type': 'REG_SZ', 'data': v}
expected = {'Path': text('/jobs/'), 'UniqueField': text('Student ID'), 'FileType': dword(0),
            'FormGroup': dword(1), 'FieldDelimitedTab': dword(1), 'SkipFirstLine': dword(1),
            'HaveNamed': dword(0), 'HaveRowNames': dword(1), 'FieldDelimiter': dword(ord(';')),
            'FieldItem_From': dword(1), 'FieldItem_To': dword(6), 'FieldItem_No': dword(2),
            'FieldRowAndPosition_From': dword(7), 'FieldRowAndPosition_To': dword(9),
            'FieldRowAndPosition_No': dword(3), 'FieldRowName_No': dword(4)}
assert values == expected, values
)")));

    // This has to be a copy: `s` refers to the shared object, which the next line resets.
    const GroupNamesImportSettings saved = s;
    // Without the reset the checks below would pass even if the load did nothing.
    s = GroupNamesImportSettings();
    LoadGroupNamesImportSettings();
    EXPECT_EQ(s.Path, saved.Path);
    EXPECT_EQ(s.FileType, 0);
    EXPECT_TRUE(s.FieldDelimitedTab && s.SkipFirstLine && s.HaveRowNames && !s.HaveNamed);
    EXPECT_EQ(s.FieldDelimiter, u';');
    EXPECT_EQ(s.FormGroup, 1);
    EXPECT_EQ(s.FieldItem, saved.FieldItem);
    EXPECT_EQ(s.FieldRowAndPosition, saved.FieldRowAndPosition);
    EXPECT_EQ(s.FieldRowName, saved.FieldRowName);
    EXPECT_EQ(s.UniqueField, saved.UniqueField);
}

} // namespace
