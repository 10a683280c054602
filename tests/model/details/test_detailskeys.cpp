#include "model/details/details.h"

#include <gtest/gtest.h>

#include <array>

// A key is the base-64 text of the sixteen bytes without its padding, "-" standing for "/".
TEST(DetailsKeys, KeyFromGuidBytes)
{
    struct Case {
        std::array<BYTE, 16> bytes;
        const char *key;
    } cases[] = {
        {{}, "AAAAAAAAAAAAAAAAAAAAAA"},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, "AAECAwQFBgcICQoLDA0ODw"},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         "---------------------w"},
        {{0xFB, 0xEF, 0xBE, 0xFB, 0xEF, 0xBE, 0xFB, 0xEF, 0xBE, 0xFB, 0xEF, 0xBE, 0xFB, 0xEF, 0xBE, 0xFC},
         "++++++++++++++++++++-A"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MakeKeyFromGuid(c.bytes.data()), CString(c.key)) << c.key;
}
