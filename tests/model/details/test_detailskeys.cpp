#include "model/details/details.h"
#include "foundation/text/base64.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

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

// Keys made at once are as many as asked, distinct, and each the key of a random (version 4, DCE
// variant) GUID.
TEST(DetailsKeys, NewKeysMadeAtOnceAreKeysOfNewGuids)
{
    EXPECT_TRUE(MakeNewKeys(0).empty());
    constexpr size_t kCount = 2000;
    const std::vector<CString> keys = MakeNewKeys(kCount);
    ASSERT_EQ(keys.size(), kCount);
    std::set<CString> distinct(keys.begin(), keys.end());
    EXPECT_EQ(distinct.size(), kCount);
    for (const CString &key : keys) {
        ASSERT_EQ(key.GetLength(), 22) << key.toUtf8();
        // The key alphabet writes "/" as "-".
        const std::string text = key.qstring().toLatin1().replace('-', '/').toStdString();
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(Base64Decode(text.data(), text.size(), bytes)) << text;
        ASSERT_EQ(bytes.size(), 16u);
        EXPECT_EQ(MakeKeyFromGuid(bytes.data()), key);
        EXPECT_EQ(bytes[7] >> 4, 4) << text;       // the version, in the high bits of Data3
        EXPECT_EQ(bytes[8] & 0xC0, 0x80) << text;  // the variant, in the first byte of Data4
    }
}
