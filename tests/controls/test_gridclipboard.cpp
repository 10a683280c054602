// The grid's clipboard text (copy, cut, paste), an owner's clipboard handler, and drops.
#include "platform/ui/window/cmdtarget.h"
#include "tests/controls/gridinput.h"

#include <QClipboard>
#include <QMimeData>
#include <gtest/gtest.h>

using namespace gridtest;

namespace {

std::string copied(CGridCtrl &grid)
{
    std::unique_ptr<QMimeData> data = grid.CopyTextFromGrid();
    return data ? data->text().toStdString() : "<none>";
}

TEST(GridClipboard, CopyJoinsCellsByTabAndRowsByLineFeed)
{
    // The cells start with their own "row,column" as text, so an expected string also shows which
    // cells were read.
    LiveGrid g(4, 4);
    EXPECT_EQ(copied(*g.grid), "<none>") << "no selection, no focus";
    g.grid->SetFocusCell(2, 2);
    EXPECT_EQ(copied(*g.grid), "2,2") << "the focus cell alone";
    g.grid->SetSelectedRange(1, 1, 1, 1);
    EXPECT_EQ(copied(*g.grid), "1,1");
    // The block spans rows 1-2 and columns 1-2, and then (1, 2) is taken out of the selection. Its
    // place in the block is kept: row 1 gives "1,1", a tab and nothing, so (2, 2) still lines up
    // under column 2.
    g.grid->SetSelectedRange(1, 1, 2, 2);
    g.grid->SetItemState(1, 2, 0);
    EXPECT_EQ(copied(*g.grid), "1,1\t\n2,1\t2,2") << "an unselected cell gives an empty field";
    // A carriage return left in a cell's text would look like a row break when pasted. The
    // expected bytes C2 B6 are the pilcrow in UTF-8.
    g.grid->SetItemText(2, 1, CString(u"two\rlines"));
    EXPECT_EQ(copied(*g.grid), "1,1\t\ntwo\xC2\xB6lines\t2,2") << "line breaks travel as pilcrows";
}

struct PasteCase {
    const char *what;
    QString text;
    std::vector<std::vector<const char *>> expected; // rows 1-3, columns 1-3 after pasting at (1, 1)
};

TEST(GridClipboard, PasteSplitsLinesAndFields)
{
    // In "a,,\t,b" the run of four separators counts as one, so b lands in (1, 2) and (1, 3) keeps
    // its text. With "1,2,3,4,5" from column 1 of a four-column grid, columns 1-3 take the first
    // three values and the last two are dropped, with the paste still answering true.
    const PasteCase cases[] = {
        {"comma and Tab", "a,b\tc", {{"a", "b", "c"}, {"2,1", "2,2", "2,3"}, {"3,1", "3,2", "3,3"}}},
        {"runs of separators count once", "a,,\t,b", {{"a", "b", "1,3"}, {"2,1", "2,2", "2,3"}, {"3,1", "3,2", "3,3"}}},
        {"an empty middle line empties the start column",
         "x\n\ny",
         {{"x", "1,2", "1,3"}, {"", "2,2", "2,3"}, {"y", "3,2", "3,3"}}},
        {"spaces and carriage returns are trimmed",
         " p \r\nq\r",
         {{"p", "1,2", "1,3"}, {"q", "2,2", "2,3"}, {"3,1", "3,2", "3,3"}}},
        {"cells past the grid are skipped",
         "1,2,3,4,5",
         {{"1", "2", "3"}, {"2,1", "2,2", "2,3"}, {"3,1", "3,2", "3,3"}}},
    };
    for (const PasteCase &c : cases) {
        SCOPED_TRACE(c.what);
        // A new grid for every case keeps one paste from showing up in the next case's expected
        // cells.
        LiveGrid g(4, 4);
        QMimeData data;
        data.setText(c.text);
        EXPECT_TRUE(g.grid->PasteTextToGrid(1, 1, &data));
        // The table counts from 0 and the grid cells from 1, hence the minus one: cell (2, 3) is
        // compared with expected[1][2].
        for (int r = 1; r <= 3; ++r)
            for (int col = 1; col <= 3; ++col)
                EXPECT_EQ(text(g.grid->GetItemText(r, col)), c.expected[size_t(r - 1)][size_t(col - 1)])
                    << r << "," << col;
    }
}

TEST(GridClipboard, PasteLeavesReadOnlyCellsAndNeedsAnEditableStart)
{
    LiveGrid g(4, 4);
    g.grid->SetItemReadOnly(1, 2);
    // All three target cells start out selected, so the one left selected afterwards is the one
    // the paste skipped.
    g.grid->SetSelectedRange(1, 1, 1, 3);
    QMimeData data;
    // The read-only cell still uses up its field: b is dropped at (1, 2) and c goes to (1, 3), not
    // one column to the left.
    data.setText("a\tb\tc");
    EXPECT_TRUE(g.grid->PasteTextToGrid(1, 1, &data));
    EXPECT_EQ(text(g.grid->GetItemText(1, 2)), "1,2") << "read-only cells are never pasted into";
    EXPECT_EQ(text(g.grid->GetItemText(1, 3)), "c");
    EXPECT_TRUE(g.grid->IsModified(1, 3));
    EXPECT_FALSE(g.grid->IsModified(1, 2));
    EXPECT_EQ(g.grid->GetSelectedCells(), (std::set<std::pair<int, int>>{{1, 2}})) << "pasted cells lose the selection";
    // A read-only cell in the middle is skipped, but as the starting cell it makes the whole paste
    // fail.
    EXPECT_FALSE(g.grid->PasteTextToGrid(1, 2, &data)) << "a read-only start";
    QMimeData none;
    EXPECT_FALSE(g.grid->PasteTextToGrid(1, 1, &none)) << "no text";
}

TEST(GridClipboard, CommandsGoThroughTheClipboard)
{
    LiveGrid g(4, 4);
    g.grid->SetFocusCell(1, 1); // the keys need a focus cell
    g.grid->SetItemText(1, 1, CString("a"));
    g.grid->SetItemText(1, 2, CString("b"));
    g.grid->SetSelectedRange(1, 1, 1, 2);
    // The copy goes through the key handling here, while the paste and cut below call the command
    // methods directly.
    key(g.grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "a\tb");
    // The paste starts at the selected cell (2, 2), not at (1, 1) where the test put the focus,
    // and its second field spills into (2, 3), which is not selected.
    g.grid->SetSelectedRange(2, 2, 2, 2);
    g.grid->OnEditPaste();
    EXPECT_EQ(text(g.grid->GetItemText(2, 2)), "a");
    EXPECT_EQ(text(g.grid->GetItemText(2, 3)), "b");
    g.grid->SetSelectedRange(3, 1, 3, 1);
    // A cut is a copy followed by emptying: the text must reach the clipboard and the cell must
    // end up empty.
    g.grid->OnEditCut();
    EXPECT_EQ(QApplication::clipboard()->text(), "3,1");
    EXPECT_EQ(text(g.grid->GetItemText(3, 1)), "");

    ui::CmdUI copy(57634), cut(57635);
    g.grid->SetSelectedRange(1, 1, 1, 1);
    g.grid->OnUpdateEditCopy(&copy);
    EXPECT_TRUE(copy.enabled);
    // The cell (1, 1) is still selected, so it is the cleared flag that disables the cut. The
    // command itself checks the flag too, since it can be called without asking for the update
    // first.
    g.grid->m_bEditable = false;
    g.grid->OnUpdateEditCut(&cut);
    EXPECT_FALSE(cut.enabled);
    g.grid->OnEditCut();
    EXPECT_EQ(text(g.grid->GetItemText(1, 1)), "a") << "a grid that is not editable keeps its text";
}

TEST(GridClipboard, AnOwnersHandlerTakesOver)
{
    // The handler notes the commands in a vector owned by the test and touches neither grid nor
    // clipboard. Its update answers differ, false for copy and cut but true for paste, so the
    // enabled flags can be traced back to it.
    struct Ops : CGridCtrl::CClipboardOps {
        std::vector<std::string> *calls;
        explicit Ops(std::vector<std::string> *c) : calls(c) {}
        void Cut(CGridCtrl &) override { calls->push_back("cut"); }
        void Copy(CGridCtrl &) override { calls->push_back("copy"); }
        void Paste(CGridCtrl &) override { calls->push_back("paste"); }
        bool UpdateCopy(CGridCtrl &) override { return false; }
        bool UpdateCut(CGridCtrl &) override { return false; }
        bool UpdatePaste(CGridCtrl &) override { return true; }
    };
    LiveGrid g(4, 4);
    std::vector<std::string> calls;
    g.grid->SetClipboardOps(new Ops(&calls));
    g.grid->SetFocusCell(1, 1);
    g.grid->SetSelectedRange(1, 1, 1, 1);
    // This text shows whether the grid also ran its own commands: a copy would replace it with
    // "1,1", and a cut would empty the cell as well.
    QApplication::clipboard()->setText("untouched");
    key(g.grid, Qt::Key_C, Qt::ControlModifier);
    key(g.grid, Qt::Key_X, Qt::ControlModifier);
    key(g.grid, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(calls, (std::vector<std::string>{"copy", "cut", "paste"}));
    EXPECT_EQ(QApplication::clipboard()->text(), "untouched");
    EXPECT_EQ(text(g.grid->GetItemText(1, 1)), "1,1");
    // With a cell selected the grid itself would enable the copy, so the disabled state has to
    // come from the handler.
    ui::CmdUI copy(57634), paste(57637);
    g.grid->OnUpdateEditCopy(&copy);
    g.grid->OnUpdateEditPaste(&paste);
    EXPECT_FALSE(copy.enabled);
    EXPECT_TRUE(paste.enabled);
}

TEST(GridClipboard, DropsAnswerCopyWithCtrlElseMove)
{
    LiveGrid g(4, 4);
    QMimeData data;
    data.setText("dropped");
    const CPoint cell(g.at(2, 2).x(), g.at(2, 2).y());
    EXPECT_EQ(g.grid->OnDragEnter(&data, Qt::ControlModifier, cell), DROPEFFECT_NONE) << "drag and drop off";
    // The same call was refused just before, so this flag alone decides whether the grid takes
    // drops.
    g.grid->m_bAllowDragAndDrop = true;
    EXPECT_EQ(g.grid->OnDragEnter(&data, Qt::ControlModifier, cell), DROPEFFECT_COPY);
    EXPECT_TRUE(g.grid->GetItemState(2, 2) & GVIS_DROPHILITED);
    EXPECT_EQ(g.grid->OnDragOver(&data, Qt::NoModifier, cell), DROPEFFECT_MOVE);
    // Scrolling passes no position, so the answer rests on the modifier keys.
    EXPECT_EQ(g.grid->OnDragScroll(Qt::ControlModifier), DROPEFFECT_COPY);
    // A read-only target refuses the drop, yet the highlight stays on (2, 2), the last cell that
    // accepted one, until the drop clears it.
    g.grid->SetItemReadOnly(3, 3);
    EXPECT_EQ(g.grid->OnDragOver(&data, Qt::NoModifier, CPoint(g.at(3, 3).x(), g.at(3, 3).y())), DROPEFFECT_NONE);
    EXPECT_TRUE(g.grid->GetItemState(2, 2) & GVIS_DROPHILITED) << "the highlight stays";
    EXPECT_TRUE(g.grid->OnDrop(&data, cell));
    EXPECT_EQ(text(g.grid->GetItemText(2, 2)), "dropped");
    EXPECT_FALSE(g.grid->GetItemState(2, 2) & GVIS_DROPHILITED);
    // Data without text is refused even though dragging is on and the cell can be edited.
    QMimeData noText;
    EXPECT_EQ(g.grid->OnDragEnter(&noText, Qt::NoModifier, cell), DROPEFFECT_NONE);
}

} // namespace
