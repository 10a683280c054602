/*
 * Reads integers and floating-point numbers from UTF-16 text in the manner of the C runtime. The
 * integer readers share readMagnitude, which scans an unsigned magnitude and a sign, and differ
 * only in how they fit these to their result type. wcstod copies the ASCII part of the text and
 * leaves the parsing to strtod_l in the C locale. Range errors are reported through errno, which
 * is not cleared on success, so a caller that tests it must set it to 0 first.
 */
#include "platform/text/wconv.h"

#include <QChar>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

namespace {

const char16_t *skipSpace(const char16_t *p)
{
    while (*p && QChar(*p).isSpace())
        ++p;
    return p;
}

int digitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z')
        return c - u'A' + 10;
    return 99;
}

// An integer's sign and magnitude as the text spells it; `saturated` when it exceeds 64 bits.
struct Magnitude {
    uint64_t value = 0;
    bool negative = false;
    bool saturated = false;
    bool valid = false; // at least one digit was read
    const char16_t *end = nullptr;
};

Magnitude readMagnitude(const char16_t *text, int base)
{
    Magnitude m;
    m.end = text;
    // Null text or an impossible base gives EINVAL and a magnitude of 0 with `end` at the start,
    // so the callers return 0 without a check of their own.
    if (!text || base < 0 || base == 1 || base > 36) {
        errno = EINVAL;
        return m;
    }
    const char16_t *p = skipSpace(text);
    if (*p == u'+' || *p == u'-')
        m.negative = *p++ == u'-';
    const bool hexPrefix = p[0] == u'0' && (p[1] == u'x' || p[1] == u'X');
    if (base == 0)
        base = hexPrefix ? 16 : p[0] == u'0' ? 8 : 10;
    // The prefix is skipped only when a hex digit follows. In "0xg" the "0" alone is the number
    // and `end` points at the "x".
    if (base == 16 && hexPrefix && digitValue(p[2]) < 16) {
        p += 2;
    }
    for (int d; (d = digitValue(*p)) < base; ++p) {
        m.valid = true;
        // Tests before multiplying, as the product could wrap. The scan goes on after saturation
        // so that `end` still passes the remaining digits; `value` is then meaningless, and
        // `saturated` has to be tested first.
        if (m.value > (std::numeric_limits<uint64_t>::max() - uint64_t(d)) / uint64_t(base))
            m.saturated = true;
        else
            m.value = m.value * uint64_t(base) + uint64_t(d);
    }
    if (m.valid)
        m.end = p;
    return m;
}

// The signed value in [min, max] (as magnitudes: max and -min), clamped with ERANGE.
int64_t toSigned(const Magnitude &m, uint64_t maxPositive)
{
    // The negative side reaches one further: for 32 bits "-2147483648" fits, while "2147483648" is
    // clamped to 2147483647.
    const uint64_t limit = m.negative ? maxPositive + 1 : maxPositive;
    if (m.saturated || m.value > limit) {
        errno = ERANGE;
        return m.negative ? -int64_t(maxPositive) - 1 : int64_t(maxPositive);
    }
    // Negating while still unsigned avoids signed overflow for the lowest 64-bit value, whose
    // magnitude has no positive int64_t.
    return m.negative ? int64_t(0 - m.value) : int64_t(m.value);
}

void setEnd(char16_t **end, const Magnitude &m)
{
    if (end)
        *end = const_cast<char16_t *>(m.end);
}

locale_t cLocale()
{
    // Made once on first use and kept for the life of the process.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c;
}

} // namespace

int _wtoi(const char16_t *text)
{
    return int(toSigned(readMagnitude(text, 10), uint64_t(std::numeric_limits<int32_t>::max())));
}

LONG _wtol(const char16_t *text)
{
    return LONG(_wtoi(text));
}

LONGLONG _wtoi64(const char16_t *text)
{
    return toSigned(readMagnitude(text, 10), uint64_t(std::numeric_limits<int64_t>::max()));
}

LONG wcstol(const char16_t *text, char16_t **end, int base)
{
    const Magnitude m = readMagnitude(text, base);
    setEnd(end, m);
    return LONG(toSigned(m, uint64_t(std::numeric_limits<int32_t>::max())));
}

ULONG wcstoul(const char16_t *text, char16_t **end, int base)
{
    const Magnitude m = readMagnitude(text, base);
    setEnd(end, m);
    // The limit applies to the magnitude before the sign, so "-4294967295" is in range and gives
    // 1.
    if (m.saturated || m.value > std::numeric_limits<uint32_t>::max()) {
        errno = ERANGE;
        return std::numeric_limits<uint32_t>::max();
    }
    return m.negative ? ULONG(0 - uint32_t(m.value)) : ULONG(m.value);
}

double wcstod(const char16_t *text, char16_t **end)
{
    // Set first, so that null text or text without a number leaves *end at the original start,
    // before any white space.
    if (end)
        *end = const_cast<char16_t *>(text);
    if (!text)
        return 0;
    const char16_t *start = skipSpace(text);
    // Only ASCII can be part of a number: copy up to the first other character.
    std::string ascii;
    for (const char16_t *p = start; *p && *p < 0x80; ++p)
        ascii += char(*p);
    char *stop = nullptr;
    const double value = strtod_l(ascii.c_str(), &stop, cLocale());
    // Each UTF-16 unit became one char, so the offset in the copy is also the offset in the text.
    if (stop != ascii.c_str() && end)
        *end = const_cast<char16_t *>(start + (stop - ascii.c_str()));
    return value;
}

double _wtof(const char16_t *text)
{
    return wcstod(text, nullptr);
}
