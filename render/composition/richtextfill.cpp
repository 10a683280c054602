/*
 * Fills a rich text item from the template that is its own text. FillRichTextItem reads text and
 * formats into a TextContent, empties the item and has RebuildTextItem write it anew;
 * ExpandTextItemTemplate walks the template, calling itself for sections, and appends literal text
 * and field values in order. The TextContent is shared by all these steps: it also remembers the
 * formats last given to the item and takes in the runs that style tokens add. It therefore belongs
 * to one item and one rebuild at a time.
 */
#include "render/composition/richtextfill.h"

#include "document/subjects/fieldtext.h"
#include "document/subjects/infosource.h"
#include "foundation/text/md5.h"
#include "platform/com/bstr.h"
#include "platform/com/comerror.h"
#include "render/devices/componentcalls.h"
#include "render/digests/digestfeed.h"
#include "render/composition/texttemplate.h"
#include "render/composition/textstyle.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

using rendercalls::QueryOptional;

constexpr char16_t kCarriageReturn = u'\r';
constexpr LONG kAllFields = -1;
constexpr LONG kToTheEnd = -1; // a range's count reaching to the end, final mark included
constexpr uint16_t kAnsiCodePage = 1252;
constexpr int kTextKind = 0;
constexpr LONG kMultipleSource = 1;
constexpr int kFaceUnits = 31;
const char16_t kRowBreak[] = u"\r\n";

template <class T> T &required(T *object)
{
    if (!object)
        RaiseComError(E_POINTER);
    return *object;
}

LONG lengthOf(IRichText &item)
{
    LONG length = 0;
    ComCheck(item.GetTextLength(&length));
    return length;
}

void insert(IRichText &item, const CString &text)
{
    ComCheck(item.InsertText(text.GetString(), text.GetLength()));
}

ComPtr<IRichTextParagraphs> paragraphsOf(IRichText &item)
{
    ComPtr<IRichTextParagraphs> paragraphs;
    ComCheck(ComPtr<IRichText>(&item).query(paragraphs));
    return paragraphs;
}

// Text goes in at the item's end, so the paragraph being written is its last one (a template
// position can lie beyond the item's text). A paragraph split off by an inserted carriage return
// keeps its format, so a format already given is not given again.
void setParagraph(const TextContent &t, IRichText &item, const ParagraphFormat16 &format)
{
    // The whole struct is compared, mask included, so two formats that differ only in their masks
    // are written separately.
    if (t.paragraphWritten && std::memcmp(&*t.paragraphWritten, &format, sizeof format) == 0)
        return;
    // The length counts the final mark, so the length less one is a position in the last
    // paragraph: an item holding AB and its mark has length 3, and position 2 is used.
    ComCheck(paragraphsOf(item)->SetFormat(lengthOf(item) - 1, 1, &format));
    t.paragraphWritten = format;
}

void setInsertion(const TextContent &t, IRichText &item, const CharFormat96 &format)
{
    if (t.insertionWritten && std::memcmp(&*t.insertionWritten, &format, sizeof format) == 0)
        return;
    ComCheck(item.SetInsertionFormat(&format));
    t.insertionWritten = format;
}

// Marks the last character the item gained since it had `before` characters, when it gained any.
void markEndOfWritten(IRichText &item, LONG before)
{
    // The final mark is the last position, so the last written character is one before it: an
    // emptied item has length 1, writing AB makes it 3, and position 1, the B, is marked.
    const LONG after = lengthOf(item);
    if (after > before && after - 2 >= 0)
        MarkRecordEnd(&item, after - 2);
}

// Writes the section once per record. Within a row the order is header, body, separator, body and
// so on; a row break writes the trailer and a line break, and the next record opens a new row.
// Headers, trailers and line breaks have no place in the template, so they go in with whatever
// insertion format was set last.
void writeRepeat(TextContent &t, IRichText &item, CInfoSource &source, const RepeatSection &s, int depth)
{
    source.Rewind();
    bool rowHasRecords = false;
    while (source.NextRecord()) {
        if (source.IsRowBreak()) {
            // A row without records gets neither header nor trailer, only the line break.
            if (rowHasRecords) {
                const CString trailer = source.GetRowTrailer();
                if (!trailer.IsEmpty())
                    insert(item, trailer);
            }
            insert(item, CString(kRowBreak));
            rowHasRecords = false;
            continue;
        }
        if (rowHasRecords) {
            // The separator is copied as it stands; tokens inside it are not expanded.
            if (s.separatorStart >= 0)
                CopyTextRange(t, &item, s.separatorStart, s.separatorEnd);
        } else {
            const CString header = source.GetRowHeader();
            if (!header.IsEmpty())
                insert(item, header);
            rowHasRecords = true;
        }
        const LONG before = lengthOf(item);
        // Repeats are not allowed inside the body, so a square bracket there is ordinary text and
        // the source's records are not walked a second time within the walk.
        ExpandTextItemTemplate(t, &item, &source, s.bodyStart, s.bodyEnd, false, depth + 1);
        markEndOfWritten(item, before);
    }
    source.EndRecords();
}

} // namespace

// Gives the format of the last paragraph that starts at or before the position: with paragraphs at
// 0, 6 and 14, position 9 gets the one at 6. The map must not be empty, which ReadTextContent
// ensures.
const ParagraphFormat16 &TextContent::ParagraphAt(int32_t position) const
{
    auto it = paragraphs.upper_bound(position);
    return it == paragraphs.begin() ? it->second : std::prev(it)->second;
}

// Finds the run as ParagraphAt finds the paragraph, but the map may be empty, and the result is
// then null. The pointer leads into the map, where ApplyTextStyle may later overwrite the run.
const CharFormat96 *TextContent::RunAt(int32_t position) const
{
    if (runs.empty())
        return nullptr;
    auto it = runs.upper_bound(position);
    return it == runs.begin() ? &it->second : &std::prev(it)->second;
}

void FillRichTextItem(IRichText *item, CInfoSource *source)
{
    IRichText &text = required(item);
    required(source);
    TextContent templateText = ReadTextContent(item);
    // The template must be read before this. Everything but the final mark is removed, and the
    // caret goes to the start so that the new text lands before that mark.
    ComCheck(text.DeleteRange(0, templateText.length - 1));
    ComCheck(text.SetCaret(0));
    RebuildTextItem(templateText, item, source);
}

TextContent ReadTextContent(IRichText *item)
{
    IRichText &rich = required(item);
    TextContent content;
    BSTR raw = nullptr;
    ComCheck(rich.GetText(0, kToTheEnd, &raw));
    content.length = LONG(SysStringLen(raw));
    content.text = BstrToCString(raw);
    SysFreeString(raw);

    // A read of the whole text keeps in its mask only the fields no character differs in: with every
    // field kept, the text is one run in the first character's format and needs no enumeration.
    if (content.length > 0) {
        CharFormat96 whole;
        whole.mask = uint32_t(kAllFields);
        ComCheck(rich.GetCharFormat(0, content.length, &whole));
        if (whole.mask == kCharFormatAll)
            content.runs.emplace(0, whole);
    }
    ComPtr<IRichTextRunEnum> runs;
    if (content.runs.empty()) {
        ComCheck(rich.EnumRuns(0, content.length, kAllFields, runs.put()));
        required(runs.get());
    }
    // When the whole text turned out to be one run, the enumerator is null and this loop is
    // skipped.
    while (runs) {
        TextRunSpan span{};
        ULONG fetched = 0;
        const HRESULT hr = runs->Next(1, &span, &fetched);
        ComCheck(hr);
        if (hr != S_OK || fetched != 1)
            break;
        CharFormat96 format;
        format.mask = uint32_t(kAllFields);
        // One character is enough, as all characters of a run share its format.
        ComCheck(rich.GetCharFormat(span.start, 1, &format));
        content.runs[span.start] = format;
    }

    const ComPtr<IRichTextParagraphs> paragraphs = paragraphsOf(rich);
    auto readParagraph = [&](int32_t position) {
        ParagraphFormat16 format;
        format.mask = kAllFields;
        ComCheck(paragraphs->GetFormat(position, 1, &format));
        content.paragraphs.emplace_hint(content.paragraphs.end(), position, format); // in rising order
    };
    // The first paragraph is read even for an empty text, so the map has at least one entry.
    readParagraph(0);
    const int length = content.text.GetLength();
    // Each carriage return starts a paragraph at the next position. A text of AB and its mark
    // gives the keys 0 and 3, the second a copy of the first; A, mark, B, mark gives 0, 2 and 4,
    // each read from the item.
    for (int i = 0; i < length; ++i) {
        if (content.text[i] != kCarriageReturn)
            continue;
        // After the final mark of a text of one paragraph the item answers that paragraph again.
        if (i + 1 == content.length && content.paragraphs.size() == 1)
            content.paragraphs.emplace_hint(content.paragraphs.end(), i + 1, content.paragraphs.begin()->second);
        else
            readParagraph(i + 1);
        ++i; // the character after the carriage return is not examined
    }
    return content;
}

// Expects an item that has been emptied with its caret at the start; formats it was given earlier
// are not looked up.
void RebuildTextItem(TextContent &templateText, IRichText *item, CInfoSource *source)
{
    required(item);
    const bool multiple = required(source).IsMultiple();
    // The emptied item's one paragraph is the template's first, format and all.
    templateText.paragraphWritten = templateText.paragraphs.begin()->second;
    // Nothing is known of the item's insertion format yet, so the first one must be written
    // whatever it is.
    templateText.insertionWritten.reset();
    // The end leaves out the template's final mark, since the emptied item still has its own: Hi
    // and its mark have length 3, and positions 0 and 1 are expanded.
    ExpandTextItemTemplate(templateText, item, source, 0, templateText.length - 1, multiple);
    const ComPtr<IRichText> held(item);
    if (multiple)
        if (const auto options = QueryOptional<ITextItemOptions>(held))
            ComCheck(options->SetMultipleSourceOption(kMultipleSource));
    // This comes last because the digest covers the written text and the runs that style tokens
    // added on the way.
    SetFilledTextIdentity(templateText, item);
}

// Derives the new identity from the old one, the text now in the item, and the template's
// paragraph and run formats, so that different fillings of one template can be told apart. An item
// without IImageIdentity is left as it is.
void SetFilledTextIdentity(const TextContent &templateText, IRichText *item)
{
    const ComPtr<IRichText> held(item);
    const auto identity = QueryOptional<IImageIdentity>(held);
    if (!identity)
        return;
    BYTE old[kImageIdentityBytes];
    ComCheck(rendercalls::Required(QueryOptional<IImage>(held)).GetIdentity(old));
    // Only the written text counts, so only the text is read back.
    BSTR written = nullptr;
    ComCheck(item->GetText(0, kToTheEnd, &written));
    const size_t units = SysStringLen(written);
    constexpr size_t kKeyBytes = sizeof(int32_t);
    DigestFeed feed;
    // Room for the old identity, two bytes per text unit, the two counts, and a key and a format
    // per entry.
    feed.Reserve(sizeof old + 2 * units + 2 * kKeyBytes +
                 templateText.paragraphs.size() * (kKeyBytes + sizeof(ParagraphFormat16)) +
                 templateText.runs.size() * (kKeyBytes + sizeof(CharFormat96)));
    feed.Bytes(old, sizeof old);
    feed.Units(written, units);
    SysFreeString(written);
    // The count goes before the entries, so the end of the paragraphs and the start of the runs
    // are fixed in the digest.
    feed.Int32(int32_t(templateText.paragraphs.size()));
    for (const auto &[key, format] : templateText.paragraphs) {
        feed.Int32(key);
        feed.Bytes(&format, sizeof format);
    }
    feed.Int32(int32_t(templateText.runs.size()));
    for (const auto &[key, format] : templateText.runs) {
        feed.Int32(key);
        feed.Bytes(&format, sizeof format);
    }
    uint8_t digest[kImageIdentityBytes];
    feed.DigestInto(digest);
    ComCheck(identity->SetIdentity(digest));
}

// Expands the template from start up to but not including end, appending to the item. Plain
// characters gather in a pending run that is copied in one go; each marker first flushes that run,
// as its own output must come after the text before it. Sections are expanded by a call for their
// inner range with the depth raised by one.
void ExpandTextItemTemplate(TextContent &t, IRichText *item, CInfoSource *source, int32_t start, int32_t end,
                            bool allowRepeats, int depth)
{
    IRichText &rich = required(item);
    CInfoSource &from = required(source);
    const CString &text = t.text;
    end = std::min<int32_t>(end, text.GetLength());
    int32_t ps = -1, pe = -1; // the pending literal run
    auto flush = [&] {
        if (ps >= 0)
            CopyTextRange(t, item, ps, pe);
        ps = pe = -1;
    };
    auto extend = [&](int32_t p) {
        if (ps < 0)
            ps = p;
        pe = p + 1;
    };
    // At the depth limit brackets and braces are ordinary text, which bounds the recursion.
    const bool sectionsOpen = depth < kMaxSectionDepth;
    int32_t p = start;
    while (p < end) {
        const char16_t ch = text[p];
        if (ch == u'@' || ch == u'^') {
            flush();
            // A doubled marker stands for itself. For a@@b, the a is flushed, the second @ opens a
            // new pending run, and the walk goes on at b, so the item receives a@b.
            if (p + 1 < end && text[p + 1] == ch) {
                extend(p + 1);
                p += 2;
                continue;
            }
            const bool style = ch == u'^';
            const FieldReference r = ParseTextFieldToken(text, p + 1, end, style ? u'^' : 0);
            // Without a token after it the marker is passed over and not written.
            if (r.end <= r.start) {
                ++p;
                continue;
            }
            if (!r.field.IsEmpty()) {
                const UINT32 flags = (r.quoted ? kFieldQuoted : 0) | (r.question ? kFieldQuestion : 0);
                Variant value;
                const bool found =
                    from.GetValue(r.object.IsEmpty() ? nullptr : &r.object, r.field, flags, &value, kTextKind);
                // Only a string is written as text; a style accepts any value that is not empty. A
                // field that is not found writes nothing, and its token is still consumed.
                if (found && !style && value.vt == VT_BSTR)
                    InsertFieldValue(t, item, p, value);
                else if (found && style && !value.isEmpty())
                    ApplyTextStyle(t, item, p, value);
            }
            p = r.end;
        } else if (ch == u'[' && allowRepeats && sectionsOpen) {
            // This branch needs a source with multiple records, since allowRepeats starts as that;
            // otherwise the bracket is copied like any character.
            flush();
            if (p + 1 < end && text[p + 1] == u'[') {
                extend(p + 1);
                p += 2;
                continue;
            }
            const RepeatSection s = ParseRepeatSection(text, p, end, depth);
            writeRepeat(t, rich, from, s, depth);
            p = s.end;
        } else if (ch == u'{' && sectionsOpen) {
            flush();
            if (p + 1 < end && text[p + 1] == u'{') {
                extend(p + 1);
                p += 2;
                continue;
            }
            const ConditionalSection c = ParseConditionalSection(text, p, end, allowRepeats, depth);
            // Only a section with a non-empty first part is treated as one. Otherwise the brace is
            // copied as text and the characters after it are read as ordinary template.
            if (c.end > c.start && c.thenEnd > c.thenStart) {
                // The condition is expanded to text, and any text at all chooses the first part.
                const bool chosen = !ExpandFieldText(from, c.condition).IsEmpty();
                const LONG before = lengthOf(rich);
                ExpandTextItemTemplate(t, item, source, chosen ? c.thenStart : c.elseStart,
                                       chosen ? c.thenEnd : c.elseEnd, allowRepeats, depth + 1);
                markEndOfWritten(rich, before);
                p = c.end;
            } else {
                extend(p);
                ++p;
            }
        } else {
            extend(p);
            ++p;
        }
    }
    // Text after the last marker is still pending here.
    flush();
}

// Copies template text literally, cut wherever a run or a paragraph starts. With runs at 0 and 5
// and a paragraph at 3, copying 1 to 8 inserts 1 to 3, then 3 to 5 in the new paragraph's format,
// then 5 to 8 in the second run's format.
void CopyTextRange(const TextContent &t, IRichText *item, int32_t start, int32_t end)
{
    IRichText &rich = required(item);
    if (start >= end)
        return;
    setParagraph(t, rich, t.ParagraphAt(start));
    // Steps back to the run that contains the start, as the range often begins in the middle of
    // one.
    auto run = t.runs.upper_bound(start);
    if (run != t.runs.begin())
        --run;
    // Paragraphs that start inside the range get their own formats too, not the first one's.
    auto paragraph = t.paragraphs.upper_bound(start);
    int32_t f = start;
    while (f < end) {
        if (run != t.runs.end() && f >= run->first) {
            setInsertion(t, rich, run->second);
            ++run;
        }
        int32_t i = end;
        if (run != t.runs.end())
            i = std::min(i, run->first);
        if (paragraph != t.paragraphs.end())
            i = std::min(i, paragraph->first);
        // At least one character goes in on each turn, so the loop must end.
        i = std::max(i, f + 1);
        ComCheck(rich.InsertText(t.text.GetString() + f, i - f));
        f = i;
        if (paragraph != t.paragraphs.end() && f >= paragraph->first) {
            // A paragraph that starts exactly at the end is not part of this copy; the next write
            // sets its format from its own position.
            if (f < end)
                setParagraph(t, rich, paragraph->second);
            ++paragraph;
        }
    }
}

// The value takes the format of the run its marker stands in, with the code page replaced. The
// change is made on a copy, so literal text after the token returns to the run's own format.
void InsertFieldValue(const TextContent &t, IRichText *item, int32_t p, const VARIANT &value)
{
    IRichText &rich = required(item);
    setParagraph(t, rich, t.ParagraphAt(p));
    CharFormat96 format;
    if (const CharFormat96 *run = t.RunAt(p))
        format = *run;
    format.mask |= CharFormat96::MaskCodePage;
    format.codePage = kAnsiCodePage;
    setInsertion(t, rich, format);
    // The length is the string's own, so a zero character inside the value does not cut it short.
    if (value.vt == VT_BSTR)
        ComCheck(rich.InsertText(value.bstrVal, LONG(SysStringLen(value.bstrVal))));
}

// Writes no text: the style becomes a run of the template at the token's position, which later
// copies pick up. With runs at 0 and 20 and a style at 8, text from 8 to 19 takes the new format
// and text from 20 on is as before.
void ApplyTextStyle(TextContent &t, IRichText *item, int32_t p, const VARIANT &value)
{
    IRichText &rich = required(item);
    setParagraph(t, rich, t.ParagraphAt(p));
    CharFormat96 format;
    if (const CharFormat96 *run = t.RunAt(p))
        format = *run;
    const TextStyle style = ParseTextStyleValue(value);
    // No run is added for a value that sets nothing, so the text after it stays in its present
    // run.
    if (!style.any)
        return;
    if (style.hasColour) {
        format.mask |= CharFormat96::MaskColour;
        format.colour = style.colour;
    }
    if (style.hasStyleNumber) {
        format.mask |= CharFormat96::MaskOpacity;
        format.opacity = style.styleNumber;
    }
    if (style.hasFace) {
        format.mask |= CharFormat96::MaskFace;
        // The field is cleared first, so a shorter name keeps nothing of the longer one it
        // replaces.
        std::fill(std::begin(format.face), std::end(format.face), 0);
        const int units = std::min(style.face.GetLength(), kFaceUnits);
        std::copy(style.face.GetString(), style.face.GetString() + units, format.face);
    }
    const struct {
        int32_t setting;
        uint32_t mask;
        uint32_t effect;
    } effects[] = {
        {style.bold, CharFormat96::MaskBold, CharFormat96::EffectBold},
        {style.italic, CharFormat96::MaskItalic, CharFormat96::EffectItalic},
        {style.underline, CharFormat96::MaskUnderline, CharFormat96::EffectUnderline},
        {style.strikeout, CharFormat96::MaskStrikeout, CharFormat96::EffectStrikeout},
    };
    // Zero leaves an effect as the run has it, a positive setting turns it on and a negative one
    // off. The mask bit is set for off as well, since without it the cleared effect would not
    // count as given.
    for (const auto &e : effects) {
        if (e.setting == 0)
            continue;
        format.mask |= e.mask;
        format.effects = e.setting > 0 ? format.effects | e.effect : format.effects & ~e.effect;
    }
    t.runs[p] = format;
}

// Adds the record end flag to one character. Its present format is read first and written back
// with the flag added, so flags it already has are kept.
void MarkRecordEnd(IRichText *item, int32_t position)
{
    IRichText &rich = required(item);
    CharFormat96 format;
    format.mask = uint32_t(kAllFields);
    ComCheck(rich.GetCharFormat(position, 1, &format));
    format.mask |= CharFormat96::MaskFormatFlags;
    format.formatFlags |= CharFormat96::FormatRecordEnd;
    ComCheck(rich.SetCharFormat(position, 1, &format));
}
