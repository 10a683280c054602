// The grid with a real X server: its clipboard text read by xclip and xclip's text pasted into it,
// drops answered by the modifiers, and pictures for a person (an open text editor, the list
// editor's pop-up, a pick list with separators and grip). Run by the GridInteractionUnderXvfb test
// (scripts/xvfb-controls); elsewhere skipped.
#include "controls/grid/inplaceedit.h"
#include "controls/grid/inplacelist.h"
#include "controls/widgets/picklist.h"
#include "platform/ui/dialogs/dialogtemplate.h"
#include "tests/controls/gridinput.h"
#include "tests/platform/ui/screenshotcheck.h"

#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <gtest/gtest.h>

using namespace gridtest;

namespace {

// Each test gets a new fixture, and SetUp decides whether its body runs at all. The pieces then
// work in pairs: run() reads what this process offers on the clipboard, offer() puts text there
// from outside, and screenshot() writes its pictures into folder.
class XvfbGridInteraction : public ::testing::Test {
protected:
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so folder is set only
    // where the tests go on to use it.
    void SetUp() override
    {
        uitest::App();
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            GTEST_SKIP() << "needs an X server: scripts/xvfb-controls";
        folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
        QDir().mkpath(folder);
    }
    // Runs a program while this process keeps serving the clipboard; its output.
    static QString run(const QString &program, const QStringList &arguments, const QByteArray &input = {})
    {
        QProcess process;
        process.start(program, arguments);
        process.write(input);
        // The end of input lets a program that reads its standard input finish; left open, the
        // pipe could keep it waiting until the time-out.
        process.closeWriteChannel();
        // The wait must keep the event loop turning: xclip asks this process for the clipboard
        // text, and a blocking wait would leave both waiting for each other. A program that cannot
        // be started also counts as not running and gives an empty string, while one still running
        // after 20 seconds gives "<timeout>".
        if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000))
            return "<timeout>";
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    // Puts text on the X clipboard from another program and waits until this one sees it.
    static bool offer(const QByteArray &text)
    {
        // The text goes in as the shell's $0, so quotes or dollar signs in it are not interpreted,
        // and printf '%s' adds no newline. The process is detached because an X selection lives
        // only as long as the program that owns it, so xclip has to stay after the shell ends.
        QProcess::startDetached("sh",
                                {"-c", "printf '%s' \"$0\" | xclip -selection clipboard", QString::fromUtf8(text)});
        return QTest::qWaitFor([&] { return QApplication::clipboard()->text() == QString::fromUtf8(text); }, 20000);
    }
    // The whole screen (the Xvfb screen of the CTest entry), checked to show `shown` drawn.
    // Taken again until the area shows something, as a loaded machine may map the window late.
    void screenshot(const char *name, QWidget *shown)
    {
        // An ASSERT in a helper leaves only the helper, so the calling test goes on after a null
        // widget.
        ASSERT_NE(shown, nullptr);
        const QString file = folder + "/" + name;
        // Global coordinates match the pixels of a picture of the root window, so the same
        // rectangle serves to cut the widget out of the shot.
        const QRect area(shown->mapToGlobal(QPoint(0, 0)), shown->size());
        QTest::qWait(200);
        (void)QTest::qWaitFor(
            [&] {
                run("import", {"-window", "root", file});
                const QImage shot(file);
                // A missing or unreadable file loads as a null image whose rectangle contains no
                // area, so a failed shot counts as "not yet" and is taken again.
                return shot.rect().contains(area) && uitest::DistinctColours(shot.copy(area)) >= uitest::kShownColours;
            },
            uitest::kShotPatienceMs);
        // The result of the wait is dropped on purpose: after a time-out these two checks look at
        // the last shot and report what is wrong with it.
        const QImage shot = uitest::ExpectShotFile(file, QSize(1280, 1024));
        uitest::ExpectAreaShows(shot, area);
    }
    QString folder;
};

TEST_F(XvfbGridInteraction, CopiedCellsAreReadByXclip)
{
    LiveGrid g(4, 4);
    g.grid->SetItemText(1, 1, CString("a"));
    g.grid->SetItemText(1, 2, CString("b"));
    g.grid->SetItemText(2, 1, CString(u"c\rd"));
    g.grid->SetItemText(2, 2, CString("e"));
    g.grid->SetFocusCell(1, 1);
    g.grid->SetSelectedRange(1, 1, 2, 2);
    // Clearing the state takes cell (1,2) out of the selected range, which leaves a hole inside
    // the copied rectangle.
    g.grid->SetItemState(1, 2, 0);
    g.grid->OnEditCopy();
    const QString targets = run("xclip", {"-o", "-selection", "clipboard", "-t", "TARGETS"});
    EXPECT_TRUE(targets.contains("text/plain")) << targets.toStdString();
    // Row 1 gives "a", a tab and an empty field for the unselected "b", so the columns stay
    // aligned. Row 2 gives "c", a pilcrow in place of the cell's own line break, "d", a tab and
    // "e". A raw break there would read as a new row.
    EXPECT_EQ(run("xclip", {"-o", "-selection", "clipboard"}), QString("a\t\nc") + QChar(kPilcrow) + "d\te");
}

TEST_F(XvfbGridInteraction, XclipsTextIsPasted)
{
    struct Case {
        const char *what;
        QByteArray offered;
        // The point holds x as the column and y as the row, while GetItemText takes the row first,
        // hence the swapped cell.y, cell.x below.
        std::vector<std::pair<CPoint, const char *>> expected; // (column, row) and text
    };
    // A comma separates columns just as a tab does. In the second case the empty line still takes
    // up a row: it empties row 2 of column 1, "y" lands in row 3, and the neighbour at column 2,
    // row 2 keeps its starting text "2,2".
    const Case cases[] = {
        {"comma and Tab", "a,b\tc", {{{1, 1}, "a"}, {{2, 1}, "b"}, {{3, 1}, "c"}}},
        {"an empty middle line", "x\n\ny", {{{1, 1}, "x"}, {{1, 2}, ""}, {{1, 3}, "y"}, {{2, 2}, "2,2"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new grid for each case keeps the cells pasted by the case before out of the check on
        // untouched cells.
        LiveGrid g(4, 4);
        ASSERT_TRUE(offer(c.offered));
        g.grid->SetFocusCell(1, 1);
        g.grid->OnEditPaste(); // what Ctrl+V runs (the X server's key state says no Ctrl here)
        for (const auto &[cell, expected] : c.expected)
            EXPECT_EQ(text(g.grid->GetItemText(cell.y, cell.x)), expected) << cell.y << "," << cell.x;
    }
}

TEST_F(XvfbGridInteraction, DropsAnswerCopyWithCtrlElseMove)
{
    LiveGrid g(4, 4);
    g.grid->m_bAllowDragAndDrop = true;
    QMimeData data;
    data.setText("dropped");
    const QPoint at = g.at(2, 2);
    for (auto [keys, expected] : {std::pair<Qt::KeyboardModifiers, Qt::DropAction>{Qt::ControlModifier, Qt::CopyAction},
                                  {Qt::NoModifier, Qt::MoveAction}}) {
        // Both actions are offered each time, so the answer can only come from the modifiers. The
        // enter event has to come first in each round: QApplication hands moves and drops to the
        // widget that accepted the enter, and forgets that widget after a drop.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, keys);
        QApplication::sendEvent(g.client(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(enter.dropAction(), expected);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, keys);
        QApplication::sendEvent(g.client(), &move);
        EXPECT_EQ(move.dropAction(), expected);
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, keys);
        QApplication::sendEvent(g.client(), &drop);
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_EQ(drop.dropAction(), expected);
    }
    // One check serves both rounds, as they drop the same text on the same cell.
    EXPECT_EQ(text(g.grid->GetItemText(2, 2)), "dropped");
}

TEST_F(XvfbGridInteraction, Screenshots)
{
    {
        // Each picture has its own block, so the windows of one are destroyed before the next is
        // taken and cannot cover it.
        LiveGrid g(8, 5, 1, 420, 220);
        g.owner.move(40, 40);
        g.grid->SetItemType(2, 2, GVT_STRING);
        g.grid->SetItemText(2, 2, CString(u"first line\rsecond"));
        g.grid->SetFocusCell(2, 2);
        key(g.grid, Qt::Key_F2);
        // The cast gives null both for another kind of widget and for no focus at all, so typing
        // starts only once the text editor is open.
        ASSERT_NE(dynamic_cast<CInPlaceEdit *>(QApplication::focusWidget()), nullptr);
        type(QApplication::focusWidget(), " and more typed text");
        screenshot("open-text-editor.png", QApplication::focusWidget());
    }
    {
        LiveGrid g(8, 5, 1, 420, 220);
        g.owner.move(40, 40);
        auto values = std::make_shared<GridValueList>();
        for (int i = 1; i <= 6; ++i)
            values->push_back({Variant(int32_t(i)), CString(QString("choice number %1").arg(i))});
        g.grid->SetColumnValues(2, values);
        g.grid->SetItemType(2, 2, GVT_LIST);
        g.grid->SetItemValue(2, 2, Variant(int32_t(3)));
        g.grid->OnEditCell(2, 2, VK_LBUTTON);
        ASSERT_NE(dynamic_cast<CInPlaceList *>(QApplication::focusWidget()), nullptr);
        // The pop-up is a window of its own when there is one; otherwise the focused editor is
        // what can be photographed.
        screenshot("list-editor-popup.png",
                   QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::focusWidget());
        // Escape ends the editing before the grid under it is destroyed at the end of the block.
        key(QApplication::focusWidget(), Qt::Key_Escape, {}, "\x1b");
    }
    {
        ui::Wnd parent;
        parent.resize(260, 260);
        parent.move(40, 40);
        auto *list = new CPickList;
        list->Create(0, WS_BORDER | PLS_SIZABLE, CRect(10, 10, 210, 150), &parent, 1);
        // A null text stands for a separator. The test on t before the search for "greyed" gives
        // separators a false flag without reading through the null pointer.
        for (const char16_t *t :
             {u"Alpha", u"Beta", static_cast<const char16_t *>(nullptr), u"Gamma (greyed)", u"Delta",
              static_cast<const char16_t *>(nullptr), u"Epsilon", u"Zeta", u"Eta", u"Theta", u"Iota"})
            list->AddItem(t, t && QString::fromUtf16(t).contains("greyed"));
        list->SetCurSel(1);
        parent.show();
        screenshot("picklist-separators-grip.png", list);
    }
}

} // namespace
