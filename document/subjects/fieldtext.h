#pragma once
// Field text: template text in which "@name" or "@object:name" names a field that an info source
// answers. A name is plain (up to a terminator), after an optional "?", or quoted in double quotes
// or "<" ">"; "@@" is one "@". ExpandFieldText fills a text, GetFieldValue finds the value (usually
// a picture) that a text names, and ReadFieldToken reads one name.
#include "document/subjects/infosource.h"
#include "platform/text/cstring.h"
#include "platform/com/variant.h"

// Flags of a field request that tell how the name was written.
constexpr UINT32 kFieldQuoted = 0x01;
constexpr UINT32 kFieldQuestion = 0x02;
// Passed through by GetFieldValue to the loading of picture files.
constexpr UINT32 kFieldPassThrough = 0x10;

struct FieldToken {
    CString text;
    bool question = false; // written with a leading "?"
    bool quoted = false;   // written between double quotes or between "<" and ">"
    UINT32 flags() const { return (quoted ? kFieldQuoted : 0) | (question ? kFieldQuestion : 0); }
};

// Whether the character ends a plain name: space ! ~ @ # $ % ^ & ( ) [ ] { } \ | : ; , . < > ? / +
// CR LF.
bool IsFieldNameTerminator(char16_t ch);

// Reads one name at `position` of `text` and moves the position past it. A plain name runs up to the
// first terminator (left for the caller to read) or the end; a quoted one up to its closing character, which is
// consumed when present.
FieldToken ReadFieldToken(const CString &text, int &position);

// The text with every reference replaced by the text value `source` gives it (GetValue, kind 0).
// A reference that is not found, or whose value is not a string, gives nothing; an "@" ending the
// text is dropped. The source's exceptions pass on.
CString ExpandFieldText(CInfoSource &source, const CString &text);

// The value a text names, asked through GetItemValue with kind 1 and `properties`; `passThrough`
// adds flag 0x10. A null text asks the empty field name. Otherwise the whole text after a leading
// "@" is asked first (a found value counts only as VT_UNKNOWN or VT_EMPTY, and ends the search);
// then the text read as a reference (an unquoted first name followed by ":" is the qualifier).
// Empty when nothing answers, or for a text that is only "@".
Variant GetFieldValue(CInfoSource &source, const CString *text, bool passThrough, const ItemProperties *properties);
