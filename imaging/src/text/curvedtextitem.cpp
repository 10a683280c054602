/*
 * Implements a text item whose state is a TextBody, a kerning and an alignment, drawn through a
 * CurvedLayout made from all three. The public methods run inside a guard, check pointers and
 * values first, and turn a caller's start and count into a range that leaves out the text's final
 * mark. Setters that alter the drawing store the value and then report the change, which drops the
 * kept layout. Draw makes a layout when none is kept or the kept one was made for other measures.
 * Saving and loading carry the body, kerning and alignment in one fixed order.
 */
#include "imaging/src/text/curvedtextitem.h"

#include "imaging/src/text/textspace.h"
#include "imaging/src/text/textspans.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace imaging {

namespace {

// The record's size field must match this build's CharFormat96 exactly. It is tested before the
// mask or any other field is used, so a record of another layout is refused rather than misread.
void requireFormatSize(const CharFormat96 &format)
{
    if (format.size != int32_t(sizeof(CharFormat96)))
        fail(E_INVALIDARG,
             QStringLiteral("The record's size field is %1, not %2.").arg(format.size).arg(sizeof(CharFormat96)));
}

} // namespace

// m_layout is left out on purpose: the copy starts without one and makes its own at its first
// Draw.
CurvedTextItem::CurvedTextItem(const CurvedTextItem &original, CloneMemo &memo)
    : DesignObject(original, memo), m_body(original.m_body), m_kerning(original.m_kerning),
      m_alignment(original.m_alignment)
{
}

// The hint is ignored because a layout depends on the text, kerning and alignment together. Draw
// compares only width and unit length, so without this reset it would go on drawing the old text.
void CurvedTextItem::raiseChanged(LONG)
{
    m_layout.reset();
}

// A negative count means up to the end, and a count that is too large is cut. With 10 characters,
// (8, 5) gives [8, 10), (3, -1) gives [3, 10), and (10, 4) gives the empty range [10, 10).
std::pair<int, int> CurvedTextItem::range(LONG start, LONG count) const
{
    const int n = this->count();
    if (start < 0 || start > n)
        fail(E_INVALIDARG, QStringLiteral("Position %1 lies outside the text of %2 characters.").arg(start).arg(n));
    // The sum is taken in 64 bits, since a start of 5 with the largest LONG as count would
    // overflow 32.
    const qint64 end = count < 0 ? n : std::min<qint64>(n, qint64(start) + count);
    return {int(start), int(end)};
}

HRESULT CurvedTextItem::GetKerning(double *kerning)
{
    return guarded<ICurvedTextItem>([&] {
        requirePointer(kerning);
        *kerning = m_kerning;
        return S_OK;
    });
}

HRESULT CurvedTextItem::SetKerning(double kerning)
{
    return guarded<ICurvedTextItem>([&] {
        // Negative kernings pass; only infinities and NaN are refused, as loadOwn refuses them
        // too.
        if (!std::isfinite(kerning))
            fail(E_INVALIDARG, QStringLiteral("A kerning of %1 is not allowed.").arg(kerning));
        m_kerning = kerning;
        changed();
        return S_OK;
    });
}

HRESULT CurvedTextItem::GetSizeReference(SizeMeasure *reference)
{
    return guarded<ICurvedTextItem>([&] {
        requirePointer(reference);
        *reference = m_body.layout.sizeReference;
        return S_OK;
    });
}

HRESULT CurvedTextItem::SetSizeReference(const SizeMeasure *reference)
{
    return guarded<ICurvedTextItem>([&] {
        requirePointer(reference);
        if (!isValidSizeReference(*reference))
            fail(E_INVALIDARG, QStringLiteral("A size in unit %1 is not allowed.").arg(reference->unit));
        m_body.layout.sizeReference = *reference;
        changed();
        return S_OK;
    });
}

HRESULT CurvedTextItem::GetScale(double *scale)
{
    return guarded<ICurvedTextItem>([&] {
        requirePointer(scale);
        *scale = m_body.layout.scale;
        return S_OK;
    });
}

HRESULT CurvedTextItem::SetScale(double scale)
{
    return guarded<ICurvedTextItem>([&] {
        // NaN needs the isfinite test, because NaN <= 0 is false and would pass the second one.
        if (!std::isfinite(scale) || scale <= 0)
            fail(E_INVALIDARG, QStringLiteral("A scale of %1 is not allowed.").arg(scale));
        m_body.layout.scale = scale;
        changed();
        return S_OK;
    });
}

HRESULT CurvedTextItem::GetAlignment(LONG *alignment)
{
    return guarded<ICurvedTextItem>([&] {
        requirePointer(alignment);
        *alignment = m_alignment;
        return S_OK;
    });
}

HRESULT CurvedTextItem::SetAlignment(LONG alignment)
{
    return guarded<ICurvedTextItem>([&] {
        if (alignment != CURVED_ALIGN_LEFT && alignment != CURVED_ALIGN_CENTRE && alignment != CURVED_ALIGN_RIGHT)
            fail(E_INVALIDARG, QStringLiteral("Alignment %1 is not allowed.").arg(alignment));
        m_alignment = alignment;
        changed();
        return S_OK;
    });
}

HRESULT CurvedTextItem::GetCount(LONG *count)
{
    return guarded<ICurvedTextContent>([&] {
        requirePointer(count);
        *count = this->count();
        return S_OK;
    });
}

HRESULT CurvedTextItem::GetText(LONG start, LONG count, BSTR *text)
{
    return guarded<ICurvedTextContent>([&] {
        requirePointer(text);
        const auto [s, e] = range(start, count);
        *text = SysAllocString(m_body.text.text().mid(s, e - s));
        return S_OK;
    });
}

// Shared by Clear and SetText. The new text takes the current insertion format, which itself stays
// as it is. The labels go because they belong to positions in the old text.
void CurvedTextItem::replaceText(const QString &text)
{
    m_body.text.setText(text, m_body.insertion, defaultParagraphFormat());
    m_body.labels.clear();
    changed();
}

HRESULT CurvedTextItem::Clear()
{
    return guarded<ICurvedTextContent>([&] {
        replaceText(QString());
        return S_OK;
    });
}

HRESULT CurvedTextItem::SetText(LPCWSTR text, LONG length)
{
    return guarded<ICurvedTextContent>([&] {
        // QString::fromUtf16 takes a negative size to mean zero-terminated text, so a negative
        // length must be stopped here.
        if (length < 0)
            fail(E_INVALIDARG, QStringLiteral("A text length of %1 is not allowed.").arg(length));
        // A null text is accepted with length 0 and then empties the item, as Clear does.
        if (length > 0)
            requirePointer(text);
        QString value = QString::fromUtf16(text, int(length));
        // The body keeps a final mark of its own, so one mark at the end of the given text is
        // dropped to avoid a further, empty paragraph. Only one goes: a text ending in two marks
        // keeps the first.
        if (value.endsWith(QChar(kParagraphMark)))
            value.chop(1);
        replaceText(value);
        return S_OK;
    });
}

HRESULT CurvedTextItem::GetCharFormat(LONG start, LONG count, CharFormat96 *format)
{
    return guarded<ICurvedTextContent>([&] {
        requirePointer(format);
        // The record is both input and output: its size and mask are read before the result
        // overwrites it, and the mask chooses which formats are asked for.
        requireFormatSize(*format);
        const auto [s, e] = range(start, count);
        *format = m_body.text.charFormat(s, e, format->mask & kCharFormatAll);
        return S_OK;
    });
}

HRESULT CurvedTextItem::SetCharFormat(LONG start, LONG count, const CharFormat96 *format)
{
    return guarded<ICurvedTextContent>([&] {
        requirePointer(format);
        requireFormatSize(*format);
        const auto [s, e] = range(start, count);
        // An empty range or a mask without a known bit succeeds without reporting a change, so the
        // kept layout survives.
        if (s >= e || !(format->mask & kCharFormatAll))
            return S_OK;
        m_body.text.setCharFormat(s, e, *format);
        changed();
        return S_OK;
    });
}

HRESULT CurvedTextItem::SetInsertionFormat(const CharFormat96 *format)
{
    return guarded<ICurvedTextContent>([&] {
        requirePointer(format);
        requireFormatSize(*format);
        // This touches no character already in the text, only what replaceText sets later, so no
        // change is reported and the layout stays valid.
        applyCharFormat(m_body.insertion, *format);
        return S_OK;
    });
}

HRESULT CurvedTextItem::EnumRuns(LONG start, LONG count, LONG kind, IRichTextRunEnum **runs)
{
    return guarded<ICurvedTextContent>([&] {
        // The result is set to null before the range is checked, so a bad start leaves the caller
        // with null and not an old pointer.
        requirePointer(runs);
        *runs = nullptr;
        const auto [s, e] = range(start, count);
        // formatChanges gives only where runs start; runSpans takes e as well, to close the last
        // one. An empty range skips the search and hands out an enumerator over no starts.
        const std::vector<int> starts =
            s < e ? m_body.text.formatChanges(s, e, uint32_t(kind) & kCharFormatAll) : std::vector<int>();
        return handOut(runSpans(starts, e), IRichTextRunEnum::iid(), reinterpret_cast<void **>(runs));
    });
}

HRESULT CurvedTextItem::EnumLabels(LONG start, LONG count, IEnumString **labels)
{
    return guarded<ICurvedTextLabels>([&] {
        requirePointer(labels);
        const auto [s, e] = range(start, count);
        return CreateEnumString(m_body.labels.namesIn(s, e), labels);
    });
}

HRESULT CurvedTextItem::EnumLabelRanges(LPCWSTR label, IRichTextRunEnum **ranges)
{
    return guarded<ICurvedTextLabels>([&] {
        // Unlike in SetLabel, a null label is refused here.
        requirePointer(label);
        requirePointer(ranges);
        return handOut(labelSpans(m_body.labels, QString::fromUtf16(label)), IRichTextRunEnum::iid(),
                       reinterpret_cast<void **>(ranges));
    });
}

HRESULT CurvedTextItem::GetLabel(LONG start, LONG count, BSTR *label)
{
    return guarded<ICurvedTextLabels>([&] {
        requirePointer(label);
        const auto [s, e] = range(start, count);
        *label = SysAllocString(m_body.labels.labelOf(s, e));
        return S_OK;
    });
}

HRESULT CurvedTextItem::SetLabel(LONG start, LONG count, LPCWSTR label)
{
    return guarded<ICurvedTextLabels>([&] {
        const auto [s, e] = range(start, count);
        // A null label is treated as an empty one.
        m_body.labels.set(s, e, label ? QString::fromUtf16(label) : QString());
        changed();
        return S_OK;
    });
}

HRESULT CurvedTextItem::Draw(HDC hdc, const DrawingRecord *record, const hvzImage::THvzFrame *target,
                             const hvzImage::THvzRegion *region, LONG)
{
    return guardedImage([&] {
        drawInFrame(hdc, record, target, region, [&](QPainter &painter, const TextSpace &space) {
            const double unit = space.unitLength(m_body.layout.sizeReference, hdc);
            // The unit length depends on the device, so drawing to another one can call for a new
            // layout even when the text is unchanged. Repeated draws with the same measures reuse
            // the kept one.
            if (!m_layout || !m_layout->madeFor(space.designWidth(), unit))
                m_layout = std::make_unique<CurvedLayout>(m_body, space.designWidth(), unit, m_kerning, m_alignment);
            m_layout->draw(painter);
        });
        return S_OK;
    });
}

void CurvedTextItem::saveOwn(StoredBodyWriter &out) const
{
    // The body is first saved to memory because its length has to be written in front of it.
    const QByteArray body = bytesSavedBy([&](IStream *stream) { saveTextBody(stream, m_body); });
    out.data.put<uint32_t>(uint32_t(body.size()));
    out.data.putBytes(body);
    // The double is stored as its bit pattern, so it comes back exactly.
    quint64 bits;
    std::memcpy(&bits, &m_kerning, sizeof bits);
    out.data.put<quint64>(bits);
    out.data.put<int32_t>(m_alignment);
}

// Reads in the order saveOwn writes; a change to one needs the same change in the other.
void CurvedTextItem::loadOwn(StoredBodyReader &in)
{
    const uint32_t length = in.data.get<uint32_t>();
    // The length is held against the bytes left before it is cast to int and used to read.
    if (length > uint32_t(in.data.left()))
        in.damaged();
    loadFromBytes(in.data.bytes(int(length)), [&](IStream *stream) { m_body = loadTextBody(stream); });
    const quint64 bits = in.data.get<quint64>();
    std::memcpy(&m_kerning, &bits, sizeof bits);
    m_alignment = in.data.get<int32_t>();
    // These are the limits SetKerning and SetAlignment keep. The range test stands for their three
    // alignments as long as those constants are consecutive, with left lowest and right highest.
    if (!std::isfinite(m_kerning) || m_alignment < CURVED_ALIGN_LEFT || m_alignment > CURVED_ALIGN_RIGHT)
        in.damaged();
}

} // namespace imaging
