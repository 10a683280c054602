// The text control's keys that move the caret through the item's layout (Home, End, Up, Down, the
// arrows, with Shift and Ctrl), run against a real item with the control's own arithmetic: the
// caret's box from GetCharRect, lines from ITextItemLines or, without it, from ITextItem's line of a
// position, and every move made by a hit test that puts the caret after a character when the point
// lies right of its box's middle.
#include "textlayouttest.h"

#include <algorithm>

namespace {

enum class Key { Home, End, Left, Right, Up, Down };
// Larger than any index in these texts. moveCaret cuts it down to the last caret position, so
// Ctrl+End needs no length of its own.
constexpr LONG kTextEnd = 0x7FFFFFFF;

// The control's caret arithmetic over an item shown in a client rectangle at (0, 0).
class EditingView {
public:
    // The caret is read from the item once, here, and from then on kept in m_caret. A test must
    // therefore place the item's caret before it makes the view; a later SetCaret on the item
    // would go unnoticed.
    EditingView(const ComPtr<ITextItem> &item, LONG width, LONG height)
        : m_item(item), m_client{0, 0, width, height}, m_context(TextLayoutTest::displayMapping(m_client))
    {
        item.query(m_lines); // optional
        EXPECT_EQ(item->GetCaret(&m_caret), S_OK);
    }

    LONG caret() const { return m_caret; }

    // The caret's box is measured before anything moves. Home and End hit test at the box's own
    // top row, which keeps them on the caret's line, while Left, Right and the Ctrl moves go by
    // position alone.
    void press(Key key, bool shift = false, bool ctrl = false)
    {
        const RECT box = caretBox();
        switch (key) {
        case Key::Home:
            return ctrl ? moveCaret(0, shift) : hitTestMove(0, box.top, shift);
        case Key::End:
            // The last pixel column inside the client. On a wrapped line the hit gives the closing
            // space, whose box has no width, so from 12 on the five lines End stops at 19.
            return ctrl ? moveCaret(kTextEnd, shift) : hitTestMove(m_client.right - 1, box.top, shift);
        case Key::Left:
            return moveCaret(std::max<LONG>(m_caret - 1, 0), shift);
        case Key::Right:
            // The last caret position is before the closing mark, at length() - 1. With 50
            // characters, Right from 49 gives min(50, 49) and stays.
            return moveCaret(std::min(m_caret + 1, length() - 1), shift);
        case Key::Up:
        case Key::Down:
            return upOrDown(key == Key::Up, box, shift);
        }
    }

private:
    LONG length() const { return TextTest::length(m_item); }

    // The shown caret's box: the caret's character box, moved 2 pixels left at the client's right edge.
    RECT caretBox() const
    {
        RECT box{};
        EXPECT_EQ(m_item->GetCharRect(nullptr, &m_context, &m_context.frame, 0, m_caret, &box), S_OK);
        // A caret at the end of a full line can have its box start on the client's right edge,
        // outside the client. In a client 150 wide, a left of 150 becomes 148, and Up and Down
        // then aim at that column.
        if (box.left >= m_client.right) {
            box.left -= 2;
            box.right -= 2;
        }
        return box;
    }

    void upOrDown(bool up, const RECT &caret, bool shift)
    {
        LONG line = 0, height = 0;
        RECT rect{};
        if (m_lines) {
            EXPECT_EQ(m_lines->GetLineRect(nullptr, &m_context, &m_context.frame, 0, m_caret, &line, &rect), S_OK);
        } else {
            EXPECT_EQ(m_item->GetLineFromPosition(nullptr, &m_context, &m_context.frame, 0, m_caret, &line, &height),
                      S_OK);
        }
        if (up) {
            if (line == 1)
                return;
            // Both forms give the pixel row just above the line. For a line from y 20 to 40, the
            // rectangle gives 20 - 1 and the height gives 40 - 20 - 1, both 19. The second relies
            // on a character's box sharing its line's top and bottom.
            hitTestMove(caret.left, m_lines ? rect.top - 1 : caret.bottom - height - 1, shift);
            return;
        }
        LONG count = 0;
        EXPECT_EQ(m_item->GetLineCount(nullptr, &m_context, &m_context.frame, 0, &count), S_OK);
        if (line == count)
            return;
        // A rectangle's bottom is already the next line's first row, as lines touch. The height
        // form lands on that row and the rectangle form one below it, both within the next line.
        hitTestMove(caret.left, m_lines ? rect.bottom + 1 : caret.top + height, shift);
    }

    void hitTestMove(LONG x, LONG y, bool extend)
    {
        LONG position = 0;
        RECT box{};
        EXPECT_EQ(m_item->HitTest(nullptr, &m_context, &m_context.frame, 0, x, y, &position, &box), S_OK);
        // A point right of the middle belongs to the caret place after the character: in a box
        // from 24 to 36, x 31 steps on and x 30 does not. Boxes without width, such as a wrapped
        // line's closing space or a mark, must not step on, or End would land on the next line.
        if (x > (box.left + box.right) / 2 && box.right > box.left)
            ++position;
        moveCaret(position, extend);
    }

    // Every key's move ends here. Without extend both selection ends go to the new position; with
    // it, the end the caret stands on follows the caret and the other stays.
    void moveCaret(LONG position, bool extend)
    {
        // As unsigned, a negative position is also too large, so this one test catches both sides.
        // A negative one goes to the end of the text, not its start, which is why Left stops at 0
        // itself.
        if (ULONG(position) > ULONG(length() - 1))
            position = length() - 1;
        LONG start = 0, end = 0;
        EXPECT_EQ(m_item->GetSelStart(&start), S_OK);
        EXPECT_EQ(m_item->GetSelEnd(&end), S_OK);
        // Only an extending move may stop here. A plain move to the caret's own place must still
        // collapse a selection.
        if (position == m_caret && extend)
            return;
        if (!extend) {
            if (start != position)
                EXPECT_EQ(m_item->SetSelStart(position), S_OK);
            if (end != position)
                EXPECT_EQ(m_item->SetSelEnd(position), S_OK);
            if (position != m_caret)
                setCaretPosition(position);
            return;
        }
        // With nothing selected the caret equals both ends, and the end is the one that moves.
        // Shift+Up from 12 to 2 leaves start 12 and end 2, unsorted, so the next Shift move finds
        // the caret at the end again.
        if (m_caret == end) {
            EXPECT_EQ(m_item->SetSelEnd(position), S_OK);
        } else if (m_caret == start) {
            EXPECT_EQ(m_item->SetSelStart(position), S_OK);
        } else {
            // The caret stands at neither end, so the old selection is dropped and a new one runs
            // from the caret to the position.
            EXPECT_EQ(m_item->SetSelStart(m_caret), S_OK);
            if (end != position)
                EXPECT_EQ(m_item->SetSelEnd(position), S_OK);
        }
        setCaretPosition(position);
    }

    void setCaretPosition(LONG position)
    {
        // A move of exactly one forward, by Right or by a hit test, passes over the character at
        // m_caret. Its format is read before the move and set as the insertion format after it.
        if (position == m_caret + 1) {
            CharFormat96 passed;
            passed.mask = 0xFFFFFFBF;
            EXPECT_EQ(m_item->GetCharFormat(m_caret, 1, &passed), S_OK);
            EXPECT_EQ(m_item->SetCaret(position), S_OK);
            EXPECT_EQ(m_item->SetInsertionFormat(&passed), S_OK);
        } else {
            EXPECT_EQ(m_item->SetCaret(position), S_OK);
        }
        m_caret = position;
    }

    ComPtr<ITextItem> m_item;
    ComPtr<ITextItemLines> m_lines;
    // Must stay declared before m_context, which is built from it in the initialiser list; members
    // are initialised in the order they are declared.
    RECT m_client;
    RenderContext m_context;
    LONG m_caret = 0;
};

// Runs the key table with ITextItemLines and without it.
class TextKeys : public TextLayoutTest, public ::testing::WithParamInterface<bool> {
protected:
    // Runs before the test body, so the items of the false run are made with the interface already
    // hidden and the view's m_lines stays null.
    void SetUp() override
    {
        if (!GetParam())
            imaging::testing::HideInterface(CLSID_TextItem, IID_ITextItemLines);
    }
};

// Five lines of a monospaced face, 12 pixels a character and 12 characters a line of 150 pixels:
//   0 "aaaa bbbb "  10 "cccc dddd "  20 "eeee ffff "  30 "gggg hhhh" mark 39,  40 "iiii jjjj" mark 49.
ComPtr<ITextItem> fiveLines()
{
    // The string has 49 characters and the item adds a closing mark, so its length is 50 and 49 is
    // the last caret position.
    const ComPtr<ITextItem> item = TextTest::itemWith("aaaa bbbb cccc dddd eeee ffff gggg hhhh\riiii jjjj");
    const CharFormat96 mono = TextLayoutTest::format("Courier New", 1);
    EXPECT_EQ(item->SetCharFormat(0, -1, &mono), S_OK);
    // An em of 20 pixels at 0.6 em a character gives 12 pixels, and 150 / 12 leaves room for 12
    // characters. "aaaa bbbb cccc" would need 14, so the line breaks after ten.
    const SizeMeasure pixels{0, 20};
    EXPECT_EQ(TextTest::as<IRichText>(item)->PutSizeMeasure(&pixels), S_OK);
    return item;
}

TEST_P(TextKeys, KeyTableOnFiveLines)
{
    const struct {
        const char *what;
        LONG from;
        Key key;
        bool shift, ctrl;
        LONG caret, selStart, selEnd;
    } cases[] = {
        {"Home", 12, Key::Home, false, false, 10, 10, 10},
        {"Home on the last line", 45, Key::Home, false, false, 40, 40, 40},
        {"End stops before the wrapped line's space", 12, Key::End, false, false, 19, 19, 19},
        {"End at the mark", 31, Key::End, false, false, 39, 39, 39},
        {"End on the last line", 41, Key::End, false, false, 49, 49, 49},
        {"Ctrl+Home", 45, Key::Home, false, true, 0, 0, 0},
        {"Ctrl+End: the last caret position", 5, Key::End, false, true, 49, 49, 49},
        {"Up", 12, Key::Up, false, false, 2, 2, 2},
        {"Up on the first line", 2, Key::Up, false, false, 2, 2, 2},
        {"Up from a line's end", 19, Key::Up, false, false, 9, 9, 9},
        {"Up from the last mark", 49, Key::Up, false, false, 39, 39, 39},
        {"Up into a paragraph", 47, Key::Up, false, false, 37, 37, 37},
        {"Down", 17, Key::Down, false, false, 27, 27, 27},
        {"Down into the last paragraph", 35, Key::Down, false, false, 45, 45, 45},
        {"Down from a mark", 39, Key::Down, false, false, 49, 49, 49},
        {"Down on the last line", 42, Key::Down, false, false, 42, 42, 42},
        {"Left at the start", 0, Key::Left, false, false, 0, 0, 0},
        {"Right at the end", 49, Key::Right, false, false, 49, 49, 49},
        {"Right", 9, Key::Right, false, false, 10, 10, 10},
        {"Shift+End", 12, Key::End, true, false, 19, 12, 19},
        {"Shift+Down", 12, Key::Down, true, false, 22, 12, 22},
        {"Shift+Up", 12, Key::Up, true, false, 2, 12, 2},
        {"Shift+Ctrl+Home", 12, Key::Home, true, true, 0, 12, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const ComPtr<ITextItem> item = fiveLines();
        ASSERT_EQ(item->SetCaret(c.from), S_OK);
        ASSERT_EQ(item->SetSelStart(c.from), S_OK);
        ASSERT_EQ(item->SetSelEnd(c.from), S_OK);
        // Made after the caret and selection are set, since the constructor reads the caret.
        EditingView view(item, 150, 200);
        view.press(c.key, c.shift, c.ctrl);
        EXPECT_EQ(editing(item), (Editing{c.caret, c.selStart, c.selEnd}));
    }
}

// Walking the three-format text line by line: every Up and Down moves one line and keeps the caret
// within half a character of where it stood (or at an end of a shorter line); Home and End stay on
// their line.
using TextKeySweep = TextLayoutTest;

TEST_F(TextKeySweep, UpAndDownKeepTheColumn)
{
    const ComPtr<ITextItem> item = threeFormats();
    // The same client size as the view below, so both measure one layout.
    const Laid text = laid(item, {0, 0, 400, 300});
    const LONG lines = text.lineCount();
    for (LONG p = 0; p < length(item); ++p) {
        for (const Key key : {Key::Up, Key::Down, Key::Home, Key::End}) {
            SCOPED_TRACE(testing::Message() << "position " << p << ", key " << int(key));
            ASSERT_EQ(item->SetCaret(p), S_OK);
            EditingView view(item, 400, 300);
            const LONG line = text.line(p).first;
            const RECT from = text.charRect(p);
            view.press(key);
            const auto [moved, rect] = text.line(view.caret());
            const RECT to = text.charRect(view.caret());
            if (key == Key::Home || key == Key::End) {
                EXPECT_EQ(moved, line);
                EXPECT_EQ(to.left, key == Key::Home ? rect.left : rect.right);
                continue;
            }
            // The first and last lines hold the caret, so the expected line is kept within 1 and
            // lines.
            const LONG expected = key == Key::Up ? std::max<LONG>(line - 1, 1) : std::min(line + 1, lines);
            ASSERT_EQ(moved, expected);
            if (moved == line)
                continue;
            // The caret stands between two characters and the hit test rounds to the nearer side,
            // so it can be off by half the wider one. Widths of 12 and 7 allow 12 / 2 + 1 = 7
            // pixels, the 1 covering whole-pixel rounding.
            const RECT neighbour = text.charRect(std::max<LONG>(view.caret() - 1, 0));
            const LONG halfCharacter = std::max(to.right - to.left, neighbour.right - neighbour.left) / 2 + 1;
            const bool pastTheEnd = to.left == rect.right && from.left >= rect.right;
            const bool beforeTheStart = to.left == rect.left && from.left <= rect.left;
            EXPECT_TRUE(std::abs(to.left - from.left) <= halfCharacter || pastTheEnd || beforeTheStart)
                << "from x " << from.left << " to x " << to.left;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutLineRects, TextKeys, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "WithLineRects" : "WithLineHeights"; });

} // namespace
