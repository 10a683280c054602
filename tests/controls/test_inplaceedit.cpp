// The in-place edits: start codes, Escape, number modes, line breaks, widening, their clipboard,
// money and dates, and staying open while their own context menu shows.
#include "controls/grid/inplaceedit.h"
#include "foundation/text/localetext.h"
#include "tests/controls/gridinput.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <gtest/gtest.h>

using namespace gridtest;

namespace {

// Each case opens a cell holding "abc" with one start code, checks the editor's text, selection,
// caret and arrow mode, then presses Escape. The code VK_SPACE stands for F2 here, and a printable
// code is itself the first character: '7' gives the text "7" with the caret at 1.
TEST(InPlaceEdit, StartCodes)
{
    struct Case {
        const char *what;
        UINT code;
        QString text;
        QString selected;
        int cursor;
        // True where an arrow key would leave the cell instead of moving the caret. Only the F2,
        // Tab and Enter codes start that way; a click, Backspace and a typed character do not.
        bool arrowsExit;
    };
    const Case cases[] = {
        {"a click selects all", VK_LBUTTON, "abc", "abc", 3, false},
        {"F2 selects all", VK_SPACE, "abc", "abc", 3, true},
        {"Tab from the previous editor selects all", VK_TAB, "abc", "abc", 3, true},
        {"Enter puts the caret at the end", VK_RETURN, "abc", "", 3, true},
        {"Backspace deletes the last character", VK_BACK, "ab", "", 2, false},
        {"a character replaces the text", '7', "7", "", 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new grid for each case, so the modified flag and the text left by one start code
        // cannot reach the next.
        LiveGrid g(3, 3);
        g.grid->SetItemText(1, 1, CString("abc"));
        g.grid->OnEditCell(1, 1, c.code);
        CInPlaceEdit *edit = focusedEditor<CInPlaceEdit>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), c.text);
        EXPECT_EQ(edit->selectedText(), c.selected);
        EXPECT_EQ(edit->cursorPosition(), c.cursor);
        EXPECT_EQ(edit->ArrowExits(), c.arrowsExit);
        EXPECT_EQ(edit->GetDlgCtrlID(), IDC_INPLACE_CONTROL);
        // Backspace and '7' have already changed the editor's text by now, so finding "abc"
        // unmodified in the cell shows that Escape drops the change and not merely that nothing
        // was typed.
        key(edit, Qt::Key_Escape, {}, "\x1b");
        EXPECT_EQ(text(g.grid->GetItemText(1, 1)), "abc") << "Escape reports the starting text";
        EXPECT_FALSE(g.grid->IsModified(1, 1));
        settle();
    }
}

// F2 starts an edit in which arrows exit, as StartCodes shows, so Right straight after F2 would
// leave the cell. Home comes first because it switches the arrows over to the caret.
TEST(InPlaceEdit, ArrowsMoveTheCaretAfterTypingOrHome)
{
    LiveGrid g(3, 4);
    // The F2 key goes to the grid and names no cell, so the focus cell decides which one opens.
    g.grid->SetFocusCell(1, 1);
    key(g.grid, Qt::Key_F2);
    CInPlaceEdit *edit = focusedEditor<CInPlaceEdit>();
    ASSERT_NE(edit, nullptr);
    key(edit, Qt::Key_Home);
    key(edit, Qt::Key_Right);
    EXPECT_EQ(focusedEditor<CInPlaceEdit>(), edit) << "after Home, Right moves the caret";
    // Home puts the caret at 0 and one Right makes it 1. The test sets no text, so this relies on
    // LiveGrid giving the cell at least one character.
    EXPECT_EQ(edit->cursorPosition(), 1);
    settle();
}

// The filter judges each typed character alone, not the number as a whole. For an integer "a.5-+"
// loses 'a' and '.', which makes two beeps, and keeps "5-+" although that is no number; a decimal
// takes both ',' and '.', so only 'x' is refused.
TEST(InPlaceEdit, NumberModesRefuseWithABeep)
{
    struct Case {
        const char *what;
        int type;
        QString typed;
        QString kept;
        int beeps;
    };
    const Case cases[] = {
        {"integer", GVT_INTEGER, "a.5-+", "5-+", 2},
        {"decimal", GVT_DECIMAL, "1,5.2x", "1,5.2", 1},
        {"string takes anything", GVT_STRING, "a.b", "a.b", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case so that its beep count starts at zero.
        uitest::ScriptedPrompter prompter;
        LiveGrid g(3, 3);
        g.grid->SetItemType(1, 1, c.type);
        // The cell starts empty so that the editor ends up with just the characters that passed
        // the filter.
        g.grid->SetItemText(1, 1, CString());
        g.grid->OnEditCell(1, 1, VK_SPACE);
        CInPlaceEdit *edit = focusedEditor<CInPlaceEdit>();
        ASSERT_NE(edit, nullptr);
        type(edit, c.typed);
        EXPECT_EQ(edit->text(), c.kept);
        EXPECT_EQ(prompter.beeps, c.beeps);
        // Pasting is not filtered.
        QApplication::clipboard()->setText("abc");
        // The caret still stands after the typed characters, so the pasted letters are appended:
        // "5-+" becomes "5-+abc" even in an integer cell.
        key(edit, Qt::Key_V, Qt::ControlModifier, "\x16");
        EXPECT_EQ(edit->text(), c.kept + "abc");
        settle();
    }
}

// A line break has three forms: one kPilcrow character in the editor, CR LF on the clipboard and a
// single CR in the cell. The test takes one text through all of them.
TEST(InPlaceEdit, ShiftEnterTypesALineBreakTheCellKeepsAsCarriageReturn)
{
    LiveGrid g(3, 3);
    g.grid->SetItemType(1, 1, GVT_STRING);
    g.grid->SetItemText(1, 1, CString("a"));
    // VK_RETURN opens with the caret at the end and nothing selected, so the first break follows
    // "a" instead of replacing it.
    g.grid->OnEditCell(1, 1, VK_RETURN);
    CInPlaceEdit *edit = focusedEditor<CInPlaceEdit>();
    ASSERT_NE(edit, nullptr);
    key(edit, Qt::Key_Return, Qt::ShiftModifier, "\r");
    EXPECT_EQ(focusedEditor<CInPlaceEdit>(), edit) << "Shift+Enter keeps editing";
    type(edit, "b");
    // Enter on the keypad makes a line break without Shift, whereas the plain Return further down
    // ends the edit.
    key(edit, Qt::Key_Enter, Qt::KeypadModifier, "\r");
    type(edit, "c");
    EXPECT_EQ(edit->text(), QString("a") + QChar(kPilcrow) + "b" + QChar(kPilcrow) + "c");
    edit->selectAll();
    ASSERT_TRUE(edit->Copy());
    EXPECT_EQ(QApplication::clipboard()->text(), "a\r\nb\r\nc");
    // The text mixes CR LF and a lone LF on purpose: each must turn into exactly one kPilcrow.
    // Everything is still selected from the copy, so the paste replaces the old text.
    QApplication::clipboard()->setText("x\r\ny\nz");
    edit->Paste();
    EXPECT_EQ(edit->text(), QString("x") + QChar(kPilcrow) + "y" + QChar(kPilcrow) + "z");
    key(edit, Qt::Key_Return, {}, "\r");
    EXPECT_EQ(g.grid->GetItemText(1, 1), CString(u"x\ry\rz"));

    // Plain text cells and numbers take no line break: Enter ends.
    g.grid->OnEditCell(1, 2, VK_RETURN);
    edit = focusedEditor<CInPlaceEdit>();
    ASSERT_NE(edit, nullptr);
    key(edit, Qt::Key_Return, Qt::ShiftModifier, "\r");
    // Only the address is compared, so the check does not depend on the ended editor still
    // existing.
    EXPECT_NE(focusedEditor<CInPlaceEdit>(), edit);
    settle();
}

// The editor grows to the right as its text gets longer. Its left edge stays put, and its right
// edge stops exactly at the client's width even when the text needs more.
TEST(InPlaceEdit, WideningStopsAtTheGridsEdge)
{
    LiveGrid g(3, 4, 1, 200, 200);
    g.grid->OnEditCell(1, 2, VK_SPACE);
    CInPlaceEdit *edit = focusedEditor<CInPlaceEdit>();
    ASSERT_NE(edit, nullptr);
    const int left = edit->geometry().left();
    const int width = edit->width();
    type(edit, "ab");
    EXPECT_EQ(edit->width(), width) << "it fits";
    // With "ab" this makes 36 characters, more than the room to the right of column 2 can show in
    // so narrow a grid.
    type(edit, "cdefghijklmnopqrstuvwxyz0123456789");
    EXPECT_EQ(edit->geometry().left(), left);
    EXPECT_EQ(edit->geometry().left() + edit->width(), g.client()->width());
    settle();
}

// Ending the edit parses the typed text and writes it back formatted. An empty amount stays empty
// and is not turned into zero, while "abc" becomes a formatted zero; a date that cannot be read
// leaves the cell empty.
TEST(InPlaceEdit, MoneyAndDatesAreReadAndWrittenAgain)
{
    struct Case {
        const char *what;
        int type;
        QString typed;
        // Built with FormatCurrencyText so that the test holds under whatever currency format is
        // in force.
        CString expected;
    };
    const Case cases[] = {
        {"money that is no amount is zero", GVT_CURRENCY, "abc", FormatCurrencyText(COleCurrency(0, 0))},
        {"empty money stays empty", GVT_CURRENCY, "", CString()},
        {"an amount", GVT_CURRENCY, "12", FormatCurrencyText(COleCurrency(12, 0))},
        {"a date that is none is empty", GVT_DATE, "abc", CString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LiveGrid g(3, 3);
        g.grid->SetItemType(1, 1, c.type);
        g.grid->SetItemText(1, 1, CString());
        g.grid->OnEditCell(1, 1, VK_SPACE);
        CInPlaceEdit *edit = focusedEditor<CInPlaceEdit>();
        ASSERT_NE(edit, nullptr);
        type(edit, c.typed);
        key(edit, Qt::Key_Return, {}, "\r");
        EXPECT_EQ(text(g.grid->GetItemText(1, 1)), text(c.expected));
        settle();
    }
}

TEST(InPlaceEdit, ItsContextMenuDoesNotEndTheEdit)
{
    LiveGrid g(3, 3);
    g.grid->OnEditCell(1, 1, VK_SPACE);
    CInPlaceEdit *edit = focusedEditor<CInPlaceEdit>();
    ASSERT_NE(edit, nullptr);
    // Forgets the notes from opening the edit, so an end note found later can only come from the
    // menu.
    g.owner.notes.clear();
    bool menuShown = false;
    // Queued before the event is sent: if the menu runs its own event loop, the send does not
    // return until something closes the menu. The processEvents call after the send gives the
    // timer its turn if the menu only pops up.
    QTimer::singleShot(0, [&] {
        if (QWidget *menu = QApplication::activePopupWidget()) {
            menuShown = true;
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
    sendSpontaneous(edit, event);
    QCoreApplication::processEvents();
    // Without this the test would also pass if no menu had opened at all.
    EXPECT_TRUE(menuShown);
    EXPECT_FALSE(g.noted(GVN_ENDLABELEDIT)) << "the edit goes on";
    type(edit, "z");
    key(edit, Qt::Key_Return, {}, "\r");
    EXPECT_EQ(text(g.grid->GetItemText(1, 1)), "z");
    settle();
}

TEST(InPlaceEdit, AltWithACharacterIsSwallowed)
{
    LiveGrid g(3, 3);
    g.grid->OnEditCell(1, 1, VK_SPACE);
    CInPlaceEdit *edit = focusedEditor<CInPlaceEdit>();
    ASSERT_NE(edit, nullptr);
    // The event carries the text "f", so it would count as typed input if the editor let it
    // through.
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_F, Qt::AltModifier, "f");
    ui::Msg msg;
    msg.hwnd = edit;
    msg.message = WM_KEYDOWN;
    msg.event = &alt;
    // The filter is called directly with a hand-made message; true means the key is used up and
    // goes no further.
    EXPECT_TRUE(edit->PreTranslateMessage(msg));
    settle();
}

} // namespace
