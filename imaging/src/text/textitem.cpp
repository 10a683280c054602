/*
 * Carries out the calls on one text item, with a single TextBody as the state that its editing,
 * measuring, drawing and storing methods share. Methods check their arguments with require helpers
 * that fail before the body is written, and edits to text, labels or layout settings end in
 * edited(), which sets the dirty flag and announces the change. raiseChanged drops the cached
 * layout and fitted size before sinks are told. Measuring and drawing both go through laidOut,
 * which rebuilds those caches on demand in design units, and a TextSpace turns the results into
 * device coordinates.
 */
#include "imaging/src/text/textitem.h"

#include "imaging/src/text/textfit.h"
#include "imaging/src/text/textspace.h"
#include "imaging/src/text/textspans.h"
#include "platform/graphics/dc.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace imaging {

namespace {

constexpr LONG kBoldWeight = 700;

// GetCharFormat, GetInsertionFormat and GetFormat also check this on the record they are about to
// fill, so a caller has to set the size before a get as well as before a set.
void requireSize(int32_t size, size_t expected)
{
    if (size != int32_t(expected))
        fail(E_INVALIDARG, QStringLiteral("The record's size field is %1, not %2.").arg(size).arg(expected));
}

void requireChoice(bool ok, const QString &what, LONG value)
{
    if (!ok)
        fail(E_INVALIDARG, QStringLiteral("%1 %2 is not allowed.").arg(what).arg(value));
}

// What a read or a change search looks at: -1 every field.
uint32_t fieldMask(LONG mask)
{
    // Bits that name no known field are dropped, so -1, all bits set, leaves exactly
    // kCharFormatAll.
    return uint32_t(mask) & kCharFormatAll;
}

// The UTF-16 units as they are: a leading byte-order mark is text like any other, never a marker to
// strip or to swap the rest by, so the item's length grows by exactly the units passed.
QStringView unitsOf(LPCWSTR text, LONG count)
{
    // The view borrows the caller's buffer, so it has to be used up before the call returns.
    return QStringView(text, qsizetype(count));
}

} // namespace

// m_changes is taken from m_points, so m_points has to be declared before it in the class.
TextItem::TextItem() : m_points(this, {IID_IImageEvents}), m_changes(m_points.point(IID_IImageEvents)) {}

// The copy takes the whole body but gets connection points of its own, so sinks of the original
// are not connected to it. The cached layout is not carried over either; laidOut builds one when
// the copy is first measured or drawn.
TextItem::TextItem(const TextItem &original, CloneMemo &memo)
    : DesignObject(original, memo), m_body(original.m_body), m_points(this, {IID_IImageEvents}),
      m_changes(m_points.point(IID_IImageEvents))
{
}

TextItem::~TextItem() = default;

bool TextItem::answeredOutsideList(REFIID riid)
{
    // ITextItem is the base of IRichText, and IDispatch is only held: neither is in the class's list.
    return (detail::sameId(riid, IID_ITextItem) || detail::sameId(riid, IID_IDispatch)) &&
           !detail::isHidden(kClassId, riid);
}

HRESULT TextItem::QueryInterface(REFIID riid, void **ppv)
{
    // A null ppv falls through to Design::QueryInterface, as does a hidden interface. The casts
    // below name the base they go through because IUnknown is inherited along several paths and a
    // direct cast to it would be ambiguous.
    if (ppv && answeredOutsideList(riid)) {
        *ppv = riid == IID_ITextItem ? static_cast<ITextItem *>(static_cast<IRichText *>(this))
                                     : static_cast<IUnknown *>(static_cast<IImage *>(this));
        // The pointer handed out counts as a reference that the caller releases.
        AddRef();
        return S_OK;
    }
    return Design::QueryInterface(riid, ppv);
}

void TextItem::raiseChanged(LONG hint)
{
    // Sinks measure again as they hear of the change, so the old layout goes first.
    m_layout.reset();
    // The fitted size is keyed by width and declared unit length alone, so after a text edit in
    // the same frame it would still seem to match and the old size would be used.
    m_fitted.reset();
    m_changes.forEachSink<IImageEvents>([hint](IImageEvents *sink) { return sink->OnChanged(hint); });
}

// Has to come after the last write to the body, because listeners may measure the text as soon as
// they hear of the change.
void TextItem::edited()
{
    m_dirty = true;
    changed();
}

// Turns a start and a count into a half-open range [s, e) cut to the text; a negative count means
// up to the end. With a length of 11, (4, -1) and (4, 100) both give 4 to 11, (11, 5) gives the
// empty range 11 to 11, and a start of 12 fails.
std::pair<int, int> TextItem::range(LONG start, LONG count) const
{
    const int length = m_body.text.length();
    if (start < 0 || start > length)
        fail(E_INVALIDARG,
             QStringLiteral("Position %1 lies outside the text of %2 characters.").arg(start).arg(length));
    // Added in 64 bits, since a start of 4 with a count of 2147483647 would overflow 32.
    const qint64 end = count < 0 ? length : std::min<qint64>(length, qint64(start) + count);
    return {int(start), int(end)};
}

// Brings a position into the text instead of failing. The highest answer lies before the final
// mark, so nothing can be inserted after it: with a length of 11, 50 becomes 10 and -3 becomes 0.
// The length must be at least 1, or the bounds of the clamp would cross.
int32_t TextItem::clamped(LONG position) const
{
    return std::clamp<int32_t>(position, 0, m_body.text.length() - 1);
}

// Lists the positions in the range where one of the chosen fields changes. A start at the very end
// of the text is accepted by range() and gives an empty list, not a failure.
std::vector<int> TextItem::changes(LONG start, LONG count, LONG kind) const
{
    const auto [s, e] = range(start, count);
    if (s >= e)
        return {};
    return m_body.text.formatChanges(s, e, fieldMask(kind));
}

// Formats the whole text, whatever is selected, and the insertion format with it, so that text
// inserted afterwards matches.
HRESULT TextItem::SetFont(const FontRecord *font)
{
    return guardedText<ITextItem>([&] {
        requirePointer(font);
        requireSize(font->size, sizeof(FontRecord));
        const LOGFONTW &lf = font->font;
        CharFormat96 f;
        // Colour and opacity are not in the mask, so the defaults that f holds for them are not
        // meant for the text.
        f.mask = CharFormat96::MaskSize | CharFormat96::MaskBold | CharFormat96::MaskItalic |
                 CharFormat96::MaskUnderline | CharFormat96::MaskStrikeout | CharFormat96::MaskFace;
        // The height is taken as 256ths of a size unit, not as pixels: 3072 gives a size of 12.
        // GetFont multiplies by 256 to reverse it.
        f.fontSize = lf.lfHeight / 256.0;
        // Weights collapse to bold or not bold at 700, so a weight of 600 comes back from GetFont
        // as 400 and one of 900 as 700.
        f.effects = (lf.lfWeight >= kBoldWeight ? CharFormat96::EffectBold : 0) |
                    (lf.lfItalic ? CharFormat96::EffectItalic : 0) |
                    (lf.lfUnderline ? CharFormat96::EffectUnderline : 0) |
                    (lf.lfStrikeOut ? CharFormat96::EffectStrikeout : 0);
        std::copy(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), f.face);
        m_body.text.setCharFormat(0, m_body.text.length(), f);
        applyCharFormat(m_body.insertion, f);
        edited();
        return S_OK;
    });
}

// Answers from the insertion format, not from the characters, so text with mixed fonts still gives
// one definite font.
HRESULT TextItem::GetFont(FontRecord *font)
{
    return guardedText<ITextItem>([&] {
        requirePointer(font);
        const CharFormat96 &f = m_body.insertion;
        *font = FontRecord();
        LOGFONTW &lf = font->font;
        lf = LOGFONTW();
        // Rounded to the nearest 256th: a size of 10.33 gives 2644, which SetFont would read back
        // as 10.328125.
        lf.lfHeight = LONG(std::lround(f.fontSize * 256));
        lf.lfWeight = (f.effects & CharFormat96::EffectBold) ? kBoldWeight : 400;
        lf.lfItalic = (f.effects & CharFormat96::EffectItalic) ? 1 : 0;
        lf.lfUnderline = (f.effects & CharFormat96::EffectUnderline) ? 1 : 0;
        lf.lfStrikeOut = (f.effects & CharFormat96::EffectStrikeout) ? 1 : 0;
        std::copy(std::begin(f.face), std::end(f.face), lf.lfFaceName);
        return S_OK;
    });
}

// Replaces the whole text. A null pointer is accepted when the length is 0, which is how a caller
// empties the item.
HRESULT TextItem::SetText(LPCWSTR text, LONG length)
{
    return guardedText<ITextItem>([&] {
        requireChoice(length >= 0, QStringLiteral("A text length of"), length);
        if (length > 0)
            requirePointer(text);
        // The new text takes the insertion format throughout and the format of the old first
        // paragraph; the formats of the other paragraphs go with the old text.
        m_body.text.setText(unitsOf(text, length), m_body.insertion, m_body.text.paragraphs().front().format);
        // Labels, caret and selection are positions in the old text and would point at unrelated
        // characters in the new one, so they are reset before the change is announced.
        m_body.labels.clear();
        m_body.caret = m_body.selStart = m_body.selEnd = 0;
        edited();
        return S_OK;
    });
}

HRESULT TextItem::GetText(LONG start, LONG count, BSTR *text)
{
    return guardedText<ITextItem>([&] {
        requirePointer(text);
        *text = nullptr;
        // The item's length counts the final mark, so a count of -1 returns that mark as well.
        const auto [s, e] = range(start, count);
        // Straight from the item's units, without an intermediate copy of the range.
        *text = SysAllocStringLen(reinterpret_cast<const OLECHAR *>(m_body.text.text().constData() + s), UINT(e - s));
        // An empty range still yields an allocated empty string, so null here can only mean that
        // the allocation failed.
        if (!*text)
            fail(E_OUTOFMEMORY, QStringLiteral("The text could not be copied."));
        return S_OK;
    });
}

// The final mark is counted, so the answer is one more than the highest caret position.
HRESULT TextItem::GetTextLength(LONG *length)
{
    return guardedText<ITextItem>([&] {
        requirePointer(length);
        *length = m_body.text.length();
        return S_OK;
    });
}

HRESULT TextItem::SetCaret(LONG position)
{
    return guardedText<ITextItem>([&] {
        const int32_t p = clamped(position);
        // Only a real move picks up a new insertion format, from the character before the caret
        // or, at 0, from the first one. Setting the caret where it already stands keeps a format
        // chosen with SetInsertionFormat.
        if (p != m_body.caret) {
            m_body.caret = p;
            m_body.insertion = m_body.text.formatAt(p > 0 ? p - 1 : 0);
        }
        return S_OK;
    });
}

HRESULT TextItem::GetCaret(LONG *position)
{
    return guardedText<ITextItem>([&] {
        requirePointer(position);
        *position = m_body.caret;
        return S_OK;
    });
}

// The two selection ends are stored independently and may be in either order; Draw sorts them.
// Moving them raises no change and leaves the dirty flag alone.
HRESULT TextItem::SetSelStart(LONG position)
{
    return guardedText<ITextItem>([&] {
        m_body.selStart = clamped(position);
        return S_OK;
    });
}

HRESULT TextItem::GetSelStart(LONG *position)
{
    return guardedText<ITextItem>([&] {
        requirePointer(position);
        *position = m_body.selStart;
        return S_OK;
    });
}

HRESULT TextItem::SetSelEnd(LONG position)
{
    return guardedText<ITextItem>([&] {
        m_body.selEnd = clamped(position);
        return S_OK;
    });
}

HRESULT TextItem::GetSelEnd(LONG *position)
{
    return guardedText<ITextItem>([&] {
        requirePointer(position);
        *position = m_body.selEnd;
        return S_OK;
    });
}

HRESULT TextItem::SetInsertionFormat(const CharFormat96 *format)
{
    return guardedText<ITextItem>([&] {
        requirePointer(format);
        requireSize(format->size, sizeof(CharFormat96));
        // The text itself does not change, so no change is raised here; InsertText and SetText use
        // the format later.
        applyCharFormat(m_body.insertion, *format);
        return S_OK;
    });
}

HRESULT TextItem::GetInsertionFormat(CharFormat96 *format)
{
    return guardedText<ITextItem>([&] {
        requirePointer(format);
        requireSize(format->size, sizeof(CharFormat96));
        // Read before the record is overwritten below, because the caller's mask is in that same
        // record. It is put back afterwards so that the answer names the fields asked for.
        const uint32_t mask = fieldMask(LONG(format->mask));
        *format = m_body.insertion;
        format->mask = mask;
        return S_OK;
    });
}

HRESULT TextItem::InsertText(LPCWSTR text, LONG count)
{
    return guardedText<ITextItem>([&] {
        requireChoice(count >= 0, QStringLiteral("A text length of"), count);
        // Nothing to insert, so the pointer is not looked at, no change is raised and the
        // selection stays.
        if (count == 0)
            return S_OK;
        requirePointer(text);
        // Text and labels both need the old caret, so it moves only after them. With the caret at
        // 4 and three units inserted, the labels are adjusted at 4, then the caret and both
        // selection ends become 7. Selected text is not replaced; a caller deletes it first.
        m_body.text.insert(m_body.caret, unitsOf(text, count), m_body.insertion);
        m_body.labels.inserted(m_body.caret, int(count));
        m_body.caret += count;
        m_body.selStart = m_body.selEnd = m_body.caret;
        edited();
        return S_OK;
    });
}

HRESULT TextItem::DeleteRange(LONG start, LONG count)
{
    return guardedText<ITextItem>([&] {
        auto [s, e] = range(start, count);
        e = std::min(e, m_body.text.length() - 1); // the final mark stays
        // S_FALSE tells the caller that nothing was removed, for instance when the range held just
        // the final mark; no change is raised.
        if (e <= s)
            return S_FALSE;
        m_body.text.remove(s, e);
        m_body.labels.removed(s, e);
        const int n = e - s;
        // Positions behind the removed range move back by its length, and those inside it fall to
        // its start. Removing 3 to 7 takes 9 to 5, 7 and 5 to 3, and leaves 2 alone.
        for (int32_t *p : {&m_body.caret, &m_body.selStart, &m_body.selEnd})
            *p = *p >= e ? *p - n : std::min(*p, int32_t(s));
        edited();
        return S_OK;
    });
}

HRESULT TextItem::GetCharFormat(LONG start, LONG count, CharFormat96 *format)
{
    return guardedText<ITextItem>([&] {
        requirePointer(format);
        requireSize(format->size, sizeof(CharFormat96));
        const auto [s, e] = range(start, count);
        // range() accepts a start equal to the length, but there is no character there to take a
        // format from.
        if (s >= m_body.text.length())
            fail(E_INVALIDARG, QStringLiteral("Position %1 lies past the last character.").arg(s));
        *format = m_body.text.charFormat(s, e, fieldMask(LONG(format->mask)));
        return S_OK;
    });
}

HRESULT TextItem::SetCharFormat(LONG start, LONG count, const CharFormat96 *format)
{
    return guardedText<ITextItem>([&] {
        requirePointer(format);
        requireSize(format->size, sizeof(CharFormat96));
        const auto [s, e] = range(start, count);
        // An empty range or a mask without a known field succeeds without marking the item dirty,
        // though a start outside the text has already failed above.
        if (s >= e || !(format->mask & kCharFormatAll))
            return S_OK;
        m_body.text.setCharFormat(s, e, *format);
        edited();
        return S_OK;
    });
}

HRESULT TextItem::EnumRuns(LONG start, LONG count, LONG kind, IRichTextRunEnum **runs)
{
    return guardedText<IRichText>([&] {
        requirePointer(runs);
        *runs = nullptr;
        const std::vector<int> starts = changes(start, count, kind);
        // The last run has no later change to end it, so the end of the range is passed along.
        // With no starts there is no run to close and 0 serves.
        const int end = starts.empty() ? 0 : range(start, count).second;
        return handOut(runSpans(starts, end), IRichTextRunEnum::iid(), reinterpret_cast<void **>(runs));
    });
}

HRESULT TextItem::GetFormatChanges(LONG start, LONG count, LONG kind, IEnumTextPositions **positions)
{
    return guardedText<IRichText>([&] {
        requirePointer(positions);
        *positions = nullptr;
        std::vector<TextRunSpan> spans;
        // Only the position counts here; the second field stays 0 so that handOut can take the
        // same span type as for EnumRuns.
        for (const int p : changes(start, count, kind))
            spans.push_back(TextRunSpan{p, 0});
        return handOut(std::move(spans), IEnumTextPositions::iid(), reinterpret_cast<void **>(positions));
    });
}

HRESULT TextItem::GetLayoutFlag(BOOL *fixed)
{
    return guardedText<IRichText>([&] {
        requirePointer(fixed);
        *fixed = m_body.layout.layoutFixed ? TRUE : FALSE;
        return S_OK;
    });
}

HRESULT TextItem::SetLayoutFlag(BOOL fixed)
{
    return guardedText<IRichText>([&] {
        // Compared as bool, so any nonzero value equals a stored true, and setting the flag to
        // what it already is leaves the item clean.
        if (m_body.layout.layoutFixed != bool(fixed)) {
            m_body.layout.layoutFixed = fixed;
            edited();
        }
        return S_OK;
    });
}

HRESULT TextItem::GetSizeMeasure(SizeMeasure *measure)
{
    return guardedText<IRichText>([&] {
        requirePointer(measure);
        *measure = m_body.layout.sizeReference;
        return S_OK;
    });
}

// Shared by PutSizeMeasure, SetSizeReference and SetHeight, so the three accept the same measures.
void TextItem::putSizeReference(const SizeMeasure *reference)
{
    requirePointer(reference);
    // The message quotes the unit even when it was the value that was not finite.
    requireChoice(isValidSizeReference(*reference), QStringLiteral("A size in unit"), reference->unit);
    m_body.layout.sizeReference = *reference;
    edited();
}

// Shared by SetScale and the SetParameterA that takes a double. The check comes before the write,
// so a refused scale leaves the old one in force.
void TextItem::putScale(double scale)
{
    // The finite test is needed besides the comparison, because not-a-number is never less than or
    // equal to 0.
    if (!std::isfinite(scale) || scale <= 0)
        fail(E_INVALIDARG, QStringLiteral("A scale of %1 is not allowed.").arg(scale));
    m_body.layout.scale = scale;
    edited();
}

HRESULT TextItem::PutSizeMeasure(const SizeMeasure *measure)
{
    return guardedText<IRichText>([&] {
        putSizeReference(measure);
        return S_OK;
    });
}

HRESULT TextItem::GetFormat(LONG start, LONG count, ParagraphFormat16 *format)
{
    return guardedText<IRichTextParagraphs>([&] {
        requirePointer(format);
        requireSize(format->size, sizeof(ParagraphFormat16));
        const auto [s, e] = range(start, count);
        *format = m_body.text.paragraphFormat(s, e, format->mask);
        return S_OK;
    });
}

HRESULT TextItem::SetFormat(LONG start, LONG count, const ParagraphFormat16 *format)
{
    return guardedText<IRichTextParagraphs>([&] {
        requirePointer(format);
        requireSize(format->size, sizeof(ParagraphFormat16));
        // Alignment is the one field applied here; without its mask bit the call succeeds before
        // the range is even checked.
        if (!(format->mask & ParagraphFormat16::MaskAlignment))
            return S_OK;
        requireChoice(format->alignment >= 0 && format->alignment <= 2, QStringLiteral("Alignment"), format->alignment);
        const auto [s, e] = range(start, count);
        m_body.text.setParagraphFormat(s, e, *format);
        edited();
        return S_OK;
    });
}

HRESULT TextItem::GetFitToFrame(BOOL *fit)
{
    return guardedText<ITextItem2>([&] {
        requirePointer(fit);
        *fit = m_body.layout.fitToFrame ? TRUE : FALSE;
        return S_OK;
    });
}

HRESULT TextItem::SetFitToFrame(BOOL fit)
{
    return guardedText<ITextItem2>([&] {
        m_body.layout.fitToFrame = fit;
        edited();
        return S_OK;
    });
}

HRESULT TextItem::GetSizeReference(SizeMeasure *reference)
{
    return GetSizeMeasure(reference);
}

HRESULT TextItem::SetSizeReference(const SizeMeasure *reference)
{
    return PutSizeMeasure(reference);
}

HRESULT TextItem::GetScale(double *scale)
{
    return guardedText<ITextItem2>([&] {
        requirePointer(scale);
        *scale = m_body.layout.scale;
        return S_OK;
    });
}

HRESULT TextItem::SetScale(double scale)
{
    return guardedText<ITextItem2>([&] {
        putScale(scale);
        return S_OK;
    });
}

HRESULT TextItem::SetHeight(const SizeMeasure *reference)
{
    return guardedText<ITextLayout>([&] {
        putSizeReference(reference);
        return S_OK;
    });
}

// Overloaded by parameter type: this one sets the scale, while the one taking a LONG sets the fit
// mode, so a direct call has to pass the type it means.
HRESULT TextItem::SetParameterA(double scale)
{
    return guardedText<ITextLayout>([&] {
        putScale(scale);
        return S_OK;
    });
}

// Writes the same flag as SetFitToFrame, so the later of the two calls wins.
HRESULT TextItem::SetAutoHeight(BOOL automatic)
{
    return guardedText<ITextLayout>([&] {
        m_body.layout.fitToFrame = automatic;
        edited();
        return S_OK;
    });
}

// Sets a size and turns off both kinds of fitting. Under fit to frame drawnUnitLength uses the
// size only as the first guess of its search, and shrink-to-fit could still draw the text smaller.
HRESULT TextItem::SetTextSize(const SizeMeasure *size)
{
    return guardedText<ITextFit>([&] {
        requirePointer(size);
        if (!isValidSizeReference(*size))
            fail(E_INVALIDARG, QStringLiteral("The text size is not a size measure."));
        m_body.layout.sizeReference = *size;
        m_body.layout.fitToFrame = false;
        m_body.layout.fitMode = 0;
        edited();
        return S_OK;
    });
}

// The mode takes effect only while fitToFrame is off, because drawnUnitLength tests that flag
// first.
HRESULT TextItem::SetParameterA(LONG mode)
{
    return guardedText<ITextFit>([&] {
        requireChoice(mode == 0 || mode == kShrinkToFit, QStringLiteral("Fit mode"), mode);
        m_body.layout.fitMode = mode;
        edited();
        return S_OK;
    });
}

// The floor for shrink-to-fit, as a share of the declared size. With 0.5, a declared unit length
// of 12 and a fitted one of 4, the text is drawn at 6 and overflows the frame; 0 sets no floor.
HRESULT TextItem::SetParameterB(double minimumScale)
{
    return guardedText<ITextFit>([&] {
        if (!isValidMinimumScale(minimumScale))
            fail(E_INVALIDARG, QStringLiteral("The minimum scale %1 lies outside 0 to 1.").arg(minimumScale));
        m_body.layout.minimumScale = minimumScale;
        edited();
        return S_OK;
    });
}

// Answers the size that would fill the frame whatever the fit settings are, since it calls
// fittedUnitLength directly. The result is not cached, so each call runs a whole search of several
// layouts.
HRESULT TextItem::MeasureFit(HDC, const hvzImage::THvzFrameMapping *mapping, const hvzImage::THvzFrame *frame,
                             const RECT *rect, LONG, double *size)
{
    return guardedText<ITextFit>([&] {
        requirePointer(mapping);
        requirePointer(frame);
        requirePointer(rect);
        requirePointer(size);
        RenderContext context{};
        context.deviceRect = *rect;
        context.mapping = *mapping;
        const std::optional<TextSpace> space = TextSpace::onto(context, *frame);
        if (!space)
            fail(E_INVALIDARG, QStringLiteral("The frame maps to no area on the device."));
        // The declared size only decides where the search starts, so it affects its speed and not
        // the limit it looks for.
        const double guess = space->unitLength(m_body.layout.sizeReference, nullptr);
        *size = fittedUnitLength(m_body, space->designWidth(), guess) * space->scale();
        return S_OK;
    });
}

HRESULT TextItem::EnumLabels(LONG start, LONG count, IEnumString **labels)
{
    return guardedText<ITextItem2>([&] {
        requirePointer(labels);
        const auto [s, e] = range(start, count);
        return CreateEnumString(m_body.labels.namesIn(s, e), labels);
    });
}

HRESULT TextItem::EnumLabelRanges(LPCWSTR label, IRichTextRunEnum **ranges)
{
    return guardedText<ITextItem2>([&] {
        requirePointer(label);
        requirePointer(ranges);
        return handOut(labelSpans(m_body.labels, QString::fromUtf16(label)), IID_IRichTextRunEnum,
                       reinterpret_cast<void **>(ranges));
    });
}

HRESULT TextItem::GetLabel(LONG start, LONG count, BSTR *label)
{
    return guardedText<ITextItem2>([&] {
        requirePointer(label);
        const auto [s, e] = range(start, count);
        *label = SysAllocString(m_body.labels.labelOf(s, e));
        return S_OK;
    });
}

HRESULT TextItem::SetLabel(LONG start, LONG count, LPCWSTR label)
{
    return guardedText<ITextItem2>([&] {
        const auto [s, e] = range(start, count);
        // A null label is passed on as an empty string, whereas EnumLabelRanges refuses a null
        // one.
        m_body.labels.set(s, e, label ? QString::fromUtf16(label) : QString());
        edited();
        return S_OK;
    });
}

HRESULT TextItem::GetVerticalAlignment(LONG *alignment)
{
    return guardedText<ITextItem3>([&] {
        requirePointer(alignment);
        *alignment = m_body.layout.verticalAlignment;
        return S_OK;
    });
}

HRESULT TextItem::SetVerticalAlignment(LONG alignment)
{
    return guardedText<ITextItem3>([&] {
        requireChoice(alignment >= 0 && alignment <= 2, QStringLiteral("Vertical alignment"), alignment);
        m_body.layout.verticalAlignment = alignment;
        edited();
        return S_OK;
    });
}

HRESULT TextItem::GetWrapMode(LONG *mode)
{
    return guardedText<ITextItem3>([&] {
        requirePointer(mode);
        *mode = m_body.layout.wrapMode;
        return S_OK;
    });
}

HRESULT TextItem::SetWrapMode(LONG mode)
{
    return guardedText<ITextItem3>([&] {
        requireChoice(mode == TEXT_WRAP_ON || mode == TEXT_WRAP_OFF, QStringLiteral("Wrap mode"), mode);
        m_body.layout.wrapMode = mode;
        edited();
        return S_OK;
    });
}

HRESULT TextItem::SetMultipleSourceOption(LONG option)
{
    return guardedText<ITextItemOptions>([&] {
        requireChoice(option == 0 || option == 1, QStringLiteral("Multiple-source option"), option);
        m_body.layout.multipleSource = option;
        edited();
        return S_OK;
    });
}

HRESULT TextItem::GetMultipleSourceOption(LONG *option)
{
    return guardedText<ITextItemOptions>([&] {
        requirePointer(option);
        *option = m_body.layout.multipleSource;
        return S_OK;
    });
}

// Stricter than range(): the position must name an existing character. With a length of 11, 10 is
// allowed and is the final mark, while 11 fails.
int TextItem::checkedPosition(LONG position) const
{
    const int length = m_body.text.length();
    if (position < 0 || position >= length)
        fail(E_INVALIDARG,
             QStringLiteral("Position %1 lies outside the text of %2 characters.").arg(position).arg(length));
    return int(position);
}

// Keeps two caches, because finding the fitted unit length can take about ten layouts while using
// it takes one. The reference returned holds until the next change of the item or the next call
// for another width or size, so callers use it at once and do not store it.
const TextLayout &TextItem::laidOut(const TextSpace &space, HDC hdc)
{
    const double width = space.designWidth();
    const double declared = space.unitLength(m_body.layout.sizeReference, hdc);
    // Exact comparison is enough: the same frame and settings give the same doubles again, and a
    // tiny difference merely costs another fit.
    if (!m_fitted || m_fitted->width != width || m_fitted->declared != declared)
        m_fitted = Fitted{width, declared, drawnUnitLength(m_body, width, declared)};
    const double unit = m_fitted->unit;
    // Checked apart from the fit, so a new declared size that ends in the same unit length keeps
    // the layout.
    if (!m_layout || !m_layout->madeFor(width, unit))
        m_layout = std::make_unique<TextLayout>(m_body, space.designWidth(), unit);
    return *m_layout;
}

// The common path of the measuring methods: map the frame, lay the text out, then let answer fill
// the outputs. The output pointers are checked within answer, so a null one is refused only after
// the layout has been made.
template <class I, class Answer>
HRESULT TextItem::measured(HDC hdc, const RenderContext *context, const hvzImage::THvzFrame *frame, Answer &&answer)
{
    return guardedText<I>([&] {
        requirePointer(context);
        requirePointer(frame);
        const std::optional<TextSpace> space = TextSpace::onto(*context, *frame);
        if (!space)
            fail(E_INVALIDARG, QStringLiteral("The frame maps to no area on the device."));
        answer(laidOut(*space, hdc), *space);
        return S_OK;
    });
}

HRESULT TextItem::GetLineCount(HDC hdc, const RenderContext *context, const hvzImage::THvzFrame *frame, LONG,
                               LONG *count)
{
    return measured<ITextItem>(hdc, context, frame, [&](const TextLayout &layout, const TextSpace &) {
        requirePointer(count);
        *count = layout.lineCount();
    });
}

HRESULT TextItem::GetLineFromPosition(HDC hdc, const RenderContext *context, const hvzImage::THvzFrame *frame, LONG,
                                      LONG position, LONG *line, LONG *height)
{
    return measured<ITextItem>(hdc, context, frame, [&](const TextLayout &layout, const TextSpace &space) {
        requirePointer(line);
        requirePointer(height);
        const int index = layout.lineOf(checkedPosition(position));
        // The height is taken from the mapped rectangle, so it is in device units and matches what
        // GetLineRect returns.
        const RECT rect = space.deviceRect(layout.lineRect(index));
        *line = index + 1;
        *height = rect.bottom - rect.top;
    });
}

HRESULT TextItem::GetCharRect(HDC hdc, const RenderContext *context, const hvzImage::THvzFrame *frame, LONG,
                              LONG position, RECT *box)
{
    return measured<ITextItem>(hdc, context, frame, [&](const TextLayout &layout, const TextSpace &space) {
        requirePointer(box);
        *box = space.deviceRect(layout.charBox(checkedPosition(position)));
    });
}

HRESULT TextItem::HitTest(HDC hdc, const RenderContext *context, const hvzImage::THvzFrame *frame, LONG, LONG x, LONG y,
                          LONG *position, RECT *box)
{
    return measured<ITextItem>(hdc, context, frame, [&](const TextLayout &layout, const TextSpace &space) {
        requirePointer(position);
        requirePointer(box);
        // The point goes from device to design units for the search, and the box of the character
        // found goes back the other way.
        const int hit = layout.hitTest(space.toDesign(x, y));
        *position = hit;
        *box = space.deviceRect(layout.charBox(hit));
    });
}

HRESULT TextItem::GetLineRect(HDC hdc, const RenderContext *context, const hvzImage::THvzFrame *frame, LONG,
                              LONG position, LONG *line, RECT *rect)
{
    return measured<ITextItemLines>(hdc, context, frame, [&](const TextLayout &layout, const TextSpace &space) {
        requirePointer(line);
        requirePointer(rect);
        const int index = layout.lineOf(checkedPosition(position));
        *line = index + 1;
        *rect = space.deviceRect(layout.lineRect(index));
    });
}

HRESULT TextItem::GetLayoutRect(HDC hdc, const RenderContext *context, const hvzImage::THvzFrame *frame, LONG,
                                RECT *rect)
{
    return measured<IRichText>(hdc, context, frame, [&](const TextLayout &layout, const TextSpace &space) {
        requirePointer(rect);
        *rect = space.deviceRect(layout.bounds());
    });
}

HRESULT TextItem::Draw(HDC hdc, const DrawingRecord *drawing, const hvzImage::THvzFrame *target,
                       const hvzImage::THvzRegion *region, LONG)
{
    return guardedImage([&] {
        drawInFrame(hdc, drawing, target, region, [&](QPainter &painter, const TextSpace &space) {
            // Drawing uses the same cached layout as the measuring methods, so hit tests agree
            // with what is shown in the same frame. The selection ends are sorted: a start of 7
            // and an end of 3 draw as 3 to 7.
            laidOut(space, hdc)
                .draw(painter, std::min(m_body.selStart, m_body.selEnd), std::max(m_body.selStart, m_body.selEnd));
        });
        return S_OK;
    });
}

void TextItem::saveOwn(StoredBodyWriter &out) const
{
    // The record is written to memory first because its length has to stand in front of it, where
    // loadOwn reads it.
    const QByteArray body = bytesSavedBy([&](IStream *stream) { saveTextBody(stream, m_body); });
    out.data.put<uint32_t>(uint32_t(body.size()));
    out.data.putBytes(body);
}

void TextItem::loadOwn(StoredBodyReader &in)
{
    const uint32_t length = in.data.get<uint32_t>();
    // Compared unsigned and before the conversion to int: a damaged length of 0xFFFFFFFF is
    // rejected here instead of becoming -1 below.
    if (length > uint32_t(in.data.left()))
        in.damaged();
    // The record is read from its own bytes alone, so it cannot run into the data stored after it.
    // A failing read throws before the assignment and leaves the old body.
    loadFromBytes(in.data.bytes(int(length)), [&](IStream *stream) { m_body = loadTextBody(stream); });
}

HRESULT TextItem::GetClassID(CLSID *pClassID)
{
    return guardedText<IPersistStream>([&] {
        requirePointer(pClassID);
        *pClassID = kClassId;
        return S_OK;
    });
}

// S_FALSE is a success code too, so a caller has to compare with S_OK rather than test for
// success.
HRESULT TextItem::IsDirty()
{
    return m_dirty ? S_OK : S_FALSE;
}

HRESULT TextItem::Load(IStream *pStm)
{
    return guardedText<IPersistStream>([&] {
        requirePointer(pStm);
        // The body is replaced only after the whole record has been read and checked, so a failed
        // load leaves the text, the dirty flag and the listeners untouched.
        m_body = loadTextBody(pStm);
        // Cleared before changed(), so a sink that asks IsDirty while hearing of the load gets
        // S_FALSE. edited() would not do here, as it marks the item dirty.
        m_dirty = false;
        changed();
        return S_OK;
    });
}

HRESULT TextItem::Save(IStream *pStm, BOOL fClearDirty)
{
    return guardedText<IPersistStream>([&] {
        requirePointer(pStm);
        saveTextBody(pStm, m_body);
        // Reached only when the write succeeded, so a failed save leaves the item dirty. Saving a
        // copy with fClearDirty false also keeps the flag.
        if (fClearDirty)
            m_dirty = false;
        return S_OK;
    });
}

HRESULT TextItem::GetSizeMax(ULARGE_INTEGER *pcbSize)
{
    return guardedText<IPersistStream>([&] {
        requirePointer(pcbSize);
        pcbSize->QuadPart = savedTextBodySize(m_body);
        return S_OK;
    });
}

// Connection points cannot be listed; a sink has to ask FindConnectionPoint for the interface it
// wants, and IImageEvents is the one the constructors register.
HRESULT TextItem::EnumConnectionPoints(IEnumConnectionPoints **)
{
    return E_NOTIMPL;
}

HRESULT TextItem::FindConnectionPoint(REFIID riid, IConnectionPoint **ppCP)
{
    return m_points.find(riid, ppCP);
}

} // namespace imaging
