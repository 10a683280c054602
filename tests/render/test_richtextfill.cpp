// Rich text items filled from an info source through real text items: fields in the format at
// their "@", literal doubles, conditional and repeat sections with record ends, style references,
// field names with brackets, deeply nested sections, and the identity of the filled item.
#include "render/composition/richtextfill.h"

#include "document/subjects/fieldtext.h"
#include "render/composition/texttemplate.h"
#include "tests/foundation/python.h"
#include "tests/render/richtexttest.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstring>
#include <map>

namespace {

using namespace rendertest;

// Each helper fills the item in place and then reads that same item back, so a test sees what the
// item itself holds after the fill. `fill` takes an item with formats set and gives its runs with
// their formats; `fillText` builds the item from bare text and gives its characters alone, where
// formats don't matter.
class RichTextFill : public RichTextTest {
public:
    // In the string this returns, each run starts with its format in brackets: "[b]Dear [i]Ann" is
    // a bold run and then an italic one, "[]" a run with none of the marks, and "[#]" a run whose
    // characters end a record.
    static std::string fill(const ComPtr<IRichText> &item, FakeFieldSource &source)
    {
        FillRichTextItem(item.get(), &source);
        return runsOf(item);
    }
    static std::string fillText(const std::u16string &text, FakeFieldSource &source)
    {
        const auto item = templateItem(text);
        FillRichTextItem(item.get(), &source);
        return textOf(item);
    }
};

// The reference "@name" is split over two formats, italic for "@na" and plain for "me". It is
// still read as one name, the value takes the italic of its "@", and the plain format of "me"
// leaves no trace. The comma after it keeps its own underline.
TEST_F(RichTextFill, AFieldTakesTheFormatAtItsAt)
{
    FakeFieldSource source({{u"name", u"Ann"}, {u"x", u"y"}});
    const auto item = templateItem({{u"Dear ", kBold}, {u"@na", kItalic}, {u"me", kPlain}, {u",", kUnderline}});
    EXPECT_EQ(fill(item, source), "[b]Dear [i]Ann[u],");
    // The field went in with the ANSI code page.
    CharFormat96 format;
    // All mask bits are set to ask for the whole format. Position 5 is the "A" of "Ann", as "Dear
    // " fills 0 to 4.
    format.mask = 0xFFFFFFFF;
    ASSERT_EQ(item->GetCharFormat(5, 1, &format), S_OK);
    EXPECT_EQ(format.codePage, 1252);
}

// A template opening with U+FEFF reads it as a character: the formats stay where the item has them.
TEST_F(RichTextFill, ALeadingByteOrderMarkIsText)
{
    FakeFieldSource source({{u"name", u"Ann"}, {u"x", u"y"}});
    // The mark takes position 0, so "Dear " starts at 1. A reader that swallowed it would put each
    // later format one character off, which the runs below would show.
    const auto item = templateItem({{u"\uFEFF", kPlain}, {u"Dear ", kBold}, {u"@name", kItalic}});
    EXPECT_EQ(fill(item, source), "[]\uFEFF[b]Dear [i]Ann");
}

// Each paragraph keeps the template's format, wherever the fields before it moved it in the item;
// the first one too, whichever format the emptied item kept.
TEST_F(RichTextFill, ParagraphsKeepTheirFormats)
{
    // One value is longer than its reference and the other shorter, so paragraph starts move both
    // ways. "Title " is 6 units and the name 37, which puts the first carriage return at 43 and
    // the second paragraph at 44; it stood at 12 in the template.
    FakeFieldSource source({{u"name", u"a name much longer than its reference"}, {u"short", u"S"}});
    // The three alignments are for the paragraphs in order. They change places between the cases
    // so that no paragraph can pass by keeping one fixed value: the first has 0, then 2, then 1.
    const struct {
        int32_t first, second, third;
        const char *expected;
    } cases[] = {
        {0, 1, 2, "0:0 44:1 63:2 69:2 "},
        {2, 0, 1, "0:2 44:0 63:1 69:1 "},
        {1, 1, 0, "0:1 44:1 63:0 69:0 "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        const auto item = templateItem(u"Title @name\rCentred @short and more\rRight");
        const auto paragraphs = as<IRichTextParagraphs>(item);
        // Starts in the unfilled template: "Title @name" and its return are 12 units, "Centred
        // @short and more" and its return 24 more, hence 36.
        for (const auto &[at, alignment] : {std::pair{0, c.first}, std::pair{12, c.second}, std::pair{36, c.third}}) {
            ParagraphFormat16 format;
            // The mask limits the call to the alignment; the other paragraph fields are not set
            // here.
            format.mask = ParagraphFormat16::MaskAlignment;
            format.alignment = alignment;
            ASSERT_EQ(paragraphs->SetFormat(at, 1, &format), S_OK);
        }
        FillRichTextItem(item.get(), &source);
        EXPECT_EQ(textOf(item), "Title a name much longer than its reference\rCentred S and more\rRight");
        // The reader of templates serves here to read the result. Its paragraphs are keyed by
        // start position, so the string built below checks places and alignments together.
        const TextContent written = ReadTextContent(item.get());
        std::string alignments;
        for (const auto &[start, format] : written.paragraphs)
            alignments += std::to_string(start) + ":" + std::to_string(format.alignment) + " ";
        // (The last entry is the final mark's, read as every position after a carriage return.)
        EXPECT_EQ(alignments, c.expected);
    }
}

TEST_F(RichTextFill, TextsOfASingleSource)
{
    // "phone" is known but empty, unlike "nobody", which the source lacks. "name((" is there as a
    // trap: if the brackets were taken into the name, the "wrong" value would come out instead of
    // "Ann".
    FakeFieldSource source({{u"name", u"Ann"},
                            {u"phone", u""},
                            {u"mobile", u"0171"},
                            {u"name((", u"wrong"},
                            {u"name(x)", u"X!"},
                            {u"class:name", u"4B"},
                            {u"first name", u"quoted"}});
    // Doubled signs come out once, and a value that is empty sends a section to its else part, or
    // to nothing if it has none. In "@name((" the reference ends after the first bracket, which
    // goes with it, so the second one is left as text: "Ann(". In "[@name|, ]" the brackets and
    // bar are text, but the field between them is still filled.
    const struct {
        const char *what;
        std::u16string text;
        const char *expected;
    } cases[] = {
        {"two @ are one", u"a@@b", "a@b"},
        {"two ^ are one", u"a^^b", "a^b"},
        {"two { are one", u"a{{b", "a{b"},
        {"[ is ordinary without repeats", u"a[[b", "a[[b"},
        {"a lone @ before a blank is dropped", u"a@ b", "a b"},
        {"an @ at the end is dropped", u"a@", "a"},
        {"an unknown field writes nothing", u"<@nobody>", "<>"},
        {"an empty field skips its section", u"{@phone|Tel. @phone}", ""},
        {"a set field writes it", u"{@mobile|Tel. @mobile}", "Tel. 0171"},
        {"the else part", u"{@phone|Tel. @phone|no phone}.", "no phone."},
        {"a section without a bar is written as it stands", u"{cond}", "{cond}"},
        {"an unclosed section writes its then part", u"{@name|x", "x"},
        {"a single source writes repeat sections as text", u"[@name|, ]", "[Ann|, ]"},
        {"a qualified field", u"@class:name", "4B"},
        {"a quoted field", u"@\"first name\"!", "quoted!"},
        {"(( ends the name", u"@name((", "Ann("},
        {"a bracketed name", u"@name(x) ok", "X! ok"},
        {"a style reference with no value", u"a^nothing^b", "ab"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fillText(c.text, source), c.expected);
    }
}

TEST_F(RichTextFill, RepeatsOverAMultipleSource)
{
    // Each record is a set of fields with a flag; the third has no fields and its flag is set,
    // which makes it the break between two rows. The two texts after the records are the header
    // and trailer.
    FakeFieldSource source;
    source.setRecords({{{{u"name", u"A"}}, false}, {{{u"name", u"B"}}, false}, {{}, true}, {{{u"name", u"C"}}, false}},
                      u"<", u">");
    // With a multiple source "[" opens a section, so a literal one has to be doubled: "[[." gives
    // "[.", where a single source leaves "a[[b" as it is.
    const auto item = templateItem({{u"Names: ", kBold}, {u"[@name|, ]", kPlain}, {u"[[.", kItalic}});
    // Header, trailer and row break go in with the format in effect; each record's last character
    // ends a record.
    EXPECT_EQ(fill(item, source), "[b]Names: <[#]A[], [#]B[]>\r\n<[#]C[i][.");
    EXPECT_EQ(textOf(item), "Names: <A, B>\r\n<C[.");
    // Starts at 0, so the 1 expected below has to come from the item.
    LONG option = 0;
    ASSERT_EQ(as<ITextItemOptions>(item)->GetMultipleSourceOption(&option), S_OK);
    EXPECT_EQ(option, 1);
}

// What a conditional section writes ends like a record; a section that writes nothing marks nothing.
TEST_F(RichTextFill, ASectionsLastCharacterEndsARecord)
{
    FakeFieldSource source({{u"mobile", u"0171"}, {u"phone", u""}});
    // The mark falls on the "l" alone, so "aTe" stays one run across the start of the section. In
    // the next case the section writes nothing, and the "a" before it must not be marked in its
    // place.
    EXPECT_EQ(fill(templateItem(u"a{@mobile|Tel}b"), source), "[]aTe[#]l[]b");
    EXPECT_EQ(fill(templateItem(u"a{@phone|Tel}b"), source), "[]ab");
}

TEST_F(RichTextFill, AStyleReferenceChangesTheTemplateTextAfterIt)
{
    // The face is 40 units long and another directive follows it, so one text shows both the cut
    // and that reading goes on after it.
    FakeFieldSource source({{u"style", u"/B"}, {u"face", u"//F: " + std::u16string(40, u'W') + u" //I"}});
    const auto item = templateItem({{u"x^style^yy", kPlain}, {u"zz", kItalic}});
    // The reference itself leaves no characters. Its bold holds for "yy", the rest of the
    // template's run, but "zz" comes out italic without bold: the next run starts from its own
    // format.
    EXPECT_EQ(fill(item, source), "[]x[b]yy[i]zz");

    // A face longer than 31 units is cut to 31.
    const auto faced = templateItem(u"^face^text");
    FillRichTextItem(faced.get(), &source);
    CharFormat96 format;
    format.mask = 0xFFFFFFFF;
    // Position 0 is already the "t" of "text", since the reference before it wrote nothing.
    ASSERT_EQ(faced->GetCharFormat(0, 1, &format), S_OK);
    // The string is built up to the face's first zero unit, so equality also shows that the face
    // ends after 31 units.
    EXPECT_EQ(std::u16string(format.face), std::u16string(31, u'W'));
    EXPECT_TRUE(format.effects & CharFormat96::EffectItalic);
}

// Template files from other studios could nest sections thousands deep: past 64 levels a "{" is
// text, so nothing recurses deeper.
TEST_F(RichTextFill, DeeplyNestedSectionsEndAsText)
{
    FakeFieldSource source({{u"a", u"1"}, {u"b", u"2"}});
    // nested(2) gives "{@a|{@a|x}}". As "a" has a value, each section that is read as one writes
    // its then part and drops its own signs.
    auto nested = [](int levels) {
        std::u16string text;
        for (int i = 0; i < levels; ++i)
            text += u"{@a|";
        return text + u"x" + std::u16string(size_t(levels), u'}');
    };
    // At exactly the limit all levels are still sections, so the "x" comes out alone.
    EXPECT_EQ(fillText(nested(kMaxSectionDepth), source), "x");
    // Deeper, the inner "{" are text: the fill ends, writing no more than the template holds.
    const std::u16string deep = nested(20000);
    // The template has 20000 times 4 units of openings, one "x" and 20000 closings, 100001 in all.
    // The outer levels are still read as sections and lose their signs, so the result has to be
    // shorter than that.
    const std::string written = fillText(deep, source);
    EXPECT_FALSE(written.empty());
    EXPECT_LT(written.size(), deep.size());
}

TEST_F(RichTextFill, TheIdentityIsTheDigestOfWhatTheItemShows)
{
    FakeFieldSource source({{u"name", u"Ann"}, {u"style", u"/B"}});
    const auto item = templateItem({{u"Dear ", kBold}, {u"@name", kItalic}, {u",\rSee you", kUnderline}});
    // Formats and identity are read before the fill because the fill rewrites both in the item.
    // The digest takes the old identity and the template's formats together with the filled text.
    const TextContent before = ReadTextContent(item.get());
    const QByteArray old = identityOf(item);
    FillRichTextItem(item.get(), &source);
    const TextContent written = ReadTextContent(item.get());

    // Turns a map keyed by position into a list of [position, fields] pairs in rising order.
    auto formats = [](const auto &map, auto fields) {
        QJsonArray out;
        for (const auto &[key, format] : map)
            out.append(QJsonArray{key, fields(format)});
        return out;
    };
    // The text goes over as one number per unit, so "Dear" is 68, 101, 97, 114 and a carriage
    // return is plain 13, with no character encoding between the two sides.
    QJsonArray text;
    for (int i = 0; i < written.text.GetLength(); ++i)
        text.append(int(written.text[i]));
    const QJsonObject input{{"old", QString(old)},
                            {"text", text},
                            {"paragraphs", formats(before.paragraphs,
                                                   [](const ParagraphFormat16 &f) {
                                                       return QJsonArray{f.size, f.mask, f.alignment, f.componentValue};
                                                   })},
                            {"runs", formats(before.runs, [](const CharFormat96 &f) {
                                 QJsonArray face;
                                 // The whole face array is passed, the units after its terminator
                                 // too.
                                 for (const char16_t unit : f.face)
                                     face.append(int(unit));
                                 // The unsigned 32-bit fields go as doubles, which hold all such
                                 // values exactly; as an int, a mask of 0xFFFFFFFF would turn into
                                 // -1.
                                 return QJsonArray{f.size,           double(f.mask), f.fontSize, double(f.effects),
                                                   double(f.colour), f.codePage,     f.charset,  f.pitch,
                                                   f.formatFlags,    f.opacity,      face};
                             })}};
    // The script works out the digest on its own, so the item is checked against a second
    // computation. Trimming takes off the line end of its output.
    const QByteArray expected = RunPython(script("text_identity.py"), QJsonDocument(input).toJson()).trimmed();
    EXPECT_EQ(identityOf(item), expected);

    // The same text with another style: another identity.
    const auto bold = templateItem({{u"^style^Dear", kPlain}});
    const auto plain = templateItem({{u"^none^Dear", kPlain}});
    // Both items get the same 16 bytes as their old identity. It goes into the digest, so
    // different ones could by themselves make the results differ and hide a style that was left
    // out.
    as<IImageIdentity>(bold)->SetIdentity(reinterpret_cast<const BYTE *>("0123456789abcdef"));
    as<IImageIdentity>(plain)->SetIdentity(reinterpret_cast<const BYTE *>("0123456789abcdef"));
    FillRichTextItem(bold.get(), &source);
    FillRichTextItem(plain.get(), &source);
    EXPECT_EQ(textOf(bold), textOf(plain));
    EXPECT_NE(identityOf(bold), identityOf(plain));
}

// The template holds a run wherever any field of the format changes, each in its full format, and
// one run for a text in one format throughout: checked against the item read character by character.
TEST_F(RichTextFill, TheTemplateHoldsEveryChangeOfFormat)
{
    // Makes a format in which `mask` names the fields that count, so a piece can differ from its
    // neighbour in a single one.
    auto with = [](uint32_t mask, auto set) {
        CharFormat96 format;
        format.mask = mask;
        set(format);
        return format;
    };
    const CharFormat96 codePage = with(CharFormat96::MaskCodePage, [](CharFormat96 &f) { f.codePage = 1252; });
    const CharFormat96 recordEnd =
        with(CharFormat96::MaskFormatFlags, [](CharFormat96 &f) { f.formatFlags = CharFormat96::FormatRecordEnd; });
    const CharFormat96 colour = with(CharFormat96::MaskColour, [](CharFormat96 &f) { f.colour = 0x0000FF; });
    const CharFormat96 opacity = with(CharFormat96::MaskOpacity, [](CharFormat96 &f) { f.opacity = 128; });
    const CharFormat96 size = with(CharFormat96::MaskSize, [](CharFormat96 &f) { f.fontSize = 13.5; });
    const CharFormat96 face = with(CharFormat96::MaskFace, [](CharFormat96 &f) { f.face[0] = u'A'; });
    // `runs` counts the final mark, which keeps its own format. "ab" plain and "cd" with a code
    // page make 3, as the mark goes back to plain; with the special piece first, the plain "cd"
    // and the mark share a run and make 2.
    const struct {
        const char *what;
        std::vector<Piece> pieces;
        size_t runs;
    } cases[] = {
        {"one format", {{u"plain text", kPlain}}, 1},
        {"one format set in two pieces", {{u"plain ", kPlain}, {u"text", kPlain}}, 1},
        {"the final mark keeps its own format", {{u"bold ", kBold}, {u"text", kBold}}, 2},
        {"effects", {{u"a", kBold}, {u"b", kItalic}, {u"c", kBold}}, 4},
        {"the code page alone", {{u"ab", kPlain}, {u"cd", codePage}}, 3},
        {"the record end alone", {{u"ab", recordEnd}, {u"cd", kPlain}}, 2},
        {"the colour alone", {{u"a", kPlain}, {u"b", colour}}, 3},
        {"the opacity alone", {{u"a", opacity}, {u"b", kPlain}}, 2},
        {"the size alone", {{u"a", kPlain}, {u"b", size}}, 3},
        {"the face alone", {{u"a", kPlain}, {u"b", face}}, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto item = templateItem(c.pieces);
        const TextContent content = ReadTextContent(item.get());
        std::map<int32_t, CharFormat96> expected;
        // The length takes in the final mark; "bold text" would otherwise have one run here, not
        // 2.
        for (int32_t i = 0; i < content.length; ++i) {
            CharFormat96 format;
            format.mask = 0xFFFFFFFF;
            ASSERT_EQ(item->GetCharFormat(i, 1, &format), S_OK);
            // Keys rise, so the map's last entry is the run in effect. A new one starts where any
            // byte of the answered format differs from it.
            if (expected.empty() || std::memcmp(&std::prev(expected.end())->second, &format, sizeof format) != 0)
                expected[i] = format;
        }
        EXPECT_EQ(content.runs.size(), c.runs);
        // The sizes must match before the loop: it stops at the end of `read` alone, and `want`
        // would run past its own end if it had fewer runs.
        ASSERT_EQ(content.runs.size(), expected.size());
        for (auto read = content.runs.cbegin(), want = expected.cbegin(); read != content.runs.cend(); ++read, ++want) {
            EXPECT_EQ(read->first, want->first);
            EXPECT_EQ(std::memcmp(&read->second, &want->second, sizeof(CharFormat96)), 0) << "run at " << read->first;
        }
    }
}

// The template's paragraphs are read at 0 and after each carriage return examined, the final mark's
// included, each as the item answers for that position.
TEST_F(RichTextFill, TheTemplateReadsEachParagraphAsTheItemAnswers)
{
    // The last key lies past the final mark: "a\rbc" has starts at 0 and 2, and its mark at 4
    // gives 5. An empty text still has its mark, hence 0 and 1.
    const struct {
        const char *what;
        std::u16string text;
        std::vector<std::pair<int32_t, int32_t>> alignments; // set at each position
        std::vector<int32_t> keys;
    } cases[] = {
        {"one paragraph", u"plain text", {{0, 1}}, {0, 11}},
        {"only the final mark", u"", {{0, 2}}, {0, 1}},
        {"two paragraphs", u"a\rbc", {{0, 2}, {2, 1}}, {0, 2, 5}},
        {"a text ending in a carriage return", u"ab\r", {{0, 1}, {3, 2}}, {0, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto item = templateItem(c.text);
        const auto paragraphs = as<IRichTextParagraphs>(item);
        for (const auto &[at, alignment] : c.alignments) {
            ParagraphFormat16 format;
            format.mask = ParagraphFormat16::MaskAlignment;
            format.alignment = alignment;
            ASSERT_EQ(paragraphs->SetFormat(at, 1, &format), S_OK);
        }
        const TextContent content = ReadTextContent(item.get());
        std::vector<int32_t> keys;
        for (const auto &[key, read] : content.paragraphs) {
            keys.push_back(key);
            // A fresh format with all mask bits set, so the item answers in full and the two
            // structures can be compared byte by byte.
            ParagraphFormat16 answered;
            answered.mask = -1;
            ASSERT_EQ(paragraphs->GetFormat(key, 1, &answered), S_OK);
            EXPECT_EQ(std::memcmp(&read, &answered, sizeof read), 0) << "paragraph at " << key;
        }
        EXPECT_EQ(keys, c.keys);
    }
}

TEST_F(RichTextFill, AMissingItemOrSourceIsAnError)
{
    FakeFieldSource source;
    const auto item = templateItem(u"x");
    // One argument is null at a time, so neither check can stand in for the other.
    EXPECT_THROW(FillRichTextItem(nullptr, &source), _com_error);
    EXPECT_THROW(FillRichTextItem(item.get(), nullptr), _com_error);
}

} // namespace
