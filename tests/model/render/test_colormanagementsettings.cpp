/*
 * Checks the mapping between stored numbers and the program's intent and colour space values, then
 * the loading and saving of the settings record in the profile. Load on an existing record changes
 * only the fields whose values are stored, whereas LoadColorManagementSettings starts the shared
 * record from its initial values. A script inspects the saved store directly, so names and types
 * are checked without going through Load.
 */
#include "model/render/colormanagementsettings.h"

#include "tests/platform/settingsfixture.h"

TEST(ColorManagementMappings, IntentAndSpace)
{
    // Stored 1 and 2 swap places, 0 and 3 stay as they are, and numbers outside 0 to 3 read as 0.
    struct IntentCase {
        int stored, intent;
    } intents[] = {{0, 0}, {1, 2}, {2, 1}, {3, 3}, {-1, 0}, {7, 0}};
    for (const IntentCase &c : intents) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(IntentFromStored(c.stored), c.intent);
    }
    for (int intent = 0; intent < 4; ++intent)
        EXPECT_EQ(IntentFromStored(StoredIntent(intent)), intent);
    // An intent outside the range is stored as -1, which reads back as 0.
    EXPECT_EQ(StoredIntent(9), -1);

    // A BitmapSpace other than 0 decides alone: -1 gives -1, 1 gives -2 and 5 gives 1. Only at 0
    // does BitmapSpaceStd count, where 4 stays 4 while 0 and 12 fall back to 1.
    struct SpaceCase {
        const char *what;
        int bitmapSpace, bitmapSpaceStd, space;
    } spaces[] = {
        {"none", -1, 0, -1},       {"profile", 1, 0, -2},   {"other non-zero", 5, 0, 1}, {"standard 1", 0, 1, 1},
        {"standard 12", 0, 12, 1}, {"standard 4", 0, 4, 4}, {"absent std", 0, 0, 1},
    };
    for (const SpaceCase &c : spaces) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SpaceFromStored(c.bitmapSpace, c.bitmapSpaceStd), c.space);
    }
    for (int space : {-2, -1, 1, 5, 9}) {
        SCOPED_TRACE(space);
        int a = 0, b = 0;
        StoredSpace(space, a, b);
        EXPECT_EQ(SpaceFromStored(a, b), space);
    }
    // Both start at 7 to prove that StoredSpace sets both outputs even for a space it does not
    // know. The pair 0, 0 reads back as space 1.
    int a = 7, b = 7;
    StoredSpace(42, a, b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
}

using ColorManagementProfile = SettingsTest;

TEST_F(ColorManagementProfile, LoadKeepsFieldsOfAbsentValues)
{
    ColorManagementSettings s;
    s.Enabled = true;
    s.DefaultProfile = u"kept.icc";
    WriteProfileInt(u"Color Management", u"BitmapSpace", 1);
    WriteProfileInt(u"Color Management", u"Intent", 2);
    s.Load();
    // Enabled has no stored value yet, so the true set above stays. The stored intent 2 becomes 1,
    // and BitmapSpace 1 becomes -2.
    EXPECT_TRUE(s.Enabled);
    EXPECT_FALSE(s.SoftProofing);
    EXPECT_EQ(s.Intent, 1);
    EXPECT_EQ(s.DefaultSpace, -2);
    EXPECT_EQ(s.DefaultProfile, CString(u"kept.icc"));
    // A stored 0 is a value, not an absent one, so this time the field changes.
    WriteProfileInt(u"Color Management", u"Enabled", 0);
    s.Load();
    EXPECT_FALSE(s.Enabled);
}

TEST_F(ColorManagementProfile, SaveRoundTripsAndDeletesOldValues)
{
    // Leftover values that Save must delete; the script checks that they are gone.
    for (const char16_t *old : {u"BitmapSpaceStdCustom", u"BitmapSpaceIccLink", u"BitmapSpaceIcmBlob"})
        WriteProfileInt(u"Color Management", old, 1);
    ColorManagementSettings s;
    s.Enabled = true;
    s.SoftProofing = true;
    s.Intent = 1;
    s.DefaultSpace = 5;
    s.DefaultProfile = u"printer \u00e9.icc";
    s.Save();
    ColorManagementSettings back;
    back.Load();
    EXPECT_TRUE(back.Enabled);
    EXPECT_TRUE(back.SoftProofing);
    EXPECT_EQ(back.Intent, 1);
    EXPECT_EQ(back.DefaultSpace, 5);
    EXPECT_EQ(back.DefaultProfile, s.DefaultProfile);
    // The store holds mapped numbers: intent 1 is saved as 2, and space 5 as BitmapSpace 0 with
    // BitmapSpaceStd 5.
    EXPECT_TRUE(runPython(QStringLiteral(R"(
import json, sys
doc = json.load(open(sys.argv[1]))
app = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']['keys']
values = app['Color Management']['values']
assert values['Intent'] == {'type': 'REG_DWORD', 'data': 2}, values
assert values['BitmapSpace'] == {'type': 'REG_DWORD', 'data': 0}, values
assert values['BitmapSpaceStd'] == {'type': 'REG_DWORD', 'data': 5}, values
assert values['Enabled'] == {'type': 'REG_DWORD', 'data': 1}, values
assert values['BitmapSpaceIccFile'] == {'type': 'REG_SZ', 'data': 'printer \u00e9.icc'}, values
for gone in ('BitmapSpaceStdCustom', 'BitmapSpaceIccLink', 'BitmapSpaceIcmBlob'):
    assert gone not in values, values
)")));
}

TEST_F(ColorManagementProfile, TheProgramWideRecordIsLoadedAfreshAndSaved)
{
    WriteProfileInt(u"Color Management", u"Enabled", 1);
    WriteProfileInt(u"Color Management", u"Intent", 2);
    LoadColorManagementSettings();
    EXPECT_TRUE(GetColorManagementSettings().Enabled);
    EXPECT_EQ(GetColorManagementSettings().Intent, 1);
    // A load starts from the record's initial values, so absent values do not keep the last load's.
    WriteProfileString(u"Color Management", u"Enabled", nullptr);
    LoadColorManagementSettings();
    EXPECT_FALSE(GetColorManagementSettings().Enabled);
    GetColorManagementSettings().SoftProofing = true;
    SaveColorManagementSettings();
    EXPECT_EQ(GetProfileInt(u"Color Management", u"SoftProofing", 0), 1u);
    // The record is shared by the whole process, so put it back to its initial state for the tests
    // that follow.
    GetColorManagementSettings() = ColorManagementSettings();
}
