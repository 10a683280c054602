#pragma once
// The syntax of template text in rich text items: field references ("@name", "@object:name",
// "@name(x)"), style references ("^name^"), conditional sections ("{condition|then}" and
// "{condition|then|else}") and repeat sections ("[body]" and "[body|separator]"). Positions are
// UTF-16 units of the template; a part that is absent has start and end -1.
//
// Sections nest, and each level is a level of recursion, so templates from other studios' files
// could exhaust the stack: past kMaxSectionDepth levels a "{" or "[" is ordinary text, the same in
// every parser and in the expansion of a text item.
#include "platform/text/cstring.h"

// The deepest nesting of sections that is read as sections.
constexpr int kMaxSectionDepth = 64;

struct FieldReference {
    int start = 0;
    int end = 0; // the first position after the reference; end <= start: no reference
    CString object;
    CString field;
    bool question = false;
    bool quoted = false;
};

struct ConditionalSection {
    int start = 0;
    int end = 0;
    CString condition;
    int thenStart = -1, thenEnd = -1;
    int elseStart = -1, elseEnd = -1;
};

struct RepeatSection {
    int start = 0;
    int end = 0;
    int bodyStart = -1, bodyEnd = -1;
    int separatorStart = -1, separatorEnd = -1;
};

// The reference whose name starts at p (after its "@" or "^"), read up to end. A "?" at p marks the
// question flag; a double quote or "<" at p itself quotes the name up to its closing character;
// otherwise a name runs to the stop character (when not 0; consumed) or to the first field-name
// terminator. A ":" then brings a second name, read the same way: the first becomes the object and
// the quoted flag is the second's. A "(" instead appends "(", the text up to ")" and the ")" to the
// field, except that "((" ends the reference after the first "(".
FieldReference ParseTextFieldToken(const CString &text, int p, int end, char16_t stop);

// The section at p ("{" there, else an empty section at p): its condition up to the first "|" or
// "}", its then-part up to the first top-level "|" or "}", and after a "|" its else-part up to the
// first top-level "}". Nested sections are skipped whole (repeat sections only with allowRepeats,
// "[[" then being two characters). end is after the closing "}", or where the text ended. depth
// is the number of sections around this one.
ConditionalSection ParseConditionalSection(const CString &text, int p, int end, bool allowRepeats, int depth = 0);

// The section at p ("[" there, else an empty section at p): its body up to the first "]" or "|",
// skipping conditional sections inside ("{{" being two characters), then after a "|" the
// separator up to the next "]". end is after the "]", or where the text ended.
RepeatSection ParseRepeatSection(const CString &text, int p, int end, int depth = 0);
