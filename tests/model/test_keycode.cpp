#include "model/keycode.h"

#include <gtest/gtest.h>
#include <set>

namespace {

TEST(RandomKeyCode, EightCharactersWithoutLookAlikes)
{
    const QString alphabet = QStringLiteral("23456789ABCDEFGHJKLMNPQRSTUVWXYZ");
    std::set<QString> codes;
    QString seen;
    for (int i = 0; i < 500; ++i) {
        const QString code = MakeRandomKeyCode().qstring();
        ASSERT_EQ(code.size(), 8);
        for (QChar ch : code)
            ASSERT_TRUE(alphabet.contains(ch)) << code.toStdString();
        seen += code;
        codes.insert(code);
    }
    EXPECT_EQ(codes.size(), 500u);
    for (QChar ch : alphabet)
        EXPECT_TRUE(seen.contains(ch)) << ch.toLatin1(); // every character is reached
}

} // namespace
