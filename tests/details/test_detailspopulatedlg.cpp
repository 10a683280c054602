// The populate field dialog: its template, the enabling rules for every kind of field and mode, the
// bounds of the length against python's integer computation, OK's checks storing nothing on a
// refusal, the folder choice, and the presets of the next opening.
#include "details/dialogs/detailspopulatedlg.h"

#include "detailstest.h"
#include "document/dialogs/folderselectdlg.h"
#include "document/document.h"
#include "tests/foundation/python.h"

#include <QTreeWidget>

namespace {

using namespace dialogtest;
using namespace detailstest;
using Dlg = CDetailsPopulateDlg;

// The controls that the enabling rules switch.
const UINT kRuled[] = {
    Dlg::IDC_SEQUENTIAL, Dlg::IDC_RANDOM,     Dlg::IDC_STARTING_AT,  Dlg::IDC_START,      Dlg::IDC_LEADING_ZEROS,
    Dlg::IDC_MIXTURE,    Dlg::IDC_LETTERS,    Dlg::IDC_NUMBERS,      Dlg::IDC_BOTH_CASES, Dlg::IDC_LENGTH_LABEL,
    Dlg::IDC_LENGTH,     Dlg::IDC_CHARACTERS, Dlg::IDC_PREFIX_LABEL, Dlg::IDC_PREFIX,     Dlg::IDC_FIXED_TEXT,
    Dlg::IDC_OVERWRITE,  UINT(IDOK)};
// Never disabled.
const UINT kAlwaysOn[] = {Dlg::IDC_FIXED,         Dlg::IDC_FOLDER_ONLY,   Dlg::IDC_FOLDER_NAME,
                          Dlg::IDC_SELECT_FOLDER, Dlg::IDC_SELECTED_ONLY, UINT(IDCANCEL)};

// Fixture for the dialog tests. The dialog reads its presets from GetPopulateSettings() and
// GetPopulateScope() and writes them back on OK. Both outlive a dialog, so they are put back to
// their defaults before and after each test, and one test's accepted values can't become another's
// presets.
class Populate : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        reset();
        // The order matters: the tests choose fields by list position, with entry 0 being
        // "[undefined]", so Client Name is 1, Number 2 and Shot 3. A field put in between would
        // shift the tests' choices.
        SetFields(*document->GetItemDetailFields(),
                  {{"Client Name", DetailText}, {"Number", DetailInteger}, {"Shot", DetailDate}});
        school = store().AddFolder(CString(), CString("School"), CDetailsValues());
        hall = store().AddFolder(CString(), CString("Hall"), CDetailsValues());
    }
    void TearDown() override { reset(); }
    static void reset()
    {
        // The accessors return references, so assigning a default-constructed value overwrites the
        // shared state itself.
        GetPopulateSettings() = PopulateSettings();
        GetPopulateScope() = PopulateScope();
    }
    // Only the number of subjects matters to the tests, because it sets the shortest random length
    // that OK accepts.
    void addSubjects(int count)
    {
        for (int i = 0; i < count; ++i)
            store().AddItem(school, CString(QString("S%1").arg(i)), CDetailsValues());
    }

    static CMenuList *list(Dlg &d) { return dynamic_cast<CMenuList *>(d.GetDlgItem(Dlg::IDC_FIELD)); }
    static bool on(Dlg &d, UINT id) { return d.GetDlgItem(id)->isEnabled(); }
    static void setText(Dlg &d, UINT id, const char *text)
    {
        // Setting the text from code also works on a disabled box, so a test can fill boxes that
        // the current mode has switched off.
        qobject_cast<QLineEdit *>(d.GetDlgItem(id))->setText(text);
    }
    // Sets a check box by clicking it when it differs.
    static void tick(Dlg &d, UINT id, bool value)
    {
        if (checked(d.GetDlgItem(id)) != value)
            click(d.GetDlgItem(id));
    }

    CString school, hall;
};

TEST_F(Populate, TemplateControls)
{
    // With default settings and no folder, the dialog opens with no field chosen: the type label
    // is empty and the folder name reads "[none]".
    Dlg dlg(*document, CString());
    run<Dlg>(dlg, [](Dlg &d) {
        EXPECT_EQ(d.windowTitle(), "Populate field");
        using R = QRadioButton;
        using C = QCheckBox;
        using E = QLineEdit;
        using L = QLabel;
        ExpectControls(d, Dlg::Template(),
                       {{Dlg::IDC_FIELD, is<CMenuList>(), nullptr},
                        {Dlg::IDC_TYPE, is<L>(), ""},
                        {Dlg::IDC_SEQUENTIAL, is<R>(), "&Sequential number"},
                        {Dlg::IDC_STARTING_AT, is<L>(), "starting at"},
                        {Dlg::IDC_START, is<E>(), "0"},
                        {Dlg::IDC_LEADING_ZEROS, is<C>(), "with leading &zeros"},
                        {Dlg::IDC_RANDOM, is<R>(), "&Random number/text"},
                        {Dlg::IDC_MIXTURE, is<R>(), "&mixture of letters and numbers"},
                        {Dlg::IDC_LETTERS, is<R>(), "&letters only"},
                        {Dlg::IDC_NUMBERS, is<R>(), "&numbers only"},
                        {Dlg::IDC_BOTH_CASES, is<C>(), "use &both uppercase and lowercase letters"},
                        {Dlg::IDC_LENGTH_LABEL, is<L>(), "L&ength of"},
                        {Dlg::IDC_LENGTH, is<E>(), "8"},
                        {Dlg::IDC_CHARACTERS, is<L>(), "characters"},
                        {Dlg::IDC_PREFIX_LABEL, is<L>(), "&Prefix with"},
                        {Dlg::IDC_PREFIX, is<E>(), ""},
                        {Dlg::IDC_FIXED, is<R>(), "&Fixed text"},
                        {Dlg::IDC_FIXED_TEXT, is<E>(), ""},
                        {Dlg::IDC_OVERWRITE, is<C>(), "&Overwrite all existing values (use this option with care)"},
                        {Dlg::IDC_FOLDER_ONLY, is<C>(), "For this folder onl&y"},
                        {Dlg::IDC_FOLDER_NAME, is<L>(), "[none]"},
                        {Dlg::IDC_SELECT_FOLDER, is<QPushButton>(), "Select"},
                        {Dlg::IDC_SELECTED_ONLY, is<C>(), "Selected only"},
                        {UINT(IDOK), is<QPushButton>(), "OK"},
                        {UINT(IDCANCEL), is<QPushButton>(), "Cancel"}});
        // Each script has to close the dialog itself, by EndDialog or an accepted OK, or run would
        // not return.
        d.EndDialog(IDCANCEL);
    });
}

TEST_F(Populate, EnablingRules)
{
    struct Case {
        const char *what;
        int entry;  // 0 "[undefined]", 1 text, 2 integer, 3 date
        UINT mode;  // the mode radio clicked
        UINT kind;  // the random kind radio clicked, 0 none
        bool zeros; // leading zeros
        std::vector<UINT> enabled;
    };
    using D = Dlg;
    // These three switch together: open for random text or numbers, and for a sequential text
    // field only while leading zeros is ticked.
    const std::vector<UINT> length = {D::IDC_LENGTH_LABEL, D::IDC_LENGTH, D::IDC_CHARACTERS};
    // Takes the first list by value, so base and the other shared lists stay unchanged. The order
    // of the result is irrelevant, since the check only looks for membership.
    const auto with = [](std::vector<UINT> ids, const std::vector<UINT> &more) {
        ids.insert(ids.end(), more.begin(), more.end());
        return ids;
    };
    // Open for text and integer fields in every mode, but closed for dates and for "[undefined]".
    const std::vector<UINT> base = {D::IDC_SEQUENTIAL, D::IDC_RANDOM, D::IDC_OVERWRITE};
    const std::vector<UINT> prefix = {D::IDC_PREFIX_LABEL, D::IDC_PREFIX};
    // Each case lists all the ruled controls that must be enabled; those left out must be
    // disabled. An integer field ignores leading zeros, so its sequential case has no length
    // controls although zeros is true. The fixed text stays empty throughout: OK is open with it
    // for a text field but not for an integer. For a date or no field the whole list is off.
    const Case cases[] = {
        {"text sequential zeros", 1, D::IDC_SEQUENTIAL, 0, true,
         with(with(with(base, {D::IDC_STARTING_AT, D::IDC_START, D::IDC_LEADING_ZEROS, IDOK}), length), prefix)},
        {"text sequential", 1, D::IDC_SEQUENTIAL, 0, false,
         with(with(base, {D::IDC_STARTING_AT, D::IDC_START, D::IDC_LEADING_ZEROS, IDOK}), prefix)},
        {"text random mixture", 1, D::IDC_RANDOM, D::IDC_MIXTURE, false,
         with(with(with(base, {D::IDC_MIXTURE, D::IDC_LETTERS, D::IDC_NUMBERS, D::IDC_BOTH_CASES, IDOK}), length),
              prefix)},
        {"text random letters", 1, D::IDC_RANDOM, D::IDC_LETTERS, false,
         with(with(with(base, {D::IDC_MIXTURE, D::IDC_LETTERS, D::IDC_NUMBERS, D::IDC_BOTH_CASES, IDOK}), length),
              prefix)},
        {"text random numbers", 1, D::IDC_RANDOM, D::IDC_NUMBERS, false,
         with(with(with(base, {D::IDC_MIXTURE, D::IDC_LETTERS, D::IDC_NUMBERS, IDOK}), length), prefix)},
        {"text fixed", 1, D::IDC_FIXED, 0, false, with(base, {D::IDC_FIXED_TEXT, IDOK})},
        {"integer sequential", 2, D::IDC_SEQUENTIAL, 0, true,
         with(with(base, {D::IDC_STARTING_AT, D::IDC_START, IDOK}), prefix)},
        {"integer random", 2, D::IDC_RANDOM, 0, true, with(with(with(base, {D::IDC_NUMBERS, IDOK}), length), prefix)},
        {"integer fixed", 2, D::IDC_FIXED, 0, true, with(base, {D::IDC_FIXED_TEXT})},
        {"date fixed", 3, D::IDC_FIXED, 0, true, {}},
        {"undefined fixed", 0, D::IDC_FIXED, 0, true, {}},
    };
    Dlg dlg(*document, CString());
    run<Dlg>(dlg, [&](Dlg &d) {
        // One dialog serves all the cases, so each starts by undoing what the last one left
        // behind.
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            // The order of these steps matters. The leading zeros box is enabled only for a text
            // field in sequential mode, so it is set there first. Then the random kind goes back
            // to mixture, which needs a text field in random mode. Only after that are the case's
            // own field and mode chosen.
            Choose(list(d), 1);
            click(d.GetDlgItem(D::IDC_SEQUENTIAL));
            tick(d, D::IDC_LEADING_ZEROS, c.zeros);
            click(d.GetDlgItem(D::IDC_RANDOM));
            click(d.GetDlgItem(D::IDC_MIXTURE)); // a text field's random kinds are all open
            Choose(list(d), c.entry);
            click(d.GetDlgItem(c.mode));
            if (c.kind)
                click(d.GetDlgItem(c.kind));
            // Checks both directions: a control enabled without being listed fails just like a
            // listed one that is disabled.
            for (UINT id : kRuled) {
                const bool expected = std::find(c.enabled.begin(), c.enabled.end(), id) != c.enabled.end();
                EXPECT_EQ(on(d, id), expected) << id;
            }
            for (UINT id : kAlwaysOn)
                EXPECT_TRUE(on(d, id)) << id;
            // This case clicks no kind, and the steps above left mixture selected, so a ticked
            // "numbers only" shows that the dialog changed the kind itself.
            if (c.entry == 2 && c.mode == D::IDC_RANDOM)
                EXPECT_TRUE(checked(d.GetDlgItem(D::IDC_NUMBERS))); // forced to numbers only
        }
        d.EndDialog(IDCANCEL);
    });
}

// The rule is the smallest length l, from 1 up, with alphabet^l at least 1000 times the number of
// subjects. For 101 subjects and 10 digits that is 101000, so 5 characters (100000) fall short and
// 6 are needed. With no subjects the answer is 1.
TEST_F(Populate, MinimumRandomLengthMatchesPythonIntegers)
{
    // 99, 100 and 101 lie around an exact power of ten: 99000 and 100000 need 5 digits, 101000
    // needs 6. Both lists must repeat the values and order of the python loops below, because the
    // results are matched by position.
    const int subjects[] = {0, 1, 99, 100, 101, 100000};
    // The alphabet sizes: digits, letters of one case, those with digits, letters of both cases,
    // and those with digits.
    const int alphabets[] = {10, 26, 36, 52, 62};
    const QByteArray out = RunPython("import sys\n"
                                     "for n in (0, 1, 99, 100, 101, 100000):\n"
                                     "  for a in (10, 26, 36, 52, 62):\n"
                                     "    l = 1\n"
                                     "    while n and a ** l < 1000 * n: l += 1\n"
                                     "    print(l)\n");
    // Trimming removes the last newline, which would otherwise add an empty 31st entry to the 6
    // times 5 results.
    const QList<QByteArray> expected = out.trimmed().split('\n');
    ASSERT_EQ(expected.size(), 30);
    int i = 0;
    for (int n : subjects)
        for (int a : alphabets)
            EXPECT_EQ(Dlg::MinimumRandomLength(n, a), expected[i++].toInt()) << n << " " << a;
    // The exact powers where the floating-point logarithm comes out one too high.
    EXPECT_EQ(Dlg::MinimumRandomLength(1, 10), 3);
    EXPECT_EQ(Dlg::MinimumRandomLength(100, 10), 5);
}

TEST_F(Populate, OkChecksTheLengthAndTheNumbersAndStoresNothingOnARefusal)
{
    // 100 subjects call for at least 100000 combinations. The 36 characters of a mixture give
    // 46656 with length 3 and 1679616 with 4; the 62 of both cases give 3844 with 2 and 238328
    // with 3. The cases below sit on either side of these bounds.
    addSubjects(100);
    struct Case {
        const char *what;
        int entry;
        UINT mode, kind;
        bool bothCases;
        const char *start, *length;
        bool accepted;
    };
    using D = Dlg;
    // The upper limit depends on the field: 10 is refused for an integer and 9 accepted, while
    // text is refused at 33. The integer cases are sequential, where the length box is disabled,
    // so OK checks the length even when it can't be edited.
    const Case cases[] = {
        {"mixture 3 short", 1, D::IDC_RANDOM, D::IDC_MIXTURE, false, "0", "3", false},
        {"both cases 2 short", 1, D::IDC_RANDOM, D::IDC_MIXTURE, true, "0", "2", false},
        {"text 33 long", 1, D::IDC_SEQUENTIAL, 0, false, "0", "33", false},
        {"integer 10 long", 2, D::IDC_SEQUENTIAL, 0, false, "0", "10", false},
        {"non-numeric start", 1, D::IDC_SEQUENTIAL, 0, false, "abc", "8", false},
        {"non-numeric length", 1, D::IDC_SEQUENTIAL, 0, false, "0", "x", false},
        {"mixture 4", 1, D::IDC_RANDOM, D::IDC_MIXTURE, false, "0", "4", true},
        {"both cases 3", 1, D::IDC_RANDOM, D::IDC_MIXTURE, true, "0", "3", true},
        {"integer 9", 2, D::IDC_SEQUENTIAL, 0, false, "7", "9", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // An accepted case stores its values, so without this the refusal checks could see those
        // of an earlier case.
        reset();
        prompter.boxes.clear();
        Dlg dlg(*document, CString());
        const int result = run<Dlg>(dlg, [&](Dlg &d) {
            Choose(list(d), c.entry);
            click(d.GetDlgItem(c.mode));
            if (c.kind)
                click(d.GetDlgItem(c.kind));
            tick(d, D::IDC_BOTH_CASES, c.bothCases);
            setText(d, D::IDC_START, c.start);
            setText(d, D::IDC_LENGTH, c.length);
            click(d.GetDlgItem(IDOK));
            // A refused OK leaves the dialog open after its message; it is then cancelled here,
            // which gives the IDCANCEL expected below. An accepted OK has already closed it.
            if (d.isVisible())
                d.EndDialog(IDCANCEL);
        });
        EXPECT_EQ(result, c.accepted ? IDOK : IDCANCEL);
        EXPECT_EQ(prompter.boxes.size(), c.accepted ? 0u : 1u);
        const PopulateSettings &s = GetPopulateSettings();
        if (c.accepted) {
            // The field was defined as "Client Name", but the settings hold its name in capitals.
            EXPECT_EQ(s.fieldName, CString(c.entry == 1 ? "CLIENT NAME" : "NUMBER"));
            EXPECT_EQ(s.length, QByteArray(c.length).toInt());
            EXPECT_EQ(s.start, QByteArray(c.start).toInt());
            EXPECT_EQ(s.bothCases, c.bothCases);
        } else {
            // Every case picks a field, so a name that is still empty shows that the refusal came
            // before anything was stored.
            EXPECT_TRUE(s.fieldName.IsEmpty());
            EXPECT_EQ(s.length, PopulateSettings().length);
            EXPECT_EQ(s.start, 0);
        }
    }
}

// With no subjects the lower bound falls to 1, so a single character is accepted.
TEST_F(Populate, WithoutSubjectsAnyRandomLengthFromOne)
{
    Dlg dlg(*document, CString());
    EXPECT_EQ(run<Dlg>(dlg,
                       [](Dlg &d) {
                           Choose(list(d), 1);
                           click(d.GetDlgItem(Dlg::IDC_RANDOM));
                           setText(d, Dlg::IDC_LENGTH, "1");
                           click(d.GetDlgItem(IDOK));
                       }),
              IDOK);
    EXPECT_EQ(GetPopulateSettings().length, 1);
    EXPECT_EQ(GetPopulateSettings().mode, PopulateSettings::Random);
}

TEST_F(Populate, FolderChoiceAndPresetsOfTheNextOpening)
{
    // Written in mixed case on purpose: the dialog must still find entry 1, so the lookup of the
    // remembered name ignores case.
    GetPopulateSettings().fieldName = CString("client NAME");
    Dlg dlg(*document, school);
    EXPECT_EQ(run<Dlg>(dlg,
                       [&](Dlg &d) {
                           EXPECT_EQ(list(d)->GetSelectedInt(), 1);
                           EXPECT_EQ(LabelText(d, Dlg::IDC_FOLDER_NAME), "School");
                           // The two scope boxes exclude each other.
                           click(d.GetDlgItem(Dlg::IDC_SELECTED_ONLY));
                           click(d.GetDlgItem(Dlg::IDC_FOLDER_ONLY));
                           EXPECT_FALSE(checked(d.GetDlgItem(Dlg::IDC_SELECTED_ONLY)));
                           // This also leaves "selected only" ticked and "folder only" cleared,
                           // the opposite of what picking a folder must produce, so the checks
                           // after "Select" can't pass by accident.
                           click(d.GetDlgItem(Dlg::IDC_SELECTED_ONLY));
                           EXPECT_FALSE(checked(d.GetDlgItem(Dlg::IDC_FOLDER_ONLY)));
                           // "Select" picks Hall: shown, folder only ticked, selected only cleared.
                           QTimer::singleShot(0, [] {
                               // Runs inside the folder dialog's own event loop. The timer has to
                               // be set before "Select" is clicked, because that click doesn't
                               // return until the folder dialog closes.
                               auto *select = dynamic_cast<CFolderSelectDlg *>(QApplication::activeModalWidget());
                               ASSERT_TRUE(select);
                               auto *tree =
                                   dynamic_cast<QTreeWidget *>(select->GetDlgItem(CFolderSelectDlg::IDC_FOLDERS));
                               const auto found = tree->findItems("Hall", Qt::MatchExactly | Qt::MatchRecursive);
                               ASSERT_EQ(found.size(), 1);
                               tree->setCurrentItem(found.first());
                               click(select->GetDlgItem(IDOK));
                           });
                           click(d.GetDlgItem(Dlg::IDC_SELECT_FOLDER));
                           EXPECT_EQ(LabelText(d, Dlg::IDC_FOLDER_NAME), "Hall");
                           EXPECT_TRUE(checked(d.GetDlgItem(Dlg::IDC_FOLDER_ONLY)));
                           EXPECT_FALSE(checked(d.GetDlgItem(Dlg::IDC_SELECTED_ONLY)));
                           // Random and letters come first because the "both cases" box is enabled
                           // only for a random mixture or letters.
                           click(d.GetDlgItem(Dlg::IDC_RANDOM));
                           click(d.GetDlgItem(Dlg::IDC_LETTERS));
                           tick(d, Dlg::IDC_BOTH_CASES, true);
                           tick(d, Dlg::IDC_OVERWRITE, true);
                           setText(d, Dlg::IDC_PREFIX, "P-");
                           // The fixed text box is disabled in random mode, yet its content is
                           // stored on OK and checked below.
                           setText(d, Dlg::IDC_FIXED_TEXT, "@NAME");
                           click(d.GetDlgItem(IDOK));
                       }),
              IDOK);
    EXPECT_EQ(dlg.GetFolderId(), hall);
    EXPECT_TRUE(GetPopulateScope().folderOnly);
    EXPECT_FALSE(GetPopulateScope().selectedOnly);
    const PopulateSettings s = GetPopulateSettings();
    EXPECT_EQ(s.fieldName, CString("CLIENT NAME"));
    EXPECT_EQ(s.mode, PopulateSettings::Random);
    EXPECT_EQ(s.randomKind, PopulateSettings::Letters);
    EXPECT_TRUE(s.bothCases);
    EXPECT_TRUE(s.overwriteAll);
    EXPECT_EQ(s.prefix, CString("P-"));
    EXPECT_EQ(s.fixedText, CString("@NAME"));

    // The settings and the scope boxes come back from the last accepted dialog, but the folder
    // doesn't: it is again the one passed to the constructor, School, although Hall was picked
    // before.
    Dlg again(*document, school);
    run<Dlg>(again, [](Dlg &d) {
        EXPECT_EQ(list(d)->GetSelectedInt(), 1);
        EXPECT_EQ(LabelText(d, Dlg::IDC_FOLDER_NAME), "School"); // the page's folder again
        EXPECT_TRUE(checked(d.GetDlgItem(Dlg::IDC_RANDOM)));
        EXPECT_TRUE(checked(d.GetDlgItem(Dlg::IDC_LETTERS)));
        EXPECT_TRUE(checked(d.GetDlgItem(Dlg::IDC_BOTH_CASES)));
        EXPECT_TRUE(checked(d.GetDlgItem(Dlg::IDC_OVERWRITE)));
        EXPECT_TRUE(checked(d.GetDlgItem(Dlg::IDC_FOLDER_ONLY)));
        EXPECT_EQ(qobject_cast<QLineEdit *>(d.GetDlgItem(Dlg::IDC_PREFIX))->text(), "P-");
        d.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(again.GetFolderId(), school);
}

// A fixture of its own gives the screenshots a separate suite name, so they can be selected or
// left out by a test filter.
class ScreenshotsPopulate : public Populate {};

TEST_F(ScreenshotsPopulate, Dialog)
{
    if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
        GTEST_SKIP() << "needs an X server: ctest -R DetailsDialogsUnderXvfb";
    // The preset field and the folder make the dialog open filled in, on the text field and with
    // School as the folder name instead of "[none]".
    GetPopulateSettings().fieldName = CString("CLIENT NAME");
    Dlg dlg(*document, school);
    run<Dlg>(dlg, [](Dlg &d) {
        Screenshot(d, "populate.png", {"Populate this field", "School", "text", "characters"});
        d.EndDialog(IDCANCEL);
    });
}

} // namespace
