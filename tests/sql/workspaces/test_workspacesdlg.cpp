// The workspaces dialog through its real grid: its controls and rows, every enabling rule as one
// table, the "use default" boxes into the flags, New with the program's defaults, blank and repeated
// codes refused with the row selected, OK rebuilding the list in row order, Cancel leaving it, and
// the three "Set" buttons running their dialogs on copies.
#include "sql/workspacesdlg.h"

#include "app/aspectratiosdlg.h"
#include "controls/options/options.h"
#include "document/detailfieldseditor.h"
#include "filestore/filestore.h"
#include "sql/templatepathsdlg.h"
#include "tests/document/dialogs/dialogstest.h"
#include "tests/sql/workspaces/workspacestest.h"

#include <QApplication>
#include <QCheckBox>

namespace {

using namespace dialogtest;
using namespace workspacestest;
using WsDlg = CWorkspacesDlg;

// Gives the tests a list of three workspaces to open the dialog on, with helpers to read button
// states, collect codes and script a nested modal dialog. GoogleTest builds a new fixture for each
// test, so edits that one test stores do not reach the next.
class WorkspacesDlgTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Each flag bit is one "use default" box: 1 guides, 2 fields, 4 templates. So 7 has all
        // three set, 5 has guides and templates set but fields clear, and 0 has none.
        list.Add(workspace("first", "One", 7));
        list.Add(workspace("middle", "Two", 5));
        list.Add(workspace("last", "Three", 0));
    }

    static bool enabled(WsDlg &d, UINT id) { return d.GetDlgItem(id)->isEnabled(); }
    // Runs `act` on the next modal dialog of type T that opens.
    template <class T> static void onNextModal(const std::function<void(T &)> &act)
    {
        // Must be called before the click that opens the dialog, because that click does not
        // return until the dialog closes. The queued call waits for an event loop, and the nested
        // loop of the modal dialog is the one that delivers it.
        QMetaObject::invokeMethod(
            qApp,
            [act] {
                // `act` was captured by copy, since the function object passed in may be gone by
                // the time this runs. A missing dialog or one of another type fails the test
                // without calling `act`.
                auto *dialog = dynamic_cast<T *>(QApplication::activeModalWidget());
                EXPECT_TRUE(dialog);
                if (dialog)
                    act(*dialog);
            },
            Qt::QueuedConnection);
    }
    // Returns the codes in list order, so one comparison checks the members and their order
    // together.
    static std::vector<CString> codes(const CWorkspaces &l)
    {
        std::vector<CString> out;
        for (int i = 0; i < l.GetCount(); ++i)
            out.push_back(l.GetAt(i).Code);
        return out;
    }

    // The dialogs work on this object: an OK that passes rebuilds it, and Cancel leaves it alone.
    CWorkspaces list;
};

TEST_F(WorkspacesDlgTest, ControlsAndRows)
{
    list.Enabled = true;
    WsDlg dlg(list, nullptr);
    run<WsDlg>(dlg, [&](WsDlg &d) {
        EXPECT_EQ(d.windowTitle(), "Workspaces");
        ExpectControls(d, WsDlg::Template(),
                       {{WsDlg::IDC_ENABLED, is<QCheckBox>(),
                         "&Enable workspaces functionality (prompt for workspace on File, New)"},
                        {WsDlg::IDC_GRID, is<CGridCtrl>(), nullptr},
                        {WsDlg::IDC_UP, is<QPushButton>(), ""},
                        {WsDlg::IDC_DOWN, is<QPushButton>(), ""},
                        {WsDlg::IDC_NEW, is<QPushButton>(), "&New"},
                        {WsDlg::IDC_REMOVE, is<QPushButton>(), "&Remove"},
                        {WsDlg::IDC_DEFAULT_GUIDES, is<QCheckBox>(), "use default"},
                        {WsDlg::IDC_SET_GUIDES, is<QPushButton>(), "Set"},
                        {WsDlg::IDC_DEFAULT_FIELDS, is<QCheckBox>(), "use default"},
                        {WsDlg::IDC_SET_FIELDS, is<QPushButton>(), "Set"},
                        {WsDlg::IDC_DEFAULT_TEMPLATES, is<QCheckBox>(), "use default"},
                        {WsDlg::IDC_SET_TEMPLATES, is<QPushButton>(), "Set"},
                        {IDOK, is<QPushButton>(), "OK"},
                        {IDCANCEL, is<QPushButton>(), "Cancel"}});
        EXPECT_TRUE(checked(d.GetDlgItem(WsDlg::IDC_ENABLED)));
        CGridCtrl &g = d.Grid();
        // One header row and three workspaces. Row r therefore shows the workspace at index r - 1,
        // and the tests below count their rows from 1.
        ASSERT_EQ(g.GetRowCount(false), 4);
        EXPECT_EQ(g.GetFixedRowCount(), 1);
        EXPECT_EQ(g.GetItemText(0, WsDlg::ColCode), CString("Code"));
        EXPECT_EQ(g.GetItemText(0, WsDlg::ColDescription), CString("Description"));
        EXPECT_EQ(g.GetItemText(3, WsDlg::ColCode), CString("last"));
        EXPECT_EQ(g.GetItemText(2, WsDlg::ColDescription), CString("Two"));
        // The code column takes a fifth of the grid's width; one pixel of difference is allowed
        // for rounding.
        EXPECT_NEAR(g.GetColumnWidth(WsDlg::ColCode), g.width() / 5, 1);
        d.EndDialog(IDCANCEL);
    });
}

// Every enabling rule: nothing selected, then each row, then a click on a "use default" box.
TEST_F(WorkspacesDlgTest, EnablingRules)
{
    struct Case {
        const char *what;
        int row;                        // focus row; -1 none
        UINT click;                     // a box clicked first (0: none)
        int flags;                      // the selected record's flags afterwards (-1: none selected)
        std::array<bool, 3> boxes;      // checked
        std::array<bool, 3> sets;       // enabled
        bool remove, up, down, boxesOn; // enabled
    };
    // With a row selected, a "Set" button is enabled exactly when its box is clear. Without one
    // the boxes show clear too, yet all the buttons stay off. The last two cases click a box:
    // setting fields on row 2 turns 5 into 5 + 2 = 7, and clearing guides on row 1 turns 7 into 7
    // - 1 = 6.
    const Case cases[] = {
        {"none selected", -1, 0, -1, {false, false, false}, {false, false, false}, false, false, false, false},
        {"first, all defaults", 1, 0, 7, {true, true, true}, {false, false, false}, true, false, true, true},
        {"middle, own fields", 2, 0, 5, {true, false, true}, {false, true, false}, true, true, true, true},
        {"last, all its own", 3, 0, 0, {false, false, false}, {true, true, true}, true, true, false, true},
        {"fields box set",
         2,
         WsDlg::IDC_DEFAULT_FIELDS,
         7,
         {true, true, true},
         {false, false, false},
         true,
         true,
         true,
         true},
        {"guides box cleared",
         1,
         WsDlg::IDC_DEFAULT_GUIDES,
         6,
         {false, true, true},
         {true, false, false},
         true,
         false,
         true,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WsDlg dlg(list, nullptr);
        run<WsDlg>(dlg, [&](WsDlg &d) {
            if (c.row > 0)
                d.Grid().SetFocusCell(c.row, WsDlg::ColCode);
            // The click comes after the focus is set, because a box changes the flags of the
            // focused row's record.
            if (c.click)
                click(d.GetDlgItem(c.click));
            // Both arrays keep the order guides, fields, templates, the same as `boxes` and `sets`
            // in the case table.
            const UINT boxes[] = {WsDlg::IDC_DEFAULT_GUIDES, WsDlg::IDC_DEFAULT_FIELDS, WsDlg::IDC_DEFAULT_TEMPLATES};
            const UINT sets[] = {WsDlg::IDC_SET_GUIDES, WsDlg::IDC_SET_FIELDS, WsDlg::IDC_SET_TEMPLATES};
            for (int i = 0; i < 3; ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(checked(d.GetDlgItem(boxes[i])), c.boxes[i]);
                EXPECT_EQ(enabled(d, boxes[i]), c.boxesOn);
                EXPECT_EQ(enabled(d, sets[i]), c.sets[i]);
            }
            EXPECT_EQ(enabled(d, WsDlg::IDC_REMOVE), c.remove);
            EXPECT_EQ(enabled(d, WsDlg::IDC_UP), c.up);
            EXPECT_EQ(enabled(d, WsDlg::IDC_DOWN), c.down);
            // RecordOf gives null when no workspace row has the focus; -1 stands for that, as it
            // is not a flags value used here.
            const CWorkspace *record = d.Grid().RecordOf(d.Grid().GetFocusRow());
            EXPECT_EQ(record ? record->Flags : -1, c.flags);
            // Cancelling keeps a clicked box out of the list, so the next case starts again from
            // flags 7, 5 and 0.
            d.EndDialog(IDCANCEL);
        });
    }
}

// OK refuses the second of "abc" and "ABC", and a blank code, with that row selected and the
// dialog open; the list is unchanged until an OK that passes.
TEST_F(WorkspacesDlgTest, BlankAndRepeatedCodesAreRefused)
{
    struct Case {
        const char *what;
        std::vector<const char *> codes;
        const char *message;
        int row;
    };
    // The row is the grid row expected to be selected, counted with the header as row 0. For a, b,
    // c, B it is 4, the later of the two equal codes and not the earlier one in row 2. A code of
    // spaces counts as blank.
    const Case cases[] = {
        {"repeated without regard to case", {"abc", "ABC"}, "Duplicate codes not allowed.", 2},
        {"repeated further down", {"a", "b", "c", "B"}, "Duplicate codes not allowed.", 4},
        {"blank", {"a", "", "b"}, "Blank code not allowed.", 2},
        {"only blanks", {"a", "  "}, "Blank code not allowed.", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The prompter gathers messages over the whole test, so it is emptied here to let the
        // count below cover this case alone.
        prompter.boxes.clear();
        WsDlg dlg(list, nullptr);
        const int result = run<WsDlg>(dlg, [&](WsDlg &d) {
            CGridCtrl &g = d.Grid();
            // Removes the three workspaces and keeps the header, so the grid holds just the codes
            // of this case.
            while (g.GetRowCount(false) > 1)
                g.DeleteRow(1);
            for (const char *code : c.codes) {
                click(d.GetDlgItem(WsDlg::IDC_NEW));
                // New opens an editor on the code cell. It is closed first, and the text is then
                // put straight into the last row, which is where New places its row.
                g.EndEditing();
                g.SetItemText(g.GetRowCount(false) - 1, WsDlg::ColCode, CString(code));
            }
            // No case expects row 1, so starting there shows that the refusal itself moved the
            // selection.
            g.SetFocusRow(1);
            click(d.GetDlgItem(IDOK));
            EXPECT_TRUE(d.isVisible());
            // Stops here if there is no message, since the next line reads the first one.
            ASSERT_EQ(prompter.boxes.size(), 1u);
            EXPECT_EQ(prompter.boxes[0].text, CString(c.message));
            EXPECT_EQ(g.GetFocusRow(), c.row);
            d.EndDialog(IDCANCEL);
        });
        EXPECT_EQ(result, IDCANCEL);
        // The grid lost all its old rows, yet the list still has them: the edits live in the
        // dialog until an OK passes.
        EXPECT_EQ(codes(list), (std::vector<CString>{"first", "middle", "last"}));
    }
}

// Cancel after edits of every kind leaves the list and the enabled flag as they were.
TEST_F(WorkspacesDlgTest, CancelLeavesTheList)
{
    WsDlg dlg(list, nullptr);
    run<WsDlg>(dlg, [&](WsDlg &d) {
        CGridCtrl &g = d.Grid();
        click(d.GetDlgItem(WsDlg::IDC_ENABLED));
        // Row 2 is "middle". It gets a new description, its fields box is set, which would make
        // its flags 7, and it moves up; then "last" in row 3 is removed. None of this may be seen
        // in the list afterwards.
        g.SetFocusCell(2, WsDlg::ColCode);
        g.SetItemText(2, WsDlg::ColDescription, CString("Changed"));
        click(d.GetDlgItem(WsDlg::IDC_DEFAULT_FIELDS));
        click(d.GetDlgItem(WsDlg::IDC_UP));
        g.SetFocusCell(3, WsDlg::ColCode);
        click(d.GetDlgItem(WsDlg::IDC_REMOVE));
        click(d.GetDlgItem(IDCANCEL));
    });
    EXPECT_FALSE(list.Enabled);
    EXPECT_EQ(codes(list), (std::vector<CString>{"first", "middle", "last"}));
    EXPECT_EQ(list.GetAt(1).Description, CString("Two"));
    EXPECT_EQ(list.GetAt(1).Flags, 5);
}

// OK: the enabled flag, the rows' records in row order with their edited codes, descriptions and
// flags, a removed row gone and a new one with the program's defaults, indexed by the new codes.
TEST_F(WorkspacesDlgTest, OkRebuildsTheListInRowOrder)
{
    // A new workspace takes its template paths from this global, joined with a tab. Fixed values
    // make the result known, and the test empties the entry again at its end so that later tests
    // do not see it.
    TemplateFilePaths[0] = {CString("/srv/a"), CString("/srv/b")};
    WsDlg dlg(list, nullptr);
    const int result = run<WsDlg>(dlg, [&](WsDlg &d) {
        CGridCtrl &g = d.Grid();
        click(d.GetDlgItem(WsDlg::IDC_ENABLED));
        // The rows go from first, middle, last to first, last, middle, and the focus stays with
        // the moved row. Renaming row 2 therefore changes "last", and removing row 1 leaves
        // Renamed, middle.
        g.SetFocusCell(3, WsDlg::ColCode);
        click(d.GetDlgItem(WsDlg::IDC_UP)); // last above middle
        EXPECT_EQ(g.GetFocusRow(), 2);
        g.SetItemText(2, WsDlg::ColCode, CString("Renamed"));
        g.SetFocusCell(1, WsDlg::ColCode);
        click(d.GetDlgItem(WsDlg::IDC_REMOVE)); // first
        // The keys below are sent to the widget with keyboard focus, which Qt sets only in an
        // active window.
        activate(d);
        click(d.GetDlgItem(WsDlg::IDC_NEW));
        EXPECT_TRUE(g.IsEditorFocused()) << "New starts editing the code";
        QTest::keyClicks(QApplication::focusWidget(), "fresh");
        // Return ends the edit, with the focus still on the new row: row 3, after the header and
        // the two rows left.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(g.GetFocusRow(), 3);
        click(d.GetDlgItem(IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(list.Enabled);
    ASSERT_EQ(codes(list), (std::vector<CString>{"Renamed", "middle", "fresh"}));
    // Flags 0 came from "last", so the whole record moved with its row and not just the text
    // shown.
    EXPECT_EQ(list.GetAt(0).Flags, 0);
    // Comparing addresses shows that the lookup by the new code leads to the element in the
    // rebuilt list, again without regard to case.
    EXPECT_EQ(list.Find(CString("renamed")), &list.GetAt(0));
    const CWorkspace &fresh = list.GetAt(2);
    // All three boxes are set, and still the record is filled with copies of the program's
    // defaults, as the lines below check.
    EXPECT_EQ(fresh.Flags, 7);
    EXPECT_TRUE(fresh.Description.IsEmpty());
    EXPECT_EQ(fresh.Templates, CString(u"/srv/a\t/srv/b"));
    EXPECT_EQ(fresh.DetailFields.itemFields, GetDefaultDetailFields().itemFields);
    EXPECT_EQ(fresh.AspectRatios.Guides.size(), GetDefaultAspectRatios().Guides.size());
    TemplateFilePaths[0].clear();
}

// Each "Set" opens its dialog on a copy: Cancel there keeps the workspace, OK stores the copy (and
// drops stored bytes that did not read).
TEST_F(WorkspacesDlgTest, SetRunsTheDialogsOnCopies)
{
    // Flags 0 leaves all three "Set" buttons enabled. The unread bytes are there so that the test
    // can see whether they are kept or dropped.
    CWorkspace own = workspace("own", "", 0);
    own.Templates = CString(u"/srv/x");
    own.UnreadAspectRatios = {1, 2, 3};
    own.UnreadDetailFields = {4, 5};
    list.Clear();
    list.Add(own);

    int sheets = 0;
    bool sheetAnswer = false;
    // Replaces the fields editor for this test and keeps the earlier one for the end. It adds a
    // field whatever it will answer, so in the Cancel round the added field must vanish with the
    // copy.
    const DetailFieldsEditor old = RegisterDetailFieldsEditor([&](QWidget *, DetailLevels &levels) {
        ++sheets;
        levels.itemFields.Add(field("Added"));
        return sheetAnswer;
    });
    // Cancel goes first because it leaves the workspace as it was. The OK round stores its changes
    // in the same list, so a Cancel round after it would no longer find the starting values.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        sheetAnswer = ok;
        WsDlg dlg(list, nullptr);
        run<WsDlg>(dlg, [&](WsDlg &d) {
            d.Grid().SetFocusCell(1, WsDlg::ColCode);
            // Queued ahead of the click on "Set", which returns once the guides dialog has been
            // answered.
            onNextModal<CAspectRatiosDlg>([ok](CAspectRatiosDlg &guides) {
                click(guides.GetDlgItem(CAspectRatiosDlg::IDC_TRIM));
                click(guides.GetDlgItem(ok ? IDOK : IDCANCEL));
            });
            click(d.GetDlgItem(WsDlg::IDC_SET_GUIDES));
            // Needs nothing queued: the registered editor is called and answers without opening a
            // dialog.
            click(d.GetDlgItem(WsDlg::IDC_SET_FIELDS));
            onNextModal<CTemplatePathsDlg>([ok](CTemplatePathsDlg &paths) {
                // New, the typed path and Return add a second row, so OK joins the two as /srv/x,
                // tab, /srv/y.
                activate(paths);
                click(paths.GetDlgItem(CTemplatePathsDlg::IDC_NEW));
                QTest::keyClicks(QApplication::focusWidget(), "/srv/y");
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                click(paths.GetDlgItem(ok ? IDOK : IDCANCEL));
            });
            click(d.GetDlgItem(WsDlg::IDC_SET_TEMPLATES));
            // The outer dialog ends with OK in both rounds, so a difference in the list can come
            // only from the answers to the inner dialogs.
            click(d.GetDlgItem(IDOK));
        });
        const CWorkspace &w = list.GetAt(0);
        EXPECT_EQ(w.AspectRatios.ImageTrim.IsOn, ok);
        EXPECT_EQ(w.UnreadAspectRatios.empty(), ok);
        EXPECT_EQ(w.DetailFields.itemFields.GetCount(), ok ? 1 : 0);
        EXPECT_EQ(w.UnreadDetailFields.empty(), ok);
        EXPECT_EQ(w.Templates, CString(ok ? u"/srv/x\t/srv/y" : u"/srv/x"));
    }
    EXPECT_EQ(sheets, 2);
    // The scripted editor refers to local variables of this test, so it must be unregistered
    // before they go out of scope.
    RegisterDetailFieldsEditor(old);
}

} // namespace
