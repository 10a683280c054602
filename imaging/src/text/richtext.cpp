#include "imaging/src/text/richtext.h"

#include <QtAlgorithms>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace imaging {

namespace {

constexpr int kFaceUnits = 32;

struct EffectField {
    uint32_t mask;
    uint32_t effect;
};
constexpr EffectField kEffects[] = {{CharFormat96::MaskBold, CharFormat96::EffectBold},
                                    {CharFormat96::MaskItalic, CharFormat96::EffectItalic},
                                    {CharFormat96::MaskUnderline, CharFormat96::EffectUnderline},
                                    {CharFormat96::MaskStrikeout, CharFormat96::EffectStrikeout}};

// The effect bits sit one place below their mask bits, so a mask selects its effects by a shift.
constexpr uint32_t kEffectBits = CharFormat96::EffectBold | CharFormat96::EffectItalic |
                                 CharFormat96::EffectUnderline | CharFormat96::EffectStrikeout;
static_assert(CharFormat96::MaskBold == CharFormat96::EffectBold << 1 &&
                  CharFormat96::MaskItalic == CharFormat96::EffectItalic << 1 &&
                  CharFormat96::MaskUnderline == CharFormat96::EffectUnderline << 1 &&
                  CharFormat96::MaskStrikeout == CharFormat96::EffectStrikeout << 1,
              "each effect's mask bit is the effect bit shifted up by one");

// The length of a face: the units before its terminator, at most 31. Four units are read at a time
// (a face is written at every format change a fill makes): in a word of four units, the first zero
// unit is the lowest whose top bit stays set in (w - 0x0001...) & ~w.
int faceLength(const WCHAR (&face)[kFaceUnits])
{
    constexpr int kUnitsPerWord = 4;
    constexpr uint64_t kUnitOnes = 0x0001000100010001ull, kUnitTops = 0x8000800080008000ull;
    for (int i = 0; i < kFaceUnits; i += kUnitsPerWord) {
        uint64_t word;
        std::memcpy(&word, face + i, sizeof word);
        word = qFromLittleEndian(word); // unit i in the lowest bits
        if (const uint64_t zeros = (word - kUnitOnes) & ~word & kUnitTops)
            return std::min(kFaceUnits - 1, i + int(qCountTrailingZeroBits(zeros)) / 16);
    }
    return kFaceUnits - 1;
}

// Copies a face up to its terminator, at most 31 units, and zeroes the rest, so equal faces are equal
// bytes.
void copyFace(WCHAR (&to)[kFaceUnits], const WCHAR (&from)[kFaceUnits])
{
    const int n = faceLength(from);
    // Whole blocks of a known size copy in a few moves, where a loop over n units would not.
    std::memcpy(to, from, sizeof to);
    std::memset(to + n, 0, sizeof(WCHAR) * size_t(kFaceUnits - n));
}

constexpr size_t kNoShift = SIZE_MAX;

} // namespace

CharFormat96 defaultCharFormat()
{
    CharFormat96 f;
    f.mask = kCharFormatAll;
    f.fontSize = 1.0;
    const char16_t face[] = u"Times New Roman";
    std::copy(std::begin(face), std::end(face), f.face);
    return f;
}

ParagraphFormat16 defaultParagraphFormat()
{
    ParagraphFormat16 p;
    p.mask = ParagraphFormat16::MaskAlignment;
    return p;
}

void applyCharFormat(CharFormat96 &to, const CharFormat96 &from)
{
    const uint32_t m = from.mask;
    if (m & CharFormat96::MaskSize)
        to.fontSize = from.fontSize;
    const uint32_t taken = (m >> 1) & kEffectBits;
    to.effects = (to.effects & ~taken) | (from.effects & taken);
    if (m & CharFormat96::MaskColour)
        to.colour = from.colour;
    if (m & CharFormat96::MaskCodePage)
        to.codePage = from.codePage;
    if (m & CharFormat96::MaskFace) {
        copyFace(to.face, from.face);
        to.charset = 0;
        to.pitch = 0;
    }
    if (m & CharFormat96::MaskFormatFlags)
        to.formatFlags = from.formatFlags;
    if (m & CharFormat96::MaskOpacity)
        to.opacity = from.opacity;
}

uint32_t differingFields(const CharFormat96 &a, const CharFormat96 &b, uint32_t mask)
{
    uint32_t d = 0;
    if (std::memcmp(&a.fontSize, &b.fontSize, sizeof a.fontSize) != 0)
        d |= CharFormat96::MaskSize;
    for (const EffectField &e : kEffects) {
        if ((a.effects ^ b.effects) & e.effect)
            d |= e.mask;
    }
    if (a.colour != b.colour)
        d |= CharFormat96::MaskColour;
    if (a.codePage != b.codePage)
        d |= CharFormat96::MaskCodePage;
    if (std::memcmp(a.face, b.face, sizeof a.face) != 0)
        d |= CharFormat96::MaskFace;
    if (a.formatFlags != b.formatFlags)
        d |= CharFormat96::MaskFormatFlags;
    if (a.opacity != b.opacity)
        d |= CharFormat96::MaskOpacity;
    return d & mask;
}

bool sameFormat(const CharFormat96 &a, const CharFormat96 &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

RichText::RichText()
{
    setText(QStringView(), defaultCharFormat(), defaultParagraphFormat());
}

RichText::RichText(QString text, const std::vector<TextRun> &runs, std::vector<TextParagraph> paragraphs)
    : m_text(std::move(text)), m_paragraphs(std::move(paragraphs))
{
    for (const TextRun &run : runs)
        insertRun(m_starts.size(), run.position, run.format);
}

std::vector<TextRun> RichText::runs() const
{
    std::vector<TextRun> out;
    out.reserve(m_starts.size());
    for (size_t i = 0; i < m_starts.size(); ++i)
        out.push_back(TextRun{runStart(i), m_formats[i]});
    return out;
}

void RichText::setText(QStringView text, CharFormat96 format, ParagraphFormat16 paragraph)
{
    m_text.clear();
    m_text.reserve(int(text.size()) + 1);
    m_text.append(text.data(), int(text.size()));
    m_text.append(QChar(kParagraphMark));
    m_shiftFrom = kNoShift;
    m_shift = 0;
    m_starts.assign(1, 0);
    m_formats.assign(1, format);
    m_paragraphs.assign(1, TextParagraph{0, paragraph});
    for (int i = 0; i < text.size(); ++i) {
        if (text[i].unicode() == kParagraphMark)
            m_paragraphs.push_back(TextParagraph{i + 1, paragraph});
    }
}

void RichText::insert(int at, QStringView text, const CharFormat96 &format)
{
    const int n = int(text.size());
    if (n == 0)
        return;
    m_text.insert(at, text.data(), n);

    const size_t p = paragraphAt(at);
    for (size_t i = p + 1; i < m_paragraphs.size(); ++i)
        m_paragraphs[i].position += n;
    // Most inserts hold no paragraph mark: one search finds that, without a test per unit.
    if (qsizetype i = text.indexOf(QChar(kParagraphMark)); i >= 0) {
        std::vector<TextParagraph> added;
        for (; i >= 0; i = text.indexOf(QChar(kParagraphMark), i + 1))
            added.push_back(TextParagraph{at + int(i) + 1, m_paragraphs[p].format});
        m_paragraphs.insert(m_paragraphs.begin() + std::ptrdiff_t(p + 1), added.begin(), added.end());
    }

    // The new text takes the format of the run holding `at` with every field of `format` applied.
    // Where that is the run's own format (typing) the text joins the run.
    size_t r = runAt(at);
    if (sameFormat(m_formats[r], format)) {
        joinRun(r, n);
        return;
    }
    CharFormat96 written = m_formats[r];
    CharFormat96 whole = format;
    whole.mask = kCharFormatAll;
    applyCharFormat(written, whole);
    if (sameFormat(written, m_formats[r])) {
        joinRun(r, n);
        return;
    }
    // Otherwise the text is a run of its own, placed directly: the rest of run r after it (at least
    // the final mark) keeps r's format, so it joins no run after it, and it joins the run before it
    // only when it starts run r and has that run's format.
    settle();
    const bool before = at == m_starts[r];
    if (before && r > 0 && sameFormat(m_formats[r - 1], written)) {
        m_starts[r] += n;
    } else if (before) { // the text moves run r
        m_starts[r] += n;
        insertRun(r, at, written);
        ++r;
    } else { // the text splits run r around it, both runs added at once
        const int32_t starts[] = {at, at + n};
        const CharFormat96 formats[] = {written, m_formats[r]};
        m_starts.insert(m_starts.begin() + std::ptrdiff_t(r + 1), std::begin(starts), std::end(starts));
        m_formats.insert(m_formats.begin() + std::ptrdiff_t(r + 1), std::begin(formats), std::end(formats));
        r += 2;
    }
    m_shiftFrom = r + 1;
    m_shift = n;
}

void RichText::joinRun(size_t r, int n)
{
    // The runs after r move by n, which stays pending while typing goes on in the same run.
    if (m_shiftFrom != r + 1) {
        settle();
        m_shiftFrom = r + 1;
    }
    m_shift += n;
}

void RichText::remove(int start, int end)
{
    const int n = end - start;
    if (n <= 0)
        return;
    if (m_text.isDetached()) {
        m_text.remove(start, n);
    } else {
        // The first edit of a text shared with its copies: the own copy takes only what stays, with
        // room for the text to grow back to twice its old length, as a text emptied to be filled
        // again usually comes back longer.
        QString kept;
        kept.reserve(2 * m_text.size());
        kept.append(m_text.constData(), start).append(m_text.constData() + end, m_text.size() - end);
        m_text = std::move(kept);
    }

    // Runs starting inside the range collapse onto start, where the last of them goes on.
    settle();
    size_t kept = 0;
    for (size_t i = 0; i < m_starts.size(); ++i) {
        const int32_t p = m_starts[i] < start ? m_starts[i] : std::max(start, m_starts[i] - n);
        if (kept > 0 && m_starts[kept - 1] == p)
            --kept;
        m_starts[kept] = p;
        m_formats[kept++] = m_formats[i];
    }
    m_starts.resize(kept);
    m_formats.resize(kept);
    mergeRuns(0, kept);

    // A paragraph whose starting mark (at position - 1) went joins the one before it. The kept ones
    // move down in place: none lands after where it was.
    size_t paragraphsKept = 0;
    for (const TextParagraph &p : m_paragraphs) {
        if (p.position <= start)
            m_paragraphs[paragraphsKept++] = p;
        else if (p.position > end)
            m_paragraphs[paragraphsKept++] = TextParagraph{p.position - n, p.format};
    }
    m_paragraphs.resize(paragraphsKept);
}

const CharFormat96 &RichText::formatAt(int position) const
{
    return m_formats[runAt(position)];
}

CharFormat96 RichText::charFormat(int start, int end, uint32_t mask) const
{
    mask &= kCharFormatAll;
    end = std::max(end, start + 1);
    size_t i = runAt(start);
    CharFormat96 out = m_formats[i];
    uint32_t differing = 0;
    for (++i; i < m_starts.size() && runStart(i) < end; ++i)
        differing |= differingFields(out, m_formats[i], mask);
    out.mask = mask & ~differing;
    return out;
}

void RichText::setCharFormat(int start, int end, const CharFormat96 &format)
{
    if (start >= end)
        return;
    // Room for the two runs the splits may add, made at once: a copied text holds no spare room,
    // and growing run by run would move the runs twice.
    const size_t needed = m_starts.size() + 2;
    if (m_starts.capacity() < needed || m_formats.capacity() < needed) {
        const size_t room = std::max(needed, 2 * m_starts.size());
        m_starts.reserve(room);
        m_formats.reserve(room);
    }
    const size_t first = splitAt(start);
    const size_t last = end < length() ? splitAt(end) : m_starts.size();
    for (size_t i = first; i < last; ++i)
        applyCharFormat(m_formats[i], format);
    mergeRuns(first == 0 ? 0 : first - 1, last + 1);
}

std::vector<int> RichText::formatChanges(int start, int end, uint32_t mask) const
{
    std::vector<int> out{start};
    for (size_t i = runAt(start) + 1; i < m_starts.size() && runStart(i) < end; ++i) {
        if (differingFields(m_formats[i - 1], m_formats[i], mask))
            out.push_back(runStart(i));
    }
    return out;
}

ParagraphFormat16 RichText::paragraphFormat(int start, int end, int32_t mask) const
{
    size_t i = paragraphAt(start);
    ParagraphFormat16 out = m_paragraphs[i].format;
    int32_t differing = 0;
    for (++i; i < m_paragraphs.size() && m_paragraphs[i].position < end; ++i) {
        if (m_paragraphs[i].format.alignment != out.alignment)
            differing |= ParagraphFormat16::MaskAlignment;
    }
    out.mask = mask & ParagraphFormat16::MaskAlignment & ~differing;
    out.componentValue = 0;
    return out;
}

void RichText::setParagraphFormat(int start, int end, const ParagraphFormat16 &format)
{
    if (!(format.mask & ParagraphFormat16::MaskAlignment))
        return;
    const size_t first = paragraphAt(start);
    for (size_t i = first; i < m_paragraphs.size() && (i == first || m_paragraphs[i].position < end); ++i)
        m_paragraphs[i].format.alignment = format.alignment;
}

size_t RichText::runAt(int position) const
{
    // Text mostly goes in at the end (typing, fills), so the last run is tried first.
    const size_t last = m_starts.size() - 1;
    if (runStart(last) <= position)
        return last;
    // The starts rise whether or not a move is pending, so a search over runStart works.
    size_t low = 0, high = last; // the answer lies in [low, high)
    while (high - low > 1) {
        const size_t middle = low + (high - low) / 2;
        if (runStart(middle) <= position)
            low = middle;
        else
            high = middle;
    }
    return low;
}

void RichText::settle()
{
    for (size_t i = m_shiftFrom; i < m_starts.size(); ++i)
        m_starts[i] += m_shift;
    m_shiftFrom = kNoShift;
    m_shift = 0;
}

size_t RichText::paragraphAt(int position) const
{
    if (m_paragraphs.back().position <= position)
        return m_paragraphs.size() - 1;
    const auto after = std::upper_bound(m_paragraphs.begin(), m_paragraphs.end(), position,
                                        [](int p, const TextParagraph &paragraph) { return p < paragraph.position; });
    return size_t(after - m_paragraphs.begin()) - 1;
}

size_t RichText::splitAt(int position)
{
    settle();
    const size_t i = runAt(position);
    if (m_starts[i] == position)
        return i;
    insertRun(i + 1, position, CharFormat96(m_formats[i]));
    return i + 1;
}

void RichText::insertRun(size_t index, int32_t start, const CharFormat96 &format)
{
    m_starts.insert(m_starts.begin() + std::ptrdiff_t(index), start);
    m_formats.insert(m_formats.begin() + std::ptrdiff_t(index), format);
}

void RichText::mergeRuns(size_t first, size_t last)
{
    settle();
    last = std::min(last, m_starts.size());
    size_t kept = std::max<size_t>(first, 1);
    for (size_t i = kept; i < last; ++i) {
        if (!sameFormat(m_formats[kept - 1], m_formats[i])) {
            m_starts[kept] = m_starts[i];
            m_formats[kept++] = m_formats[i];
        }
    }
    if (kept < last) {
        m_starts.erase(m_starts.begin() + std::ptrdiff_t(kept), m_starts.begin() + std::ptrdiff_t(last));
        m_formats.erase(m_formats.begin() + std::ptrdiff_t(kept), m_formats.begin() + std::ptrdiff_t(last));
    }
}

} // namespace imaging
