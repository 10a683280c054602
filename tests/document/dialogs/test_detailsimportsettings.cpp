// The details import settings: initial values, clamping on load, the stored form of column
// positions and field maps as python's json reader finds it in the settings file, FieldLineBreak
// never written, and the upper-cased field look-up.
#include "document/importexport/detailsimportsettings.h"

#include "tests/platform/settingsfixture.h"

#include <gtest/gtest.h>

namespace {

// The fixture tests share one settings object, reached through settings(), and one profile
// section, the one named here. Values enter the section through WriteProfileInt or
// SaveDetailsImportSettings. They are judged either by LoadDetailsImportSettings filling the
// object again or by python assertions on the raw file. Where a test saves and loads back, it
// resets or alters the object in between, so that a value found there must have come from the
// store. The last test needs no store and works on a local object.
const char16_t *const kDetailsSection = u"Details Import";

// Opens the python checks: `values` is the section's values, `maps` its subkeys below FieldMapItem.
const QString kPythonHead = QStringLiteral(R"(
import json, sys
doc = json.load(open(sys.argv[1]))
app = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']['keys']
section = app['Details Import']
values = section['values']
maps = section['keys']['FieldMapItem']['keys'] if 'FieldMapItem' in section.get('keys', {}) else {}
def dword(v): return {'type': 'REG_DWORD', 'data': v}
def text(v): return {'type': 'REG_SZ', 'data': v}
)");

// The settings object outlives a test, so it is put back to its initial values on both sides of
// each one. A test may therefore change any member without undoing it, and python() prepends
// kPythonHead so that its checks can use values, maps, dword and text directly.
class DetailsImportProfile : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        settings() = DetailsImportSettings();
    }
    void TearDown() override
    {
        settings() = DetailsImportSettings();
        SettingsTest::TearDown();
    }
    // Returns the shared object itself, not a copy: assigning through it changes what the next
    // save writes.
    static DetailsImportSettings &settings() { return GetDetailsImportSettings(); }
    ::testing::AssertionResult python(const char *checks) { return runPython(kPythonHead + QString::fromUtf8(checks)); }
};

TEST_F(DetailsImportProfile, WithoutTheSectionTheInitialValuesStay)
{
    // A value that the load has to overwrite. Were Path left empty here, the check below could not
    // tell a load that clears it from one that skips it.
    settings().Path = u"/somewhere/";
    LoadDetailsImportSettings();
    const DetailsImportSettings &s = settings();
    EXPECT_EQ(s.FileType, 1);
    EXPECT_EQ(s.FieldDelimiter, u',');
    EXPECT_EQ(s.Different, 2);
    EXPECT_EQ(s.ImportOrder, 1);
    EXPECT_FALSE(s.FieldDelimitedTab || s.SkipFirstLine || s.ItemMatchImage);
    EXPECT_TRUE(s.Path.IsEmpty()) << "the path is read with an empty default";
    EXPECT_FALSE(s.FieldKey.IsMapped());
    EXPECT_TRUE(s.FieldMapItem.Names.empty() && s.FieldMapItem.IDs.empty());
}

// Each case stores one number, loads, and looks at one member. The characters and flags follow
// after the table.
TEST_F(DetailsImportProfile, LoadingClampsChoicesAndKeepsTheLow16BitsOfCharacters)
{
    // The pointer to member lets one loop check different fields of the settings.
    struct Case {
        const char16_t *key;
        int stored;
        int DetailsImportSettings::*member;
        int loaded;
    };
    // A choice outside its range loads as 0, not as its initial value: FileType starts as 1, yet a
    // stored 5 or -1 gives 0. A stored 0 also stays 0 and does not fall back to 1. The highest
    // values kept are 1 for MatchBy, 3 for MatchImage and Different, and 2 for FormGroup.
    // ImportOrder is not clamped, so 7 comes back as 7.
    const Case cases[] = {
        {u"FileType", 5, &DetailsImportSettings::FileType, 0},
        {u"FileType", -1, &DetailsImportSettings::FileType, 0},
        {u"FileType", 0, &DetailsImportSettings::FileType, 0},
        {u"MatchBy", 2, &DetailsImportSettings::MatchBy, 0},
        {u"MatchBy", 1, &DetailsImportSettings::MatchBy, 1},
        {u"MatchImage", 3, &DetailsImportSettings::MatchImage, 3},
        {u"MatchImage", 4, &DetailsImportSettings::MatchImage, 0},
        {u"Different", 3, &DetailsImportSettings::Different, 3},
        {u"Different", -2, &DetailsImportSettings::Different, 0},
        {u"FormGroup", 2, &DetailsImportSettings::FormGroup, 2},
        {u"FormGroup", 3, &DetailsImportSettings::FormGroup, 0},
        {u"ImportOrder", 7, &DetailsImportSettings::ImportOrder, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.key).toStdString() + " " + std::to_string(c.stored));
        // Only the object is reset; keys stored by earlier cases stay in the section. That does no
        // harm, as each case overwrites its own key and checks only the member belonging to it.
        settings() = DetailsImportSettings();
        WriteProfileInt(kDetailsSection, c.key, c.stored);
        LoadDetailsImportSettings();
        EXPECT_EQ(settings().*c.member, c.loaded);
    }
    // 0x1003B does not fit in 16 bits. Its low half is 0x003B, the semicolon expected below.
    WriteProfileInt(kDetailsSection, u"FieldDelimiter", 0x1003B);
    WriteProfileInt(kDetailsSection, u"SkipFirstLine", 5);
    LoadDetailsImportSettings();
    EXPECT_EQ(settings().FieldDelimiter, u';');
    EXPECT_TRUE(settings().SkipFirstLine) << "any value but 0 is true";
}

// A column position is stored as up to three keys, with the suffixes _From, _To and _No, and a
// member that is 0 has no key. So {3, 0, 0} leaves FieldKey_From = 3 alone.
TEST_F(DetailsImportProfile, ZeroMembersOfAColumnPositionAreDeleted)
{
    // Old values under keys that the save must remove. Without them, a save that merely skipped
    // zeros would pass as well. FieldFolder is not mapped at all, and its old _From must go too.
    for (const char16_t *old : {u"FieldKey_To", u"FieldKey_No", u"FieldFolder_From"})
        WriteProfileInt(kDetailsSection, old, 9);
    settings().FieldKey = {3, 0, 0};
    settings().FieldFamily = {0, 0, 4};
    settings().Path = u"/jobs/texts/";
    settings().ItemUniqueField = u"{key}";
    settings().SkipFirstLine = true;
    SaveDetailsImportSettings();
    // Zero is dropped only for column positions: the flag FieldDelimitedTab is false and still
    // stored as 0. The 44 is the code of the comma, the initial delimiter.
    EXPECT_TRUE(python(R"(
assert values['FieldKey_From'] == dword(3), values
for gone in ('FieldKey_To', 'FieldKey_No', 'FieldFolder_From', 'FieldFamily_From', 'FieldFamily_To'):
    assert gone not in values, gone
assert values['FieldFamily_No'] == dword(4)
assert values['Path'] == text('/jobs/texts/') and values['ItemUniqueField'] == text('{key}')
assert values['SkipFirstLine'] == dword(1) and values['FieldDelimitedTab'] == dword(0)
assert values['FieldDelimiter'] == dword(44) and values['FileType'] == dword(1)
assert values['Different'] == dword(2) and values['ImportOrder'] == dword(1)
assert 'FieldLineBreak' not in values
)"));
    // With the object back at its initial values, the load has to supply the 3 and the 4 from the
    // file, while the deleted keys read as 0.
    settings() = DetailsImportSettings();
    LoadDetailsImportSettings();
    EXPECT_EQ(settings().FieldKey, (ColumnPosition{3, 0, 0}));
    EXPECT_EQ(settings().FieldFamily, (ColumnPosition{0, 0, 4}));
    EXPECT_FALSE(settings().FieldFolder.IsMapped());
    EXPECT_EQ(settings().Path, CString("/jobs/texts/"));
}

// A map is stored as a Count and numbered entries, Key1 with Field1_From, Field1_To and Field1_No,
// then Key2 and so on. Saving fewer entries than before must also remove the higher numbers.
TEST_F(DetailsImportProfile, ASmallerMapLeavesNoStaleEntries)
{
    // Five full entries fill the numbers 1 to 5 with every suffix, so that the later save of two
    // has 3, 4 and 5 to clean up.
    for (const char *name : {"A", "B", "C", "D", "E"})
        settings().SetFieldColumn(CString(name), {1, 2, 3});
    SaveDetailsImportSettings();
    settings().FieldMapItem.Names.clear();
    // Zeta is set before alpha, but the entries are numbered in sorted order of the upper-cased
    // names: ALPHA becomes Key1 and ZETA Key2.
    settings().SetFieldColumn(u"Zeta", {0, 0, 7});
    settings().SetFieldColumn(u"alpha", {2, 5, 0});
    // Assigned directly, as SetFieldColumn serves Names only. The order is not that of plain text,
    // which would put 10 before 9: the file must hold 9, 10, A. Field1_No is therefore 3, the
    // position given to 9.
    settings().FieldMapItem.IDs = {{u"A", {0, 0, 1}}, {u"10", {0, 0, 2}}, {u"9", {0, 0, 3}}};
    SaveDetailsImportSettings();
    EXPECT_TRUE(python(R"(
names = maps['Names']['values']
assert names['Count'] == dword(2), names
assert names['Key1'] == text('ALPHA') and names['Key2'] == text('ZETA'), names
assert names['Field1_From'] == dword(2) and names['Field1_To'] == dword(5) and 'Field1_No' not in names
assert names['Field2_No'] == dword(7) and 'Field2_From' not in names
for i in (3, 4, 5):
    for suffix in ('', '_From', '_To', '_No'):
        name = ('Key%d' if suffix == '' else 'Field%d' + suffix) % i
        assert name not in names, name
ids = maps['IDs']['values']
assert [ids['Key%d' % i]['data'] for i in (1, 2, 3)] == ['9', '10', 'A'], ids
assert ids['Field1_No'] == dword(3) and ids['Count'] == dword(3)
)"));
    // Loading adds the stored entries to those held.
    settings().FieldMapItem.Names = {{u"KEPT", {0, 0, 9}}};
    LoadDetailsImportSettings();
    const auto &names = settings().FieldMapItem.Names;
    // KEPT, which was only in memory, together with ALPHA and ZETA from the file.
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(names.at(u"ALPHA"), (ColumnPosition{2, 5, 0}));
    EXPECT_EQ(names.at(u"KEPT"), (ColumnPosition{0, 0, 9}));
    EXPECT_EQ(settings().FieldMapItem.IDs.at(u"10"), (ColumnPosition{0, 0, 2}));
}

TEST_F(DetailsImportProfile, FieldLineBreakIsReadButNeverWritten)
{
    // The key has to be put into the section by hand, since saving does not create it.
    WriteProfileInt(kDetailsSection, u"FieldLineBreak", '|');
    LoadDetailsImportSettings();
    EXPECT_EQ(settings().FieldLineBreak, u'|');
    // A different character from the stored one, so that a save that wrote the member would show.
    // The file must still hold 124, the code of the bar, after two saves, which also shows that
    // saving does not delete the key.
    settings().FieldLineBreak = u'~';
    SaveDetailsImportSettings();
    SaveDetailsImportSettings();
    EXPECT_TRUE(python("assert values['FieldLineBreak'] == dword(124), values\n"));
}

// Fills the whole object, compares the whole section with a python dictionary, then loads into a
// fresh object. As the dictionaries must be equal, a renamed, missing or additional key fails the
// test. A new setting that is saved needs an entry both here and in the python text.
TEST_F(DetailsImportProfile, EveryKeyKeepsItsNameAndReadsBackWhatWasSaved)
{
    // Every member away from its initial value, every column position with all three members.
    DetailsImportSettings &s = settings();
    s.Path = u"/in/";
    s.ItemUniqueField = u"Student";
    s.FileType = 0;
    s.MatchBy = 1;
    s.MatchImage = 3;
    s.Different = 1;
    s.ImportOrder = 0;
    s.FormGroup = 2;
    s.FieldDelimiter = u';';
    bool DetailsImportSettings::*const flags[] = {
        &DetailsImportSettings::FieldDelimitedTab, &DetailsImportSettings::SkipFirstLine,
        &DetailsImportSettings::ImportPose,        &DetailsImportSettings::ImportPrimary,
        &DetailsImportSettings::ImportCropping,    &DetailsImportSettings::ImportCorrections,
        &DetailsImportSettings::ImportMask,        &DetailsImportSettings::ImportBackground,
        &DetailsImportSettings::ImportChromakey,   &DetailsImportSettings::ImportChromaProtect,
        &DetailsImportSettings::ImportRetouch,     &DetailsImportSettings::ItemMatchImage,
        &DetailsImportSettings::FormGroupNamed,    &DetailsImportSettings::FormGroupRowNames};
    for (bool DetailsImportSettings::*flag : flags)
        s.*flag = true;
    // The order must match the python list named columns below, because the expected numbers are
    // worked out from the index in that list.
    ColumnPosition DetailsImportSettings::*const columns[] = {
        &DetailsImportSettings::FieldKey,           &DetailsImportSettings::FieldImage,
        &DetailsImportSettings::FieldItem,          &DetailsImportSettings::FieldFolder,
        &DetailsImportSettings::FieldFolder2,       &DetailsImportSettings::FieldFamily,
        &DetailsImportSettings::FieldLabel,         &DetailsImportSettings::FieldPose,
        &DetailsImportSettings::FieldPrimary,       &DetailsImportSettings::FieldCropping,
        &DetailsImportSettings::FieldCorrections,   &DetailsImportSettings::FieldMask,
        &DetailsImportSettings::FieldBackground,    &DetailsImportSettings::FieldChromakey,
        &DetailsImportSettings::FieldChromaProtect, &DetailsImportSettings::FieldRetouch,
        &DetailsImportSettings::FieldOrder,         &DetailsImportSettings::FieldGroupRowAndPosition,
        &DetailsImportSettings::FieldGroupRow,      &DetailsImportSettings::FieldGroupRowPosition,
        &DetailsImportSettings::FieldGroupNamed,    &DetailsImportSettings::FieldGroupRowName};
    int n = 0;
    for (ColumnPosition DetailsImportSettings::*column : columns) {
        // Gives each member of each column its own number, so that two swapped keys are noticed.
        // Column i gets 3i+1, 3i+2 and 3i+3: FieldImage, at index 1, holds 4, 5 and 6.
        s.*column = {n + 1, n + 2, n + 3};
        n += 3;
    }
    SaveDetailsImportSettings();
    // The section's keys as they were stored before the keys moved into one table.
    EXPECT_TRUE(python(R"(
columns = ['FieldKey', 'FieldImage', 'FieldItem', 'FieldFolder', 'FieldFolder2', 'FieldFamily', 'FieldLabel',
           'FieldPose', 'FieldPrimary', 'FieldCropping', 'FieldCorrections', 'FieldMask', 'FieldBackground',
           'FieldChromakey', 'FieldChromaProtect', 'FieldRetouch', 'FieldOrder', 'FieldGroupRowAndPosition',
           'FieldGroupRow', 'FieldGroupRowPosition', 'FieldGroupNamed', 'FieldGroupRowName']
expected = {'Path': text('/in/'), 'ItemUniqueField': text('Student'), 'FileType': dword(0), 'MatchBy': dword(1),
            'MatchImage': dword(3), 'Different': dword(1), 'ImportOrder': dword(0), 'FormGroup': dword(2),
            'FieldDelimiter': dword(ord(';'))}
for flag in ('FieldDelimitedTab', 'SkipFirstLine', 'ImportPose', 'ImportPrimary', 'ImportCropping',
             'ImportCorrections', 'ImportMask', 'ImportBackground', 'ImportChromakey', 'ImportChromaProtect',
             'ImportRetouch', 'ItemMatchImage', 'FormGroupNamed', 'FormGroupRowNames'):
    expected[flag] = dword(1)
for i, column in enumerate(columns):
    for j, suffix in enumerate(('_From', '_To', '_No')):
        expected[column + suffix] = dword(3 * i + j + 1)
assert values == expected, {k: (values.get(k), expected.get(k)) for k in set(values) | set(expected) if values.get(k) != expected.get(k)}
)"));
    // A real copy is needed: s refers to the shared object, which the next line resets.
    const DetailsImportSettings saved = s;
    s = DetailsImportSettings();
    LoadDetailsImportSettings();
    EXPECT_EQ(s.Path, saved.Path);
    EXPECT_EQ(s.ItemUniqueField, saved.ItemUniqueField);
    for (int DetailsImportSettings::*number :
         {&DetailsImportSettings::FileType, &DetailsImportSettings::MatchBy, &DetailsImportSettings::MatchImage,
          &DetailsImportSettings::Different, &DetailsImportSettings::ImportOrder, &DetailsImportSettings::FormGroup})
        EXPECT_EQ(s.*number, saved.*number);
    EXPECT_EQ(s.FieldDelimiter, u';');
    for (bool DetailsImportSettings::*flag : flags)
        EXPECT_TRUE(s.*flag);
    for (ColumnPosition DetailsImportSettings::*column : columns)
        EXPECT_EQ(s.*column, saved.*column);
}

// The name is upper-cased both when set and when looked up, so spellings that differ only in case
// share one entry.
TEST(DetailsImportSettings, FieldColumnsAreKeyedByTheUpperCasedName)
{
    DetailsImportSettings s;
    s.SetFieldColumn(u"Client Name", {0, 0, 4});
    EXPECT_EQ(s.GetFieldColumn(u"client name"), (ColumnPosition{0, 0, 4}));
    EXPECT_EQ(s.FieldMapItem.Names.count(u"CLIENT NAME"), 1u);
    // Replaces the position of the existing entry as a whole: the 4 in the last member becomes 0.
    s.SetFieldColumn(u"CLIENT name", {1, 8, 0});
    EXPECT_EQ(s.GetFieldColumn(u"Client Name"), (ColumnPosition{1, 8, 0}));
    EXPECT_FALSE(s.GetFieldColumn(u"Other").IsMapped());
    // The map is empty afterwards, which also shows that looking up Other above did not add an
    // entry for it.
    s.SetFieldColumn(u"client NAME", ColumnPosition());
    EXPECT_TRUE(s.FieldMapItem.Names.empty()) << "an unmapped position removes the entry";
}

} // namespace
