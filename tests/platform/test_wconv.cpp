/*
 * Checks the number parsers for 16-bit text against tables of input and expected result. The
 * functions with an end pointer are checked on the value, on how many characters they read and on
 * ERANGE in errno; the _wto functions return only a value. Limits are those of a 32-bit long.
 */
#include "platform/text/cstring.h"
#include "platform/text/wconv.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>

namespace {

// The value is 64 bits wide so that one table type can hold both 4294967295 and negative results.
struct IntegerCase {
    const char16_t *text;
    int base;
    int64_t value;
    int consumed; // characters read; 0 when nothing was
    bool overflow;
};

} // namespace

// A minus sign negates modulo 2^32, so "-1" gives 4294967295 without an error. Only a magnitude
// above 4294967295 overflows; the result is then the maximum, but every digit still counts as
// read.
TEST(WideConversions, Wcstoul)
{
    const IntegerCase cases[] = {
        {u"0", 10, 0, 1, false},
        {u"4294967295", 10, 4294967295, 10, false},
        {u"4294967296", 10, 4294967295, 10, true},
        {u"99999999999999999999999", 10, 4294967295, 23, true},
        {u"-1", 10, 4294967295, 2, false},
        {u"-4294967295", 10, 1, 11, false},
        {u"-4294967296", 10, 4294967295, 11, true},
        {u"  +17xyz", 10, 17, 5, false},
        {u"0x1F", 16, 31, 4, false},
        {u"0x1F", 0, 31, 4, false},
        {u"017", 0, 15, 3, false},
        {u"0x", 16, 0, 1, false}, // "0" then a stray "x"
        {u"z", 36, 35, 1, false},
        {u"abc", 10, 0, 0, false},
        {u"", 10, 0, 0, false},
        {u"- 5", 10, 0, 0, false},
    };
    for (const IntegerCase &c : cases) {
        char16_t *end = nullptr;
        // A successful call need not reset errno, so an ERANGE left by the previous row would
        // spoil this one.
        errno = 0;
        EXPECT_EQ(int64_t(wcstoul(c.text, &end, c.base)), c.value) << CString(c.text).toUtf8();
        EXPECT_EQ(end - c.text, c.consumed) << CString(c.text).toUtf8();
        EXPECT_EQ(errno == ERANGE, c.overflow) << CString(c.text).toUtf8();
    }
}

// Overflow clamps to the nearer limit. An invalid base reads nothing, so the end pointer stays at
// the start.
TEST(WideConversions, Wcstol)
{
    const IntegerCase cases[] = {
        {u"2147483647", 10, 2147483647, 10, false},
        {u"2147483648", 10, 2147483647, 10, true},
        {u"-2147483648", 10, -2147483648LL, 11, false},
        {u"-2147483649", 10, -2147483648LL, 11, true},
        {u"\t-42 rest", 10, -42, 4, false},
        {u"ff", 16, 255, 2, false},
        {u"-0x10", 0, -16, 5, false},
        {u"12", 1, 0, 0, false}, // invalid base
        {u"12", 37, 0, 0, false},
    };
    for (const IntegerCase &c : cases) {
        char16_t *end = nullptr;
        errno = 0;
        EXPECT_EQ(wcstol(c.text, &end, c.base), c.value) << CString(c.text).toUtf8();
        EXPECT_EQ(end - c.text, c.consumed) << CString(c.text).toUtf8();
        EXPECT_EQ(errno == ERANGE, c.overflow) << CString(c.text).toUtf8();
    }
}

// The same text clamps to 32 bits in _wtoi and _wtol but to 64 bits in _wtoi64. Parsing is always
// decimal, so "0x10" stops at the "x" and gives 0.
TEST(WideConversions, AtoiFamilyClamps)
{
    struct Case {
        const char16_t *text;
        int i;
        int64_t i64;
    } cases[] = {
        {u"42", 42, 42},
        {u"  -7abc", -7, -7},
        {u"3.9", 3, 3},
        {u"abc", 0, 0},
        {u"", 0, 0},
        {u"2147483648", 2147483647, 2147483648LL},
        {u"-2147483649", -2147483647 - 1, -2147483649LL},
        {u"9223372036854775808", 2147483647, INT64_MAX},
        {u"-9223372036854775809", -2147483647 - 1, INT64_MIN},
        {u"0x10", 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(_wtoi(c.text), c.i) << CString(c.text).toUtf8();
        EXPECT_EQ(_wtol(c.text), c.i) << CString(c.text).toUtf8();
        EXPECT_EQ(_wtoi64(c.text), c.i64) << CString(c.text).toUtf8();
    }
}

// An exponent without digits is given back, so "1e" reads one character. Unlike _wtoi, this parser
// accepts hexadecimal: "0x10" is 16.
TEST(WideConversions, Wcstod)
{
    struct Case {
        const char16_t *text;
        double value;
        int consumed;
    } cases[] = {
        {u"1.5", 1.5, 3}, {u"  -2.25e2x", -225.0, 9},
        {u".5", 0.5, 2},  {u"1,5", 1.0, 1}, // the decimal point is always "."
        {u"1e", 1.0, 1},  {u"0x10", 16.0, 4},
        {u"abc", 0.0, 0}, {u"7\u00E9", 7.0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(CString(c.text).toUtf8());
        char16_t *end = nullptr;
        EXPECT_DOUBLE_EQ(wcstod(c.text, &end), c.value) << CString(c.text).toUtf8();
        EXPECT_EQ(end - c.text, c.consumed) << CString(c.text).toUtf8();
        EXPECT_DOUBLE_EQ(_wtof(c.text), c.value);
    }
    errno = 0;
    EXPECT_TRUE(std::isinf(wcstod(u"1e999", nullptr)));
    EXPECT_EQ(errno, ERANGE);
}
