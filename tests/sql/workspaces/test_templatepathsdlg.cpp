// The template paths dialog: rows split at tabs and trimmed, the enabling of its buttons, New,
// Remove, Up and Down, "..." through a scripted folder browser, and OK joining every row with tabs,
// empty rows too; Cancel leaves the text.
#include "sql/templatepathsdlg.h"

#include "tests/document/dialogs/dialogstest.h"
#include "tests/sql/workspaces/workspacestest.h"

#include <QApplication>
#include <QFileDialog>

namespace {

using namespace dialogtest;
using workspacestest::activate;
using PathsDlg = CTemplatePathsDlg;

using TemplatePathsDlgTest = DialogTest;

// Reads the path texts in row order from column 1. Starting at the fixed row count would skip
// header rows if the grid had them; this dialog has none, so row 0 is the first path.
std::vector<CString> pathRows(PathsDlg &d)
{
    std::vector<CString> out;
    for (int row = d.Grid().GetFixedRowCount(); row < d.Grid().GetRowCount(false); ++row)
        out.push_back(d.Grid().GetItemText(row, 1));
    return out;
}

TEST_F(TemplatePathsDlgTest, RowsSplitAtTabsAndTrimmed)
{
    // Three tabs part the text into four pieces, so four rows are expected: the piece between the
    // adjoining tabs and the blank tail each become an empty row and are not dropped.
    CString text(u" /srv/a \t\t/srv/b\t  ");
    PathsDlg dlg(text, nullptr);
    run<PathsDlg>(dlg, [&](PathsDlg &d) {
        EXPECT_EQ(d.windowTitle(), "Template Paths");
        ExpectControls(d, PathsDlg::Template(),
                       {{PathsDlg::IDC_GRID, is<CGridCtrl>(), nullptr},
                        {PathsDlg::IDC_NEW, is<QPushButton>(), "&New"},
                        {PathsDlg::IDC_REMOVE, is<QPushButton>(), "&Remove"},
                        {PathsDlg::IDC_BROWSE, is<QPushButton>(), "..."},
                        {PathsDlg::IDC_UP, is<QPushButton>(), ""},
                        {PathsDlg::IDC_DOWN, is<QPushButton>(), ""},
                        {IDOK, is<QPushButton>(), "OK"},
                        {IDCANCEL, is<QPushButton>(), "Cancel"}});
        EXPECT_EQ(pathRows(d), (std::vector<CString>{"/srv/a", "", "/srv/b", ""}));
        EXPECT_EQ(d.Grid().GetFixedRowCount(), 0);
        click(d.GetDlgItem(IDCANCEL));
    });
    // Trimming touches the rows alone: after Cancel the caller's string still has its outer
    // spaces.
    EXPECT_EQ(text, CString(u" /srv/a \t\t/srv/b\t  "));
}

TEST_F(TemplatePathsDlgTest, EnablingRules)
{
    struct Case {
        const char *what;
        int row;
        bool remove, browse, up, down;
    };
    // Three paths fill rows 0 to 2, so Up is off at row 0 and Down at row 2. Row -1 means that no
    // cell is focused, and then all four buttons are off.
    const Case cases[] = {
        {"none", -1, false, false, false, false},
        {"first", 0, true, true, false, true},
        {"middle", 1, true, true, true, true},
        {"last", 2, true, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CString text(u"/a\t/b\t/c");
        PathsDlg dlg(text, nullptr);
        run<PathsDlg>(dlg, [&](PathsDlg &d) {
            if (c.row >= 0)
                d.Grid().SetFocusCell(c.row, 1);
            EXPECT_EQ(d.GetDlgItem(PathsDlg::IDC_REMOVE)->isEnabled(), c.remove);
            EXPECT_EQ(d.GetDlgItem(PathsDlg::IDC_BROWSE)->isEnabled(), c.browse);
            EXPECT_EQ(d.GetDlgItem(PathsDlg::IDC_UP)->isEnabled(), c.up);
            EXPECT_EQ(d.GetDlgItem(PathsDlg::IDC_DOWN)->isEnabled(), c.down);
            click(d.GetDlgItem(IDCANCEL));
        });
    }
}

// New, Remove, Down and "..." (the browser starts at the row's folder; a cancelled browse keeps
// it), then OK joins every row with tabs, the empty new row included.
TEST_F(TemplatePathsDlgTest, EditsAndOkJoinsEveryRow)
{
    // The folders exist on disk, so the browser can open in them and select one.
    QTemporaryDir base;
    for (const char *name : {"a", "b", "c", "chosen"})
        ASSERT_TRUE(QDir(base.path()).mkpath(name));
    const auto folder = [&](const char *name) { return CString(base.filePath(name)); };
    CString text = folder("a") + CString("\t") + folder("b") + CString("\t") + folder("c");
    QStringList starts;
    // Answers the folder browser. The start folder is recorded before the answer is chosen, so the
    // length of `starts` is also the call number: call 1 is rejected, call 2 picks "chosen".
    prompter.onDialog = [&](QDialog &box) {
        auto *files = qobject_cast<QFileDialog *>(&box);
        EXPECT_TRUE(files);
        // EXPECT_TRUE does not stop the function, and the ASSERT macros cannot be used where a
        // value is returned, so the null case is left by hand.
        if (!files)
            return int(QDialog::Rejected);
        starts << files->directory().absolutePath();
        if (starts.size() == 1)
            return int(QDialog::Rejected);
        files->selectFile(base.filePath("chosen"));
        // Called through QDialog, where accept() is public; QFileDialog overrides it as protected
        // and still runs its own check of the selection. The result is then read back, not
        // assumed.
        box.accept();
        return box.result();
    };
    PathsDlg dlg(text, nullptr);
    const int result = run<PathsDlg>(dlg, [&](PathsDlg &d) {
        CGridCtrl &g = d.Grid();
        g.SetFocusCell(1, 1);
        click(d.GetDlgItem(PathsDlg::IDC_REMOVE)); // b
        // With b gone, a is row 0 and c is row 1. Down swaps them and the focus moves along with a
        // to row 1, which is the row both browses then work on.
        g.SetFocusCell(0, 1);
        click(d.GetDlgItem(PathsDlg::IDC_DOWN)); // c, a
        EXPECT_EQ(g.GetFocusRow(), 1);
        click(d.GetDlgItem(PathsDlg::IDC_BROWSE)); // cancelled: a stays
        EXPECT_EQ(pathRows(d)[1], folder("a"));
        click(d.GetDlgItem(PathsDlg::IDC_BROWSE));
        // Qt gives keyboard focus only inside the active window, and the check on the editor below
        // depends on that focus.
        activate(d);
        click(d.GetDlgItem(PathsDlg::IDC_NEW));
        EXPECT_TRUE(g.IsEditorFocused());
        EXPECT_EQ(g.GetFocusRow(), 2);
        g.EndEditing();
        click(d.GetDlgItem(IDOK));
    });
    EXPECT_EQ(result, IDOK);
    // Both browses start at a, since the cancelled first one left the row as it was.
    EXPECT_EQ(starts, (QStringList{base.filePath("a"), base.filePath("a")}));
    // Three rows are joined by two tabs; the last tab stands before the empty new row.
    EXPECT_EQ(text, folder("c") + CString("\t") + folder("chosen") + CString("\t"));
}

} // namespace
