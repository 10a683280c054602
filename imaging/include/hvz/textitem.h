#pragma once
// The rich text item (CLSID_TextItem): UTF-16 text in runs of character formats (CharFormat96) and
// paragraphs with their formats (ParagraphFormat16), an editing state (caret, selection, insertion
// format) and the parameters its layout reads. The text always ends with one paragraph mark
// (a carriage return, 13) that nothing deletes; lengths count it and positions are UTF-16 units, so
// the last caret position is length - 1. A paragraph starts at 0 and after every carriage return.
//
// The item lays its text out and draws it (IImage::Draw) through the layout operations of ITextItem,
// ITextItemLines and IRichText, described before ITextItem.
//
// The item is a design item (IImage) and raises IImageEvents::OnChanged through its own connection
// point, and on every document holding it, after each change of its text, formats or parameters;
// caret and selection moves are not changes. It answers IDispatch only to be held (no method of it is
// offered) and keeps itself through IPersistStream (the stored form is described there).
#include "imaging/include/hvz/image.h"
#include "platform/com/bstr.h"
#include "platform/com/persist.h"
#include "platform/com/taskmem.h"

// The id of IDispatch, which the platform carries as IUnknown (platform/com/variant.h).
inline constexpr IID IID_IDispatch = GuidLiteral("00020400-0000-0000-C000-000000000046");

// All fields of a CharFormat96, as a mask: what a read with mask -1 gives back.
constexpr uint32_t kCharFormatAll = CharFormat96::MaskSize | CharFormat96::MaskBold | CharFormat96::MaskItalic |
                                    CharFormat96::MaskUnderline | CharFormat96::MaskStrikeout |
                                    CharFormat96::MaskColour | CharFormat96::MaskCodePage | CharFormat96::MaskFace |
                                    CharFormat96::MaskFormatFlags | CharFormat96::MaskOpacity;

// Wrap modes (ITextItem3): on and off.
constexpr LONG TEXT_WRAP_ON = 3;
constexpr LONG TEXT_WRAP_OFF = 0;

// A run of one character format: its first position and its number of characters.
struct TextRunSpan {
    LONG start;
    LONG length;
};

// Layout. The text is laid out in `frame`, which context's mapping carries onto the device (as
// IImage::Draw does), and the answers are in device pixels: a rectangle holds the pixels whose
// centres lie in it, its right and bottom edges outside; a turned frame answers the rectangle
// around the turned box. The paragraphs follow one another down the frame, each aligned by its
// ParagraphFormat16 and broken into lines at the frame's width while the wrap mode is on (one line
// a paragraph while off), and their lines together sit at the frame's top, middle or bottom
// (ITextItem3); text may reach out of the frame. A character of size s is s x the size reference x
// the scale tall (its font's em): a relative size reference is a fraction of the frame's height,
// one in device pixels stands as it is, and one in inches, millimetres or twips goes through the
// mapping when its units are physical, else through hdc's vertical resolution (96 per inch without
// a context). Fonts are found by face through fontconfig, which gives metric-equal faces for the
// Windows ones and DejaVu for those it lacks; the layout is measured without hinting in a space
// tied to the frame, so its breaks and proportions do not depend on the device's resolution. The
// layout is kept until the item changes. A character's box is as tall as its line and runs from its
// leading to its trailing edge; the paragraph mark and the spaces at the end of a wrapped line take
// no width, at the end of what the line shows. A line's rectangle spans its characters' boxes.
// Positions run from 0 to length - 1: another is E_INVALIDARG, and so is a frame that maps to no
// area. flags are reserved (0). E_POINTER for a null context, frame or result; E_UNEXPECTED in a
// process without a QGuiApplication.
//
// Ranges are (start, count); a count of -1 reaches to the end of the text, mark included, and a range
// reaching past the end stops there. A start below 0 or beyond the length is E_INVALIDARG. Formats
// passed in must have their size field set (96 or 16), else E_INVALIDARG; only the fields their mask
// names are applied, and writing a face clears charset and pitch. Reading a range gives the fields of
// its first character with the mask asked for (-1: all, kCharFormatAll) less the bits of fields that
// differ within the range; an empty range reads the character at start.
struct ITextItem : IUnknown {
    static const IID &iid() { return IID_ITextItem; }

    // Applies the font to the whole text and the insertion format: size lfHeight / 256, face
    // lfFaceName, bold for a weight of 700 or more, italic, underline and strikeout. E_INVALIDARG when
    // font->size is not 96.
    virtual HRESULT SetFont(const FontRecord *font) = 0;
    // The insertion format as a font record (lfHeight = size x 256, rounded).
    virtual HRESULT GetFont(FontRecord *font) = 0;
    // Replaces the text with `length` units of text (null only for length 0) and the final mark. The
    // whole text takes the insertion format and the first paragraph's format; caret and selection go
    // to 0. E_INVALIDARG for a negative length.
    virtual HRESULT SetText(LPCWSTR text, LONG length) = 0;
    // The text of a range, final mark included when the range reaches it (the caller frees it).
    virtual HRESULT GetText(LONG start, LONG count, BSTR *text) = 0;
    // The number of characters, final mark included (at least 1). Also called GetLength.
    virtual HRESULT GetTextLength(LONG *length) = 0;

    // The caret (also called the insertion point), clamped to 0 .. length - 1. Moving it makes the
    // format of the character before it (at 0: of the first character) the insertion format.
    virtual HRESULT SetCaret(LONG position) = 0;
    virtual HRESULT GetCaret(LONG *position) = 0;
    // The two ends of the selection, each clamped to 0 .. length - 1; start may lie after end.
    virtual HRESULT SetSelStart(LONG position) = 0;
    virtual HRESULT GetSelStart(LONG *position) = 0;
    virtual HRESULT SetSelEnd(LONG position) = 0;
    virtual HRESULT GetSelEnd(LONG *position) = 0;
    // The format typed text takes. Set applies the masked fields; get reads it as a range read does.
    virtual HRESULT SetInsertionFormat(const CharFormat96 *format) = 0;
    virtual HRESULT GetInsertionFormat(CharFormat96 *format) = 0;
    // Inserts `count` units at the caret in the insertion format and puts the caret after them, the
    // selection collapsed there. Carriage returns inside split their paragraph, each part keeping its
    // format. E_INVALIDARG for a negative count; E_POINTER for null text with a count.
    virtual HRESULT InsertText(LPCWSTR text, LONG count) = 0;
    // Deletes a range, never the final mark: S_FALSE when that leaves nothing to delete. Paragraphs
    // whose mark goes join the paragraph before them. Caret and selection ends inside the range move to
    // its start, those after it move back.
    virtual HRESULT DeleteRange(LONG start, LONG count) = 0;
    // The character format of a range, and setting its masked fields over a range.
    virtual HRESULT GetCharFormat(LONG start, LONG count, CharFormat96 *format) = 0;
    virtual HRESULT SetCharFormat(LONG start, LONG count, const CharFormat96 *format) = 0;

    // The number of lines of the layout (see Layout above).
    virtual HRESULT GetLineCount(HDC hdc, const RenderContext *context, const hvzImage::THvzFrame *frame, LONG flags,
                                 LONG *count) = 0;
    // The line holding the position, the first line being 1, and its height.
    virtual HRESULT GetLineFromPosition(HDC hdc, const RenderContext *context, const hvzImage::THvzFrame *frame,
                                        LONG flags, LONG position, LONG *line, LONG *height) = 0;
    // The box of the character at the position.
    virtual HRESULT GetCharRect(HDC hdc, const RenderContext *context, const hvzImage::THvzFrame *frame, LONG flags,
                                LONG position, RECT *box) = 0;
    // The character at the device pixel (x, y), taken at its centre, and its box: on the line whose
    // height holds it (above them all the first, below them the last), the character whose box
    // holds x; left of them all the line's first character, right of them the position after the
    // last character it shows (its paragraph mark, or the first space at its end when the line
    // wraps).
    virtual HRESULT HitTest(HDC hdc, const RenderContext *context, const hvzImage::THvzFrame *frame, LONG flags, LONG x,
                            LONG y, LONG *position, RECT *box) = 0;
};

// The lines of the layout by rectangle.
struct ITextItemLines : ITextItem {
    static const IID &iid() { return IID_ITextItemLines; }
    // The line holding the position, the first line being 1, and its rectangle.
    virtual HRESULT GetLineRect(HDC hdc, const RenderContext *context, const hvzImage::THvzFrame *frame, LONG flags,
                                LONG position, LONG *line, RECT *rect) = 0;
};

// Positions where the character format changes, from an IRichText: the range's start, then each
// later position inside it whose format differs from the one before.
struct IEnumTextPositions : IUnknown {
    static const IID &iid() { return IID_IEnumTextPositions; }
    // Up to count positions; fetched (may be null when count is 1) gets how many. S_FALSE when fewer
    // than count were left.
    virtual HRESULT Next(ULONG count, LONG *positions, ULONG *fetched) = 0;
    virtual HRESULT Reset() = 0;
};

// The runs of one format over a range (from IRichText::EnumRuns, ITextItem2::EnumRuns): as
// IEnumTextPositions, each run as its start and length, cut to the range.
struct IRichTextRunEnum : IUnknown {
    static const IID &iid() { return IID_IRichTextRunEnum; }
    virtual HRESULT Next(ULONG count, TextRunSpan *runs, ULONG *fetched) = 0;
    virtual HRESULT Reset() = 0;
};

// The rich text operations beyond ITextItem. `kind` selects what counts as a change of format: -1 any
// field, otherwise a CharFormat96 mask of the fields that count.
struct IRichText : ITextItem {
    static const IID &iid() { return IID_IRichText; }

    virtual HRESULT EnumRuns(LONG start, LONG count, LONG kind, IRichTextRunEnum **runs) = 0;
    virtual HRESULT GetFormatChanges(LONG start, LONG count, LONG kind, IEnumTextPositions **positions) = 0;
    // The layout flag: TRUE (the default) keeps the view fixed on the frame; FALSE lets an editing view
    // scroll with the caret.
    virtual HRESULT GetLayoutFlag(BOOL *fixed) = 0;
    virtual HRESULT SetLayoutFlag(BOOL fixed) = 0;
    // The size measure: the length of one size unit (default {2, 1.0}: the frame's height), in unit 0
    // device pixels, 2 relative to the frame's height, 3 inches, 4 millimetres or 5 twips; the same
    // value as ITextItem2's size reference. E_INVALIDARG for another unit or a value not finite.
    virtual HRESULT GetSizeMeasure(SizeMeasure *measure) = 0;
    virtual HRESULT PutSizeMeasure(const SizeMeasure *measure) = 0;
    // The rectangle around every line of the layout.
    virtual HRESULT GetLayoutRect(HDC hdc, const RenderContext *context, const hvzImage::THvzFrame *frame, LONG flags,
                                  RECT *rect) = 0;
};
// Both names are used for the same interface.
using IRichTextItem = IRichText;

// Paragraph formats: reading a range gives its first paragraph's format, less the bits of fields that
// differ among the paragraphs the range touches; setting one applies the masked fields to each of
// them. Alignment 0 left, 1 centre, 2 right (else E_INVALIDARG); componentValue reads as 0.
struct IRichTextParagraphs : IUnknown {
    static const IID &iid() { return IID_IRichTextParagraphs; }
    virtual HRESULT GetFormat(LONG start, LONG count, ParagraphFormat16 *format) = 0;
    virtual HRESULT SetFormat(LONG start, LONG count, const ParagraphFormat16 *format) = 0;
};
using ITextParagraphs = IRichTextParagraphs;

// Layout settings the designer reads and writes.
struct ITextItem2 : IUnknown {
    static const IID &iid() { return IID_ITextItem2; }
    // Fit to frame: FALSE by default.
    virtual HRESULT GetFitToFrame(BOOL *fit) = 0;
    virtual HRESULT SetFitToFrame(BOOL fit) = 0;
    // The size reference: IRichText's size measure.
    virtual HRESULT GetSizeReference(SizeMeasure *reference) = 0;
    virtual HRESULT SetSizeReference(const SizeMeasure *reference) = 0;
    // The scale of the text: 1.0 by default; E_INVALIDARG unless finite and above 0.
    virtual HRESULT GetScale(double *scale) = 0;
    virtual HRESULT SetScale(double scale) = 0;
    virtual HRESULT EnumRuns(LONG start, LONG count, LONG kind, IRichTextRunEnum **runs) = 0;

    // Labels: named ranges of the text, each character under one label at most. Text typed inside a
    // labelled range joins it; text typed at its edge, and text set anew, has none. Ranges are as for
    // the formats; a label is compared exactly.
    // The labels of the range's characters, in the order they first come.
    virtual HRESULT EnumLabels(LONG start, LONG count, IEnumString **labels) = 0;
    // The ranges under a label, in rising position (none for an unknown label).
    virtual HRESULT EnumLabelRanges(LPCWSTR label, IRichTextRunEnum **ranges) = 0;
    // The label every character of the range has (an empty range: the character at start); an empty
    // text when they differ or have none.
    virtual HRESULT GetLabel(LONG start, LONG count, BSTR *label) = 0;
    // Puts the range under the label; null or an empty text takes the range's labels away.
    virtual HRESULT SetLabel(LONG start, LONG count, LPCWSTR label) = 0;
};

// The layout settings the renderer sets on the texts it fills.
struct ITextLayout : IUnknown {
    static const IID &iid() { return IID_ITextLayout; }
    // The size reference (ITextItem2::SetSizeReference): the height one size unit stands for.
    virtual HRESULT SetHeight(const SizeMeasure *reference) = 0;
    // The scale (ITextItem2::SetScale).
    virtual HRESULT SetParameterA(double scale) = 0;
    // As IRichText::EnumRuns.
    virtual HRESULT EnumRuns(LONG start, LONG count, LONG kind, IRichTextRunEnum **runs) = 0;
    // Automatic height: fit to frame (ITextItem2::SetFitToFrame).
    virtual HRESULT SetAutoHeight(BOOL automatic) = 0;
};

// Fitting the text to its frame. While fit to frame is on, the text is drawn at the largest size at
// which it fits, whatever its size reference; otherwise at its size, which shrink-to-fit lowers, down
// to the minimum scale, when the text would not fit. Text fits when its lines together are no taller
// than the frame and none is wider than it (a word longer than a wrapped line breaks anywhere).
struct ITextFit : IUnknown {
    static const IID &iid() { return IID_ITextFit; }
    // The size reference (ITextItem2::SetSizeReference), with fit to frame and shrink-to-fit off.
    virtual HRESULT SetTextSize(const SizeMeasure *size) = 0;
    // 0 fixed size (the default), 1 shrink to fit; E_INVALIDARG otherwise.
    virtual HRESULT SetParameterA(LONG mode) = 0;
    // The smallest fraction of its size that shrink-to-fit lowers the text to: 0 (the default) for no
    // limit, up to 1; E_INVALIDARG otherwise.
    virtual HRESULT SetParameterB(double minimumScale) = 0;
    // The largest length of one size unit, in device pixels of rect (where the mapping carries the
    // frame), at which the text fits the frame: the limit to within 0.1 %, on the safe side. It is
    // measured in the design space, so it does not depend on the device's resolution, and ignores the
    // size reference and the fit settings. E_INVALIDARG for a frame that maps to no area; E_POINTER
    // for a null mapping, frame, rect or result; flags are reserved (0).
    virtual HRESULT MeasureFit(HDC hdc, const hvzImage::THvzFrameMapping *mapping, const hvzImage::THvzFrame *frame,
                               const RECT *rect, LONG flags, double *size) = 0;
};

struct ITextItem3 : IUnknown {
    static const IID &iid() { return IID_ITextItem3; }
    // Vertical alignment: 0 top (the default), 1 middle, 2 bottom; E_INVALIDARG otherwise.
    virtual HRESULT GetVerticalAlignment(LONG *alignment) = 0;
    virtual HRESULT SetVerticalAlignment(LONG alignment) = 0;
    // TEXT_WRAP_ON (the default) or TEXT_WRAP_OFF; E_INVALIDARG otherwise.
    virtual HRESULT GetWrapMode(LONG *mode) = 0;
    virtual HRESULT SetWrapMode(LONG mode) = 0;
};

struct ITextItemOptions : IUnknown {
    static const IID &iid() { return IID_ITextItemOptions; }
    // 1 for an item filled from a source of several records, 0 (the default) otherwise; E_INVALIDARG
    // for another value. With 1, a wrapped paragraph holding records breaks its lines only after a
    // record (a character whose format flags have bit 0 set ends one) and the blanks and punctuation
    // that follow it: a record is never split across lines, even when it is wider than the frame.
    virtual HRESULT SetMultipleSourceOption(LONG option) = 0;
    virtual HRESULT GetMultipleSourceOption(LONG *option) = 0;
};

// IPersistStream of the item: Save writes, and Load reads, this record at the stream's position
// (little-endian; text is uint32 count of UTF-16 units, then the units):
//   "HVZT", uint16 version 1, then chunks {4-byte tag, uint32 length, payload} in this order:
//   "TEXT" the text, final mark included;
//   "RUNS" uint32 n, then n x {int32 position, CharFormat96 with mask kCharFormatAll}: the runs in
//          rising position from 0, each up to the next (the last to the end);
//   "PARA" uint32 n, then n x {int32 position, ParagraphFormat16 with mask 1}: one per paragraph, at
//          its start;
//   "EDIT" int32 caret, selection start, selection end, then the insertion format (as a run's);
//   "LAYT" uint8 flags (1 fit to frame, 2 layout flag), SizeMeasure as int32 unit and double,
//          double scale, int32 vertical alignment, wrap mode, multiple-source option;
//   "FIT " int32 fit mode, double minimum scale (ITextFit), only when either is not 0;
//   "LABL" uint32 n, then n x {int32 start, int32 length, text label}: the labelled ranges in rising
//          position, apart, none empty, neighbours of one label joined; only when there are labels;
//   "END " of length 0.
// Chunks of other tags are skipped. The item's identity, properties and size are not part of it (a
// design record keeps them). Equal items give equal bytes; GetSizeMax answers the exact size.
// Load fails with HR_ERROR_INVALID_DATA for a record that breaks these rules (a missing chunk, no
// final mark, positions out of order or beyond the text, paragraphs not at paragraph starts, records
// of another size or mask, values out of range, a stream ending early), STG_E_OLDDLL for a newer
// version, or the stream's own failure; the item then stays as it was.
