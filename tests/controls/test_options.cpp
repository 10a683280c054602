/*
 * Checks how COptions turns stored settings into fields and fields back into stored settings. A
 * Python script writes or reads the stored settings on the other side of each Load or Save, so the
 * C++ code is compared with something other than itself. The dialog tests put a scripted sheet
 * behind ShowOptionsDialog and count the change events, restart boxes and template reloads that
 * follow. Those tests touch global state, such as the registered hooks, the template folders and
 * the editor program, which the fixture puts back afterwards. The keyring tests repeat the
 * password checks against a real desktop store and are skipped unless an environment variable asks
 * for them.
 */
#include "controls/options/options.h"

#include "controls/appchannel.h"
#include "foundation/files/editimage.h"
#include "foundation/events/events.h"
#include "tests/controls/optionstest.h"
#include "tests/platform/ui/uitest.h"

#include <QUuid>

#include <clocale>
#include <cstdio>
#include <functional>
#include <string>

namespace {

// Counts the OptionsChange events sent to it, so a test can tell none from one and one from
// several.
struct OptionsChanges : EventSink {
    int count = 0;
    int OnEvent(EventSource *, Event &event) override
    {
        // The pointer form of dynamic_cast gives null for another event type, so the comparison
        // adds 0 for that and 1 for an OptionsChange.
        count += dynamic_cast<OptionsChange *>(&event) != nullptr;
        return 0;
    }
};

// Puts a C runtime locale in place for one test.
class ScopedCLocale {
public:
    // Passing nullptr to setlocale only asks for the current name. The answer is copied into a
    // std::string because a later setlocale call may overwrite the runtime's own buffer.
    explicit ScopedCLocale(const char *name) : m_old(std::setlocale(LC_ALL, nullptr))
    {
        // setlocale returns null and leaves the locale as it was when the name is not installed,
        // so m_ok must be checked before a test relies on the new locale.
        m_ok = std::setlocale(LC_ALL, name);
    }
    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT;
    // otherwise later tests would run in the wrong locale.
    ~ScopedCLocale() { std::setlocale(LC_ALL, m_old.c_str()); }
    bool ok() const { return m_ok; }

private:
    std::string m_old;
    bool m_ok = false;
};

// Converts a list of UTF-16 literals to CStrings, so that expected row names can be compared with
// GroupRows as a whole vector.
std::vector<CString> names(std::initializer_list<const char16_t *> list)
{
    return std::vector<CString>(list.begin(), list.end());
}

// Every key as an empty profile gives it back at exit: defaults, texts removed when empty, numbers
// removed when 0, the read-only keys never written.
TEST_F(OptionsTest, DefaultsAreSavedByEachKeysRule)
{
    COptions options;
    // The defaults come from Load and not from the constructor: OrderingServiceKind is 0 here and
    // 1 after loading an empty profile.
    EXPECT_EQ(options.GetImageDraftSize(-2), 0) << "before any load";
    EXPECT_EQ(options.OrderingServiceKind, 0);
    options.Load();
    EXPECT_EQ(options.OrderingServiceKind, 1);
    EXPECT_FALSE(options.RememberSQLPassword);
    EXPECT_EQ(options.PrintSectionChar, u'^');
    EXPECT_EQ(options.PrintIndexChar, u'#');
    EXPECT_TRUE(options.MonitorTemplatePaths);
    EXPECT_FALSE(options.FileOnNew);
    options.Save();

    // The whole section is compared, so an extra key fails as well as a missing or wrong one, and
    // the message shows the differing pairs. OrderingServiceKind, PrintSectionChar, PrintIndexChar
    // and MonitorTemplatePaths hold values other than 0 by now, yet are not among the expected
    // keys because Save does not write them. The second assertion checks the stored type: text as
    // REG_SZ, numbers and flags as REG_DWORD.
    EXPECT_TRUE(runPython(withSettings(R"(
expected = {
    'UseMetricUnits': 0, 'ViewSizeWidth': '11.0', 'ViewSizeHeight': '11.0', 'EditImageEXE': '',
    'ViewImageTags': 0, 'ViewImageTagExt': 1, 'ViewImageTagged': 1, 'SolidARLines': 0,
    'GroupAutoReference': 0, 'ImagesCorrectSpins': 0, 'ImagesCorrectDirectionKeys': 0,
    'ImagesCorrectUseKbd': 0,
    'ImagesCorrect0': 8, 'ImagesCorrect1': 2, 'ImagesCorrect2': 4, 'ImagesCorrect3': 6,
    'ImagesCorrect4': 1, 'ImagesCorrect5': 3, 'ImagesCorrect6': 5, 'ImagesCorrect7': 0,
    'ImagesCorrect8': 10, 'ImagesCorrect9': 12, 'ImagesCorrectDivide': 9,
    'ImagesCorrectMultiply': 11, 'ImagesCorrectMinus': 0, 'ImagesCorrectPlus': 0,
    'ImagesCorrectDot': 7, 'ImagesCorrectUseDevice': 0, 'ImagesCorrectUseFaceDetect': 1,
    'FilesPath': '', 'DefaultDraftSize': 2097152, 'ResizeDraftOnly': 0,
    'OrdersFilter': 0, 'OrdersSort': 0, 'OrdersSortDescending': 0, 'OrdersShowCompleted': 0,
    'OrdersOrdersOpenCustomerEdit': 0, 'CheckPreOrders': 0, 'FilterTemplates': 0,
    'Keyer\\SpillSuppressColor': 0x7F7F7F, 'SQL\\DbName': 'quorvane', 'JobTypes': 1,
    'JobIndependentFromFrom': 0, 'JobSentToSQL': 0, 'ExportToGQVIncludeImages': 1,
    'ExportToGQVIncludeOrders': 1, 'ExportToGQVIncludeOffer': 0,
    'CorrectTemplateHolePlacement': 0, 'DesignsReportPath': '',
    'DetailsColumns': '1,1;2,1;3,1;4,0;5,0;6,0;7,0;8,0;20,0;19,0;9,0;'
                      '10,1;11,1;12,1;13,1;14,1;15,1;16,1;17,1;18,1',
}
got = settings('Settings')
assert got == expected, sorted(set(got.items()) ^ set(expected.items()))
assert all(t == ('REG_SZ' if isinstance(expected[k], str) else 'REG_DWORD')
           for k, t in types('Settings').items()), types('Settings')
assert settings('Queue Statistics') == {'GroupBy': 0, 'All': 0, 'ExportPath': ''}, settings('Queue Statistics')
)")));
}

// Stored values as an older or hand-edited profile may hold them, each read by its load rule.
TEST_F(OptionsTest, StoredValuesAreReadByEachKeysRule)
{
    // This must succeed before anything else is checked, since without the stored values the cases
    // below would look at plain defaults. Most values sit just outside or at the edge of what a
    // key accepts, such as keypad codes 13 and -1 beside the valid 12.
    ASSERT_TRUE(runPython(withSettings(R"(
store('Settings', {
    'JobTypes': 7, 'OrdersFilter': 9, 'OrdersSort': 3, 'ImagesCorrect3': 13, 'ImagesCorrectDot': -1,
    'ImagesCorrectPlus': 12, 'ViewSizeWidth': '0', 'ViewSizeHeight': '-2', 'PrintSectionChar': '',
    'PrintIndexChar': '$x', 'UseMetricUnits': 2, 'FileOnNew': 1, 'MonitorTemplatePaths': 0,
    'ImagePreviewSizeGroup': 300, 'ImagePreviewSizeIndividual': 120, 'SQL\\LastOpenSeason': 5,
    'SQL\\DbName': 'studio', 'Keyer\\SpillSuppressColor': 0x123456, 'DefaultDraftSize': 1000,
    'GroupRows': 'Front\tBack\t', 'DetailsColumns': '5,1;5,0;25,1;x;3',
})
store('Queue Statistics', {'GroupBy': 2, 'All': 1, 'ExportPath': '/tmp/stats'})
)")));
    COptions o;
    o.Load();
    // Each rule is a lambda over the one loaded object, run later by the loop under its own
    // description.
    struct Case {
        const char *what;
        std::function<bool()> holds;
    } cases[] = {
        {"JobTypes 7 reads as 1", [&] { return o.JobTypes == 1; }},
        {"OrdersFilter 9 reads as 0", [&] { return o.OrdersFilter == 0; }},
        {"OrdersSort 3 reads as 0", [&] { return o.OrdersSort == 0; }},
        {"keypad code 13 reads as 0", [&] { return o.record.ImagesCorrect[3] == 0; }},
        {"a negative keypad code reads as 0", [&] { return o.record.ImagesCorrect[14] == 0; }},
        {"keypad code 12 stays", [&] { return o.record.ImagesCorrect[13] == 12; }},
        {"untouched keypad keys keep their defaults",
         [&] { return o.record.ImagesCorrect[0] == 8 && o.record.ImagesCorrect[10] == 9; }},
        {"view width 0 reads as 11", [&] { return o.record.ViewSizeWidth == 11.0; }},
        {"view height -2 reads as 11", [&] { return o.record.ViewSizeHeight == 11.0; }},
        {"an empty print character reads as 0", [&] { return o.PrintSectionChar == u'\0'; }},
        {"a print character is the first of the text", [&] { return o.PrintIndexChar == u'$'; }},
        {"any integer but 0 is true", [&] { return o.record.UseMetricUnits; }},
        {"FileOnNew", [&] { return o.FileOnNew; }},
        {"MonitorTemplatePaths", [&] { return !o.MonitorTemplatePaths; }},
        {"group preview size under key -2", [&] { return o.GetImageDraftSize(-2) == 300; }},
        {"individual preview size under key -1", [&] { return o.GetImageDraftSize(-1) == 120; }},
        {"LastOpenSeason", [&] { return o.SQLLastOpenSeason == 5; }},
        {"DbName", [&] { return o.SQLDbName == CString(u"studio"); }},
        {"spill colour", [&] { return o.KeyerSpillSuppressColor == 0x123456u; }},
        {"DefaultDraftSize", [&] { return o.DefaultDraftSize == 1000; }},
        {"a trailing TAB adds no empty row name",
         [&] {
             return o.record.GroupRows == names({u"Front", u"Back"});
         }},
        {"queue statistics", [&] { return o.GroupBy == 2 && o.All && o.ExportPath == CString(u"/tmp/stats"); }},
        {"missing keys keep their defaults",
         [&] { return o.record.ViewImageTagExt && o.ExportToGQVIncludeImages && o.SQLHost.IsEmpty(); }},
    };
    // EXPECT is used rather than ASSERT, so one broken load rule does not hide the result of the
    // others.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.holds());
    }

    // The stored details columns 5,1 then 5,0, 25,1, x and 3: column 5 first and visible, then
    // every other default column in default order.
    std::vector<std::pair<int, bool>> columns = {{5, true},  {1, true},  {2, true},  {3, true},   {4, false},
                                                 {6, false}, {7, false}, {8, false}, {20, false}, {19, false},
                                                 {9, false}, {10, true}, {11, true}, {12, true},  {13, true},
                                                 {14, true}, {15, true}, {16, true}, {17, true},  {18, true}};
    // Order counts in this comparison. Of the two entries for column 5 the first wins, so it is
    // visible. The entries 25,1 and x and 3 add nothing, and column 3 turns up visible at its
    // default place.
    EXPECT_EQ(o.DetailsColumns, columns);
}

// The stored text must not follow the C runtime locale. Under a German locale a plain printf would
// write a comma, and a plain strtod would stop at the point and read 8.25 as 8.
TEST_F(OptionsTest, ViewSizesAreWrittenWithOneDecimalAndAPointInAnyLocale)
{
    ScopedCLocale german("de_DE.UTF-8");
    ASSERT_TRUE(german.ok()) << "the de_DE.UTF-8 locale is not installed";
    // Proves that the locale is really in force. If the runtime still printed a point here, the
    // rest of the test would pass without showing anything.
    char check[16];
    std::snprintf(check, sizeof check, "%.1f", 8.25);
    ASSERT_STREQ(check, "8,2") << "the C runtime writes decimal commas now";

    // 8.25 and 12.75 are exact in binary, so the loaded doubles can be compared with EXPECT_EQ
    // without a tolerance.
    ASSERT_TRUE(runPython(withSettings("store('Settings', {'ViewSizeWidth': '8.25', 'ViewSizeHeight': '12.75'})")));
    COptions o;
    o.Load();
    EXPECT_EQ(o.record.ViewSizeWidth, 8.25);
    EXPECT_EQ(o.record.ViewSizeHeight, 12.75);
    // 3.96 has to carry into the whole part and keep its zero, giving 4.0. The width stays at
    // 8.25, an exact tie that rounds to the even digit, giving 8.2.
    o.record.ViewSizeHeight = 3.96;
    o.Save();
    // Python's "%.1f" is the reference for the rounding.
    EXPECT_TRUE(runPython(withSettings(R"(
got = settings('Settings')
assert got['ViewSizeWidth'] == '%.1f' % 8.25 == '8.2', got['ViewSizeWidth']
assert got['ViewSizeHeight'] == '%.1f' % 3.96 == '4.0', got['ViewSizeHeight']
)")));
}

TEST_F(OptionsTest, RowNamesWithATabOrALeadingQuoteRoundTrip)
{
    COptions o;
    // The names are joined by TABs. A name that holds a TAB or begins with a quote is wrapped in
    // quotes with its inner quotes doubled, so "Tall" row is stored as """Tall"" row". A quote
    // further inside, as in Mr "A", is stored unchanged, and the empty name shows as two TABs in a
    // row.
    o.record.GroupRows = names({u"Front row", u"Back\trow", u"\"Tall\" row", u"Mr \"A\"", u"", u"Last"});
    o.Save();
    EXPECT_TRUE(runPython(withSettings(R"(
got = settings('Settings')['GroupRows']
assert got == 'Front row\t"Back\trow"\t"""Tall"" row"\tMr "A"\t\tLast', repr(got)
)")));
    COptions back;
    back.Load();
    EXPECT_EQ(back.record.GroupRows, o.record.GroupRows);

    // An empty list removes the key instead of storing an empty text.
    o.record.GroupRows.clear();
    o.Save();
    EXPECT_TRUE(runPython(withSettings("assert 'GroupRows' not in settings('Settings')")));
    // This object still holds the six names from its first Load, so the check also shows that a
    // missing key empties the list and does not leave the old one.
    back.Load();
    EXPECT_TRUE(back.record.GroupRows.empty());
}

// Covers the keys that Save removes when their value is 0 or empty, first on keys that were not
// stored before and then on keys that were.
TEST_F(OptionsTest, NumbersAndConnectionTextsAreRemovedWhenEmpty)
{
    COptions o;
    o.Load();
    // Key -2 is the group preview size and -1 the individual one. The 0 must leave no key behind,
    // while 512 must be stored.
    o.SetImageDraftSize(-2, 0);
    o.SetImageDraftSize(-1, 512);
    o.SetImageDraftSize(7, 99); // the SQL store's own keys are not saved
    o.SQLLastOpenWorkspace = 4;
    o.SQLHost = u"db.studio";
    o.SQLDbName = u"";
    o.Save();
    // The last assertion allows no other key with Preview in its name, which catches the size set
    // for key 7 if it were written under a similar name.
    EXPECT_TRUE(runPython(withSettings(R"(
got = settings('Settings')
assert 'ImagePreviewSizeGroup' not in got and got['ImagePreviewSizeIndividual'] == 512, got
assert 'SQL\\LastOpenSeason' not in got and got['SQL\\LastOpenWorkspace'] == 4, got
assert got['SQL\\Host'] == 'db.studio' and 'SQL\\DbName' not in got and 'SQL\\Username' not in got, got
assert not [k for k in got if k not in ('ImagePreviewSizeIndividual',) and 'Preview' in k], got
)")));

    // Both keys are in the file from the save above, so this shows that Save deletes a stored key
    // and does not just skip writing it.
    o.SQLLastOpenWorkspace = 0;
    o.SQLHost = u"";
    o.Save();
    EXPECT_TRUE(runPython(withSettings(R"(
got = settings('Settings')
assert 'SQL\\LastOpenWorkspace' not in got and 'SQL\\Host' not in got, got
)")));
    COptions back;
    back.Load();
    EXPECT_EQ(back.SQLDbName, CString(u"quorvane")) << "a removed database name reads as the default";
}

// The passwords never reach the settings file: they live in the password store, the database one
// only while it is to be remembered; a value an older version left in the file is moved there.
TEST_F(OptionsTest, PasswordsLiveInThePasswordStore)
{
    COptions o;
    o.Load();
    o.SQLPassword = u"db secret";
    o.SQLPortalPassword = u"portal secret";
    o.Save();
    // The portal password is kept without a condition, but the database password needs
    // RememberSQLPassword, which is false after loading an empty profile.
    EXPECT_EQ(Secrets().Read(u"SQL\\Password"), CString()) << "not remembered";
    EXPECT_EQ(Secrets().Read(u"SQL\\PortalPassword"), CString(u"portal secret"));

    o.RememberSQLPassword = true;
    o.Save();
    EXPECT_EQ(Secrets().Read(u"SQL\\Password"), CString(u"db secret"));
    expectPasswordsOnlyInTheStore();

    COptions back;
    back.Load();

    // The two passwords are dropped in different ways: the database one by clearing its flag, the
    // portal one by emptying its text. Save must then delete the entries that the previous save
    // stored.
    back.RememberSQLPassword = false;
    back.SQLPortalPassword = u"";
    back.Save();
    EXPECT_EQ(Secrets().Read(u"SQL\\Password"), CString());
    EXPECT_EQ(Secrets().Read(u"SQL\\PortalPassword"), CString());
}

TEST_F(OptionsTest, PasswordsLeftInTheSettingsFileAreMovedToThePasswordStore)
{
    ASSERT_TRUE(runPython(
        withSettings(R"(store('Settings', {'SQL\\Password': 'old db', 'SQL\\PortalPassword': 'old portal'}))")));
    COptions o;
    // Load does the move by itself. No Save follows, yet the store holds both values and the file
    // has lost both keys by the end of the test.
    o.Load();
    EXPECT_EQ(o.SQLPassword, CString(u"old db"));
    // Finding a database password in the file turns the flag on. With the flag off, the next Save
    // would delete the password that was just moved.
    EXPECT_TRUE(o.RememberSQLPassword);
    EXPECT_EQ(o.SQLPortalPassword, CString(u"old portal"));
    EXPECT_EQ(Secrets().Read(u"SQL\\Password"), CString(u"old db"));
    EXPECT_EQ(Secrets().Read(u"SQL\\PortalPassword"), CString(u"old portal"));
    EXPECT_TRUE(runPython(withSettings(R"(
got = settings('Settings')
assert 'SQL\\Password' not in got and 'SQL\\PortalPassword' not in got, got
)")));
}

// Runs ShowOptionsDialog without a real window. The registered hook notes the requested page and
// lets `sheet` play the user; with no sheet set it answers false, which counts as Cancel.
class OptionsDialog : public OptionsTest {
protected:
    void SetUp() override
    {
        OptionsTest::SetUp();
        // Registering returns the hooks that were in place before, which TearDown needs in order
        // to restore them.
        m_previous = RegisterOptionsDialogHooks({[this](QWidget *, UINT page, COptions::Record &record) {
                                                     pages.push_back(page);
                                                     return sheet ? sheet(record) : false;
                                                 },
                                                 [this] { ++reloads; }});
        AppChannel().Attach(&changes);
        // The folder list is global, and ShowOptionsDialog compares its contents before and after
        // the sheet, so each test starts from the same two folders.
        TemplateFilePaths[0] = {u"/designs/A", u"/designs/B"};
    }
    void TearDown() override
    {
        // The sink is a member of the fixture, so it must leave the channel before the fixture is
        // destroyed, or later events would go to a dead object.
        AppChannel().Detach(&changes);
        RegisterOptionsDialogHooks(m_previous);
        TemplateFilePaths[0].clear();
        // Confirming the dialog sets the editor program globally. Clearing it keeps CanEdit from
        // answering true in a later test because of this one.
        CEditImage::SetEditorProgram(CString());
        OptionsTest::TearDown();
    }

    std::function<bool(COptions::Record &)> sheet; // the user's edits; true for OK
    std::vector<UINT> pages;
    int reloads = 0;
    OptionsChanges changes;
    uitest::ScriptedPrompter prompter;
    // The hooks found at SetUp, held until TearDown registers them again.
    OptionsDialogHooks m_previous;
};

TEST_F(OptionsDialog, CancelKeepsEverything)
{
    COptions o;
    // The sheet edits the record it is given and then cancels, so the edit must not show up in
    // o.record.
    sheet = [](COptions::Record &r) {
        r.SolidARLines = true;
        return false;
    };
    EXPECT_FALSE(o.ShowOptionsDialog(nullptr, 3));
    EXPECT_EQ(pages, std::vector<UINT>{3});
    EXPECT_FALSE(o.record.SolidARLines);
    EXPECT_EQ(changes.count, 0);
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(OptionsDialog, OkCopiesTheRecordBackAndRaisesTheChange)
{
    // The edit function gets the options object as well as the record, because JobTypes is a field
    // of COptions itself while ImagesCorrectSpins is in the record. Two changes that need a
    // restart still give one box, and a folder list that differs only in case or order counts as
    // changed.
    struct Case {
        const char *what;
        std::function<void(COptions &, COptions::Record &)> edit;
        int restartBoxes;
        int reloads;
    } cases[] = {
        {"no change", [](COptions &, COptions::Record &) {}, 0, 0},
        {"job types", [](COptions &o, COptions::Record &) { o.JobTypes = 3; }, 1, 0},
        {"spin buttons", [](COptions &, COptions::Record &r) { r.ImagesCorrectSpins = true; }, 1, 0},
        {"both", [](COptions &o, COptions::Record &r) { o.JobTypes = 0, r.ImagesCorrectSpins = true; }, 1, 0},
        {"template folders differ in case only",
         [](COptions &, COptions::Record &) {
             TemplateFilePaths[0] = {u"/DESIGNS/a", u"/designs/b"};
         },
         0, 1},
        {"template folders reordered",
         [](COptions &, COptions::Record &) {
             TemplateFilePaths[0] = {u"/designs/B", u"/designs/A"};
         },
         0, 1},
        {"a template folder added",
         [](COptions &, COptions::Record &) { TemplateFilePaths[0].push_back(u"/designs/C"); }, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        COptions o;
        // The sheet of the previous case may have changed the global folder list, so the list and
        // the counters are set back before each case.
        TemplateFilePaths[0] = {u"/designs/A", u"/designs/B"};
        prompter.boxes.clear();
        reloads = 0;
        changes.count = 0;
        sheet = [&](COptions::Record &r) {
            c.edit(o, r);
            // These two edits are made in each case. The "no change" row shows that by themselves
            // they cause neither a restart box nor a reload.
            r.SolidARLines = true;
            r.EditImageEXE = u"/usr/bin/gimp";
            return true;
        };
        EXPECT_TRUE(o.ShowOptionsDialog(nullptr, 0));
        EXPECT_TRUE(o.record.SolidARLines);
        EXPECT_TRUE(CEditImage::CanEdit()) << "the editor follows at once";
        // One confirmed dialog raises one event, however many fields were edited.
        EXPECT_EQ(changes.count, 1);
        EXPECT_EQ(reloads, c.reloads);
        // This has to be an ASSERT, because the first box is read below and must exist.
        ASSERT_EQ(int(prompter.boxes.size()), c.restartBoxes);
        if (c.restartBoxes) {
            EXPECT_EQ(prompter.boxes[0].text, CString(u"You must restart the application for this to take effect."));
        }
        // Without this, the CanEdit check of the next case could pass on the program left over
        // from this one.
        CEditImage::SetEditorProgram(CString());
    }
}

TEST_F(OptionsDialog, WithoutASheetNothingHappens)
{
    // Empty hooks stand for a program in which no sheet was registered. The call hands back the
    // fixture's own hooks, which are registered again at the end.
    const OptionsDialogHooks mine = RegisterOptionsDialogHooks({});
    COptions o;
    EXPECT_FALSE(o.ShowOptionsDialog(nullptr, 0));
    EXPECT_EQ(changes.count, 0);
    RegisterOptionsDialogHooks(mine);
}

TEST(OptionsObject, OneForTheWholeRun)
{
    // Comparing addresses shows that both calls return the same object and not two equal ones.
    EXPECT_EQ(&GetOptions(), &GetOptions());
}

// The same passwords in a real desktop store; run by the CTest entry OptionsPasswordsKeyring on a
// private session bus with an unlocked gnome-keyring.
class OptionsKeyring : public OptionsTest {
protected:
    void SetUp() override
    {
        OptionsTest::SetUp();
        // GTEST_SKIP returns from SetUp at once and keeps the test body from running, so the real
        // store is left alone in an ordinary run.
        if (qgetenv("TESSALIN_SECRET_TESTS") != "keyring")
            GTEST_SKIP() << "runs under with_keyring.sh";
        uitest::App();
    }
    std::unique_ptr<SecretStore> makeSecrets() override
    {
        // The random UUID gives each store a name of its own, so entries left by an earlier run
        // cannot make a test pass or fail.
        return std::make_unique<SecretStore>(QStringLiteral("Brand/Product-") + QUuid::createUuid().toString());
    }
};

TEST_F(OptionsKeyring, ARememberedPasswordRoundTripsOutsideTheSettingsFile)
{
    COptions o;
    o.Load();
    o.SQLPassword = u"db secret";
    o.RememberSQLPassword = true;
    o.SQLPortalPassword = u"portal secret";
    o.Save();
    // Shows that the desktop store was really used. With a store that lives only in memory the
    // other checks could pass without proving anything.
    EXPECT_FALSE(Secrets().InMemoryOnly());
    expectPasswordsOnlyInTheStore();
}

TEST_F(OptionsKeyring, AnOldPasswordIsMovedOutOfTheSettingsFile)
{
    ASSERT_TRUE(runPython(withSettings(R"(store('Settings', {'SQL\\Password': 'old db'}))")));
    COptions o;
    o.Load();
    EXPECT_EQ(o.SQLPassword, CString(u"old db"));
    EXPECT_TRUE(runPython(withSettings("assert 'SQL\\\\Password' not in settings('Settings')")));
    EXPECT_FALSE(Secrets().InMemoryOnly());
    // The first Load removed the key from the file, so a second object can get the password only
    // from the store.
    COptions again;
    again.Load();
    EXPECT_EQ(again.SQLPassword, CString(u"old db")) << "read back from the desktop store";
}

} // namespace
