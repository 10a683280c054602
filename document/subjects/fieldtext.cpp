/*
 * Fills template texts with values from an info source, or finds the single value that a text
 * names. Both ways read names through ReadFieldToken, which moves a position held by the caller,
 * and let FieldRequest turn one or two names into qualifier, field and flags. The source is then
 * asked with these. ExpandFieldText goes through the whole text and keeps only string values,
 * while GetFieldValue reads at most one reference and returns the value itself. No state is kept
 * between calls.
 */
#include "document/subjects/fieldtext.h"

#include "platform/com/bstr.h"

#include <array>

namespace {

// The qualifier and field of a reference whose names were read: with a second name the first is
// the qualifier (an empty one stays a non-null empty text), else there is none.
struct FieldRequest {
    CString object;
    bool hasObject = false;
    CString field;
    UINT32 flags = 0;

    // "@a:b" asks for field b of object a. "@a:" has an empty second name, so a becomes the field
    // and there is no qualifier. Only the field name's flags are kept, not those of the qualifier.
    FieldRequest(const FieldToken &first, const FieldToken &second)
    {
        if (!second.text.IsEmpty()) {
            object = first.text;
            hasObject = true;
            field = second.text;
            flags = second.flags();
        } else {
            field = first.text;
            flags = first.flags();
        }
    }
    // Points into this object, so the request must live until the source has answered. Null means
    // no qualifier was written, whereas "@:b" gives a pointer to an empty text.
    const CString *qualifier() const { return hasObject ? &object : nullptr; }
};

constexpr char16_t kFieldNameTerminators[] = u" !~@#$%^&()[]{}\\|:;,.<>?/+\r\n";
constexpr int kAsciiCharacters = 128;

// Which ASCII characters end a plain name (all terminators are ASCII): names are read a character
// at a time, so this is a look-up rather than a search.
constexpr std::array<bool, kAsciiCharacters> kEndsFieldName = [] {
    std::array<bool, kAsciiCharacters> ends{};
    for (const char16_t ch : kFieldNameTerminators)
        if (ch != 0)
            ends[ch] = true;
    return ends;
}();

} // namespace

bool IsFieldNameTerminator(char16_t ch)
{
    // The range test has to come first, as it keeps larger characters from indexing past the
    // table. They never end a name.
    return ch < kAsciiCharacters && kEndsFieldName[ch];
}

FieldToken ReadFieldToken(const CString &text, int &position)
{
    FieldToken token;
    const int length = text.GetLength();
    // The question mark counts only before an opening quote; inside the quotes it is part of the
    // name.
    if (position < length && text[position] == u'?') {
        token.question = true;
        ++position;
    }
    char16_t closing = 0;
    if (position < length && (text[position] == u'"' || text[position] == u'<')) {
        token.quoted = true;
        closing = text[position] == u'"' ? u'"' : u'>';
        ++position;
    }
    const int start = position;
    // Within quotes only the closing character stops the name, so spaces and colons can be part of
    // it. Without a closing character the name runs to the end of the text.
    while (position < length && (token.quoted ? text[position] != closing : !IsFieldNameTerminator(text[position])))
        ++position;
    token.text = text.Mid(start, position - start);
    if (token.quoted && position < length)
        ++position;
    return token;
}

CString ExpandFieldText(CInfoSource &source, const CString &text)
{
    // A text without a field mark is its own expansion, shared rather than built a unit at a time.
    if (text.Find(u'@') < 0)
        return text;
    CString result;
    const int length = text.GetLength();
    int position = 0;
    while (position < length) {
        const char16_t ch = text[position++];
        if (ch != u'@') {
            result += ch;
            continue;
        }
        if (position == length)
            break;
        if (text[position] == u'@') {
            result += u'@';
            ++position;
            continue;
        }
        const FieldToken first = ReadFieldToken(text, position);
        FieldToken second;
        if (position < length && text[position] == u':') {
            ++position;
            second = ReadFieldToken(text, position);
        }
        // Nothing was named, so the "@" is dropped and the character that stopped the reading is
        // copied on the next pass: "a@ b" becomes "a b".
        if (first.text.IsEmpty() && second.text.IsEmpty())
            continue;
        const FieldRequest request(first, second);
        Variant value;
        if (source.GetValue(request.qualifier(), request.field, request.flags, &value, 0) && value.vt == VT_BSTR)
            result += BstrToCString(value.bstrVal);
    }
    return result;
}

Variant GetFieldValue(CInfoSource &source, const CString *text, bool passThrough, const ItemProperties *properties)
{
    const UINT32 baseFlags = passThrough ? kFieldPassThrough : 0;
    Variant value;
    if (!text) {
        if (!source.GetItemValue(properties, nullptr, CString(), baseFlags, &value, 1))
            value.clear();
        return value;
    }
    int position = text->GetLength() > 0 && (*text)[0] == u'@' ? 1 : 0;
    if (position == 1 && text->GetLength() == 1)
        return value;
    // Asking for the unsplit text first lets a name such as "a.b" reach the source whole; read as
    // a plain name it would end at the dot. `position` is not moved, so the second reading starts
    // at the same place.
    if (source.GetItemValue(properties, nullptr, text->Mid(position), baseFlags, &value, 1)) {
        if (value.vt != VT_UNKNOWN && value.vt != VT_EMPTY)
            value.clear();
        return value;
    }
    // Removes whatever the first request may have left behind before the value is used again.
    value.clear();
    const FieldToken first = ReadFieldToken(*text, position);
    FieldToken second;
    // A quoted first name is never a qualifier here, although ExpandFieldText accepts one. Text
    // after the reference is ignored.
    if (!first.quoted && position < text->GetLength() && (*text)[position] == u':') {
        ++position;
        second = ReadFieldToken(*text, position);
    }
    const FieldRequest request(first, second);
    if (!source.GetItemValue(properties, request.qualifier(), request.field, request.flags | baseFlags, &value, 1))
        value.clear();
    return value;
}
