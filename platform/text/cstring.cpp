/*
 * Implements the string class over one QString member, together with the printf-style formatter
 * behind its formatting methods. Lengths and positions count UTF-16 units, and case mapping keeps
 * them stable by turning one unit into one unit. Extracting methods return new strings, while
 * editing methods change the string in place and return it, its new length or a count. Cutting and
 * editing methods clamp positions outside the text, and searches answer -1. A writable buffer is
 * obtained first, filled by the caller and then released, which settles the length. Formatting
 * builds its complete text before the string is touched.
 */
#include "platform/text/cstring.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <wctype.h>

namespace {

bool isSpace(QChar c)
{
    // The characters iswspace accepts in the C locale.
    const ushort u = c.unicode();
    // White space beyond ASCII, such as the no-break space U+00A0, does not count, so the plain
    // Trim methods leave it in place.
    return u == ' ' || (u >= 0x09 && u <= 0x0D);
}

// Qt's comparisons promise just the sign of their result; this narrows it to -1, 0 or 1.
int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Case mapping one UTF-16 unit to one unit by the simple Unicode mappings, as the Windows string
// class does: the length never changes ("ß" stays, "İ" lowers to "i"), so positions and index keys
// stay comparable. Qt's QChar leaves a unit with a longer full mapping unchanged (U+0130), and
// QString's mapping changes lengths; the C library's locale-independent "C.UTF-8" tables give the
// simple mappings. Surrogate units map to themselves.
locale_t unicodeLocale()
{
    // Created once on first use and kept for the life of the process. newlocale gives null when
    // the system lacks this locale, which the two callers below test for.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    return locale;
}

// ASCII units, what most texts are, map as every table maps them, without a call per unit.
constexpr char16_t kAsciiEnd = 0x80;
constexpr char16_t kCaseOffset = u'a' - u'A';

// Takes the string by value and rewrites that copy in place, so the caller's text is untouched and
// the length cannot change. `ascii` maps units below 0x80, `map` the others.
template <class Ascii, class Map> QString mapUnits(QString s, Ascii ascii, Map map)
{
    const locale_t locale = unicodeLocale();
    for (QChar &c : s) {
        const char16_t u = c.unicode();
        c = QChar(ushort(u < kAsciiEnd ? ascii(u) : map(wint_t(u), locale)));
    }
    return s;
}

QString upperUnits(const QString &s)
{
    const auto ascii = [](char16_t u) { return u >= u'a' && u <= u'z' ? char16_t(u - kCaseOffset) : u; };
    // towupper_l must not be called with a null locale, so without one Qt's own one-unit mapping
    // takes its place. The locale argument is then ignored.
    if (!unicodeLocale())
        return mapUnits(s, ascii, [](wint_t c, locale_t) { return QChar(ushort(c)).toUpper().unicode(); });
    return mapUnits(s, ascii, [](wint_t c, locale_t l) { return towupper_l(c, l); });
}

QString lowerUnits(const QString &s)
{
    const auto ascii = [](char16_t u) { return u >= u'A' && u <= u'Z' ? char16_t(u + kCaseOffset) : u; };
    if (!unicodeLocale())
        return mapUnits(s, ascii, [](wint_t c, locale_t) { return QChar(ushort(c)).toLower().unicode(); });
    return mapUnits(s, ascii, [](wint_t c, locale_t l) { return towlower_l(c, l); });
}

} // namespace

// Grows the string to at least minLength and does not shrink it. The length stays grown until
// ReleaseBuffer cuts it. The pointer is good until the string is next changed.
char16_t *CString::GetBuffer(int minLength)
{
    if (m_s.size() < minLength) {
        const int old = m_s.size();
        m_s.resize(minLength);
        // resize leaves new units uninitialized. The zeros let ReleaseBuffer find the end: "abc"
        // grown to 10 and overwritten with "hello" is cut at the zero in position 5.
        std::fill(m_s.begin() + old, m_s.end(), QChar(0));
    }
    return reinterpret_cast<char16_t *>(m_s.data());
}

char16_t *CString::GetBufferSetLength(int length)
{
    // A buffer asked again at its length (one kept for repeated use) needs no resizing.
    if (m_s.size() != length) {
        // One of these two steps acts: a shorter string is grown, a longer one is cut.
        GetBuffer(length);
        m_s.truncate(length);
    }
    return reinterpret_cast<char16_t *>(m_s.data());
}

void CString::ReleaseBuffer(int newLength)
{
    // A negative length means up to the first NUL, or the whole buffer when there is none. Given a
    // length, truncate can shorten the string but not extend it.
    if (newLength < 0) {
        const int nul = m_s.indexOf(QChar(0));
        newLength = nul < 0 ? m_s.size() : nul;
    }
    m_s.truncate(newLength);
}

int CString::Compare(const CString &other) const
{
    // Orders by unit value, independent of language: "Z" comes before "a".
    return sign(m_s.compare(other.m_s, Qt::CaseSensitive));
}
int CString::CompareNoCase(const CString &other) const
{
    // The ASCII prefix, what most texts are, is compared here with its letters lower-cased, as Qt's
    // case folding maps them; from the first other unit on Qt compares the rest.
    const QChar *a = m_s.constData();
    const QChar *b = other.m_s.constData();
    const int common = std::min(m_s.size(), other.m_s.size());
    const auto lower = [](char16_t u) { return u >= u'A' && u <= u'Z' ? char16_t(u - u'A' + u'a') : u; };
    int i = 0;
    // Texts sorted together share long heads: four units at a time while both are the same ASCII.
    constexpr int kWordUnits = sizeof(uint64_t) / sizeof(QChar);
    constexpr uint64_t kNonAscii = 0xFF80FF80FF80FF80ull; // the bits of units from 0x80 up
    // This loop finds no result, it just skips equal blocks. A block that differs or holds a
    // non-ASCII unit is left for the loop below, which starts again at its first unit. Testing wa
    // alone is enough once both words are equal.
    for (; i + kWordUnits <= common; i += kWordUnits) {
        uint64_t wa, wb;
        std::memcpy(&wa, a + i, sizeof wa);
        std::memcpy(&wb, b + i, sizeof wb);
        if (wa != wb || (wa & kNonAscii) != 0)
            break;
    }
    for (; i < common; ++i) {
        const char16_t ua = a[i].unicode(), ub = b[i].unicode();
        // Everything before i is equal, so the rest decides. A non-ASCII unit cannot be judged
        // here even against an ASCII one: the Kelvin sign U+212A folds to "k".
        if (ua >= 0x80 || ub >= 0x80)
            return sign(QStringView(a + i, m_s.size() - i)
                            .compare(QStringView(b + i, other.m_s.size() - i), Qt::CaseInsensitive));
        // Lowering rather than raising matters for the units between the cases: "_" (0x5F) sorts
        // before "B", which is compared as "b" (0x62).
        if (lower(ua) != lower(ub))
            return lower(ua) < lower(ub) ? -1 : 1;
    }
    // One text is the start of the other here, and the shorter comes first: "ab" against "abc"
    // gives -1.
    return sign(m_s.size() - other.m_s.size());
}
int CString::Collate(const CString &other) const
{
    // The order depends on the user's locale, so it suits display and not keys that must sort
    // alike elsewhere.
    return sign(QString::localeAwareCompare(m_s, other.m_s));
}
int CString::CollateNoCase(const CString &other) const
{
    return sign(QString::localeAwareCompare(lowerUnits(m_s), lowerUnits(other.m_s)));
}

CString CString::Mid(int first) const
{
    // The count is larger than needed whenever first is above 0; the other overload cuts it to
    // what is left.
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const
{
    // A negative start moves to 0 without shortening the count: Mid(-2, 3) of "hello" gives "hel",
    // where QString::mid would give "h".
    first = std::max(first, 0);
    count = std::max(count, 0);
    if (first > GetLength())
        first = GetLength();
    // Subtracting keeps a huge count from overflowing, as first + count could.
    count = std::min(count, GetLength() - first);
    return CString(m_s.mid(first, count));
}

CString CString::Left(int count) const
{
    // QString::left returns the whole string for a negative count, so the count is raised to 0
    // first, which gives an empty one.
    return CString(m_s.left(std::max(count, 0)));
}
CString CString::Right(int count) const
{
    return CString(m_s.right(std::max(count, 0)));
}

// `chars` is a set of units, not a text to match: "2024-05" with "0123456789" gives "2024".
CString CString::SpanIncluding(const CString &chars) const
{
    int n = 0;
    while (n < GetLength() && chars.m_s.contains(m_s.at(n)))
        ++n;
    return Left(n);
}

CString CString::SpanExcluding(const CString &chars) const
{
    int n = 0;
    while (n < GetLength() && !chars.m_s.contains(m_s.at(n)))
        ++n;
    return Left(n);
}

// `start` carries the state between calls: begin with 0 and go on until it is -1. Runs of
// separators are skipped, so no empty token comes back before the end. "a,,b" with "," gives "a"
// and start 2, then "b" and start 5, then an empty string and -1.
CString CString::Tokenize(const CString &tokens, int &start) const
{
    if (start < 0)
        return CString();
    int pos = start;
    const int len = GetLength();
    // With no separators the rest of the text is one token, and the following call reports the
    // end.
    if (tokens.IsEmpty()) {
        if (pos < len) {
            start = len;
            return Mid(pos);
        }
        start = -1;
        return CString();
    }
    while (pos < len && tokens.m_s.contains(m_s.at(pos)))
        ++pos;
    if (pos >= len) {
        start = -1;
        return CString();
    }
    int end = pos;
    while (end < len && !tokens.m_s.contains(m_s.at(end)))
        ++end;
    // Steps over the separator that ended the token. After the last token this is one past the
    // length, which the next call takes as the end.
    start = end + 1;
    return Mid(pos, end - pos);
}

int CString::Find(char16_t ch, int start) const
{
    // A negative start is refused because QString::indexOf would count it from the end.
    if (start < 0 || start >= GetLength())
        return -1;
    return m_s.indexOf(QChar(ch), start);
}

int CString::Find(const CString &sub, int start) const
{
    // Here the start may equal the length, unlike the search for one unit: an empty text is still
    // found at the end.
    if (start < 0 || start > GetLength())
        return -1;
    return m_s.indexOf(sub.m_s, start);
}

int CString::ReverseFind(char16_t ch) const
{
    return m_s.lastIndexOf(QChar(ch));
}

// Gives the earliest position in this string, whatever the order of `chars`: "a-b+c" with "+-"
// gives 1.
int CString::FindOneOf(const CString &chars) const
{
    for (int i = 0; i < GetLength(); ++i)
        if (chars.m_s.contains(m_s.at(i)))
            return i;
    return -1;
}

CString &CString::MakeUpper()
{
    m_s = upperUnits(m_s);
    return *this;
}

CString &CString::MakeLower()
{
    m_s = lowerUnits(m_s);
    return *this;
}

CString &CString::MakeReverse()
{
    std::reverse(m_s.begin(), m_s.end());
    return *this;
}

int CString::Replace(char16_t oldCh, char16_t newCh)
{
    // Most texts hold no such character, which a vectorised search finds out sooner than a count.
    if (!m_s.contains(QChar(oldCh)))
        return 0;
    const int n = m_s.count(QChar(oldCh));
    // Replacing a unit by itself still returns the count but leaves the string and its shared data
    // alone.
    if (n && oldCh != newCh)
        m_s.replace(QChar(oldCh), QChar(newCh));
    return n;
}

int CString::Replace(const CString &oldText, const CString &newText)
{
    // An empty text would match between all units, so the call changes nothing.
    if (oldText.IsEmpty())
        return 0;
    const int n = m_s.count(oldText.m_s);
    if (n)
        m_s.replace(oldText.m_s, newText.m_s);
    return n;
}

int CString::Remove(char16_t ch)
{
    const int n = m_s.count(QChar(ch));
    if (n)
        m_s.remove(QChar(ch));
    return n;
}

int CString::Insert(int index, char16_t ch)
{
    return Insert(index, CString(ch));
}

int CString::Insert(int index, const CString &text)
{
    // QString::insert pads with spaces when the index lies past the end; clamping turns that into
    // a plain append.
    index = std::clamp(index, 0, GetLength());
    m_s.insert(index, text.m_s);
    return GetLength();
}

int CString::Delete(int index, int count)
{
    // QString::remove counts a negative index from the end, so it is raised to 0 first. A count
    // running past the end removes what is there.
    index = std::max(index, 0);
    if (count > 0 && index < GetLength())
        m_s.remove(index, count);
    return GetLength();
}

CString &CString::Trim()
{
    // Cutting the right end first leaves fewer units to shift when the left end is removed.
    return TrimRight().TrimLeft();
}
CString &CString::Trim(char16_t ch)
{
    return TrimRight(ch).TrimLeft(ch);
}
CString &CString::Trim(const CString &chars)
{
    return TrimRight(chars).TrimLeft(chars);
}

CString &CString::TrimLeft()
{
    int n = 0;
    while (n < GetLength() && isSpace(m_s.at(n)))
        ++n;
    // Counting first means the remaining text is shifted once, not once for each space.
    m_s.remove(0, n);
    return *this;
}

CString &CString::TrimLeft(char16_t ch)
{
    return TrimLeft(CString(ch));
}

// `chars` is a set, not a prefix: "babac" trimmed by "ab" leaves "c".
CString &CString::TrimLeft(const CString &chars)
{
    int n = 0;
    while (n < GetLength() && chars.m_s.contains(m_s.at(n)))
        ++n;
    m_s.remove(0, n);
    return *this;
}

CString &CString::TrimRight()
{
    // n is the length that will remain; it reaches 0 when the text is nothing but spaces.
    int n = GetLength();
    while (n > 0 && isSpace(m_s.at(n - 1)))
        --n;
    m_s.truncate(n);
    return *this;
}

CString &CString::TrimRight(char16_t ch)
{
    return TrimRight(CString(ch));
}

CString &CString::TrimRight(const CString &chars)
{
    int n = GetLength();
    while (n > 0 && chars.m_s.contains(m_s.at(n - 1)))
        --n;
    m_s.truncate(n);
    return *this;
}

namespace {

// Reads one conversion after '%' and writes its text; numbers go through the C library in the
// "C" locale, as the Windows runtime formats them by default.
class Formatter {
public:
    // Holds the format by reference, and copying an initializer_list does not copy its elements.
    // Both must outlive the formatter, which is why it is used as a temporary within one call.
    Formatter(const QString &fmt, std::initializer_list<CString::FormatArg> args) : m_fmt(fmt), m_args(args) {}

    // Copies plain text and passes the position after a '%' to conversion, which returns the
    // position where plain text resumes. A '%' at the very end is copied as it is.
    QString run()
    {
        QString out;
        int i = 0;
        const int n = m_fmt.size();
        while (i < n) {
            const QChar c = m_fmt.at(i++);
            if (c != QLatin1Char('%') || i >= n) {
                out += c;
                continue;
            }
            if (m_fmt.at(i) == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
            i = conversion(i, out);
        }
        return out;
    }

private:
    // Arguments are taken strictly in order. Null means they have run out; the conversions then
    // print zero or empty text instead of reading past the list.
    const CString::FormatArg *next()
    {
        if (m_next >= m_args.size())
            return nullptr;
        return m_args.begin() + m_next++;
    }

    // Serves the '*' of a width or precision, which takes its argument before the value: "%*.*f"
    // uses three. A text argument counts as 0 but is used up all the same.
    int64_t nextInt()
    {
        const CString::FormatArg *a = next();
        if (!a)
            return 0;
        switch (a->kind) {
        case CString::FormatArg::Signed:
            return a->i;
        case CString::FormatArg::Unsigned:
            return int64_t(a->u);
        case CString::FormatArg::Double:
            return int64_t(a->d);
        default:
            return 0;
        }
    }

    // Rebuilds the conversion in `spec` in the C library's own form. Size prefixes are not copied;
    // they set `bits`, and integers go out as 64-bit values: "%-5I64d" becomes "%-5lld".
    int conversion(int i, QString &out)
    {
        const int n = m_fmt.size();
        std::string spec = "%";
        while (i < n && QStringLiteral("-+ #0").contains(m_fmt.at(i)))
            spec += char(m_fmt.at(i++).unicode());
        int width = -1;
        bool leftFromStar = false;
        if (i < n && m_fmt.at(i) == QLatin1Char('*')) {
            ++i;
            width = int(nextInt());
            if (width < 0) {
                leftFromStar = true;
                width = -width;
            }
            // A negative width from '*' means left-aligned, and its sign has to come before the
            // digits: -8 gives "%-8".
            if (leftFromStar)
                spec += '-';
            spec += std::to_string(width);
        } else {
            while (i < n && m_fmt.at(i).isDigit())
                spec += char(m_fmt.at(i++).unicode());
        }
        int precision = -1;
        if (i < n && m_fmt.at(i) == QLatin1Char('.')) {
            spec += '.';
            ++i;
            if (i < n && m_fmt.at(i) == QLatin1Char('*')) {
                ++i;
                precision = int(nextInt());
                spec += std::to_string(std::max(precision, 0));
            } else {
                std::string digits;
                while (i < n && m_fmt.at(i).isDigit())
                    digits += char(m_fmt.at(i++).unicode());
                // A point without digits means precision 0, so "%.f" prints no decimals.
                precision = digits.empty() ? 0 : std::stoi(digits);
                spec += std::to_string(precision);
            }
        }
        int bits = 32;
        while (i < n) {
            const QString rest = m_fmt.mid(i, 3);
            if (rest.startsWith(QLatin1String("I64"))) {
                bits = 64;
                i += 3;
            } else if (rest.startsWith(QLatin1String("I32"))) {
                bits = 32;
                i += 3;
            } else if (rest.startsWith(QLatin1String("ll"))) {
                bits = 64;
                i += 2;
            } else if (m_fmt.at(i) == QLatin1Char('h')) {
                bits = 16;
                ++i;
            } else if (QStringLiteral("lLwzjtI").contains(m_fmt.at(i))) {
                if (m_fmt.at(i) == QLatin1Char('z') || m_fmt.at(i) == QLatin1Char('I'))
                    bits = 64;
                ++i;
            } else {
                break;
            }
        }
        // A format that ends inside a conversion prints nothing for it and takes no value
        // argument.
        if (i >= n)
            return i;
        const char type = char(m_fmt.at(i++).unicode());
        const CString::FormatArg *a = nullptr;
        switch (type) {
        case 'd':
        case 'i': {
            a = next();
            int64_t v = a ? (a->kind == CString::FormatArg::Signed ? a->i : int64_t(a->u)) : 0;
            // Cuts the value to the stated size and extends its sign again: 65535 with "%hd"
            // prints -1, and so does 4294967295 with "%d".
            v = bits == 64 ? v : (bits == 16 ? int64_t(int16_t(v)) : int64_t(int32_t(v)));
            out += number(spec + "lld", v);
            break;
        }
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            a = next();
            uint64_t v = a ? (a->kind == CString::FormatArg::Signed ? uint64_t(a->i) : a->u) : 0;
            // Cutting without a sign keeps -1 with "%x" at ffffffff instead of sixteen digits.
            v = bits == 64 ? v : (bits == 16 ? uint64_t(uint16_t(v)) : uint64_t(uint32_t(v)));
            out += number(spec + "ll" + type, v);
            break;
        }
        case 'c':
        case 'C': {
            a = next();
            const uint64_t v = a ? (a->kind == CString::FormatArg::Signed ? uint64_t(a->i) : a->u) : 0;
            // One UTF-16 unit, padded as a QString because the C library would count bytes.
            out += pad(spec, QString(QChar(char16_t(v))));
            break;
        }
        case 's':
        case 'S': {
            a = next();
            QString s = a && a->kind == CString::FormatArg::Text ? a->s : QString();
            // Cut before padding: "%5.2s" of "abc" gives three spaces and "ab".
            if (precision >= 0)
                s.truncate(precision);
            out += pad(spec, s);
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A': {
            a = next();
            double v = 0;
            // Integers are converted, so a whole number passed to "%f" prints properly.
            if (a)
                v = a->kind == CString::FormatArg::Double   ? a->d
                    : a->kind == CString::FormatArg::Signed ? double(a->i)
                                                            : double(a->u);
            out += number(spec + type, v);
            break;
        }
        case 'p': {
            a = next();
            char buf[32];
            // Sixteen upper-case digits without a prefix. Width and flags are ignored, and a
            // missing argument prints zeros.
            std::snprintf(buf, sizeof buf, "%016llX",
                          static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(a ? a->p : nullptr)));
            out += QString::fromLatin1(buf);
            break;
        }
        default:
            // An unknown letter is printed on its own, without its '%' and flags, and uses up no
            // argument: "%q" gives "q".
            out += QChar(type);
            break;
        }
        return i;
    }

    // `spec` must fit the type of v, which is why the callers widen to 64 bits and add "ll" first.
    template <class T> static QString number(const std::string &spec, T v)
    {
        char buf[512];
        const int len = std::snprintf(buf, sizeof buf, spec.c_str(), v);
        // snprintf returns the length it needs even when it cuts the text. "%600d" does not fit in
        // 512 bytes, so it is printed again into a string of 601, the last for the NUL. A negative
        // result, an error, gives empty text.
        if (len < int(sizeof buf))
            return QString::fromLatin1(buf, std::max(len, 0));
        std::string big(size_t(len) + 1, '\0');
        std::snprintf(big.data(), big.size(), spec.c_str(), v);
        return QString::fromLatin1(big.c_str(), len);
    }

    // Width and '-' of a text conversion.
    static QString pad(const std::string &spec, const QString &s)
    {
        // Looking through the whole spec is enough: '-' can come from the flags or a negative '*'
        // width, and the precision is written without a sign.
        const bool left = spec.find('-') != std::string::npos;
        size_t p = 1;
        while (p < spec.size() && std::string("-+ #0").find(spec[p]) != std::string::npos)
            ++p;
        // The digits end at the point, so the precision is not mistaken for the width: "%-8.3"
        // gives 8.
        size_t q = p;
        while (q < spec.size() && std::isdigit(static_cast<unsigned char>(spec[q])))
            ++q;
        const int width = q > p ? std::stoi(spec.substr(p, q - p)) : 0;
        // Width is a minimum; longer text is not cut.
        if (s.size() >= width)
            return s;
        const QString fill(width - s.size(), QLatin1Char(' '));
        return left ? s + fill : fill + s;
    }

    const QString &m_fmt;
    std::initializer_list<CString::FormatArg> m_args;
    // Index of the next unused argument, advanced for '*' and for values alike.
    size_t m_next = 0;
};

} // namespace

void CString::formatArgs(const CString &format, std::initializer_list<FormatArg> args, bool append)
{
    // Built in full before m_s changes, so the format may be this same string.
    const QString text = Formatter(format.m_s, args).run();
    if (append)
        m_s += text;
    else
        m_s = text;
}
