/*
 * Converts text between UTF-16 and bytes in Windows-1252, UTF-8, UTF-16 or UTF-32. Windows-1252 is
 * treated as Latin-1 plus one 32-entry table that serves both directions. The two Windows-style
 * functions build their whole result in a temporary and let one helper apply the buffer rules,
 * while the QString functions return theirs directly. Encoders that need whole characters walk the
 * text by code point, so a surrogate pair counts once; UTF-16 output copies units as they stand.
 * Text with a byte-order mark is handled in order: detect the mark, cut it off, then decode the
 * rest.
 */
#include "platform/text/codepage.h"

#include <QTextCodec>
#include <QtEndian>
#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Bytes 0x80-0x9F of Windows-1252; the rest of the code page is Latin-1.
constexpr char16_t kHighControls[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Both Windows-style functions ask here, so an identifier added to this list takes effect in both
// directions at once.
bool isAnsi(UINT codePage)
{
    return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_THREAD_ACP || codePage == CP_WINDOWS_1252;
}

// Byte 0x80-0x9F: where the code page departs from Latin-1.
bool isHighControl(uint8_t byte)
{
    // The mask keeps the top three bits, which are 100 for exactly this range: 0x85 gives 0x80 and
    // matches, 0xA5 gives 0xA0 and does not.
    return (byte & 0xE0) == 0x80;
}

// Widens the bytes as Latin-1 into as many units, and answers whether any of them is a high control.
// In one pass, sixteen and eight bytes at a time where SSE2 is there: a text is read and converted
// once, not looked through first.
bool widenLatin1(const char *bytes, int length, char16_t *units)
{
    // The index runs on through the stages below. With SSE2, 27 bytes go as 0-15, 16-23 and then
    // 19-26 again; fewer than eight bytes go through the plain loop alone. `units` must have room
    // for `length` units and must not overlap `bytes`.
    int i = 0;
    bool controls = false;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i topThree = _mm_set1_epi8(char(0xE0));
    const __m128i control = _mm_set1_epi8(char(0x80));
    __m128i found = zero;
    for (; i + 16 <= length; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
        // Matches are gathered with OR and looked at once after the loops, so no block needs a
        // branch.
        found = _mm_or_si128(found, _mm_cmpeq_epi8(_mm_and_si128(v, topThree), control));
        // Interleaving with zero puts a zero byte after each text byte, which on little-endian x86
        // is the widened unit: 0x41 becomes 0x0041.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(units + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(units + i + 8), _mm_unpackhi_epi8(v, zero));
    }
    // Eight more, then the last eight again if bytes remain: units widened twice come out the same.
    const auto widenEight = [&](int at) {
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(bytes + at));
        // The upper half loads as zeros, which are no controls.
        found = _mm_or_si128(found, _mm_cmpeq_epi8(_mm_and_si128(v, topThree), control));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(units + at), _mm_unpacklo_epi8(v, zero));
    };
    if (i + 8 <= length) {
        widenEight(i);
        i += 8;
    }
    // The step back needs at least eight bytes in total, or it would read before the start of the
    // text.
    if (i < length && length >= 8) {
        widenEight(length - 8);
        i = length;
    }
    // This assigns rather than ORs, so it has to come before the plain loop adds its own findings.
    controls = _mm_movemask_epi8(found) != 0;
#endif
    for (; i < length; ++i) {
        const uint8_t byte = uint8_t(bytes[i]);
        controls |= isHighControl(byte);
        units[i] = byte;
    }
    return controls;
}

bool isHigh(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLow(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Calls `visit` with each code point of UTF-16 text; an unpaired surrogate is passed as itself.
template <class Visit> void forEachCodePoint(const char16_t *units, int count, Visit visit)
{
    // A high surrogate is joined only with a low one directly after it. A high one at the end of
    // the text, or a low one on its own, goes to the visitor unchanged, and the visitor decides
    // what becomes of it.
    for (int i = 0; i < count; ++i) {
        const char16_t u = units[i];
        if (isHigh(u) && i + 1 < count && isLow(units[i + 1])) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra increment then
            // steps over the low half.
            visit(char32_t(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
            ++i;
        } else {
            visit(char32_t(u));
        }
    }
}

// Appends one code point as one to four bytes. There is no check above 0x10FFFF; the callers take
// their values from forEachCodePoint, which cannot exceed it.
void appendUtf8(QByteArray &out, char32_t c)
{
    // Surrogates have no valid UTF-8 form, so the replacement character goes out instead, as EF BF
    // BD.
    if (c >= 0xD800 && c <= 0xDFFF)
        c = 0xFFFD;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        // U+1F600 comes out as F0 9F 98 80: three bits in the lead byte, then six in each byte
        // that follows.
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

QString decodeUtf8(const char *bytes, int count, int *invalid)
{
    // IgnoreHeader keeps a leading mark in the text as U+FEFF instead of swallowing it;
    // DecodeTextWithBom cuts the mark off beforehand.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QString s = QTextCodec::codecForMib(106)->toUnicode(bytes, count, &state);
    // A sequence cut off at the end is invalid too (the decoder keeps it for a next call).
    if (state.remainingChars)
        s += QChar(QChar::ReplacementCharacter);
    // A cut-off tail counts as one error however many bytes it has. Callers that do not care pass
    // null.
    if (invalid)
        *invalid = state.invalidChars + (state.remainingChars ? 1 : 0);
    return s;
}

// Copies a result into the caller's buffer in the Windows manner: with capacity 0 the size needed,
// else the count copied, or 0 when it does not fit.
template <class T> int deliver(const T *data, int count, T *out, int capacity)
{
    // The size query comes before the null check, so a caller may ask with no buffer at all.
    if (capacity == 0)
        return count;
    // A result that does not fit is not copied in part: 5 units into a capacity of 4 give 0 and
    // leave the buffer untouched.
    if (count > capacity || !out)
        return 0;
    // No terminator is added; the output ends in NUL only if the converted input did.
    std::memcpy(out, data, size_t(count) * sizeof(T));
    return count;
}

QString decodeUtf16(const QByteArray &bytes, bool bigEndian)
{
    // An odd last byte is dropped: 5 bytes make 2 units. The units may start uninitialized because
    // the loop sets each of them.
    QString s(bytes.size() / 2, Qt::Uninitialized);
    for (int i = 0; i < s.size(); ++i) {
        const uchar *p = reinterpret_cast<const uchar *>(bytes.constData()) + 2 * i;
        s[i] = QChar(bigEndian ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p));
    }
    return s;
}

QString decodeUtf32(const QByteArray &bytes, bool bigEndian)
{
    // One to three bytes left over at the end are dropped. The resulting string can hold more
    // units than there are points, since a point above 0xFFFF becomes a surrogate pair.
    QVector<uint> points(bytes.size() / 4);
    for (int i = 0; i < points.size(); ++i) {
        const uchar *p = reinterpret_cast<const uchar *>(bytes.constData()) + 4 * i;
        points[i] = bigEndian ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
    }
    return QString::fromUcs4(points.constData(), points.size());
}

} // namespace

// Defined for all 256 bytes, so decoding this code page cannot fail: 0x80 gives U+20AC, 0xE9 gives
// U+00E9.
char16_t AnsiToUnicode(uint8_t byte)
{
    return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : char16_t(byte);
}

std::optional<uint8_t> UnicodeToAnsi(char32_t ch)
{
    // U+0080 to U+009F are left to the table, because most of those bytes mean something else
    // here. U+0081 is found there and gives 0x81; U+0080 is not and gives nothing.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return uint8_t(ch);
    const auto it = std::find(std::begin(kHighControls), std::end(kHighControls), ch);
    if (it == std::end(kHighControls))
        return std::nullopt;
    // The position in the table is the byte's distance from 0x80: U+201A stands at index 2 and
    // gives 0x82.
    return uint8_t(0x80 + (it - std::begin(kHighControls)));
}

int MultiByteToWideChar(UINT codePage, DWORD flags, const char *bytes, int byteCount, char16_t *units, int unitCapacity)
{
    // -1 is the one negative count with a meaning. A count of zero is refused, which also keeps a
    // return of 0 unambiguous as failure.
    if (!bytes || byteCount == 0 || byteCount < -1 || unitCapacity < 0)
        return 0;
    // The terminator is counted and converted along with the text, so "ab" gives 3 units.
    if (byteCount == -1)
        byteCount = int(std::strlen(bytes)) + 1;
    QString text;
    if (isAnsi(codePage)) {
        text = AnsiToQString(bytes, byteCount);
    } else if (codePage == CP_UTF8) {
        int invalid = 0;
        text = decodeUtf8(bytes, byteCount, &invalid);
        // Without the flag the text stands with its replacement characters. The ANSI branch has no
        // such test because each byte has a character there.
        if (invalid && (flags & MB_ERR_INVALID_CHARS))
            return 0;
    } else {
        return 0;
    }
    return deliver(reinterpret_cast<const char16_t *>(text.utf16()), text.size(), units, unitCapacity);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const char16_t *units, int unitCount, char *bytes, int byteCapacity,
                        const char *defaultChar, BOOL *usedDefaultChar)
{
    if (!units || unitCount == 0 || unitCount < -1 || byteCapacity < 0)
        return 0;
    if (unitCount == -1)
        unitCount = int(std::char_traits<char16_t>::length(units)) + 1;
    QByteArray out;
    if (isAnsi(codePage)) {
        // The first byte alone is used, even if the caller's default is a longer string.
        const char fallback = defaultChar ? *defaultChar : '?';
        bool used = false;
        forEachCodePoint(units, unitCount, [&](char32_t c) {
            const auto b = UnicodeToAnsi(c);
            used = used || !b;
            out += b ? char(*b) : fallback;
        });
        // The conversion runs in full for a size query as well, so the flag is already right when
        // only the size was asked for.
        if (usedDefaultChar)
            *usedDefaultChar = used ? TRUE : FALSE;
    } else if (codePage == CP_UTF8) {
        // UTF-8 can express any character, so a request for a default character is refused rather
        // than ignored.
        if (defaultChar || usedDefaultChar)
            return 0;
        bool invalid = false;
        forEachCodePoint(units, unitCount, [&](char32_t c) {
            // Noted before appendUtf8 replaces the surrogate, since the output no longer shows
            // whether U+FFFD was in the input.
            invalid = invalid || (c >= 0xD800 && c <= 0xDFFF);
            appendUtf8(out, c);
        });
        if (invalid && (flags & WC_ERR_INVALID_CHARS))
            return 0;
    } else {
        return 0;
    }
    return deliver(out.constData(), out.size(), bytes, byteCapacity);
}

QString AnsiToQString(const QByteArray &bytes)
{
    // Passing the size keeps NUL bytes inside the array as characters instead of ending the text
    // at the first one.
    return AnsiToQString(bytes.constData(), bytes.size());
}

QString AnsiToQString(const char *bytes, int length)
{
    if (!bytes)
        return {};
    // The terminator is left out here, unlike a count of -1 in MultiByteToWideChar.
    if (length < 0)
        length = int(std::strlen(bytes));
    QString s(length, Qt::Uninitialized);
    if (length == 0)
        return s;
    // Outside 0x80-0x9F the code page is Latin-1: the widened bytes stand unless a control is met.
    char16_t *units = reinterpret_cast<char16_t *>(s.data());
    // When a control turns up, the whole text is mapped again from the bytes, overwriting the
    // widened units.
    if (widenLatin1(bytes, length, units))
        for (int i = 0; i < length; ++i)
            units[i] = AnsiToUnicode(uint8_t(bytes[i]));
    return s;
}

QByteArray QStringToAnsi(const QString &text)
{
    const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
    // toLatin1 agrees with the code page on these units alone. Surrogates and U+0080 to U+009F
    // fail the test and send the whole text down the slower path.
    if (!text.isEmpty() &&
        std::all_of(units, units + text.size(), [](char16_t u) { return u < 0x80 || (u >= 0xA0 && u <= 0xFF); }))
        return text.toLatin1();
    QByteArray out;
    // Enough for the longest result: a unit gives one byte, and a surrogate pair gives one for
    // both.
    out.reserve(text.size());
    forEachCodePoint(units, text.size(), [&](char32_t c) {
        const auto b = UnicodeToAnsi(c);
        out += b ? char(*b) : '?';
    });
    return out;
}

std::optional<TextEncoding> DetectByteOrderMark(const QByteArray &bytes, int *markLength)
{
    // The first match wins, so a mark has to stand before any mark that is its own prefix. Ansi is
    // left out because its empty mark would match every text.
    static const TextEncoding kOrder[] = {TextEncoding::Utf32LE, TextEncoding::Utf32BE, TextEncoding::Utf8,
                                          TextEncoding::Utf16LE, TextEncoding::Utf16BE};
    for (TextEncoding e : kOrder) {
        const QByteArray mark = ByteOrderMark(e);
        if (bytes.startsWith(mark)) {
            if (markLength)
                *markLength = mark.size();
            return e;
        }
    }
    // With length 0 the caller can cut the mark off without asking whether there was one, as
    // DecodeTextWithBom does.
    if (markLength)
        *markLength = 0;
    return std::nullopt;
}

QByteArray ByteOrderMark(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Ansi:
        return {};
    case TextEncoding::Utf8:
        return QByteArray("\xEF\xBB\xBF", 3);
    case TextEncoding::Utf16LE:
        return QByteArray("\xFF\xFE", 2);
    case TextEncoding::Utf16BE:
        return QByteArray("\xFE\xFF", 2);
    case TextEncoding::Utf32LE:
        // The length is given because the mark contains NUL bytes; taken as a C string it would
        // end after FF FE.
        return QByteArray("\xFF\xFE\x00\x00", 4);
    case TextEncoding::Utf32BE:
        return QByteArray("\x00\x00\xFE\xFF", 4);
    }
    return {};
}

QString DecodeText(const QByteArray &bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Ansi:
        return AnsiToQString(bytes);
    case TextEncoding::Utf8:
        return decodeUtf8(bytes.constData(), bytes.size(), nullptr);
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        return decodeUtf16(bytes, encoding == TextEncoding::Utf16BE);
    case TextEncoding::Utf32LE:
    case TextEncoding::Utf32BE:
        return decodeUtf32(bytes, encoding == TextEncoding::Utf32BE);
    }
    return {};
}

QByteArray EncodeText(const QString &text, TextEncoding encoding)
{
    const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
    QByteArray out;
    switch (encoding) {
    case TextEncoding::Ansi:
        return QStringToAnsi(text);
    case TextEncoding::Utf8:
        forEachCodePoint(units, text.size(), [&](char32_t c) { appendUtf8(out, c); });
        return out;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        // Units are copied one by one without pairing, so even an unpaired surrogate comes back
        // unchanged from DecodeText.
        out.resize(text.size() * 2);
        for (int i = 0; i < text.size(); ++i) {
            auto *p = reinterpret_cast<uchar *>(out.data()) + 2 * i;
            encoding == TextEncoding::Utf16BE ? qToBigEndian<quint16>(units[i], p)
                                              : qToLittleEndian<quint16>(units[i], p);
        }
        return out;
    case TextEncoding::Utf32LE:
    case TextEncoding::Utf32BE:
        forEachCodePoint(units, text.size(), [&](char32_t c) {
            // A surrogate pair arrives here as one code point and takes four bytes, not eight.
            uchar b[4];
            encoding == TextEncoding::Utf32BE ? qToBigEndian<quint32>(c, b) : qToLittleEndian<quint32>(c, b);
            out.append(reinterpret_cast<const char *>(b), 4);
        });
        return out;
    }
    return out;
}

QString DecodeTextWithBom(const QByteArray &bytes, TextEncoding fallback)
{
    int markLength = 0;
    const TextEncoding e = DetectByteOrderMark(bytes, &markLength).value_or(fallback);
    return DecodeText(bytes.mid(markLength), e);
}
