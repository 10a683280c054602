// The print dialog over a store double of group pages: the rows, their availability and copies per
// choice and version, the version list, the output line and its enabling, and what OK keeps.
#include "print/groupcopies.h"
#include "print/dialogs/printgroupdlg.h"

#include "tests/platform/ui/uitest.h"
#include "tests/print/printdlgtest.h"
#include "tests/print/printtesting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace printdlgtest;

namespace {

using GroupDlg = CPrintGroupDlg;
constexpr COLORREF kGrey = RGB(128, 128, 128);

// Gives null when the control is not a button. The callers use the result unchecked, so pass only
// button identifiers.
QAbstractButton *button(const GroupDlg &d, UINT id)
{
    return qobject_cast<QAbstractButton *>(d.GetDlgItem(id));
}

// The user toggles a row's check box (F2 on the focus cell).
void toggle(GroupDlg &d, int row)
{
    // The key acts on the focus cell, so the focus moves first. Going through the keyboard keeps
    // the grid's read-only rule in force, which SetItemText would pass by.
    d.Grid().SetFocusCell(row, GroupDlg::kColTitle);
    QTest::keyClick(&d.Grid(), Qt::Key_F2);
}

// A cell without a Boolean value counts as unchecked, so a false result does not prove that the
// row has a check box.
bool checked(GroupDlg &d, int row)
{
    const Variant value = d.Grid().GetItemValue(row, GroupDlg::kColTitle);
    return value.vt == VT_BOOL && value.boolVal != VARIANT_FALSE;
}

QString cell(GroupDlg &d, int row, int col)
{
    return d.Grid().GetItemText(row, col).qstring();
}

// Opens the version list and chooses the entry with `text`.
void chooseVersion(GroupDlg &d, const QString &text)
{
    // Queued before the click because the click does not return while the menu is open; the lambda
    // runs from the menu's own event loop.
    QTimer::singleShot(0, [text] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        for (QAction *action : menu->actions())
            if (action->text() == text) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        // The menu has to close on failure too, or the click below would keep waiting.
        menu->close();
        ADD_FAILURE() << "no version " << text.toStdString();
    });
    QTest::mouseClick(&d.Versions(), Qt::LeftButton);
}

QStringList menuTexts(GroupDlg &d)
{
    QStringList texts;
    // Capturing the local list by reference works because the click returns only after the menu
    // has closed, when the lambda is done.
    QTimer::singleShot(0, [&texts] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        for (QAction *action : menu->actions())
            texts << action->text();
        // Closes without choosing, so the selected version stays as it was.
        menu->close();
    });
    QTest::mouseClick(&d.Versions(), Qt::LeftButton);
    return texts;
}

// The subject key matters for a subject's place; a typed-in name leaves it empty.
CGroupNames::POSITION place(LONG type, const char *subject = "")
{
    CGroupNames::POSITION p;
    p.Type = type;
    p.SubjectKey = CString(subject);
    return p;
}

// The print settings live in one object for the whole process, so each test starts by resetting
// them. The application must exist before a test makes its first widget.
class PrintGroupDlgTest : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        uitest::App();
        ResetPrintSettings();
    }
    // Set the page up through the returned reference before adding the next one, since growing the
    // list may move the pages.
    GroupPageData &add(const char *key, const char *title, bool hasImage = true)
    {
        GroupPageData page;
        page.key = CString(key);
        page.title = CString(title);
        page.hasImage = hasImage;
        doc.store.pages.push_back(page);
        return doc.store.pages.back();
    }

    GroupDocument doc;
    // Answers the message boxes and dialogs the code opens and records them, so a test can also
    // prove that none appeared.
    uitest::ScriptedPrompter prompter;
};

} // namespace

// Versions ordered by a subject match by exact spelling, while group-wide counts match without
// regard to case. The three spellings of one name show the two rules apart.
TEST(GroupCopiesTable, SumsOverSubjectsAndTheGroupWideCounts)
{
    GroupCopiesTable table;
    table.bySubject[CString("s1")] = {{CString("Big"), 2}, {CString(), 1}};
    table.bySubject[CString("s2")] = {{CString("big"), 4}};
    table.nameless = {{CString("BIG"), 3}, {CString(), 5}};
    const struct {
        const char *version;
        int copies;
    } cases[] = {
        {"Big", 2 + 3}, // the subject's exact name, the group-wide one without case
        {"big", 4 + 3}, // another subject's spelling
        {"BIG", 3},     // no subject spells it so
        {"", 1 + 5},    // the default version
        {"Small", 0},   // nobody
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(SumVersion(table, CString(c.version)), c.copies);
    }
    // The total ignores version names altogether: 3 for s1, 4 for s2 and 8 group-wide make 15.
    EXPECT_EQ(SumAll(table), 2 + 1 + 4 + 3 + 5);
    EXPECT_EQ(SumAll(GroupCopiesTable()), 0);
}

TEST_F(PrintGroupDlgTest, AJobWithoutGroupPagesShowsTheTitleRowAndNoOk)
{
    GroupDlg dialog(*doc.document);
    RunModal<GroupDlg>(dialog, [&](GroupDlg &d) {
        EXPECT_EQ(d.Grid().GetRowCount(), 1);
        EXPECT_EQ(cell(d, 0, 0), "Groups (select to print)");
        EXPECT_EQ(cell(d, 0, 1), "Copies");
        EXPECT_EQ(cell(d, 0, 2), "Extras");
        EXPECT_FALSE(d.GetDlgItem(IDOK)->isEnabled());
        // With only the title row there is nothing to check, so "Select All" must not enable OK.
        Click(d, GroupDlg::IDC_SELECT_ALL);
        EXPECT_FALSE(d.GetDlgItem(IDOK)->isEnabled());
        EXPECT_FALSE(d.Versions().isEnabled()) << "no group has versions";
        EXPECT_FALSE(d.GetDlgItem(GroupDlg::IDC_VERSION_LABEL)->isEnabled());
        // Enter reaches the dialog without the OK button, so a disabled button alone would not
        // prove that it is refused.
        QTest::keyClick(&d, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible()) << "Enter with nothing checked prints nothing";
        d.EndDialog(IDCANCEL);
    });
}

// A group without a photograph is grey, unchecked and cannot be checked by hand; "Select All"
// still checks it. The title is bold where the row has its own picture.
TEST_F(PrintGroupDlgTest, AGroupWithoutPictureIsGreyAndReadOnlyYetSelectAllChecksIt)
{
    add("g1", "Class 1").copies.ExtraCopies = 1;
    add("g2", "Class 2", false);
    GroupDlg dialog(*doc.document);
    RunModal<GroupDlg>(dialog, [&](GroupDlg &d) {
        CGridCtrl &grid = d.Grid();
        ASSERT_EQ(grid.GetRowCount(), 3);
        EXPECT_EQ(cell(d, 1, 0), "Class 1");
        EXPECT_EQ(grid.GetItemFont(1, 0).lfWeight, 700);
        EXPECT_EQ(grid.GetItemFont(2, 0).lfWeight, 400);
        EXPECT_EQ(grid.GetCell(2, 0)->fgColour, kGrey);
        EXPECT_TRUE(grid.IsItemReadOnly(2, 0));
        EXPECT_EQ(cell(d, 2, GroupDlg::kColCopies), "");
        // The key press must have no effect here, whereas "Select All" below sets the box without
        // asking whether the cell is read-only.
        toggle(d, 2);
        EXPECT_FALSE(checked(d, 2)) << "read-only";
        EXPECT_FALSE(d.GetDlgItem(IDOK)->isEnabled());
        toggle(d, 1);
        EXPECT_TRUE(checked(d, 1));
        EXPECT_TRUE(d.GetDlgItem(IDOK)->isEnabled());
        toggle(d, 1);
        EXPECT_FALSE(d.GetDlgItem(IDOK)->isEnabled());
        Click(d, GroupDlg::IDC_SELECT_ALL);
        EXPECT_TRUE(checked(d, 1));
        EXPECT_TRUE(checked(d, 2));
        EXPECT_TRUE(d.GetDlgItem(IDOK)->isEnabled());
        Click(d, GroupDlg::IDC_SELECT_NONE);
        EXPECT_FALSE(checked(d, 1) || checked(d, 2));
        EXPECT_FALSE(d.GetDlgItem(IDOK)->isEnabled());
        Click(d, GroupDlg::IDC_SELECT_ALL);
        Click(d, IDOK);
    });
    // The grey row's empty copies cell counts as none: it is left out, and nothing is refused.
    EXPECT_TRUE(prompter.boxes.empty());
    // Names mode gives g1 no copies of its own, so its one extra copy makes the sum 1. The empty
    // key stands for the default version.
    EXPECT_EQ(dialog.GetCopies(CString("g1")), (std::map<CString, int>{{CString(), 0 + 1}}));
    EXPECT_TRUE(dialog.GetCopies(CString("g2")).empty());
}

// Copies per choice and version: g1 counts by orders in Names mode, g2 gives explicit copies.
TEST_F(PrintGroupDlgTest, CopiesFollowTheChoiceAndTheVersion)
{
    GroupPageData &g1 = add("g1", "Class 1");
    g1.versions = Versions({"Big"});
    // Makes g1 count by orders in Names mode, as the two cases for that mode below show.
    g1.copies.CopiesFrom = 2;
    g1.subjects = {CString("s1"), CString("s2"), CString("s3")};
    g1.rows.AddRow(CString("Row 1"), 0);
    g1.rows.AddPosition(0, place(CGroupNames::POSITION::TypeSubject, "s1"));
    g1.rows.AddPosition(0, place(CGroupNames::POSITION::TypeText));
    // For "Big" the orders give 2 + 3 = 5. For the default version only s1 has one, so the count
    // is 1. s3 has no orders but still counts as a subject of the folder.
    doc.store.orders[CString("s1")] = {{CString("Group"), {{CString("Big"), 2}, {CString(), 1}}}};
    doc.store.orders[CString("s2")] = {{CString("Group"), {{CString("Big"), 3}}}};
    GroupPageData &g2 = add("g2", "Class 2");
    g2.copies.CopiesFrom = 3;
    g2.copies.ExplicitCopies = 4;
    // Extras have their own column: the copies cell of g2 shows 4 in Names mode, not 6.
    g2.copies.ExtraCopies = 2;
    const struct {
        UINT radio;
        const char *version; // empty: the default version
        const char *g1, *g2;
    } cases[] = {
        {GroupDlg::IDC_ONE_ONLY, "", "1", "1"},
        {GroupDlg::IDC_SUBJECTS_IN_PHOTO, "", "2", "0"},  // s1's place and the typed-in name
        {GroupDlg::IDC_SUBJECTS_IN_FOLDER, "", "3", "0"}, // the folder's three subjects
        {GroupDlg::IDC_BY_ORDER, "", "1", "0"},
        {GroupDlg::IDC_BY_ORDER, "Big", "5", "0"},
        {GroupDlg::IDC_PREDEFINED, "", "1", "4"},    // g1 by orders, default version; g2 its explicit copies
        {GroupDlg::IDC_PREDEFINED, "Big", "5", "4"}, // g2 lacks "Big": its default image, all copies
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.radio << " " << c.version);
        // A new dialog for each case, always cancelled, keeps one case's choice and version out of
        // the next.
        GroupDlg dialog(*doc.document);
        RunModal<GroupDlg>(dialog, [&](GroupDlg &d) {
            Click(d, c.radio);
            if (*c.version)
                chooseVersion(d, c.version);
            EXPECT_EQ(cell(d, 1, GroupDlg::kColCopies), c.g1);
            EXPECT_EQ(cell(d, 2, GroupDlg::kColCopies), c.g2);
            // Bold means a picture of its own in the chosen version. g2 has no "Big", so its title
            // turns from 700 to 400 although the row still prints its default image.
            EXPECT_EQ(d.Grid().GetItemFont(2, 0).lfWeight, *c.version ? 400 : 700);
            // Under "one only" the numbers do not count, so the copies and extras cells turn
            // read-only and the controls for additional and extra copies are disabled.
            const bool editable = c.radio != GroupDlg::IDC_ONE_ONLY;
            EXPECT_EQ(!d.Grid().IsItemReadOnly(1, GroupDlg::kColCopies), editable);
            EXPECT_EQ(!d.Grid().IsItemReadOnly(1, GroupDlg::kColExtras), editable);
            EXPECT_EQ(d.Grid().GetCell(1, GroupDlg::kColExtras)->fgColour, editable ? CLR_DEFAULT : kGrey);
            EXPECT_EQ(d.GetDlgItem(GroupDlg::IDC_ADDITIONAL)->isEnabled(), editable);
            EXPECT_EQ(d.GetDlgItem(GroupDlg::IDC_PRINT_EXTRAS)->isEnabled(), editable);
            d.EndDialog(IDCANCEL);
        });
    }
}

// The versions of every group, each once without regard to case, in order; the default first.
TEST_F(PrintGroupDlgTest, TheVersionListHoldsEveryNameOnce)
{
    add("g1", "Class 1").versions = Versions({"sepia", "Big"});
    add("g2", "Class 2").versions = Versions({"big", "", "Colour"});
    GroupDlg dialog(*doc.document);
    RunModal<GroupDlg>(dialog, [&](GroupDlg &d) {
        EXPECT_TRUE(d.Versions().isEnabled());
        // "Big" and "big" become one entry with the spelling met first, and the empty name gets no
        // line of its own because "[default]" already stands for it.
        EXPECT_EQ(menuTexts(d), (QStringList{"[default]", "Big", "Colour", "sepia"}));
        EXPECT_EQ(d.Versions().GetSelectedInt(), 0);
        d.EndDialog(IDCANCEL);
    });
}

// "one only" prints each checked group once for the chosen version, whatever its cells hold.
TEST_F(PrintGroupDlgTest, OneOnlyPrintsOnceWhateverTheCells)
{
    add("g1", "Class 1").versions = Versions({"Big"});
    add("g2", "Class 2");
    // The flag reads the other way round from its name: false opens the dialog on "one only", true
    // on Names mode.
    CPrint::GetInstance().CopiesOne = false;
    GroupDlg dialog(*doc.document);
    const int result = RunModal<GroupDlg>(dialog, [&](GroupDlg &d) {
        EXPECT_TRUE(button(d, GroupDlg::IDC_ONE_ONLY)->isChecked());
        chooseVersion(d, "Big");
        // SetItemText writes even to cells the user cannot edit. The "x" would stop OK in another
        // mode, but here the cells are not read at all.
        d.Grid().SetItemText(1, GroupDlg::kColCopies, CString("7"));
        d.Grid().SetItemText(1, GroupDlg::kColExtras, CString("x"));
        d.SetDlgItemText(GroupDlg::IDC_ADDITIONAL, CString("3"));
        toggle(d, 1);
        Click(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.GetCopies(CString("g1")), (std::map<CString, int>{{CString("Big"), 1}}));
    EXPECT_TRUE(dialog.GetCopies(CString("g2")).empty()) << "not checked";
    EXPECT_FALSE(CPrint::GetInstance().CopiesOne);
    // The additional copies are stored although they were not added: g1 printed 1, not 1 + 3.
    EXPECT_EQ(CPrint::GetInstance().CopiesExtra, 3);
}

// Copies, additional copies and extras add up; a row whose sum is 0 is left out; unchecking
// "Print extra copies" hides the column and leaves its numbers out.
TEST_F(PrintGroupDlgTest, SumsAddTheExtrasOnlyWhenShownAndLeaveZeroOut)
{
    GroupPageData &g1 = add("g1", "Class 1");
    g1.copies.ExtraCopies = 3;
    g1.rows.AddRow(CString("Row 1"), 0);
    // Two typed-in names give g1 two places in the photo, hence 2 copies for the choice made
    // below. g2 has no places and counts 0.
    g1.rows.AddPosition(0, place(CGroupNames::POSITION::TypeText));
    g1.rows.AddPosition(0, place(CGroupNames::POSITION::TypeText));
    add("g2", "Class 2");
    const struct {
        const char *what;
        bool extras;
        const char *additional;
        int g1;
        int g2; // 0: left out
    } cases[] = {
        {"extras shown", true, "0", 2 + 3, 0},
        {"extras hidden", false, "0", 2, 0},
        {"additional copies for every group", false, "1", 3, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        GroupDlg dialog(*doc.document);
        int widthShown = -1;
        const int result = RunModal<GroupDlg>(dialog, [&](GroupDlg &d) {
            // Leaves "one only", if that was set, since it would ignore the extras and additional
            // copies tested here.
            Click(d, GroupDlg::IDC_SUBJECTS_IN_PHOTO);
            // Read before the click that hides the column, so the check for a width above 0 cannot
            // pass or fail by the hidden state.
            widthShown = d.Grid().GetColumnWidth(GroupDlg::kColExtras);
            if (!c.extras)
                Click(d, GroupDlg::IDC_PRINT_EXTRAS);
            EXPECT_EQ(d.Grid().GetColumnWidth(GroupDlg::kColExtras) == 0, !c.extras);
            d.SetDlgItemText(GroupDlg::IDC_ADDITIONAL, CString(c.additional));
            Click(d, GroupDlg::IDC_SELECT_ALL);
            Click(d, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_GT(widthShown, 0);
        EXPECT_EQ(dialog.GetCopies(CString("g1")), (std::map<CString, int>{{CString(), c.g1}}));
        // A sum of 0 means no entry at all, not an entry with 0. One additional copy brings g2
        // back with 0 + 1 = 1.
        const std::map<CString, int> g2 = c.g2 ? std::map<CString, int>{{CString(), c.g2}} : std::map<CString, int>();
        EXPECT_EQ(dialog.GetCopies(CString("g2")), g2);
    }
}

// A cell that is not a whole number keeps the dialog open, focused on it, with nothing stored.
TEST_F(PrintGroupDlgTest, ABadNumberInACheckedRowStopsOkBeforeAnythingIsStored)
{
    add("g1", "Class 1");
    add("g2", "Class 2");
    const struct {
        int row, col;
        const char *text;
    } cases[] = {
        {1, GroupDlg::kColCopies, "2x"},
        {2, GroupDlg::kColExtras, "abc"},
        {2, GroupDlg::kColCopies, "-1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Settings and recorded boxes are shared by the cases, so both are cleared to make the
        // counts below hold for one case.
        ResetPrintSettings();
        prompter.boxes.clear();
        GroupDlg dialog(*doc.document);
        bool open = false;
        QWidget *focused = nullptr;
        CPoint focusCell;
        RunModal<GroupDlg>(dialog, [&](GroupDlg &d) {
            Click(d, GroupDlg::IDC_SUBJECTS_IN_FOLDER);
            d.SetDlgItemText(GroupDlg::IDC_NEXT_NUMBER, CString("40"));
            // Written after the radio button is clicked, because that choice fills the copies
            // column again and would replace the bad text.
            d.Grid().SetItemText(c.row, c.col, CString(c.text));
            Click(d, GroupDlg::IDC_SELECT_ALL);
            Click(d, IDOK);
            // The state is taken before EndDialog closes the window, as the visibility and focus
            // would tell nothing afterwards.
            open = d.isVisible();
            focused = d.focusWidget();
            // The column goes in x and the row in y, the same order as in the comparison below.
            focusCell = CPoint(d.Grid().GetFocusColumn(), d.Grid().GetFocusRow());
            d.EndDialog(IDCANCEL);
        });
        EXPECT_TRUE(open);
        // Has to stop the test when there is no box, since the next line reads the first one.
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.boxes[0].text, "Please enter an integer.");
        EXPECT_EQ(focused, &dialog.Grid());
        EXPECT_EQ(focusCell, CPoint(c.col, c.row));
        EXPECT_TRUE(CPrint::GetInstance().CopiesOne) << "nothing stored";
        // The number 40 was typed, so a 1 here shows that the cells are checked before the first
        // setting is written.
        EXPECT_EQ(CPrint::GetInstance().FilenameNextNo, 1);
        EXPECT_TRUE(dialog.GetCopies(CString("g1")).empty());
    }
}

// OK keeps the six settings; the copies choice comes back only as one only or as in Names mode.
TEST_F(PrintGroupDlgTest, OkStoresTheSettingsAndReopeningShowsNamesMode)
{
    add("g1", "Class 1");
    CPrint &print = CPrint::GetInstance();
    print.ToScript = kOutputBitmaps;
    // Each output type has its own folder setting; with bitmap output the path edit shows and
    // stores this one.
    print.FilenamePathBitmap = CString("/srv/out");
    {
        GroupDlg dialog(*doc.document);
        const int result = RunModal<GroupDlg>(dialog, [&](GroupDlg &d) {
            EXPECT_TRUE(button(d, GroupDlg::IDC_PREDEFINED)->isChecked());
            EXPECT_EQ(d.GetDlgItemText(GroupDlg::IDC_PATH), "/srv/out");
            Click(d, GroupDlg::IDC_SUBJECTS_IN_FOLDER);
            d.SetDlgItemText(GroupDlg::IDC_PATH, CString("/srv/other"));
            d.SetDlgItemText(GroupDlg::IDC_NEXT_NUMBER, CString("17"));
            d.SetDlgItemText(GroupDlg::IDC_ADDITIONAL, CString("2"));
            Click(d, GroupDlg::IDC_THUMBNAILS);
            Click(d, GroupDlg::IDC_ONE_GROUP_AT_A_TIME);
            toggle(d, 1);
            Click(d, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        // The folder has no subjects, so the choice gives 0 and the 2 additional copies make the
        // whole sum.
        EXPECT_EQ(dialog.GetCopies(CString("g1")), (std::map<CString, int>{{CString(), 2}}));
    }
    // True stands for any choice but "one only". The setting cannot tell which, so "subjects in
    // folder" reopens as Names mode below.
    EXPECT_TRUE(print.CopiesOne);
    EXPECT_EQ(print.CopiesExtra, 2);
    EXPECT_EQ(print.FilenamePathBitmap, "/srv/other");
    EXPECT_EQ(print.FilenameNextNo, 17);
    EXPECT_TRUE(print.UseDrafts);
    EXPECT_EQ(print.BatchPrint, 1);
    GroupDlg again(*doc.document);
    RunModal<GroupDlg>(again, [&](GroupDlg &d) {
        EXPECT_TRUE(button(d, GroupDlg::IDC_PREDEFINED)->isChecked());
        EXPECT_TRUE(button(d, GroupDlg::IDC_PRINT_EXTRAS)->isChecked()) << "not kept";
        d.EndDialog(IDCANCEL);
    });
}

// The output line and which file controls are enabled, by output type.
TEST_F(PrintGroupDlgTest, TheOutputLineAndFileControlsFollowTheOutput)
{
    CPrint &print = CPrint::GetInstance();
    CPrinterPluginInfo plugin;
    plugin.valid = true;
    // The name stays empty on purpose, so the output line has to fall back on the program
    // identifier.
    plugin.progId = CString("Lab.Upload");
    const struct {
        int type, toFile, use;
        const char *line;
        // The folder is in use for every output that makes files, and for a printer only when
        // toFile is not 0. The next number also needs a use of 2, and a print job file has none
        // even then.
        bool folder, number;
    } cases[] = {
        {kOutputPrinter, 0, 2, "Photo", false, false},
        {kOutputPrinter, 2, 2, "Photo", true, true},
        {kOutputPrinter, 1, 0, "Photo", true, false},
        {kOutputPrintJobFile, 0, 2, "Quorvane Print Job file", true, false},
        {kOutputBitmaps, 0, 2, "Bitmap file", true, true},
        {kOutputBitmaps, 0, 3, "Bitmap file", true, false},
        {kOutputUpload, 0, 2, "Lab.Upload", false, false},
        {kOutputPdf, 0, 2, "PDF file", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        print.SetPrinter(PrinterChoice(CString("Photo")));
        // Clears the choice the settings object keeps from an earlier case before the upload case
        // sets its own.
        print.SetBmpDumpPlugin(CPrinterPluginInfo());
        if (c.type == kOutputUpload)
            print.SetBmpDumpPlugin(plugin);
        // The settings must be complete before the dialog is made, as it takes its output line and
        // enabling from them.
        print.ToScript = c.type;
        print.ToFile = c.toFile;
        print.FilenameUse = c.use;
        GroupDlg dialog(*doc.document);
        RunModal<GroupDlg>(dialog, [&](GroupDlg &d) {
            EXPECT_EQ(d.GetDlgItemText(GroupDlg::IDC_OUTPUT).qstring(), c.line);
            EXPECT_EQ(d.GetDlgItem(GroupDlg::IDC_PATH)->isEnabled(), c.folder);
            EXPECT_EQ(d.GetDlgItem(GroupDlg::IDC_BROWSE)->isEnabled(), c.folder);
            EXPECT_EQ(d.GetDlgItem(GroupDlg::IDC_NEXT_NUMBER)->isEnabled(), c.number);
            d.EndDialog(IDCANCEL);
        });
    }
}

// "&Setup" runs the print setup; the output line, folder and enabling follow what it chose.
TEST_F(PrintGroupDlgTest, SetupChangesTheOutputLine)
{
    CPrint &print = CPrint::GetInstance();
    print.SetPrinter(PrinterChoice(CString("Photo")));
    print.FilenamePathBitmap = CString("/srv/bitmaps");
    GroupDlg dialog(*doc.document);
    RunModal<GroupDlg>(dialog, [&](GroupDlg &d) {
        EXPECT_EQ(d.GetDlgItemText(GroupDlg::IDC_OUTPUT), "Photo");
        EXPECT_FALSE(d.GetDlgItem(GroupDlg::IDC_PATH)->isEnabled());
        // The setup dialog is modal and the click returns only when it has closed, so its answers
        // are queued first. By then it is the active modal widget, in front of the group dialog.
        QTimer::singleShot(0, [] {
            auto *setup = dynamic_cast<ui::Dialog *>(QApplication::activeModalWidget());
            ASSERT_TRUE(setup);
            ClickControl(setup->GetDlgItem(2439)); // "&Bitmap file"
            ClickControl(setup->GetDlgItem(IDOK));
        });
        Click(d, GroupDlg::IDC_SETUP);
        EXPECT_EQ(d.GetDlgItemText(GroupDlg::IDC_OUTPUT), "Bitmap file");
        EXPECT_TRUE(d.GetDlgItem(GroupDlg::IDC_PATH)->isEnabled());
        EXPECT_EQ(d.GetDlgItemText(GroupDlg::IDC_PATH), "/srv/bitmaps");
        d.EndDialog(IDCANCEL);
    });
    // The setup's own OK stores the output type, so the choice stays although the group dialog was
    // cancelled.
    EXPECT_EQ(print.ToScript, kOutputBitmaps);
}

// "&Browse" opens the folder browser at the folder and puts the chosen folder in the edit.
TEST_F(PrintGroupDlgTest, BrowseChoosesTheFolder)
{
    QTemporaryDir chosen;
    // An output type that writes files is needed, or the browse button would be disabled.
    CPrint::GetInstance().ToScript = kOutputPdf;
    QString title;
    // Plays the user: it fills the folder browser and returns the result the dialog would have
    // closed with.
    prompter.onDialog = [&](QDialog &box) {
        title = box.windowTitle();
        auto *files = qobject_cast<QFileDialog *>(&box);
        EXPECT_TRUE(files);
        if (!files)
            return int(QDialog::Rejected);
        files->setDirectory(chosen.path());
        files->selectFile(chosen.path());
        return int(QDialog::Accepted);
    };
    GroupDlg dialog(*doc.document);
    RunModal<GroupDlg>(dialog, [&](GroupDlg &d) {
        d.SetDlgItemText(GroupDlg::IDC_PATH, CString("/srv/start"));
        Click(d, GroupDlg::IDC_BROWSE);
        // Comparing as QDir leaves differences such as a trailing separator out of the test.
        EXPECT_EQ(QDir(d.GetDlgItemText(GroupDlg::IDC_PATH).qstring()), QDir(chosen.path()));
        d.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(prompter.dialogs, 1);
    EXPECT_EQ(title, "Path to print file to");
}

// The path is a folder: OK with a file's name there (one to be made or one that exists) shows the
// folder browser at the file's folder and stays open with the folder chosen; a folder is taken.
TEST_F(PrintGroupDlgTest, AFileNameAsThePathShowsTheFolderBrowser)
{
    add("g1", "Class 1");
    QTemporaryDir temp;
    const QString chosen = temp.path() + "/prints";
    ASSERT_TRUE(QDir().mkpath(chosen));
    QFile existing(temp.path() + "/old.pdf");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    CPrint::GetInstance().ToScript = kOutputPdf;
    QStringList starts;
    prompter.onDialog = [&](QDialog &box) {
        auto *files = qobject_cast<QFileDialog *>(&box);
        if (!files)
            return int(QDialog::Rejected);
        EXPECT_EQ(files->fileMode(), QFileDialog::Directory);
        // Canonical on both sides, since the temporary folder may be reached through a symbolic
        // link.
        starts << files->directory().canonicalPath();
        files->setDirectory(chosen);
        files->selectFile(chosen);
        return int(QDialog::Accepted);
    };
    struct Case {
        const char *what;
        QString typed;
        bool browses;
    };
    // An existing path is judged by what it is. For one still to be made, a name with an extension
    // counts as a file and one without as a folder, while a separator at the end makes it a folder
    // even with a dot in its name.
    const Case cases[] = {
        {"a file to be made", temp.path() + "/group.pdf", true},
        {"an existing file", existing.fileName(), true},
        {"a folder", chosen, false},
        {"a folder to be made", temp.path() + "/new", false},
        {"a folder to be made with a dot, ending in a separator", temp.path() + "/prints.2026/", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        starts.clear();
        // A case that ends with OK stores its path, so the setting is emptied to let the last
        // check tell stored from untouched.
        CPrint::GetInstance().FilenamePathPDF = CString();
        GroupDlg dialog(*doc.document);
        bool stayed = false;
        const int result = RunModal<GroupDlg>(dialog, [&](GroupDlg &d) {
            d.SetDlgItemText(GroupDlg::IDC_PATH, CString(c.typed));
            // OK is enabled only while a row is checked.
            toggle(d, 1);
            Click(d, IDOK);
            stayed = d.isVisible();
            if (stayed) {
                // The chosen folder replaces the file's name in the edit, but OK is not carried
                // out by itself; the user has to press it again.
                EXPECT_EQ(QDir(d.GetDlgItemText(GroupDlg::IDC_PATH).qstring()), QDir(chosen));
                d.EndDialog(IDCANCEL);
            }
        });
        EXPECT_EQ(stayed, c.browses);
        EXPECT_EQ(result, c.browses ? IDCANCEL : IDOK);
        EXPECT_EQ(starts, c.browses ? QStringList{QDir(temp.path()).canonicalPath()} : QStringList());
        // An accepted folder is stored just as typed, with its ending separator, while a cancelled
        // dialog leaves the setting empty.
        EXPECT_EQ(CPrint::GetInstance().FilenamePathPDF, c.browses ? CString() : CString(c.typed));
    }
}
