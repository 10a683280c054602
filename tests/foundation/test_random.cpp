/*
 * Checks the range, the even spread and the variation of random numbers by drawing many.
 */
#include "foundation/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>

TEST(Random, DocumentedRanges)
{
    // Initialising twice must succeed.
    EXPECT_TRUE(InitRandomSource());
    EXPECT_TRUE(InitRandomSource());
    for (int i = 0; i < 200; ++i) {
        // The bound itself can be drawn; true moves the start from 0 to 1, leaving just one value
        // here.
        EXPECT_EQ(RandomInt(1, true), 1);
        EXPECT_EQ(RandomInt(0), 0);
        int r = RandomInt(INT_MAX);
        EXPECT_GE(r, 0);
        int n = RandomInt(INT_MIN);
        EXPECT_LE(n, 0);
        int m = RandomInt(-3);
        EXPECT_TRUE(m >= -3 && m <= 0) << m;
        int k = RandomInt(6, true);
        EXPECT_TRUE(k >= 1 && k <= 6) << k;
    }
}

TEST(Random, EveryValueEquallyLikely)
{
    // The ends of the range must be as likely as the values between them.
    const int draws = 30000;
    std::map<int, int> counts;
    for (int i = 0; i < draws; ++i)
        ++counts[RandomInt(2)];
    ASSERT_EQ(counts.size(), 3u);
    for (const auto &[value, count] : counts) {
        // Three values share 30000 draws, about 10000 each; the limits of 9000 and 11100 lie far
        // outside chance.
        EXPECT_GT(count, draws * 0.30) << value;
        EXPECT_LT(count, draws * 0.37) << value;
    }
}

TEST(Random, BytesVary)
{
    uint64_t a = 0, b = 0;
    RandomBytes(&a, sizeof a);
    RandomBytes(&b, sizeof b);
    // Equal 64-bit draws are practically impossible.
    EXPECT_NE(a, b);
}
