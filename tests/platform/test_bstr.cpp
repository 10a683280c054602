/*
 * Checks the BSTR functions and the owning class Bstr against the layout callers rely on: a length
 * in bytes kept apart from the text, and a NUL unit behind it. The raw tests free by hand what
 * they allocate, whereas Bstr objects free themselves unless detached. Null and empty are kept
 * apart throughout, since both report length 0.
 */
#include "platform/com/bstr.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Bstr, NullIsDistinctFromEmpty)
{
    EXPECT_EQ(SysAllocString(static_cast<const OLECHAR *>(nullptr)), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);

    BSTR empty = SysAllocString(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    EXPECT_EQ(empty[0], u'\0');
    SysFreeString(empty);

    EXPECT_TRUE(Bstr().isNull());
    EXPECT_FALSE(Bstr(CString()).isNull());
}

TEST(Bstr, LengthsCountBytesAndUnits)
{
    struct Case {
        const char *bytes;
        UINT byteLength;
        UINT units;
    } cases[] = {
        {"", 0, 0},
        {"A\0", 2, 1},
        {"A\0B\0C", 5, 2},    // an odd byte length keeps its last byte
        {"A\0\0\0B\0", 6, 3}, // embedded NUL units count
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - cases));
        BSTR s = SysAllocStringByteLen(c.bytes, c.byteLength);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(SysStringByteLen(s), c.byteLength);
        // The unit count is the byte count halved and rounded down, so 5 bytes give 2 units.
        EXPECT_EQ(SysStringLen(s), c.units);
        EXPECT_EQ(std::memcmp(s, c.bytes, c.byteLength), 0);
        // Always followed by a NUL unit, even after an odd byte.
        const auto *raw = reinterpret_cast<const unsigned char *>(s);
        EXPECT_EQ(raw[c.byteLength], 0);
        EXPECT_EQ(raw[c.byteLength + 1], 0);
        SysFreeString(s);
    }
}

TEST(Bstr, AllocateWithoutSourceIsZeroFilled)
{
    BSTR s = SysAllocStringLen(nullptr, 4);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 4u);
    // The bound includes index 4, the terminator behind the four requested units.
    for (int i = 0; i <= 4; ++i)
        EXPECT_EQ(s[i], 0);
    SysFreeString(s);
}

TEST(Bstr, ReallocateReplacesTheString)
{
    BSTR s = SysAllocString(u"first");
    // Reallocation stores the new string in s and releases the old one, so a single free at the
    // end is enough.
    ASSERT_TRUE(SysReAllocString(&s, u"second one"));
    EXPECT_EQ(BstrToCString(s), "second one");
    ASSERT_TRUE(SysReAllocStringLen(&s, u"abcdef", 3));
    EXPECT_EQ(BstrToCString(s), "abc");
    EXPECT_EQ(SysStringLen(s), 3u);
    SysFreeString(s);
}

TEST(Bstr, OwnerCopiesAndConverts)
{
    const Bstr a(CString(u"Grüße"));
    Bstr b = a;
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(b.toCString(), CString(u"Grüße"));
    // Five UTF-16 units of two bytes each; ü and ß take one unit apiece.
    EXPECT_EQ(b.byteLength(), 10u);
    Bstr moved = std::move(b);
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(moved.length(), 5u);
    // detach() hands ownership to the caller, so raw must be freed here.
    BSTR raw = moved.detach();
    EXPECT_TRUE(moved.isNull());
    SysFreeString(raw);
}

// A BSTR holds UTF-16 units: one that looks like a byte-order mark is a character like any other.
TEST(Bstr, ConversionKeepsEveryUnit)
{
    for (const char16_t mark : {u'\uFEFF', u'\uFFFE'}) {
        SCOPED_TRACE(int(mark));
        const char16_t units[] = {mark, u'a', u'b'};
        BSTR s = SysAllocStringLen(units, 3);
        const QString text = BstrToQString(s);
        SysFreeString(s);
        ASSERT_EQ(text.size(), 3);
        EXPECT_EQ(text[0].unicode(), mark);
        EXPECT_EQ(text.mid(1), QStringLiteral("ab"));
    }
}
