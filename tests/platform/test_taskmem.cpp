/*
 * Checks the COM task-memory helpers: a string copy made by CoTaskMemStrDup and the string
 * enumerator made by CreateEnumString. Strings returned by Next belong to the caller, so the tests
 * pass them to take, which copies each one before freeing it.
 */
#include "platform/com/taskmem.h"

#include <gtest/gtest.h>

namespace {

// Takes the strings an enumerator handed out, freeing their task memory.
QStringList take(LPOLESTR *strings, ULONG count)
{
    QStringList out;
    for (ULONG i = 0; i < count; ++i) {
        out << QString::fromUtf16(strings[i]);
        CoTaskMemFree(strings[i]);
    }
    return out;
}

} // namespace

TEST(TaskMemory, StringCopies)
{
    LPOLESTR copy = CoTaskMemStrDup(QStringLiteral("Grüße"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(QString::fromUtf16(copy), "Grüße");
    // The text is five UTF-16 units long, so index 5 must hold the terminator.
    EXPECT_EQ(copy[5], 0);
    CoTaskMemFree(copy);
    CoTaskMemFree(nullptr);
}

TEST(TaskMemory, EnumString)
{
    ComPtr<IEnumString> e;
    ASSERT_EQ(CreateEnumString({"one", "two", "three"}, e.put()), S_OK);
    LPOLESTR got[4] = {};
    // A start value other than 2 shows that Next really writes the count.
    ULONG n = 99;
    EXPECT_EQ(e->Next(2, got, &n), S_OK);
    EXPECT_EQ(take(got, n), (QStringList{"one", "two"}));

    ComPtr<IEnumString> clone;
    ASSERT_EQ(e->Clone(clone.put()), S_OK);
    // Only "three" is left, so asking for four returns one string and S_FALSE.
    EXPECT_EQ(e->Next(4, got, &n), S_FALSE);
    EXPECT_EQ(take(got, n), (QStringList{"three"}));
    EXPECT_EQ(e->Next(1, got, nullptr), S_FALSE);

    // The clone kept its own position; Skip and Reset move it.
    EXPECT_EQ(clone->Next(1, got, nullptr), S_OK);
    EXPECT_EQ(take(got, 1), (QStringList{"three"}));
    EXPECT_EQ(clone->Reset(), S_OK);
    EXPECT_EQ(clone->Skip(1), S_OK);
    EXPECT_EQ(clone->Next(1, got, &n), S_OK);
    EXPECT_EQ(take(got, n), (QStringList{"two"}));
    EXPECT_EQ(clone->Skip(5), S_FALSE);
    EXPECT_EQ(clone->Next(2, got, nullptr), E_INVALIDARG) << "more than one string needs a count";
}
