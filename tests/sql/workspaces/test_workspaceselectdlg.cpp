// The select-workspace dialog: its controls and rows, typing a code selects the row whose code
// equals it without regard to case ("AB" selects "ab", not "abc") or clears the selection, a chosen
// row writes its code into the edit, OK only with a selection, double click, "&No workspace" and
// Cancel.
#include "sql/workspaceselectdlg.h"

#include "tests/document/dialogs/dialogstest.h"
#include "tests/sql/workspaces/workspacestest.h"

#include <QApplication>
#include <QLineEdit>

namespace {

using namespace dialogtest;
using namespace workspacestest;
using SelectDlg = CWorkspaceSelectDlg;

// Opens the dialog on three workspaces and a code of the caller's. "abc" stands before "ab", so a
// search by prefix would wrongly stop at row 1 for "AB"; just a comparison of the whole code
// reaches row 2.
class WorkspaceSelectDlgTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        list.Add(workspace("abc", "Longer"));
        list.Add(workspace("ab", "Shorter"));
        list.Add(workspace("Studio", "Main"));
    }
    // Clears the edit and then sends one key at a time, so the dialog sees the partial texts too.
    // Typing "abcd" passes through "ab" and "abc", which both match a row, and the last key has to
    // take the selection away again.
    static void type(SelectDlg &d, const char *text)
    {
        auto *edit = qobject_cast<QLineEdit *>(d.GetDlgItem(SelectDlg::IDC_CODE));
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    static bool okEnabled(SelectDlg &d) { return d.GetDlgItem(IDOK)->isEnabled(); }

    CWorkspaces list;
    // A value that is no workspace's code, so a test can tell whether the dialog wrote to it.
    CString code = CString("before");
};

TEST_F(WorkspaceSelectDlgTest, TypingSelectsTheRowOfThatCode)
{
    SelectDlg dlg(list, code, nullptr);
    const int result = run<SelectDlg>(dlg, [&](SelectDlg &d) {
        EXPECT_EQ(d.windowTitle(), "Select Workspace");
        ExpectControls(d, SelectDlg::Template(),
                       {{SelectDlg::IDC_CODE, is<QLineEdit>(), ""},
                        {SelectDlg::IDC_GRID, is<CGridCtrl>(), nullptr},
                        {SelectDlg::IDC_NO_WORKSPACE, is<QPushButton>(), "&No workspace"},
                        {IDOK, is<QPushButton>(), "OK"},
                        {IDCANCEL, is<QPushButton>(), "Cancel"}});
        CGridCtrl &g = d.Grid();
        ASSERT_EQ(g.GetRowCount(false), 4);
        EXPECT_EQ(g.GetItemText(0, CWorkspacesDlg::ColCode), CString("Code"));
        EXPECT_EQ(g.GetItemText(3, CWorkspacesDlg::ColDescription), CString("Main"));
        // The dialog opens without a selection, and the code passed in matches no row.
        EXPECT_FALSE(okEnabled(d));

        struct Case {
            const char *typed;
            int row;
        };
        // Rows count from 1 below the header, and -1 means nothing selected. "a" is the start of
        // two codes and still selects neither.
        for (const Case &c :
             {Case{"AB", 2}, Case{"abc", 1}, Case{"studio", 3}, Case{"a", -1}, Case{"abcd", -1}, Case{"", -1}}) {
            SCOPED_TRACE(c.typed);
            type(d, c.typed);
            EXPECT_EQ(g.GetFocusRow(), c.row);
            EXPECT_EQ(okEnabled(d), c.row > 0);
            // A row chosen in the grid writes its code into the edit, but a row selected by typing
            // must not: "AB" would turn into "ab" under the user's hands.
            EXPECT_EQ(d.GetDlgItemText(SelectDlg::IDC_CODE), CString(c.typed)) << "typing keeps the text as typed";
        }
        type(d, "AB");
        click(d.GetDlgItem(IDOK));
    });
    EXPECT_EQ(result, IDOK);
    // The answer is the code as the workspace has it, not the "AB" that was typed.
    EXPECT_EQ(code, CString("ab"));
}

TEST_F(WorkspaceSelectDlgTest, ChoosingARowWritesItsCode)
{
    SelectDlg dlg(list, code, nullptr);
    run<SelectDlg>(dlg, [&](SelectDlg &d) {
        // The focus goes to the description column, yet the code is what lands in the edit: a cell
        // in either column chooses its row.
        d.Grid().SetFocusCell(3, CWorkspacesDlg::ColDescription);
        EXPECT_EQ(d.GetDlgItemText(SelectDlg::IDC_CODE), CString("Studio"));
        EXPECT_TRUE(okEnabled(d));
        d.EndDialog(IDCANCEL);
    });
}

// How the dialog ends and what it answers.
TEST_F(WorkspaceSelectDlgTest, Answers)
{
    // `act` drives the open dialog until it closes; `result` and `code` are what the caller then
    // holds.
    struct Case {
        const char *what;
        std::function<void(SelectDlg &)> act;
        int result;
        const char *code;
    };
    // A double click on row `row`, or below the last row by `below` rows' height.
    const auto doubleClick = [](SelectDlg &d, int row, int below = 0) {
        activate(d);
        CRect rect;
        // The rectangle of the code cell gives both the point to click and the height of a row.
        EXPECT_TRUE(d.Grid().GetCellRect(row, CWorkspacesDlg::ColCode, rect));
        // As the system delivers a double click: a click, then the double click.
        const QPoint centre((rect.left + rect.right) / 2,
                            (rect.top + rect.bottom) / 2 + below * (rect.bottom - rect.top));
        // Mouse events go to the viewport, the child widget that receives them in a Qt scroll
        // area. With row 3 and `below` 3 the point lies three row heights under the last row, on
        // no row at all.
        QTest::mouseClick(d.Grid().viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(d.Grid().viewport(), Qt::LeftButton, {}, centre);
    };
    // Cancel leaves the caller's code alone even after a row was selected. A double click on row 2
    // answers with that row's code, and one below the rows ends with IDOK while the code stays as
    // it was.
    const Case cases[] = {
        {"no workspace", [](SelectDlg &d) { click(d.GetDlgItem(SelectDlg::IDC_NO_WORKSPACE)); }, IDOK, ""},
        {"cancel after a choice",
         [](SelectDlg &d) {
             type(d, "abc");
             click(d.GetDlgItem(IDCANCEL));
         },
         IDCANCEL, "before"},
        {"double click on a row", [&](SelectDlg &d) { doubleClick(d, 2); }, IDOK, "ab"},
        {"double click below the rows", [&](SelectDlg &d) { doubleClick(d, 3, 3); }, IDOK, "before"},
        {"enter without a selection, then escape",
         [](SelectDlg &d) {
             // "x" matches no code, so OK is disabled and Return must not close the dialog; Escape
             // then ends it as Cancel does.
             type(d, "x");
             QTest::keyClick(d.GetDlgItem(SelectDlg::IDC_CODE), Qt::Key_Return);
             EXPECT_TRUE(d.isVisible());
             QTest::keyClick(d.GetDlgItem(SelectDlg::IDC_CODE), Qt::Key_Escape);
         },
         IDCANCEL, "before"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case, as the cases that end with IDOK may have changed it.
        code = CString("before");
        SelectDlg dlg(list, code, nullptr);
        EXPECT_EQ(run<SelectDlg>(dlg, c.act), c.result);
        EXPECT_EQ(code.qstring(), QString(c.code));
    }
}

} // namespace
