/*
 * Finds field references, conditional sections and repeat sections in template text and answers
 * where their parts lie, building no tree. A nested section is parsed only to learn where it ends
 * and its result is dropped, so whoever expands a part has to parse that part again. Conditional
 * sections recurse into both kinds, repeat sections only into conditional ones, with depth growing
 * by one per level. Malformed text raises no error here: an unclosed section simply runs to the
 * end of the range.
 */
#include "render/composition/texttemplate.h"

#include "document/subjects/fieldtext.h"

namespace {

struct Name {
    CString text;
    bool quoted = false;
};

// One name at p: quoted when a double quote or "<" stands at p, else up to the stop character
// (consumed) or, without one, to a terminator.
Name readName(const CString &text, int &p, int end, char16_t stop)
{
    Name name;
    char16_t closing = 0;
    if (p < end && (text[p] == u'"' || text[p] == u'<')) {
        name.quoted = true;
        closing = text[p] == u'"' ? u'"' : u'>';
        ++p;
    }
    const int start = p;
    if (name.quoted) {
        while (p < end && text[p] != closing)
            ++p;
    } else if (stop) {
        while (p < end && text[p] != stop)
            ++p;
    } else {
        while (p < end && !IsFieldNameTerminator(text[p]))
            ++p;
    }
    name.text = text.Mid(start, p - start);
    // A closing quote or stop character is consumed, but a terminator is left at p, where
    // ParseTextFieldToken tests it for ":" or "(".
    if (p < end && (name.quoted || stop))
        ++p;
    return name;
}

bool opensNested(int depth)
{
    // Depth counts from 0, so a section at depth 62 still opens one at 63, and that one opens
    // none.
    return depth + 1 < kMaxSectionDepth;
}

// The position after the nested section at p, or p + 1 when too deep to be one.
int skipConditional(const CString &text, int p, int end, bool allowRepeats, int depth)
{
    if (!opensNested(depth))
        return p + 1;
    const ConditionalSection nested = ParseConditionalSection(text, p, end, allowRepeats, depth + 1);
    // Moving on by at least one position keeps the callers' loops from standing still.
    return nested.end > p ? nested.end : p + 1;
}

} // namespace

FieldReference ParseTextFieldToken(const CString &text, int p, int end, char16_t stop)
{
    FieldReference r;
    r.start = p;
    if (p < end && text[p] == u'?') {
        r.question = true;
        ++p;
        // After a "?" the name is plain.
        const int start = p;
        if (stop) {
            while (p < end && text[p] != stop)
                ++p;
        } else {
            while (p < end && !IsFieldNameTerminator(text[p]))
                ++p;
        }
        r.field = text.Mid(start, p - start);
        if (stop && p < end)
            ++p;
    } else {
        const Name first = readName(text, p, end, stop);
        r.field = first.text;
        r.quoted = first.quoted;
    }
    if (p < end && text[p] == u':') {
        ++p;
        const Name second = readName(text, p, end, stop);
        r.object = r.field;
        r.field = second.text;
        r.quoted = second.quoted;
    } else if (p < end && text[p] == u'(') {
        // The first "(" is consumed without joining the field, and the second stays outside the
        // reference.
        if (p + 1 < end && text[p + 1] == u'(') {
            ++p;
        } else {
            const int open = p;
            while (p < end && text[p] != u')')
                ++p;
            if (p < end)
                ++p;
            r.field += text.Mid(open, p - open);
        }
    }
    r.end = p;
    return r;
}

ConditionalSection ParseConditionalSection(const CString &text, int p, int end, bool allowRepeats, int depth)
{
    ConditionalSection c;
    c.start = c.end = p;
    if (p >= end || text[p] != u'{')
        return c;
    // The condition is scanned flat: a "{" in it opens nothing.
    int q = p + 1;
    while (q < end && text[q] != u'}' && text[q] != u'|')
        ++q;
    c.condition = text.Mid(p + 1, q - (p + 1));
    // Runs a part from q up to its end: a top-level "}", or also a "|" when barEnds.
    auto part = [&](bool barEnds) {
        while (q < end) {
            const char16_t ch = text[q];
            if (ch == u'}' || (barEnds && ch == u'|'))
                return;
            if (ch == u'{') {
                q = skipConditional(text, q, end, allowRepeats, depth);
            } else if (ch == u'[' && allowRepeats) {
                if (q + 1 < end && text[q + 1] == u'[') {
                    q += 2;
                } else if (opensNested(depth)) {
                    const RepeatSection nested = ParseRepeatSection(text, q, end, depth + 1);
                    q = nested.end > q ? nested.end : q + 1;
                } else {
                    ++q;
                }
            } else {
                ++q;
            }
        }
    };
    // Without a bar the then-part stays -1, while "{a|}" read from 0 gives an empty one with start
    // and end 3.
    if (q < end && text[q] == u'|') {
        c.thenStart = ++q;
        part(true);
        c.thenEnd = q;
        if (q < end && text[q] == u'|') {
            // A further bar is plain text from here: "{a|b|c|d}" read from 0 gives the then-part
            // [3, 4), the else-part [5, 8) and end 9.
            c.elseStart = ++q;
            part(false);
            c.elseEnd = q;
        }
    }
    c.end = q < end ? q + 1 : q;
    return c;
}

RepeatSection ParseRepeatSection(const CString &text, int p, int end, int depth)
{
    RepeatSection s;
    s.start = s.end = p;
    if (p >= end || text[p] != u'[')
        return s;
    int q = p + 1;
    s.bodyStart = q;
    while (q < end && text[q] != u']' && text[q] != u'|') {
        // A "]" or "|" inside a conditional section is passed over with it; repeats are refused
        // there, so a "[" in it is plain text.
        if (text[q] == u'{') {
            if (q + 1 < end && text[q + 1] == u'{')
                q += 2;
            else
                q = skipConditional(text, q, end, false, depth);
        } else {
            ++q;
        }
    }
    s.bodyEnd = q;
    if (q < end && text[q] == u'|') {
        s.separatorStart = ++q;
        // The separator is scanned flat, so a "]" within braces ends it too.
        while (q < end && text[q] != u']')
            ++q;
        s.separatorEnd = q;
    }
    s.end = q < end ? q + 1 : q;
    return s;
}
