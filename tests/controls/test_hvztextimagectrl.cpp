#include "controls/images/hvztextimagectrl.h"

#include "controls/images/textimageclip.h"
#include "foundation/constants.h"
#include "platform/com/comerror.h"
#include "platform/com/connectionpoints.h"
#include "platform/ui/window/guard.h"
#include "tests/controls/textimagetest.h"

#include <QLineEdit>
#include <QtEndian>

namespace {

using namespace textimagetest;

// "Hello world\rSecond line\r": line 1 holds 0 to 11 (its mark), line 2 12 to 23 (the final mark).
constexpr long kLast = 23;

// The states are ordered caret, selection start, selection end. The typed text is what the key
// event carries: a control character for a Ctrl combination such as "\x01" for Ctrl+A, and empty
// for keys that produce none.
struct KeyCase {
    const char *what;
    State before;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char *typed;
    State after;
};

TEST_F(TextImageCtrlTest, KeysMoveTheCaretAndTheSelection)
{
    // With Shift, the selection's edge at the caret moves and the other stays: {2, 2, 4} becomes
    // {1, 1, 4}. From a collapsed caret the end moves, so {5, 5, 5} becomes {4, 5, 4}, and a start
    // greater than the end is a valid backward selection. Without Shift, Left steps on from the
    // caret and not from the selection's edge: {4, 2, 4} becomes {3, 3, 3}.
    const KeyCase cases[] = {
        {"Shift+Left from a collapsed caret", {5, 5, 5}, Qt::Key_Left, Qt::ShiftModifier, "", {4, 5, 4}},
        {"Shift+Right extends a selection's end", {4, 2, 4}, Qt::Key_Right, Qt::ShiftModifier, "", {5, 2, 5}},
        {"Shift+Left moves a selection's start", {2, 2, 4}, Qt::Key_Left, Qt::ShiftModifier, "", {1, 1, 4}},
        {"Left collapses a selection", {4, 2, 4}, Qt::Key_Left, {}, "", {3, 3, 3}},
        {"Left at 0 stays", {0, 0, 0}, Qt::Key_Left, {}, "", {0, 0, 0}},
        {"Right stops at the last position", {kLast, kLast, kLast}, Qt::Key_Right, {}, "", {kLast, kLast, kLast}},
        {"Ctrl+End ends at length - 1", {3, 3, 3}, Qt::Key_End, Qt::ControlModifier, "", {kLast, kLast, kLast}},
        {"Ctrl+Shift+End selects to the end",
         {3, 3, 3},
         Qt::Key_End,
         Qt::ControlModifier | Qt::ShiftModifier,
         "",
         {kLast, 3, kLast}},
        {"Ctrl+Home", {15, 15, 15}, Qt::Key_Home, Qt::ControlModifier, "", {0, 0, 0}},
        {"Ctrl+A selects all, ending at length - 1",
         {5, 5, 5},
         Qt::Key_A,
         Qt::ControlModifier,
         "\x01",
         {kLast, 0, kLast}},
        {"Home goes to the line's start", {16, 16, 16}, Qt::Key_Home, {}, "", {12, 12, 12}},
        {"End stops before the line's mark", {3, 3, 3}, Qt::Key_End, {}, "", {11, 11, 11}},
        {"Up on the first line stays", {4, 4, 4}, Qt::Key_Up, {}, "", {4, 4, 4}},
        {"Down on the last line stays", {15, 15, 15}, Qt::Key_Down, {}, "", {15, 15, 15}},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.what);
        attach(newItem(kTwoParagraphs, c.before));
        key(c.key, c.modifiers, QString::fromLatin1(c.typed));
        EXPECT_EQ(state(), c.after);
        EXPECT_EQ(ctrl.GetCaret(), c.after[0]);
        // A key that changes nothing must announce nothing. The empty list also shows that
        // attaching the item leaves no announcement behind.
        if (c.after == c.before) {
            EXPECT_TRUE(announced.empty());
        } else {
            EXPECT_EQ(announced.back(), c.after);
        }
    }
}

TEST_F(TextImageCtrlTest, UpAndDownKeepTheCaretsColumn)
{
    attach(newItem(kTwoParagraphs, {2, 2, 2}));
    key(Qt::Key_Down);
    const long below = state()[0];
    EXPECT_GE(below, 13);
    EXPECT_LE(below, 15);
    key(Qt::Key_Up);
    EXPECT_EQ(state(), (State{2, 2, 2}));
    key(Qt::Key_Down, Qt::ShiftModifier);
    // Shift keeps the start at 2 and takes the caret and the end to the very position the plain
    // Down reached.
    EXPECT_EQ(state(), (State{below, 2, below}));
}

TEST_F(TextImageCtrlTest, CopyAndCutTakeTheSelectedCharacter)
{
    attach(newItem(kTwoParagraphs, {5, 5, 5}));
    // From 5 the selection runs back to 4 and covers the "o" of "Hello", so copy and cut are tried
    // on a backward selection.
    key(Qt::Key_Left, Qt::ShiftModifier);
    key(Qt::Key_C, Qt::ControlModifier, "\x03");
    EXPECT_EQ(QApplication::clipboard()->text(), "o");
    EXPECT_EQ(text(), kTwoParagraphs + "\r");
    // Emptied so that the "o" found after the cut can come only from the cut, not from the copy
    // before it.
    QApplication::clipboard()->clear();
    key(Qt::Key_X, Qt::ControlModifier, "\x18");
    EXPECT_EQ(QApplication::clipboard()->text(), "o");
    EXPECT_EQ(text(), "Hell world\rSecond line\r");
    // After the cut all three positions fall to the lower edge of the removed range, though the
    // selection's start was the higher one.
    EXPECT_EQ(state(), (State{4, 4, 4}));
    EXPECT_EQ(announced.back(), (State{4, 4, 4}));
}

TEST_F(TextImageCtrlTest, CutWithoutASelectionDeletesTheNextCharacterAndCopiesNothing)
{
    attach(newItem(kTwoParagraphs, {5, 5, 5}));
    QApplication::clipboard()->setText("kept");
    key(Qt::Key_X, Qt::ControlModifier, "\x18");
    // The character at position 5 is the space between the words. It goes as with Delete, and the
    // caret stays in front of what followed it.
    EXPECT_EQ(text(), "Helloworld\rSecond line\r");
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
    EXPECT_EQ(state(), (State{5, 5, 5}));
}

TEST_F(TextImageCtrlTest, DeletingAndTyping)
{
    struct Case {
        const char *what;
        State before;
        Qt::Key key;
        const char *typed;
        // The first paragraph only; the loop adds the second, which no case may change.
        const char *text;
        State after;
    };
    // Deleted ranges work in either direction: {1, 4, 1} removes positions 1 to 3, "ell", and
    // leaves "Ho world" with the caret at 1. Typing over {4, 1, 4} removes the same letters, puts
    // "z" at 1 and leaves the caret behind it at 2. Enter counts as one character, so the caret
    // goes from 5 to 6.
    const Case cases[] = {
        {"Backspace deletes the character before", {5, 5, 5}, Qt::Key_Backspace, "\b", "Hell world", {4, 4, 4}},
        {"Backspace at 0 deletes nothing", {0, 0, 0}, Qt::Key_Backspace, "\b", "Hello world", {0, 0, 0}},
        {"Backspace deletes a backward selection", {1, 4, 1}, Qt::Key_Backspace, "\b", "Ho world", {1, 1, 1}},
        {"Delete deletes the character after", {5, 5, 5}, Qt::Key_Delete, "", "Helloworld", {5, 5, 5}},
        {"Delete deletes a selection", {4, 0, 4}, Qt::Key_Delete, "", "o world", {0, 0, 0}},
        {"typing replaces a selection", {4, 1, 4}, Qt::Key_Z, "z", "Hzo world", {2, 2, 2}},
        {"typing inserts at the caret", {5, 5, 5}, Qt::Key_Exclam, "!", "Hello! world", {6, 6, 6}},
        {"Enter breaks the line", {5, 5, 5}, Qt::Key_Return, "\r", "Hello\r world", {6, 6, 6}},
        {"other control characters are ignored", {5, 5, 5}, Qt::Key_B, "\x02", "Hello world", {5, 5, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        attach(newItem(kTwoParagraphs, c.before));
        // Only the ignored "\x02" is a Ctrl combination; the other cases are sent without
        // modifiers.
        key(c.key, c.key == Qt::Key_B ? Qt::ControlModifier : Qt::NoModifier, QString::fromLatin1(c.typed));
        EXPECT_EQ(text(), QString::fromLatin1(c.text) + "\rSecond line\r");
        EXPECT_EQ(state(), c.after);
        if (c.after != c.before) {
            EXPECT_EQ(announced.back(), c.after);
        }
    }
}

TEST_F(TextImageCtrlTest, EnterIsLeftToTheDialogWhenItsFlagIsSet)
{
    ctrl.m_enterToDialog = true;
    attach(newItem(kTwoParagraphs, {5, 5, 5}));
    key(Qt::Key_Return, {}, "\r");
    EXPECT_EQ(text(), kTwoParagraphs + "\r");
    EXPECT_EQ(owner.enters, 1);
    // The flag is read at each key press, so clearing it takes effect without attaching the item
    // again: the same key now breaks the line, and the owner's count stays at 1.
    ctrl.m_enterToDialog = false;
    key(Qt::Key_Return, {}, "\r");
    EXPECT_EQ(text(), "Hello\r world\rSecond line\r");
    EXPECT_EQ(owner.enters, 1);
}

TEST_F(TextImageCtrlTest, TabAndEscapeAreLeftToTheDialog)
{
    QLineEdit next(&owner);
    next.setGeometry(10, 150, 100, 20);
    // A child added later stays hidden until it is shown, and Tab passes over hidden widgets.
    next.show();
    attach(newItem(kTwoParagraphs, {5, 5, 5}));
    key(Qt::Key_Escape, {}, "\x1b");
    EXPECT_EQ(owner.escapes, 1);
    key(Qt::Key_Tab, {}, "\t");
    EXPECT_TRUE(next.hasFocus());
    // Both keys carry a character, "\x1b" and "\t", and neither may end up in the text.
    EXPECT_EQ(text(), kTwoParagraphs + "\r");
}

TEST_F(TextImageCtrlTest, TypedTextTakesTheFormatOfTheCharacterJustPassed)
{
    ComPtr<ITextItem> bolded = newItem(kTwoParagraphs, {2, 2, 2});
    CharFormat96 bold;
    bold.mask = CharFormat96::MaskBold;
    bold.effects = CharFormat96::EffectBold;
    // Only position 2, the first "l", is made bold.
    ASSERT_EQ(bolded->SetCharFormat(2, 1, &bold), S_OK);
    attach(bolded);
    // Right passes the bold "l" and puts the caret at 3, so the "x" typed there becomes bold and
    // the text starts "Helxl".
    key(Qt::Key_Right);
    key(Qt::Key_X, {}, "x");
    EXPECT_EQ(text().left(5), "Helxl");
    const CharFormat96 typed = formatAt(3);
    EXPECT_TRUE(typed.effects & CharFormat96::EffectBold);
    EXPECT_EQ(typed.codePage, 1252);
    // A character typed after a plain one stays plain.
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    // From 4 the two steps pass the plain "l" and "o" to 6, so "y" takes the plain format of the
    // "o".
    key(Qt::Key_Y, {}, "y");
    EXPECT_EQ(text().left(7), "Helxloy");
    EXPECT_FALSE(formatAt(6).effects & CharFormat96::EffectBold);
}

TEST_F(TextImageCtrlTest, ClicksPlaceTheCaretByCharacterHalves)
{
    attach(newItem());
    const RECT e = boxOf(1);
    const int middle = (e.top + e.bottom) / 2;
    struct Case {
        const char *what;
        QPoint at;
        Qt::KeyboardModifiers modifiers;
        State after;
    };
    // The cases run in order on one item: the Shift click extends from position 1, where the click
    // before it left the caret, giving {2, 1, 2}.
    const Case cases[] = {
        {"the right half: after it", {e.right - 1, middle}, {}, {2, 2, 2}},
        {"the left half: before it", {e.left + 1, middle}, {}, {1, 1, 1}},
        {"with Shift: the selection extends", {e.right - 1, middle}, Qt::ShiftModifier, {2, 1, 2}},
        {"right of the line: before its mark, which has no width", {280, middle}, {}, {11, 11, 11}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        click(c.at, c.modifiers);
        EXPECT_EQ(state(), c.after);
    }
}

TEST_F(TextImageCtrlTest, DraggingSelects)
{
    attach(newItem());
    const RECT h = boxOf(0), w = boxOf(6);
    const int middle = (h.top + h.bottom) / 2;
    // The press in the left half of "H" sets the start at 0. The move, with the button held, ends
    // in the left half of the "w" and takes the caret and the end to 6.
    gridtest::press(&ctrl, {h.left + 1, middle});
    gridtest::moveTo(&ctrl, {w.left + 1, middle}, Qt::LeftButton);
    gridtest::release(&ctrl, {w.left + 1, middle});
    EXPECT_EQ(state(), (State{6, 0, 6}));
}

// The exception the window guard reports, as its HRESULT (0: none).
HRESULT g_reported = S_OK;

TEST_F(TextImageCtrlTest, WithoutAnItemNothingIsPaintedAndEditingKeysFail)
{
    // The handler runs while the exception is being handled, so the bare throw raises that
    // exception again and lets the catch clauses sort it by type. With no exception in flight it
    // would end the program.
    const ui::CurrentExceptionHandler previous = ui::RegisterCurrentExceptionHandler([](bool) {
        try {
            throw;
        } catch (const _com_error &e) {
            g_reported = e.Error();
        } catch (...) {
            g_reported = E_UNEXPECTED;
        }
    });
    EXPECT_EQ(ctrl.GetCaret(), 0);
    EXPECT_EQ(ctrl.GetSelStart(), 0);
    EXPECT_EQ(ctrl.GetSelEnd(), 0);
    // Setting the caret without an item must pass quietly, in contrast to the editing keys below.
    ctrl.SetCaret(3);

    QImage canvas(ctrl.size(), QImage::Format_RGB32);
    canvas.fill(Qt::green);
    // Empty render flags leave out the widget's own background and children, so a green pixel that
    // survives shows that the control painted nothing.
    ctrl.render(&canvas, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(canvas.pixel(5, 5), QColor(Qt::green).rgb());

    struct Case {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *typed;
        HRESULT reported;
    };
    // Keys that need the item's text or positions report E_POINTER. Copy and paste without an item
    // do nothing and report nothing.
    const Case cases[] = {
        {"Left", Qt::Key_Left, {}, "", E_POINTER},
        {"Down", Qt::Key_Down, {}, "", E_POINTER},
        {"Home", Qt::Key_Home, {}, "", E_POINTER},
        {"Backspace", Qt::Key_Backspace, {}, "\b", E_POINTER},
        {"Delete", Qt::Key_Delete, {}, "", E_POINTER},
        {"a letter", Qt::Key_A, {}, "a", E_POINTER},
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, "\x01", E_POINTER},
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, "\x03", S_OK},
        {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, "\x16", S_OK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Reset for each case, or the error of the key before would hide a key that reports none.
        g_reported = S_OK;
        key(c.key, c.modifiers, QString::fromLatin1(c.typed));
        EXPECT_EQ(g_reported, c.reported);
    }
    ui::RegisterCurrentExceptionHandler(previous);

    attach(newItem());
    canvas.fill(Qt::green);
    ctrl.render(&canvas, QPoint(), QRegion(), QWidget::RenderFlags());
    // A pixel far from the text shows the background alone: white unless m_background says
    // otherwise.
    EXPECT_EQ(canvas.pixel(295, 95), QColor(Qt::white).rgb());
    ctrl.m_background = 0x0000FF; // red, as a COLORREF
    canvas.fill(Qt::green);
    ctrl.render(&canvas, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(canvas.pixel(295, 95), QColor(Qt::red).rgb());
}

TEST_F(TextImageCtrlTest, AttachingReconcilesTheCaretWithTheSelection)
{
    struct Case {
        const char *what;
        State before;
        State after;
    };
    // An empty selection gives way to the caret: {7, 3, 3} becomes {7, 7, 7}. A real selection
    // wins over a caret that is on neither of its edges: {1, 3, 6} becomes {6, 3, 6}. A caret
    // already at an edge is left there.
    const Case cases[] = {
        {"an empty selection moves to the caret", {7, 3, 3}, {7, 7, 7}},
        {"a selection keeps its place, the caret goes to its end", {1, 3, 6}, {6, 3, 6}},
        {"a caret at the selection's start stays", {3, 3, 6}, {3, 3, 6}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        attach(newItem(kTwoParagraphs, c.before));
        EXPECT_EQ(state(), c.after);
        EXPECT_EQ(ctrl.GetCaret(), c.after[0]);
        EXPECT_EQ(ctrl.GetSelStart(), c.after[1]);
        EXPECT_EQ(ctrl.GetSelEnd(), c.after[2]);
    }
}

TEST_F(TextImageCtrlTest, AnItemLackingTheTextInterfaceIsRefused)
{
    // A good item goes in first, so the test can show that the refused call also lets go of the
    // item attached before it.
    attach(newItem());
    ComPtr<IUnknown> picture;
    ASSERT_EQ(
        CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IUnknown::iid(), reinterpret_cast<void **>(picture.put())),
        S_OK);
    try {
        ctrl.SetTextItem(picture.get());
        ADD_FAILURE() << "no error raised";
    } catch (const _com_error &e) {
        EXPECT_EQ(e.Error(), E_NOINTERFACE);
    }
    EXPECT_EQ(ctrl.GetCaret(), 0);
    EXPECT_EQ(item->SetCaret(4), S_OK); // the old item's events no longer reach the control
    EXPECT_EQ(ctrl.GetCaret(), 0);
}

TEST_F(TextImageCtrlTest, TheItemsChangesReachTheControl)
{
    attach(newItem(kTwoParagraphs, {5, 5, 5}));
    EXPECT_EQ(ctrl.GetCaret(), 5);
    // The insertion is made on the item itself, past the control. The control hears of it through
    // the item's events and moves its caret from 5 to 8.
    ASSERT_EQ(item->InsertText(reinterpret_cast<LPCWSTR>(u"abc"), 3), S_OK);
    EXPECT_EQ(ctrl.GetCaret(), 8);
    ctrl.SetCaret(9);
    // SetCaret moves the caret alone; the empty selection stays at 8, where the insertion left it.
    EXPECT_EQ(state(), (State{9, 8, 8}));
    // Neither the item's own changes nor SetCaret are announced to the owner, unlike changes made
    // by keys.
    EXPECT_TRUE(announced.empty());
}

// An item that answers every interface of the real one but those hidden.
class HidingProxy : public IUnknown {
public:
    HidingProxy(ComPtr<ITextItem> item, std::vector<IID> hidden) : m_item(std::move(item)), m_hidden(std::move(hidden))
    {
    }
    HRESULT QueryInterface(REFIID riid, void **ppv) override
    {
        *ppv = nullptr;
        // The proxy answers for IUnknown itself so that the queries made through it pass the
        // hidden list. An interface handed on comes from the real item, and queries made through
        // that one are not filtered.
        if (riid == IUnknown::iid()) {
            *ppv = this;
            return S_OK;
        }
        if (std::find(m_hidden.begin(), m_hidden.end(), riid) != m_hidden.end())
            return E_NOINTERFACE;
        return m_item->QueryInterface(riid, ppv);
    }
    // The count is fixed because the tests keep the proxy as a local variable, so Release must not
    // delete it.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

private:
    ComPtr<ITextItem> m_item;
    std::vector<IID> m_hidden;
};

TEST_F(TextImageCtrlTest, WithoutTheLineInterfaceLinesAreFoundByHeight)
{
    item = newItem(kTwoParagraphs, {2, 2, 2});
    HidingProxy proxy(item, {ITextItemLines::iid()});
    // The proxy is handed to the control directly, while item keeps the real object for the
    // checks.
    ctrl.SetTextItem(&proxy);
    key(Qt::Key_Up);
    EXPECT_EQ(state(), (State{2, 2, 2}));
    key(Qt::Key_Down);
    const long below = state()[0];
    EXPECT_GE(below, 13);
    EXPECT_LE(below, 15);
    // On the last line there is no line below to find, so the caret stays, just as Up stays on the
    // first line.
    key(Qt::Key_Down);
    EXPECT_EQ(state()[0], below);
    key(Qt::Key_Up);
    EXPECT_EQ(state(), (State{2, 2, 2}));
}

TEST_F(TextImageCtrlTest, WithoutTheRichTextInterfaceCopyAndPasteDoNothing)
{
    item = newItem(kTwoParagraphs, {0, 0, 5});
    HidingProxy proxy(item, {IRichTextItem::iid()});
    ctrl.SetTextItem(&proxy);
    QApplication::clipboard()->setText("kept");
    key(Qt::Key_C, Qt::ControlModifier, "\x03");
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
    key(Qt::Key_V, Qt::ControlModifier, "\x16");
    EXPECT_EQ(text(), kTwoParagraphs + "\r");
    // The paste leaves the selection as well as the text: a paste that gave up only after deleting
    // the selected "Hello" would show here.
    EXPECT_EQ(state(), (State{0, 0, 5}));
}

// The drawing part of an item that fails to draw; its events are the real item's.
class FailingDrawing : public ComObject<IImage> {
public:
    explicit FailingDrawing(ComPtr<IUnknown> events) : m_events(std::move(events)) {}
    // Event subscriptions go to the real item, so the control still hears its changes; other
    // queries are answered by this object alone.
    HRESULT QueryInterface(REFIID riid, void **ppv) override
    {
        if (riid == IConnectionPointContainer::iid())
            return m_events->QueryInterface(riid, ppv);
        return ComObject<IImage>::QueryInterface(riid, ppv);
    }
    HRESULT Draw(HDC, const DrawingRecord *, const hvzImage::THvzFrame *, const hvzImage::THvzRegion *, LONG) override
    {
        // Counted so that the test can tell a swallowed failure from a drawing that was never
        // tried.
        ++draws;
        return E_FAIL;
    }
    HRESULT GetSize(PageSize *) override { return E_NOTIMPL; }
    HRESULT SetSize(const PageSize *) override { return E_NOTIMPL; }
    HRESULT Clone(IImage **) override { return E_NOTIMPL; }
    HRESULT GetIdentity(BYTE *) override { return E_NOTIMPL; }
    HRESULT GetProperty(LPCWSTR, VARIANT *) override { return E_NOTIMPL; }
    HRESULT SetProperty(LPCWSTR, const VARIANT *) override { return E_NOTIMPL; }
    HRESULT RemoveProperty(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT EnumPropertyNames(IEnumString **) override { return E_NOTIMPL; }
    HRESULT GetFillMode(LONG *) override { return E_NOTIMPL; }
    HRESULT SetFillMode(LONG) override { return E_NOTIMPL; }
    HRESULT Render(IImageRender *, LONG, const RenderContext *, const hvzImage::THvzFrame *,
                   const hvzImage::THvzRegion *, LONG) override
    {
        return E_NOTIMPL;
    }
    HRESULT CorrectPlacement(LONG) override { return E_NOTIMPL; }

    int draws = 0;

private:
    ComPtr<IUnknown> m_events;
};

// An item whose IImage is a FailingDrawing.
class FailingDrawingItem : public IUnknown {
public:
    // The drawing part takes its events from the same real item that answers the other queries.
    explicit FailingDrawingItem(ComPtr<ITextItem> item)
        : m_item(std::move(item)), drawing(MakeCom<FailingDrawing>(m_item))
    {
    }
    HRESULT QueryInterface(REFIID riid, void **ppv) override
    {
        if (riid == IUnknown::iid()) {
            *ppv = this;
            return S_OK;
        }
        // Only a request for IImage made through this object reaches the failing drawing; text,
        // selection and events stay those of the real item.
        if (riid == IImage::iid())
            return drawing->QueryInterface(riid, ppv);
        return m_item->QueryInterface(riid, ppv);
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

private:
    // Must stay declared before drawing: members are initialised in the order of their
    // declaration, and drawing is made from m_item.
    ComPtr<ITextItem> m_item;

public:
    ComPtr<FailingDrawing> drawing;
};

TEST_F(TextImageCtrlTest, PaintingSwallowsTheItemsFailures)
{
    // Static, as the handler lambda captures nothing and can still reach it.
    static int reported = 0;
    const ui::CurrentExceptionHandler previous = ui::RegisterCurrentExceptionHandler([](bool show) {
        if (show)
            ++reported;
    });
    item = newItem();
    FailingDrawingItem failing(item);
    ctrl.SetTextItem(&failing);
    QImage canvas(ctrl.size(), QImage::Format_RGB32);
    canvas.fill(Qt::green);
    ctrl.render(&canvas, QPoint(), QRegion(), QWidget::RenderFlags());
    // Without at least one attempt to draw, the zero reports below would prove nothing.
    EXPECT_GT(failing.drawing->draws, 0);
    // The background is painted even though the item's own drawing fails.
    EXPECT_EQ(canvas.pixel(5, 5), QColor(Qt::white).rgb());
    // The item is a local variable with a fixed count, so the control lets go of it before it goes
    // out of scope.
    ctrl.SetTextItem(nullptr);
    ui::RegisterCurrentExceptionHandler(previous);
    EXPECT_EQ(reported, 0);
}

// ---- Copy and paste with formats ----

// The paragraphs "Centred" (centred, bold "Cen") and "Left" (left).
ComPtr<ITextItem> formattedItem(State state)
{
    ComPtr<ITextItem> item = newItem(QStringLiteral("Centred\rLeft"), state);
    CharFormat96 bold;
    bold.mask = CharFormat96::MaskBold;
    bold.effects = CharFormat96::EffectBold;
    // EXPECT and not ASSERT, since ASSERT can only be used in functions that return void.
    EXPECT_EQ(item->SetCharFormat(0, 3, &bold), S_OK);
    ComPtr<ITextParagraphs> paragraphs;
    EXPECT_EQ(item.query(paragraphs), S_OK);
    ParagraphFormat16 centred;
    centred.mask = ParagraphFormat16::MaskAlignment;
    centred.alignment = 1;
    // A range of one character is enough to format its whole paragraph: the copy test finds the
    // mark at its end centred too.
    EXPECT_EQ(paragraphs->SetFormat(0, 1, &centred), S_OK);
    return item;
}

TEST_F(TextImageCtrlTest, ACopyHoldsRunsAndParagraphsInItsLayout)
{
    // Positions 1 to 9 are copied: "entred" (1 to 6), the mark (7) and "Le" (8 and 9). The caret
    // at 0 lies outside the selection and has no part in the copy.
    attach(formattedItem({0, 1, 10}));
    key(Qt::Key_C, Qt::ControlModifier, "\x03");
    const QMimeData *data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data->hasFormat(kTextImageClipboardFormat));
    EXPECT_EQ(data->text(), "entred\rLe");
    const QByteArray block = data->data(kTextImageClipboardFormat);
    // "entred\rLe": N = 9; runs at 0 (bold "en") and 2; paragraphs at 0 and at the mark, 6.
    const int n = 9, c = 2, p = 2;
    // The 10 bytes are the text's terminating zero (2) and the two counts (4 each). A run takes
    // 100 bytes, a 4-byte position and a 96-byte format; a paragraph takes 20, a position and a
    // 16-byte format. Here that is 18 + 10 + 200 + 40 = 268.
    ASSERT_EQ(block.size(), 2 * n + 10 + 100 * c + 20 * p);
    const auto int32At = [&](int offset) { return qFromLittleEndian<int32_t>(block.constData() + offset); };
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t *>(block.constData()), n), "entred\rLe");
    EXPECT_EQ(qFromLittleEndian<uint16_t>(block.constData() + 2 * n), 0);
    const int runs = 2 * n + 2;
    EXPECT_EQ(int32At(runs), c);
    // Positions count from the start of the copy, not of the item: the bold run began at 0 in the
    // item, is cut to "en" and starts at 0 again. The plain run at 3 becomes 2.
    EXPECT_EQ(int32At(runs + 4), 0);
    // Each format begins with its own size, 96 for a run and 16 for a paragraph, which the reader
    // checks.
    EXPECT_EQ(int32At(runs + 8), 96);
    EXPECT_EQ(int32At(runs + 24) & CharFormat96::EffectBold, 1);
    EXPECT_EQ(int32At(runs + 104), 2);
    EXPECT_EQ(int32At(runs + 124) & CharFormat96::EffectBold, 0);
    // With the run count at 20, the paragraph count stands at 20 + 4 + 200 = 224. The second
    // paragraph's position follows 24 bytes after that: 4 for the count and 20 for the first
    // entry.
    const int paragraphs = runs + 4 + 100 * c;
    EXPECT_EQ(int32At(paragraphs), p);
    EXPECT_EQ(int32At(paragraphs + 4), 0);
    EXPECT_EQ(int32At(paragraphs + 8), 16);
    EXPECT_EQ(int32At(paragraphs + 16), 1); // centred
    EXPECT_EQ(int32At(paragraphs + 24), 6);
    EXPECT_EQ(int32At(paragraphs + 36), 1); // the mark ends the centred paragraph
}

TEST_F(TextImageCtrlTest, PastingTakesTheCopiedFormats)
{
    attach(formattedItem({0, 0, 3}));
    key(Qt::Key_C, Qt::ControlModifier, "\x03"); // bold "Cen" from the start of the centred paragraph

    struct Case {
        const char *what;
        long at;
        LONG alignment;
    };
    // "Cen" holds no paragraph mark. Pasted at 0 it brings the centred alignment along; pasted at
    // 3 it gives "PlaCenin text", and the paragraph stays left-aligned.
    const Case cases[] = {
        {"at 0 the copied first paragraph's format", 0, 1},
        {"mid-paragraph the target's format", 3, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        attach(newItem(QStringLiteral("Plain text"), {c.at, c.at, c.at}));
        key(Qt::Key_V, Qt::ControlModifier, "\x16");
        EXPECT_EQ(text().mid(c.at, 3), "Cen");
        EXPECT_EQ(state(), (State{c.at + 3, c.at + 3, c.at + 3}));
        EXPECT_EQ(announced.back(), (State{c.at + 3, c.at + 3, c.at + 3}));
        EXPECT_TRUE(formatAt(c.at).effects & CharFormat96::EffectBold);
        EXPECT_TRUE(formatAt(c.at + 2).effects & CharFormat96::EffectBold);
        // The bold ends with the pasted text: the character after it belongs to the target and
        // stays plain.
        EXPECT_FALSE(formatAt(c.at + 3).effects & CharFormat96::EffectBold);
        EXPECT_EQ(alignmentAt(0), c.alignment);
    }
}

TEST_F(TextImageCtrlTest, PlainTextIsPastedWhenThereIsNoTextImage)
{
    struct Case {
        const char *what;
        QByteArray block;
    };
    // The second block holds "ab" in UTF-16 without the closing zero, so it is refused as a text
    // image and the plain text beside it is used. Its length is given because the bytes contain
    // zeros.
    const Case cases[] = {
        {"no text image", QByteArray()},
        {"a text image without its terminating zero", QByteArray("a\0b\0", 4)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto data = new QMimeData;
        data->setText("xyz");
        if (!c.block.isNull())
            data->setData(kTextImageClipboardFormat, c.block);
        // The clipboard takes ownership of the data, so each case makes a new object and does not
        // delete it.
        QApplication::clipboard()->setMimeData(data);
        attach(newItem(kTwoParagraphs, {1, 1, 3}));
        key(Qt::Key_V, Qt::ControlModifier, "\x16");
        // The selection from 1 to 3, "el", is replaced by "xyz", which leaves the caret at 1 + 3 =
        // 4.
        EXPECT_EQ(text(), "Hxyzlo world\rSecond line\r");
        EXPECT_EQ(state(), (State{4, 4, 4}));
    }
}

// ---- The view following the caret ----

TEST_F(TextImageCtrlTest, WithTheLayoutFlagFalseTheViewFollowsTheCaret)
{
    const QString line = QString("abcdefghij ").repeated(8); // far wider than the control
    ComPtr<ITextItem> wide = newItem(line);
    ComPtr<ITextItem3> layout;
    ASSERT_EQ(wide.query(layout), S_OK);
    // Without wrapping the text stays on one line that runs out of the control on the right, so
    // the view has something to follow.
    ASSERT_EQ(layout->SetWrapMode(TEXT_WRAP_OFF), S_OK);
    ComPtr<IRichTextItem> rich;
    ASSERT_EQ(wide.query(rich), S_OK);
    const SizeMeasure relative{2, 0.2};
    ASSERT_EQ(rich->PutSizeMeasure(&relative), S_OK);
    // 8 times 11 characters and the final mark: 89.
    const long length = line.size() + 1;

    for (BOOL fixed : {TRUE, FALSE}) {
        SCOPED_TRACE(fixed ? "fixed" : "following");
        ASSERT_EQ(rich->SetLayoutFlag(fixed), S_OK);
        attach(wide);
        key(Qt::Key_End, Qt::ControlModifier);
        // The same click is made in both rounds, after Ctrl+End has taken the caret to the far
        // end. A fixed view still shows the start, so the click lands below 44. A view that
        // followed shows the end, so it lands at 85 or later.
        click({290, 10});
        const long caret = state()[0];
        if (fixed)
            EXPECT_LT(caret, length / 2);
        else
            EXPECT_GE(caret, length - 4);
        // The control's own size measure is put back after every call.
        SizeMeasure measure;
        ASSERT_EQ(rich->GetSizeMeasure(&measure), S_OK);
        EXPECT_EQ(measure.unit, 2);
        EXPECT_EQ(measure.value, 0.2);
    }
}

TEST_F(TextImageCtrlTest, ACharacterWiderThanTheControlIsCentredOnIt)
{
    // "iWii" centred in one 100-pixel line of a control 40 pixels wide: the W (about 94 pixels) runs
    // out on both sides, left of its middle more than right, so following the caret centres it.
    ctrl.resize(40, 100);
    ComPtr<ITextItem> wide = newItem(QStringLiteral("iWii"), {1, 1, 1});
    ComPtr<IRichTextItem> rich;
    ComPtr<ITextItem3> layout;
    ComPtr<ITextParagraphs> paragraphs;
    ASSERT_EQ(wide.query(rich), S_OK);
    ASSERT_EQ(wide.query(layout), S_OK);
    ASSERT_EQ(wide.query(paragraphs), S_OK);
    const SizeMeasure large{0, 100};
    ParagraphFormat16 centred;
    centred.mask = ParagraphFormat16::MaskAlignment;
    centred.alignment = 1;
    ASSERT_EQ(rich->PutSizeMeasure(&large), S_OK);
    ASSERT_EQ(layout->SetWrapMode(TEXT_WRAP_OFF), S_OK);
    ASSERT_EQ(paragraphs->SetFormat(0, 1, &centred), S_OK);
    ASSERT_EQ(rich->SetLayoutFlag(FALSE), S_OK);
    attach(wide);
    // Centred, the W's middle is the control's (20): a click at 15 lies in its left half.
    click({15, 50});
    // The W is character 1: a click in its left half puts the caret before it, at 1, while the
    // right half would give 2.
    EXPECT_EQ(state(), (State{1, 1, 1}));
}

// ---- The clipboard form, read back ----

TEST(TextImageClip, ReadsWhatItWritesAndRefusesBrokenBlocks)
{
    // Four characters with runs at 0 and 2 and paragraphs at 0 and at the mark, 2: two entries of
    // each kind, so that order and counts can be broken below.
    const TextImageClip clip{QStringLiteral("ab\rc").toStdU16String(),
                             {{0, CharFormat96{}}, {2, CharFormat96{}}},
                             {{0, ParagraphFormat16{}}, {2, ParagraphFormat16{}}}};
    const QByteArray block = WriteTextImageClip(clip);
    ASSERT_EQ(block.size(), 2 * 4 + 10 + 100 * 2 + 20 * 2);
    const std::optional<TextImageClip> read = ReadTextImageClip(block);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text, clip.text);
    ASSERT_EQ(read->runs.size(), 2u);
    EXPECT_EQ(read->runs[1].position, 2);
    ASSERT_EQ(read->paragraphs.size(), 2u);
    // Bytes after the last paragraph are allowed; the counts say where the content ends.
    EXPECT_TRUE(ReadTextImageClip(block + QByteArray(8, '\0'))) << "a block rounded up";

    const int runs = 2 * 4 + 2;
    // Each call changes one number in a fresh copy, so a refusal has a single cause.
    const auto broken = [&](int offset, int32_t value) {
        QByteArray copy = block;
        qToLittleEndian<int32_t>(value, copy.data() + offset);
        return copy;
    };
    struct Case {
        const char *what;
        QByteArray block;
    };
    // With the run count at offset 10, three runs would need 14 + 300 bytes of a block of 258. The
    // second run's position is at 114: 0 repeats the first run's, so positions must rise, and 4
    // equals the text's length, so they must stay below it. The paragraph count is at 214, with
    // the second paragraph's position 24 bytes on and the first format's size 8 bytes on.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"cut in the runs", block.left(runs + 150)},
        {"cut in the paragraphs", block.left(block.size() - 1)},
        {"a run count beyond the block", broken(runs, 3)},
        {"a negative run count", broken(runs, -1)},
        {"runs out of order", broken(runs + 104, 0)},
        {"a run beyond the text", broken(runs + 104, 4)},
        {"a run format of another size", broken(runs + 8, 95)},
        {"a paragraph beyond the text", broken(runs + 4 + 200 + 24, 9)},
        {"a paragraph format of another size", broken(runs + 4 + 200 + 8, 96)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ReadTextImageClip(c.block));
    }
}

} // namespace
