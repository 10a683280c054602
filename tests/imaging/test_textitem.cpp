/*
 * Drives a text item through its COM interfaces and compares the text, format runs, caret,
 * selection, paragraphs, settings and events it reports afterwards. Most tests are tables: each
 * row holds closures or arguments, a fresh item is made for the row or one item is shared, and the
 * result is compared with literal values. The text ends in a paragraph mark that the item adds
 * itself, so "ab" has length 3 and its last caret position is 2. Editing calls depend on order,
 * because placing the caret reloads the insertion format that the next typed text takes. Later
 * tests connect event sinks to count changes, and clone items to show that an edit to one leaves
 * its copy alone.
 */
#include "texttest.h"

#include "imaging/include/hvz/testing.h"
#include "imaging/include/hvz/textitem.h"
#include "platform/com/connectionpoints.h"

#include <functional>

namespace {

using TextItem = TextTest;
using Edit = std::function<void(const ComPtr<ITextItem> &)>;

// Converts to UTF-8 so that a failed comparison prints the strings as readable text.
std::string str(const QString &s)
{
    return s.toStdString();
}

// Text "abcdefghij": plain 0-1, bold 2-3, bold italic 4-5, italic 6-7, plain from 8 (mark at 10).
ComPtr<ITextItem> mixed()
{
    ComPtr<ITextItem> item = TextTest::itemWith("abcdefghij");
    const CharFormat96 b = TextTest::bold(), i = TextTest::italic();
    // Italic goes over 4-7 first and bold over 2-5 second. The two overlap at 4-5, which ends up
    // with both, because each write touches only the effect its own mask names.
    EXPECT_EQ(item->SetCharFormat(4, 4, &i), S_OK);
    EXPECT_EQ(item->SetCharFormat(2, 4, &b), S_OK);
    return item;
}

// The format is captured by value, so a temporary such as bold() in a case table is still valid
// when the edit runs later.
Edit setFormat(LONG start, LONG count, CharFormat96 f)
{
    return [=](const ComPtr<ITextItem> &item) { EXPECT_EQ(item->SetCharFormat(start, count, &f), S_OK); };
}
// Like the other builders it only records the edit; nothing happens until the closure is called
// with an item. A count of -1 reaches to the end of the text, where the final mark is kept.
Edit removeRange(LONG start, LONG count, HRESULT result = S_OK)
{
    return [=](const ComPtr<ITextItem> &item) { EXPECT_EQ(item->DeleteRange(start, count), result); };
}
// Moves the caret as the text control does on a click, then types.
Edit typeAt(LONG caret, const QString &text)
{
    // SetCaret picks up the insertion format from the text next to the caret, and InsertText then
    // uses it. At caret 5 in the mixed text that is the bold italic of position 4.
    return [=](const ComPtr<ITextItem> &item) {
        EXPECT_EQ(item->SetCaret(caret), S_OK);
        EXPECT_EQ(item->InsertText(TextTest::wide(text), text.size()), S_OK);
    };
}

// Types one character at a time, as the text control does.
Edit typeEach(LONG caret, const QString &text)
{
    return [=](const ComPtr<ITextItem> &item) {
        EXPECT_EQ(item->SetCaret(caret), S_OK);
        // The caret is placed once only, so each InsertText has to move it past the character it
        // added. If it stayed at 5, "xy" would come out as "yx".
        for (const QChar c : text)
            EXPECT_EQ(item->InsertText(reinterpret_cast<LPCWSTR>(&c), 1), S_OK);
    };
}

// Moves the caret, changes the insertion format it took by `format`, then types.
Edit typeIn(LONG caret, CharFormat96 format, const QString &text)
{
    // The order matters: SetCaret replaces the insertion format, so a format set before it would
    // be lost. SetInsertionFormat changes only the masked fields, so bold(false) at caret 5 turns
    // the bold italic found there into plain italic.
    return [=](const ComPtr<ITextItem> &item) {
        EXPECT_EQ(item->SetCaret(caret), S_OK);
        EXPECT_EQ(item->SetInsertionFormat(&format), S_OK);
        EXPECT_EQ(item->InsertText(TextTest::wide(text), text.size()), S_OK);
    };
}

TEST_F(TextItem, RunsFollowFormatsAndEdits)
{
    struct Case {
        const char *what;
        std::vector<Edit> edits;
        QString text;
        QString runs;
    };
    // As an example of joining, bold on position 8 first gives "0: 2:B 4:BI 6:I 8:B 9:". Deleting
    // 4-7 then brings the bold "i" directly behind the bold "cd", and the two become one run 2-4,
    // leaving "0: 2:B 5:".
    const Case cases[] = {
        {"bold over a mixed range", {}, "abcdefghij\r", "0: 2:B 4:BI 6:I 8:"},
        {"clearing bold over everything joins runs", {setFormat(0, -1, bold(false))}, "abcdefghij\r", "0: 4:I 8:"},
        {"a format equal to its neighbours disappears",
         {setFormat(6, 2, italic(false)), setFormat(4, 2, italic(false))},
         "abcdefghij\r",
         "0: 2:B 6:"},
        {"a range past the end stops at the mark",
         {setFormat(9, 0x7FFFFFFF, bold())},
         "abcdefghij\r",
         "0: 2:B 4:BI 6:I 8: 9:B"},
        {"delete across three runs", {removeRange(3, 4)}, "abchij\r", "0: 2:B 3:I 4:"},
        {"delete of a whole run joins equal neighbours",
         {setFormat(8, 1, bold()), removeRange(4, 4)},
         "abcdij\r",
         "0: 2:B 5:"},
        {"delete of everything keeps the mark in the last format", {removeRange(0, -1)}, "\r", "0:"},
        {"typing inside a run takes its format", {typeAt(5, "xy")}, "abcdexyfghij\r", "0: 2:B 4:BI 8:I 10:"},
        {"typing one at a time", {typeEach(5, "xy")}, "abcdexyfghij\r", "0: 2:B 4:BI 8:I 10:"},
        {"formats and deletes after typing one at a time",
         {typeEach(5, "xy"), setFormat(9, 1, bold()), removeRange(0, 1)},
         "bcdexyfghij\r",
         "0: 1:B 3:BI 7:I 8:BI 9:"},
        {"typing one at a time in two places",
         {typeEach(1, "xy"), typeEach(9, "z")},
         "axybcdefgzhij\r",
         "0: 4:B 6:BI 8:I 11:"},
        {"typing after a run boundary takes the format before it",
         {typeAt(4, "x")},
         "abcdxefghij\r",
         "0: 2:B 5:BI 7:I 9:"},
        {"typing at the start takes the first character's format",
         {typeAt(0, "x")},
         "xabcdefghij\r",
         "0: 3:B 5:BI 7:I 9:"},
        {"a pasted paragraph keeps the runs after it in place",
         {typeAt(6, "1\r2")},
         "abcdef1\r2ghij\r",
         "0: 2:B 4:BI 9:I 11:"},
        {"typing another format inside a run splits it",
         {typeIn(5, bold(false), "xy")},
         "abcdexyfghij\r",
         "0: 2:B 4:BI 5:I 7:BI 8:I 10:"},
        {"typing on in that format, then deleting before it",
         {typeIn(5, bold(false), "x"), typeEach(6, "y"), removeRange(0, 1)},
         "bcdexyfghij\r",
         "0: 1:B 3:BI 4:I 6:BI 7:I 9:"},
        {"typing at a run's start in that run's format joins it",
         {typeIn(4, italic(), "x")},
         "abcdxefghij\r",
         "0: 2:B 4:BI 7:I 9:"},
        {"typing at a run's start in a format of its own",
         {typeIn(4, effects(CharFormat96::MaskUnderline, CharFormat96::EffectUnderline), "x")},
         "abcdxefghij\r",
         "0: 2:B 4:BU 5:BI 7:I 9:"},
        {"typing another format at the start", {typeIn(0, bold(), "x")}, "xabcdefghij\r", "0:B 1: 3:B 5:BI 7:I 9:"},
        {"typing another format before the final mark, then more after it",
         {typeIn(10, bold(), "x"), typeIn(11, bold(false), "y")},
         "abcdefghijxy\r",
         "0: 2:B 4:BI 6:I 8: 10:B 11:"},
    };
    // Every row starts from its own mixed() item, so rows can be added or reordered freely. Within
    // a row the edits run in sequence, and each position refers to the text as the previous edit
    // left it: after typing "xy" at 5, position 9 is the "h" that began at 7.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ComPtr<ITextItem> item = mixed();
        for (const Edit &e : c.edits)
            e(item);
        EXPECT_EQ(str(text(item)), str(c.text));
        EXPECT_EQ(str(runs(item)), str(c.runs));
    }
}

// 5.151's steps: the format of the character just passed becomes the insertion format; typing then
// sets only the code page.
TEST_F(TextItem, InsertionFormatComesFromTheCharacterPassed)
{
    const ComPtr<ITextItem> item = itemWith("ab");
    const CharFormat96 b = bold();
    ASSERT_EQ(item->SetCharFormat(0, 1, &b), S_OK);
    ASSERT_EQ(item->SetCaret(0), S_OK);

    // The mask asks for every field except bit 0x40, which the next check shows to be the code
    // page. The format read here can then be written back without touching the code page.
    CharFormat96 passed = formatOf(item, 0, 1, 0xFFFFFFBF);
    EXPECT_EQ(passed.mask, kCharFormatAll & ~CharFormat96::MaskCodePage);
    ASSERT_EQ(item->SetCaret(1), S_OK);
    ASSERT_EQ(item->SetInsertionFormat(&passed), S_OK);
    CharFormat96 codePage;
    codePage.mask = CharFormat96::MaskCodePage;
    codePage.codePage = 1252;
    // This second write masks the code page alone, so it adds to the insertion format set just
    // before and leaves its bold in place. The typed "x" therefore comes out bold with code page
    // 1252.
    ASSERT_EQ(item->SetInsertionFormat(&codePage), S_OK);
    ASSERT_EQ(item->InsertText(u"x", 1), S_OK);

    EXPECT_EQ(str(text(item)), "axb\r");
    // The run string shows effects only, so two entries with the same letter mean that the runs
    // differ in some other field and were rightly not joined.
    EXPECT_EQ(str(runs(item)), "0:B 1:B 2:"); // the code page differs
    EXPECT_EQ(formatOf(item, 1, 1).codePage, 1252);
    EXPECT_EQ(formatOf(item, 0, 1).codePage, 0);
    // The three values are caret, selection start and selection end. Typing one character at 1
    // moves all of them to 2.
    EXPECT_EQ(editing(item), (Editing{2, 2, 2}));

    // A caret put anywhere else also takes the format before it.
    ASSERT_EQ(item->SetCaret(3), S_OK);
    // Position 3 is the final mark of "axb", so the character before the caret is the plain "b".
    // The mask has to be filled in first, since it tells the item which fields to return.
    CharFormat96 insertion;
    insertion.mask = 0xFFFFFFFF;
    ASSERT_EQ(item->GetInsertionFormat(&insertion), S_OK);
    EXPECT_FALSE(insertion.effects & CharFormat96::EffectBold);
}

// A read over a range returns in its mask only those requested fields whose value is the same
// throughout the range. A caller tells "mixed" from "not bold" by the missing mask bit, not by the
// effect bit.
TEST_F(TextItem, RangeReadsDropTheBitsThatDiffer)
{
    const ComPtr<ITextItem> item = mixed();
    const CharFormat96 arial = withFace("Arial"), big = withSize(2.5);
    // The face covers 0-2 and the size runs from 7 through the final mark, so neither edge falls
    // on a boundary of the effect runs. Each field's agreement is thus tested apart from the
    // others.
    ASSERT_EQ(item->SetCharFormat(0, 3, &arial), S_OK);
    ASSERT_EQ(item->SetCharFormat(7, -1, &big), S_OK);
    const uint32_t all = kCharFormatAll;
    const uint32_t dialog = 0x53F; // what the text dialog asks for
    struct Case {
        const char *what;
        LONG start, count;
        uint32_t ask, mask;
    };
    // Take the range 2-5 asked with the dialog's mask: bold holds on all four characters, italic
    // only on 4-5 and Arial only on 2. Italic and face drop out of the mask while bold stays. For
    // 6-7 both are italic but only 7 has size 2.5, so just the size bit goes.
    const Case cases[] = {
        {"inside one run", 2, 1, 0xFFFFFFFF, all},
        {"an empty range reads the character at start", 5, 0, 0xFFFFFFFF, all},
        {"bold and plain", 1, 2, 0xFFFFFFFF, all & ~CharFormat96::MaskBold},
        {"bold throughout, italic and face not", 2, 4, dialog,
         dialog & ~(CharFormat96::MaskItalic | CharFormat96::MaskFace)},
        {"sizes differ", 6, 2, CharFormat96::MaskSize | CharFormat96::MaskItalic, CharFormat96::MaskItalic},
        {"the whole text", 0, -1, 0xFFFFFFFF,
         all & ~(CharFormat96::MaskBold | CharFormat96::MaskItalic | CharFormat96::MaskFace | CharFormat96::MaskSize)},
        {"only what is asked", 0, -1, CharFormat96::MaskColour, CharFormat96::MaskColour},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const CharFormat96 f = formatOf(item, c.start, c.count, c.ask);
        EXPECT_EQ(f.mask, c.mask);
        // The read hands back the struct with its size field still at 96, whichever bits were
        // dropped.
        EXPECT_EQ(f.size, 96);
    }
    // The fields hold the first character's values.
    const CharFormat96 first = formatOf(item, 1, 2);
    EXPECT_EQ(QString::fromUtf16(first.face), "Arial");
    EXPECT_EQ(formatOf(item, 7, 1).fontSize, 2.5);
}

// A write takes from the struct only the fields whose mask bits are set. The size and the bold
// effect are filled in here without their bits, so position 1 must keep size 1.0 and no effects,
// and the opacity of position 0 must stay at 255.
TEST_F(TextItem, FormatFieldsApplyOnlyWhereMasked)
{
    const ComPtr<ITextItem> item = itemWith("abc");
    CharFormat96 f;
    f.mask = CharFormat96::MaskColour | CharFormat96::MaskOpacity | CharFormat96::MaskFormatFlags;
    f.colour = 0x0000FF;
    f.opacity = 128;
    f.formatFlags = CharFormat96::FormatRecordEnd;
    f.fontSize = 9; // not masked
    f.effects = CharFormat96::EffectBold;
    ASSERT_EQ(item->SetCharFormat(1, 1, &f), S_OK);
    const CharFormat96 got = formatOf(item, 1, 1);
    EXPECT_EQ(got.colour, 0x0000FFu);
    EXPECT_EQ(got.opacity, 128);
    EXPECT_EQ(got.formatFlags, CharFormat96::FormatRecordEnd);
    EXPECT_EQ(got.fontSize, 1.0);
    EXPECT_EQ(got.effects, 0u);
    EXPECT_EQ(formatOf(item, 0, 1).opacity, 255);

    // Writing a face clears charset and pitch and cuts the face to 31 units.
    CharFormat96 face = withFace("A face name much longer than thirty-one units");
    ASSERT_EQ(item->SetCharFormat(0, -1, &face), S_OK);
    const CharFormat96 cut = formatOf(item, 0, 1);
    // The 31 units kept and a terminator fill the 32-unit face array exactly; the cut falls after
    // the "th" of "thirty".
    EXPECT_EQ(QString::fromUtf16(cut.face), QString("A face name much longer than th"));
    EXPECT_EQ(cut.charset, 0);
    EXPECT_EQ(cut.pitch, 0);
}

// A face is kept up to its terminator, at most 31 units, whatever follows the terminator, and the
// units after it are zero; each effect changes only where its own mask bit is set.
TEST_F(TextItem, WrittenFacesAndEffectsAreExact)
{
    const ComPtr<ITextItem> item = itemWith("abc");
    // Length 0 puts the terminator in the first unit, 31 is the longest face that still has one,
    // and 32 fills the array with no terminator at all. In that last pass only the first 31 units
    // may be kept.
    for (int length = 0; length <= 32; ++length) {
        SCOPED_TRACE(length);
        CharFormat96 f;
        f.mask = CharFormat96::MaskFace;
        for (int i = 0; i < 32; ++i)
            // Letters, and units with the top bit set or just above zero, which a faster search for
            // the terminator could take for it.
            f.face[i] = i < length ? WCHAR(i % 3 == 0 ? 0x8000 + i : i % 3 == 1 ? 1 : u'A' + i) : (i == length ? 0 : u'~');
        // Writing to the insertion format and reading it back tests the copying of the fields
        // without changing the text or its runs.
        ASSERT_EQ(item->SetInsertionFormat(&f), S_OK);
        CharFormat96 got;
        got.mask = uint32_t(-1);
        ASSERT_EQ(item->GetInsertionFormat(&got), S_OK);
        const int kept = std::min(length, 31);
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(got.face[i], i < kept ? f.face[i] : 0) << "unit " << i;
    }

    const uint32_t all = CharFormat96::EffectBold | CharFormat96::EffectItalic | CharFormat96::EffectUnderline |
                         CharFormat96::EffectStrikeout;
    struct Case {
        uint32_t mask, effects, before, after;
    };
    // In the third row only underline is masked among the effects, while the value carries bold.
    // Underline is cleared because its value bit is 0, and bold is not set because its mask bit is
    // missing, so the result is 0. The last row masks no effect at all, and all four survive.
    const Case cases[] = {
        {CharFormat96::MaskBold, 0, all, all & ~CharFormat96::EffectBold},
        {CharFormat96::MaskItalic | CharFormat96::MaskStrikeout, all, 0,
         CharFormat96::EffectItalic | CharFormat96::EffectStrikeout},
        {CharFormat96::MaskUnderline | CharFormat96::MaskColour, CharFormat96::EffectBold, CharFormat96::EffectUnderline,
         0},
        {CharFormat96::MaskSize | CharFormat96::MaskFace, 0, all, all},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mask);
        CharFormat96 start;
        // One item serves all the rows, so the four effects are first forced to the row's starting
        // value with all four mask bits set. Without that, a row would depend on what the row
        // before it left.
        start.mask = CharFormat96::MaskBold | CharFormat96::MaskItalic | CharFormat96::MaskUnderline |
                     CharFormat96::MaskStrikeout;
        start.effects = c.before;
        ASSERT_EQ(item->SetInsertionFormat(&start), S_OK);
        CharFormat96 f;
        f.mask = c.mask;
        f.effects = c.effects;
        // The last row masks the size as well, so the struct needs a size to write.
        f.fontSize = 1;
        ASSERT_EQ(item->SetInsertionFormat(&f), S_OK);
        CharFormat96 got;
        got.mask = uint32_t(-1);
        ASSERT_EQ(item->GetInsertionFormat(&got), S_OK);
        EXPECT_EQ(got.effects, c.after);
    }
}

// Format changes are reported as positions: the start of the range, then each place inside it
// where a field selected by the kind mask differs from the character before. A kind of -1 counts
// changes in any field.
TEST_F(TextItem, FormatChangePositionsAndRuns)
{
    const ComPtr<ITextItem> item = mixed();
    struct Case {
        const char *what;
        LONG start, count, kind;
        std::vector<LONG> positions;
    };
    // Over the runs 0, 2, 4, 6 and 8, the range 3-6 gives its own start 3 and then 4 and 6. With
    // italic alone, the bold change at 2 and the loss of bold at 6 do not count, which leaves 0, 4
    // where italic begins and 8 where it ends.
    const Case cases[] = {
        {"any change over the whole text", 0, -1, -1, {0, 2, 4, 6, 8}},
        {"a range starts with its own start", 3, 4, -1, {3, 4, 6}},
        {"only italic changes count", 0, -1, LONG(CharFormat96::MaskItalic), {0, 4, 8}},
        {"an empty range has none", 3, 0, -1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IEnumTextPositions> e;
        ASSERT_EQ(as<IRichText>(item)->GetFormatChanges(c.start, c.count, c.kind, e.put()), S_OK);
        std::vector<LONG> got(8, -1);
        ULONG fetched = 0;
        // Eight positions are asked for and no row has more than five, so Next returns S_FALSE for
        // a short read. The fetched count then trims the -1 fillers before the comparison.
        EXPECT_EQ(e->Next(8, got.data(), &fetched), S_FALSE);
        got.resize(fetched);
        EXPECT_EQ(got, c.positions);
    }
    ComPtr<IRichTextRunEnum> runs;
    // The spans are clipped to the range asked for. The bold run 2-3 shows only its part at 3, the
    // bold italic run 4-5 is whole, and the italic run 6-7 shows only 6, giving lengths 1, 2 and
    // 1.
    ASSERT_EQ(as<ITextItem2>(item)->EnumRuns(3, 4, -1, runs.put()), S_OK);
    TextRunSpan spans[3] = {};
    ULONG fetched = 0;
    ASSERT_EQ(runs->Next(3, spans, &fetched), S_OK);
    EXPECT_EQ(spans[0].start, 3);
    EXPECT_EQ(spans[0].length, 1);
    EXPECT_EQ(spans[2].start, 6);
    EXPECT_EQ(spans[2].length, 1);
    ASSERT_EQ(runs->Reset(), S_OK);
    // After Reset the enumeration begins again at the first span. The fetched pointer may be null
    // here because only one element is asked for.
    EXPECT_EQ(runs->Next(1, spans, nullptr), S_OK);
    EXPECT_EQ(spans[0].start, 3);
}

// 5.151's selection model: the item clamps every position to the last caret position and keeps a
// selection running backwards as it is given.
TEST_F(TextItem, CaretAndSelection)
{
    struct Case {
        const char *what;
        std::function<void(ITextItem *)> steps;
        // Caret, selection start and selection end, in that order. SetCaret does not touch the
        // selection, so a case that moves only the caret expects the other two to stay at 0.
        Editing expected;
    };
    // "hello" has its mark at 5, so 5 is the largest position and the 6 of a select-all is cut to
    // it. For the delete around the caret, the selection is 0 to 4 and the caret 3 when 1-3 are
    // removed: the caret falls inside and goes to 1, the end drops from 4 to 1, and the start at 0
    // lies before the range and stays.
    const Case cases[] = {
        {"a caret past the end stops at the mark", [](ITextItem *t) { t->SetCaret(0x7FFFFFFF); }, {5, 0, 0}},
        {"a negative caret goes to 0", [](ITextItem *t) { t->SetCaret(3), t->SetCaret(-1); }, {0, 0, 0}},
        {"a backwards selection stays backwards",
         [](ITextItem *t) { t->SetSelStart(5), t->SetSelEnd(4), t->SetCaret(4); },
         {4, 5, 4}},
        {"select all ends at the last caret position",
         [](ITextItem *t) { t->SetCaret(0), t->SetSelStart(0), t->SetSelEnd(6), t->SetCaret(6); },
         {5, 0, 5}},
        {"a delete before moves everything back",
         [](ITextItem *t) { t->SetSelStart(4), t->SetSelEnd(5), t->SetCaret(5), t->DeleteRange(0, 2); },
         {3, 2, 3}},
        {"a delete around the caret puts it at the range's start",
         [](ITextItem *t) { t->SetCaret(3), t->SetSelEnd(4), t->DeleteRange(1, 3); },
         {1, 0, 1}},
        {"typing collapses the selection after the text",
         [](ITextItem *t) { t->SetSelStart(1), t->SetSelEnd(3), t->SetCaret(1), t->InsertText(u"xy", 2); },
         {3, 3, 3}},
        {"new text puts everything at 0", [](ITextItem *t) { t->SetCaret(4), t->SetText(u"ab", 2); }, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ComPtr<ITextItem> item = itemWith("hello");
        c.steps(item.get());
        EXPECT_EQ(editing(item), c.expected);
    }
}

// The result code tells three outcomes apart: S_OK when characters were removed, S_FALSE when the
// range is valid but holds only the mark, and E_INVALIDARG when the start is outside the text.
TEST_F(TextItem, TheFinalMarkCannotBeDeleted)
{
    const ComPtr<ITextItem> item = itemWith("ab");
    EXPECT_EQ(item->DeleteRange(2, 1), S_FALSE); // a forward delete at the last caret position
    EXPECT_EQ(item->DeleteRange(0, -1), S_OK);
    EXPECT_EQ(item->DeleteRange(0, -1), S_FALSE);
    EXPECT_EQ(str(text(item)), "\r");
    EXPECT_EQ(length(item), 1);
    // The same call returned S_FALSE at the top, when position 2 was the mark of "ab". The text is
    // now the mark alone, with length 1, so 2 lies past its end and is refused.
    EXPECT_EQ(item->DeleteRange(2, 1), E_INVALIDARG);
    EXPECT_EQ(item->DeleteRange(-1, 1), E_INVALIDARG);
}

// Alignment belongs to whole paragraphs, and a paragraph includes the mark that ends it. In
// "one\rtwo\rthree" they cover 0-3, 4-7 and 8-13. A split gives both halves the old format, and
// removing a mark gives the joined text the format of the first.
TEST_F(TextItem, ParagraphsSplitAndJoin)
{
    const ComPtr<ITextItem> item = itemWith("one\rtwo\rthree");
    const ComPtr<IRichTextParagraphs> paragraphs = as<IRichTextParagraphs>(item);
    // Asks for every field and expects only the alignment bit back. The read covers one character,
    // hence one paragraph, so the value cannot be mixed and the bit must be present.
    auto alignmentAt = [&](LONG position) {
        ParagraphFormat16 p;
        p.mask = -1;
        EXPECT_EQ(paragraphs->GetFormat(position, 1, &p), S_OK);
        EXPECT_EQ(p.mask, ParagraphFormat16::MaskAlignment);
        return p.alignment;
    };
    ParagraphFormat16 centre;
    centre.mask = ParagraphFormat16::MaskAlignment;
    centre.alignment = 1;
    ASSERT_EQ(paragraphs->SetFormat(5, 1, &centre), S_OK); // inside "two"
    EXPECT_EQ(alignmentAt(0), 0);
    EXPECT_EQ(alignmentAt(4), 1);
    EXPECT_EQ(alignmentAt(8), 0);

    ParagraphFormat16 all;
    all.mask = -1;
    ASSERT_EQ(paragraphs->GetFormat(0, -1, &all), S_OK);
    EXPECT_EQ(all.mask, 0) << "the alignments differ";

    // Caret 6 lies between the "w" and the "o" of "two". The new mark takes position 6, so "o"
    // moves to 7 and "three" from 8 to 9, which is where the checks below look.
    ASSERT_EQ(item->SetCaret(6), S_OK);
    ASSERT_EQ(item->InsertText(u"\r", 1), S_OK); // "tw" and "o" are both centred
    EXPECT_EQ(alignmentAt(4), 1);
    EXPECT_EQ(alignmentAt(7), 1);
    EXPECT_EQ(alignmentAt(9), 0);

    // Position 3 is the mark after "one". Once it is gone everything behind moves back by one:
    // "onetw" is 0-4 with its mark at 5, and the still centred "o" is at 6.
    ASSERT_EQ(item->DeleteRange(3, 1), S_OK); // "onetw" joins the first paragraph's format
    EXPECT_EQ(str(text(item)), "onetw\ro\rthree\r");
    EXPECT_EQ(alignmentAt(2), 0);
    EXPECT_EQ(alignmentAt(6), 1);

    ParagraphFormat16 bad = centre;
    bad.alignment = 3;
    EXPECT_EQ(paragraphs->SetFormat(0, 1, &bad), E_INVALIDARG);
    // The size field is checked on reads as well as writes, so a struct with the wrong size is
    // refused by GetFormat too.
    bad.size = 20;
    EXPECT_EQ(paragraphs->GetFormat(0, 1, &bad), E_INVALIDARG);
}

// 6.105: the font record gives size and face; the text counts its final mark.
TEST_F(TextItem, FontRecordAndText)
{
    const ComPtr<ITextItem> item = newItem();
    FontRecord font;
    // A height of 512 is read back below as font size 2.0, so 256 units of height make a size of
    // 1.0.
    font.font.lfHeight = 512;
    font.font.lfWeight = 700;
    const QString face = "Times New Roman";
    // Copies the 15 units of the name without a terminator, which relies on the rest of the face
    // array being zero already.
    std::copy(face.utf16(), face.utf16() + face.size(), font.font.lfFaceName);
    font.font.lfCharSet = 2;
    // The font is set while the item is still empty and has to carry over to the text set next,
    // its final mark included. That is why the read over the whole text returns the full mask.
    ASSERT_EQ(item->SetFont(&font), S_OK);
    const QString names = "[@name|, ]";
    ASSERT_EQ(item->SetText(wide(names), names.size()), S_OK);

    EXPECT_EQ(length(item), names.size() + 1);
    EXPECT_EQ(str(text(item)), str(names + "\r"));
    EXPECT_EQ(str(text(item, 2, 4)), "name");
    const CharFormat96 f = formatOf(item, 0, -1);
    EXPECT_EQ(f.mask, kCharFormatAll);
    EXPECT_EQ(f.fontSize, 2.0);
    EXPECT_TRUE(f.effects & CharFormat96::EffectBold);
    EXPECT_EQ(QString::fromUtf16(f.face), face);
    // The record carried character set 2, but the format reports 0: writing the font does not pass
    // the character set on.
    EXPECT_EQ(f.charset, 0);

    FontRecord back;
    ASSERT_EQ(item->GetFont(&back), S_OK);
    EXPECT_EQ(back.size, 96);
    EXPECT_EQ(back.font.lfHeight, 512);
    EXPECT_EQ(back.font.lfWeight, 700);

    // The item reads its own record back with size 96, and a record that claims any other size,
    // such as 92, is refused.
    font.size = 92;
    EXPECT_EQ(item->SetFont(&font), E_INVALIDARG);
    EXPECT_EQ(item->SetText(nullptr, -1), E_INVALIDARG);
    // A null pointer is accepted when the count is 0 and empties the text down to its mark. With a
    // count of -1, one line up, there is no string to measure, so the call fails.
    EXPECT_EQ(item->SetText(nullptr, 0), S_OK);
    EXPECT_EQ(length(item), 1);
}

// Units that look like a byte-order mark are text: neither dropped nor a cue to swap the rest, so
// the length, the caret and the text agree with what was passed. The text is compared unit by unit
// (a conversion to QString would itself take such a unit as a mark).
TEST_F(TextItem, ByteOrderMarksAreKeptAsText)
{
    const auto units = [](const ComPtr<ITextItem> &item) {
        BSTR value = nullptr;
        EXPECT_EQ(item->GetText(0, -1, &value), S_OK);
        // The length comes from the BSTR itself rather than from a search for a terminator. The
        // units are copied out before the string is freed, which is the caller's duty after
        // GetText.
        std::u16string out(value, SysStringLen(value));
        SysFreeString(value);
        return out;
    };
    // The two marks are the byte-swapped forms of each other, so both a dropped mark and a swap of
    // the units after it would be noticed.
    for (const char16_t mark : {u'\uFEFF', u'\uFFFE'}) {
        SCOPED_TRACE(int(mark));
        const std::u16string passed{mark, u'a', u'b'};
        const ComPtr<ITextItem> set = newItem();
        ASSERT_EQ(set->SetText(passed.data(), LONG(passed.size())), S_OK);
        EXPECT_TRUE(units(set) == passed + u"\r");

        const ComPtr<ITextItem> typed = itemWith("xy");
        ASSERT_EQ(typed->SetCaret(1), S_OK);
        ASSERT_EQ(typed->InsertText(passed.data(), LONG(passed.size())), S_OK);
        EXPECT_TRUE(units(typed) == u"x" + passed + u"y\r");
        // "x", the three inserted units, "y" and the final mark make 6, and the caret moves from 1
        // to 1 + 3 = 4. A dropped mark would make both one less.
        EXPECT_EQ(length(typed), 6);
        LONG caret = 0;
        ASSERT_EQ(typed->GetCaret(&caret), S_OK);
        EXPECT_EQ(caret, 4);
    }
}

// Holds the item to COM's identity rule: asking any of its interfaces for IUnknown must give the
// same pointer, since callers compare that pointer to decide whether two interfaces belong to one
// object.
TEST_F(TextItem, InterfacesOfTheItem)
{
    const ComPtr<ITextItem> item = newItem();
    const IID answered[] = {IID_ITextItem,
                            IID_IRichText,
                            IID_IRichTextParagraphs,
                            IID_ITextItem2,
                            IID_ITextItem3,
                            IID_ITextItemOptions,
                            IPersistStream::iid(),
                            IID_IDispatch,
                            IID_IImage,
                            IConnectionPointContainer::iid()};
    ComPtr<IUnknown> identity;
    ASSERT_EQ(item.query(identity), S_OK);
    for (const IID &iid : answered) {
        SCOPED_TRACE(GuidToString(iid).toStdString());
        ComPtr<IUnknown> got;
        // The pointer stored in `got` is the requested interface, held as IUnknown, which every
        // COM interface begins with. The query that follows therefore goes through that
        // interface's own QueryInterface and not through the item's first one.
        ASSERT_EQ(item->QueryInterface(iid, reinterpret_cast<void **>(got.put())), S_OK);
        ComPtr<IUnknown> back;
        ASSERT_EQ(got.query(back), S_OK);
        EXPECT_EQ(back.get(), identity.get());
    }
    // ITextItem reached from IRichText is the same interface.
    ComPtr<ITextItem> fromRich(static_cast<ITextItem *>(as<IRichText>(item).get()));
    EXPECT_EQ(length(fromRich), 1);

    // Hiding affects an item that already exists, not just later ones. It has to come after the
    // loop, because IDispatch is among the interfaces that must be answered there.
    imaging::testing::HideInterface(CLSID_TextItem, IID_IDispatch);
    ComPtr<IUnknown> none;
    EXPECT_EQ(item->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(none.put())), E_NOINTERFACE);
}

// The interfaces share one set of settings: the size measure written through IRichText is read
// back through ITextItem2 as the size reference. Values outside a setting's range are refused with
// E_INVALIDARG.
TEST_F(TextItem, LayoutSettingsAreCheckedAndKept)
{
    const ComPtr<ITextItem> item = newItem();
    const ComPtr<ITextItem2> two = as<ITextItem2>(item);
    const ComPtr<ITextItem3> three = as<ITextItem3>(item);
    const ComPtr<IRichText> rich = as<IRichText>(item);
    const SizeMeasure mm{4, 2.5};
    ASSERT_EQ(rich->PutSizeMeasure(&mm), S_OK);
    SizeMeasure got{};
    ASSERT_EQ(two->GetSizeReference(&got), S_OK);
    EXPECT_EQ(got.unit, 4);
    EXPECT_EQ(got.value, 2.5);

    struct Case {
        const char *what;
        std::function<HRESULT()> call;
        HRESULT result;
    };
    const SizeMeasure unit1{1, 1.0};
    // The rows run in order on the same item, and the getters after the loop read what the
    // accepted calls left: scale 0.85, vertical alignment 2 and wrapping off.
    const Case cases[] = {
        {"unit 1", [&] { return rich->PutSizeMeasure(&unit1); }, E_INVALIDARG},
        {"scale 0", [&] { return two->SetScale(0); }, E_INVALIDARG},
        {"scale 0.85", [&] { return two->SetScale(0.85); }, S_OK},
        {"vertical alignment 3", [&] { return three->SetVerticalAlignment(3); }, E_INVALIDARG},
        {"vertical alignment 2", [&] { return three->SetVerticalAlignment(2); }, S_OK},
        {"wrap 1", [&] { return three->SetWrapMode(1); }, E_INVALIDARG},
        {"wrap off", [&] { return three->SetWrapMode(TEXT_WRAP_OFF); }, S_OK},
        {"multiple source 2", [&] { return as<ITextItemOptions>(item)->SetMultipleSourceOption(2); }, E_INVALIDARG},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.result);
    }
    double scale = 0;
    // Starts at a value that is not expected below, so a getter that returned S_OK without writing
    // would be caught.
    LONG value = -1;
    EXPECT_EQ(two->GetScale(&scale), S_OK);
    EXPECT_EQ(scale, 0.85);
    EXPECT_EQ(three->GetVerticalAlignment(&value), S_OK);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(three->GetWrapMode(&value), S_OK);
    EXPECT_EQ(value, TEXT_WRAP_OFF);
}

// Counts change notifications and accepts the two reserved ones without counting them.
class Sink : public ComObject<IImageEvents> {
public:
    HRESULT OnChanged(LONG) override { return ++changed, S_OK; }
    HRESULT OnReserved2(LONG) override { return S_OK; }
    HRESULT OnReserved3(LONG) override { return S_OK; }
    int changed = 0;
};

// A sink connected to an object's IImageEvents point for as long as it lives.
struct Connection {
    ComPtr<Sink> sink = MakeCom<Sink>();
    ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;

    // Takes a pointer to any interface, since the connection point container is found by query.
    // Both the item and the document can be watched this way.
    template <class I> explicit Connection(const ComPtr<I> &object)
    {
        ComPtr<IConnectionPointContainer> container;
        EXPECT_EQ(object.query(container), S_OK);
        EXPECT_EQ(container->FindConnectionPoint(IID_IImageEvents, point.put()), S_OK);
        // The cookie identifies this connection and is needed to end it in the destructor, where
        // the stored connection point is still held.
        EXPECT_EQ(point->Advise(static_cast<IImageEvents *>(sink.get()), &cookie), S_OK);
    }
    ~Connection() { EXPECT_EQ(point->Unadvise(cookie), S_OK); }
};

// Each change has to arrive once at a sink on the item and once at a sink on the document that
// contains it. Calls that only move the caret or selection, or set the insertion format, change
// nothing that is drawn and must raise no event.
TEST_F(TextItem, EveryChangeRaisesOneEvent)
{
    struct Case {
        const char *what;
        std::function<void(ITextItem *)> call;
        int events;
    };
    const CharFormat96 b = bold();
    // The delete of nothing starts at 5, the final mark of "hello", so no character is removed and
    // no event may follow.
    const Case cases[] = {
        {"text", [](ITextItem *t) { t->SetText(u"xyz", 3); }, 1},
        {"insert", [](ITextItem *t) { t->InsertText(u"x", 1); }, 1},
        {"delete", [](ITextItem *t) { t->DeleteRange(0, 1); }, 1},
        {"delete of nothing", [](ITextItem *t) { t->DeleteRange(5, 1); }, 0},
        {"format", [&](ITextItem *t) { t->SetCharFormat(0, 2, &b); }, 1},
        {"caret and selection", [](ITextItem *t) { t->SetCaret(3), t->SetSelStart(1), t->SetSelEnd(2); }, 0},
        {"insertion format", [&](ITextItem *t) { t->SetInsertionFormat(&b); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ComPtr<ITextItem> item = itemWith("hello");
        Connection own(item);
        ComPtr<IImageItems> document;
        ASSERT_EQ(CoCreateInstance(CLSID_ImageDocument, nullptr, CLSCTX_ALL, IID_IImageItems,
                                   reinterpret_cast<void **>(document.put())),
                  S_OK);
        ASSERT_EQ(document->Add(Variant(), nullptr, as<IImage>(item).get()), S_OK);
        // Connected only after the item was added, so an event raised by Add at the document would
        // not be counted. At the end of the row the locals go in reverse order, and each
        // connection ends while its object is still held.
        Connection holder(document);
        c.call(item.get());
        EXPECT_EQ(own.sink->changed, c.events);
        EXPECT_EQ(holder.sink->changed, c.events);
    }
}

// A sink may drop the last reference to a text item that no design holds: the item lives until its
// event has ended.
TEST_F(TextItem, ASinkMayLetALooseItemGo)
{
    class Dropping : public ComObject<IImageEvents> {
    public:
        HRESULT OnChanged(LONG) override
        {
            // Compares the number of live objects just before and just after the reference is
            // dropped. If they are equal, the item outlived the release and is still there while
            // its own event is being delivered.
            const long before = imaging::testing::LiveObjects();
            held.reset();
            aliveThrough = imaging::testing::LiveObjects() == before;
            return S_OK;
        }
        HRESULT OnReserved2(LONG) override { return S_OK; }
        HRESULT OnReserved3(LONG) override { return S_OK; }
        ComPtr<ITextItem> held;
        bool aliveThrough = false;
    };
    const long start = imaging::testing::LiveObjects();
    const auto sink = MakeCom<Dropping>();
    ITextItem *item = nullptr;
    {
        const ComPtr<ITextItem> own = itemWith("hello");
        ComPtr<IConnectionPointContainer> points;
        ASSERT_EQ(own.query(points), S_OK);
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(points->FindConnectionPoint(IID_IImageEvents, point.put()), S_OK);
        DWORD cookie = 0;
        ASSERT_EQ(point->Advise(static_cast<IImageEvents *>(sink.get()), &cookie), S_OK);
        // The sink takes a second reference. When the block ends, the local pointers are released
        // and the one in the sink is what keeps the item alive.
        sink->held = own;
        item = own.get();
    }
    // The call goes through a raw pointer that owns nothing. The event inside it drops the last
    // reference, so the item must hold itself until the event is over, and `item` must not be used
    // after this line.
    EXPECT_EQ(item->InsertText(u"x", 1), S_OK);
    EXPECT_FALSE(sink->held);
    EXPECT_TRUE(sink->aliveThrough);
    // Back to the starting count, so the item was destroyed after the event and not leaked. The
    // sink is still alive here, although it was made after the count was first taken, so it is not
    // part of that count.
    EXPECT_EQ(imaging::testing::LiveObjects(), start);
}

// The edit comes after the clone and goes to the original, so the copy must still show the full
// text and its five runs.
TEST_F(TextItem, CloneCopiesTheText)
{
    const ComPtr<ITextItem> item = mixed();
    ComPtr<IImage> copy;
    ASSERT_EQ(as<IImage>(item)->Clone(copy.put()), S_OK);
    ComPtr<ITextItem> text;
    ASSERT_EQ(copy.query(text), S_OK);
    ASSERT_EQ(item->DeleteRange(0, 5), S_OK);
    // The qualified name is needed because the local variable `text` hides the helper of the same
    // name.
    EXPECT_EQ(str(TextTest::text(text)), "abcdefghij\r");
    EXPECT_EQ(str(runs(text)), "0: 2:B 4:BI 6:I 8:");
}

// The first edit of a text its copy shares gives the edited item a text of its own: what stays, then
// whatever is typed, however long, and the copy keeps the whole text.
TEST_F(TextItem, DeletionsFromASharedTextKeepTheRest)
{
    const struct {
        const char *what;
        LONG start, count;
        const char *kept;
        const char *runs;
    } cases[] = {
        {"the start", 0, 3, "defghij\r", "0:B 1:BI 3:I 5:"},
        {"inside a run", 5, 2, "abcdehij\r", "0: 2:B 4:BI 5:I 6:"},
        {"all but the final mark", 0, -1, "\r", "0:"},
    };
    // At 50 units this is far longer than the 11 the item began with, so the text must grow after
    // the deletion and not just reuse the space that was freed.
    const QString typed = QStringLiteral("a longer text than the one it replaces, twice over");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const ComPtr<ITextItem> item = mixed();
        ComPtr<IImage> copy;
        ASSERT_EQ(as<IImage>(item)->Clone(copy.put()), S_OK);
        ComPtr<ITextItem> text;
        ASSERT_EQ(copy.query(text), S_OK);
        // Here the copy is edited and the original is the one that must not change, the reverse of
        // the plain clone test.
        ASSERT_EQ(text->DeleteRange(c.start, c.count), S_OK);
        EXPECT_EQ(str(TextTest::text(text)), c.kept);
        EXPECT_EQ(str(runs(text)), c.runs);
        EXPECT_EQ(str(TextTest::text(item)), "abcdefghij\r");

        typeAt(0, typed)(text);
        EXPECT_EQ(str(TextTest::text(text)), str(typed + QString::fromUtf8(c.kept)));
        EXPECT_EQ(str(TextTest::text(item)), "abcdefghij\r");
    }
}

// Text typed with several paragraph marks adds a paragraph after each, in the split one's format.
TEST_F(TextItem, TypedParagraphMarksEachStartAParagraph)
{
    const ComPtr<ITextItem> item = itemWith("ab\rcd");
    const ComPtr<IRichTextParagraphs> paragraphs = as<IRichTextParagraphs>(item);
    ParagraphFormat16 centre;
    centre.mask = ParagraphFormat16::MaskAlignment;
    centre.alignment = 1;
    ASSERT_EQ(paragraphs->SetFormat(0, 1, &centre), S_OK);
    // The caret splits "ab" between its letters. The "a" takes the text up to the first typed
    // mark, and the "b" ends up behind the last typed piece, still in front of its old mark.
    typeAt(1, QStringLiteral("1\r22\r333"))(item); // "a1", "22", "333b", "cd"
    ASSERT_EQ(str(text(item)), "a1\r22\r333b\rcd\r");
    ParagraphFormat16 right = centre;
    right.alignment = 2;
    ASSERT_EQ(paragraphs->SetFormat(4, 1, &right), S_OK); // the paragraph "22" alone
    // Pairs of position and expected alignment, giving the first character and the closing mark of
    // each paragraph: 0-2, 3-5, 6-10 and 11-13. Only the second was set to 2, its neighbours keep
    // the 1 of the paragraph that was split, and "cd" stays at 0.
    const LONG alignments[][2] = {{0, 1}, {2, 1}, {3, 2}, {5, 2}, {6, 1}, {10, 1}, {11, 0}, {13, 0}};
    for (const auto &[position, alignment] : alignments) {
        ParagraphFormat16 p;
        p.mask = -1;
        ASSERT_EQ(paragraphs->GetFormat(position, 1, &p), S_OK);
        EXPECT_EQ(p.alignment, alignment) << "at " << position;
    }
}

// Formats a range in a fresh clone and checks that the runs are split correctly there while the
// original keeps its own.
TEST_F(TextItem, CopiesTakeFormatsInsideTheirRuns)
{
    // A copy holds its runs without spare room: a format inside one run adds two at once.
    const struct {
        const char *what;
        std::function<ComPtr<ITextItem>()> make;
        LONG start, count;
        const char *runs;
    } cases[] = {
        {"one run", [] { return TextTest::itemWith("abcdefghij"); }, 3, 2, "0: 3:B 5:"},
        {"several runs", mixed, 8, 1, "0: 2:B 4:BI 6:I 8:B 9:"},
        {"at the start", mixed, 0, 1, "0:B 1: 2:B 4:BI 6:I 8:"},
    };
    const CharFormat96 b = TextTest::bold();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const ComPtr<ITextItem> item = c.make();
        // The original's runs are recorded before cloning, because a write that reached storage
        // shared with the copy would show up as a difference at the end.
        const std::string before = str(runs(item));
        ComPtr<IImage> copy;
        ASSERT_EQ(as<IImage>(item)->Clone(copy.put()), S_OK);
        ComPtr<ITextItem> text;
        ASSERT_EQ(copy.query(text), S_OK);
        ASSERT_EQ(text->SetCharFormat(c.start, c.count, &b), S_OK);
        EXPECT_EQ(str(runs(text)), c.runs);
        EXPECT_EQ(str(TextTest::text(text)), "abcdefghij\r");
        EXPECT_EQ(str(runs(item)), before);
    }
}

} // namespace
