#pragma once
// Filling a design's rich text item from an info source. The item's own text is the template: its
// runs of character formats and its paragraphs are read first, the item is emptied, and the
// template is written back piece by piece in its own formats, with field references replaced by
// the source's values, style references changing the formats of the template text after them,
// conditional sections choosing one of two texts and repeat sections written once per record of a
// source of several records (texttemplate.h gives the syntax). Afterwards the item gets a new
// identity computed from what it now shows, so caches keyed on identities see the change.
//
// Text is always inserted at the item's end. Every operation raises a failing call's COM error and
// lets the source's exceptions pass; a missing item or source raises the COM error E_POINTER.
#include "imaging/include/hvz/records.h"
#include "imaging/include/hvz/textitem.h"
#include "platform/text/cstring.h"
#include "platform/com/variant.h"

#include <map>
#include <optional>

class CInfoSource;

// The template read from an item. The format in effect at a position is the entry with the largest
// key not above it (the first entry when none is).
struct TextContent {
    int32_t length = 0; // characters, the final paragraph mark included
    CString text;
    std::map<int32_t, ParagraphFormat16> paragraphs; // by paragraph start; always has key 0
    std::map<int32_t, CharFormat96> runs;            // by run start
    // The paragraph format last given to the item this template is being written into, so that an
    // unchanged one is not given again; RebuildTextItem starts it at the first paragraph's.
    mutable std::optional<ParagraphFormat16> paragraphWritten;
    // Likewise the insertion format last given to that item: giving the same one again changes
    // nothing, so it is not given again.
    mutable std::optional<CharFormat96> insertionWritten;

    const ParagraphFormat16 &ParagraphAt(int32_t position) const;
    // Null when there are no runs.
    const CharFormat96 *RunAt(int32_t position) const;
};

// Reads the item's template, empties the item and rebuilds it from the source.
void FillRichTextItem(IRichText *item, CInfoSource *source);

// The item's text, its runs (IRichText::EnumRuns, each run's format read with mask -1) and its
// paragraph formats (at 0 and after each carriage return).
TextContent ReadTextContent(IRichText *item);

// Writes the template, all but its final paragraph mark, into the item it was read from, emptied
// but for that mark, whose paragraph keeps the first paragraph's format (repeat sections
// only when the source is multiple, which then also sets the item's multiple-source option), then
// gives the item its new identity when it answers IImageIdentity: the MD5 digest of the old
// identity, the written text (UTF-16LE, final mark included), and the template's paragraph and run
// maps (each its count, then each key as int32 with its record as stored) after style references
// changed them.
void RebuildTextItem(TextContent &templateText, IRichText *item, CInfoSource *source);
// That identity, given to a filled item that answers IImageIdentity (nothing for one that does not).
void SetFilledTextIdentity(const TextContent &templateText, IRichText *item);

// Writes the template range [start, end) at the item's end, expanding references and sections;
// depth is the number of sections around the range (texttemplate.h).
void ExpandTextItemTemplate(TextContent &templateText, IRichText *item, CInfoSource *source, int32_t start, int32_t end,
                            bool allowRepeats, int depth = 0);

// Writes the template text [start, end) at the item's end, each piece in the character format and
// each paragraph in the paragraph format the template gives it.
void CopyTextRange(const TextContent &templateText, IRichText *item, int32_t start, int32_t end);

// Writes value's text at the item's end in the format in effect at template position p, its code
// page the system's ANSI code page (1252).
void InsertFieldValue(const TextContent &templateText, IRichText *item, int32_t p, const VARIANT &value);

// Changes the template's run at p by the style text (textstyle.h) and stores it
// under p, so that the style applies from p to the next run start of the template. A face longer
// than 31 units is cut to 31.
void ApplyTextStyle(TextContent &templateText, IRichText *item, int32_t p, const VARIANT &value);

// Sets format flag bit 0 on the item's character at position.
void MarkRecordEnd(IRichText *item, int32_t position);
