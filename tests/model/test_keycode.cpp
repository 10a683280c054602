#include "model/keycode.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <deque>
#include <set>
#include <vector>

namespace {

const QString kAlphabet = QStringLiteral("23456789ABCDEFGHJKLMNPQRSTUVWXYZ");

// Gives the characters of a chosen code, then the numbers of a list, and records what was asked.
class FixedRandom : public KeyCodeRandom {
public:
    FixedRandom(const char *characters, std::deque<int> numbers) : m_characters(characters), m_numbers(numbers) {}

    void Bytes(void *buffer, size_t count) override
    {
        ASSERT_EQ(count, 2 * m_characters.size());
        auto *bytes = static_cast<unsigned char *>(buffer);
        for (size_t i = 0; i < m_characters.size(); ++i) {
            // The second byte of each character must not count; its high bits neither.
            bytes[2 * i] = static_cast<unsigned char>(kAlphabet.indexOf(QLatin1Char(m_characters[i])) | 0xE0);
            bytes[2 * i + 1] = 0x5A;
        }
    }
    int Int(int max, bool fromOne) override
    {
        asked.push_back(fromOne ? -max : max); // -8 stands for "1 to 8"
        if (m_numbers.empty()) {
            ADD_FAILURE() << "more numbers drawn than expected";
            return fromOne ? 1 : 0;
        }
        const int n = m_numbers.front();
        m_numbers.pop_front();
        return n;
    }

    std::vector<int> asked;

private:
    std::string m_characters;
    std::deque<int> m_numbers;
};

class ScopedRandom {
public:
    explicit ScopedRandom(KeyCodeRandom *source) : m_old(SetKeyCodeRandom(source)) {}
    ~ScopedRandom() { SetKeyCodeRandom(m_old); }

private:
    KeyCodeRandom *m_old;
};

TEST(RandomKeyCode, WordCheckReplacesWhereTheRuleSays)
{
    struct Case {
        const char *what, *drawn;
        std::deque<int> numbers; // (offset back, replacement index) per replacement
        const char *code;
        std::vector<int> asked; // the largest offset, then -8, per replacement
    } cases[] = {
        {"digits only", "23456789", {}, "23456789", {}},
        {"consonants only", "BCDFGHJK", {}, "BCDFGHJK", {}},
        {"three letters between digits", "ABC2EFG3", {}, "ABC2EFG3", {}},
        {"a vowel in the fourth letter", "BCDAFGHK", {3, 1, 0, 8}, "3CDAAGHK", {3, -8, 3, -8}},
        {"the run starts after a digit", "AB2CDEF3", {2, 4}, "AB2C6EF3", {3, -8}},
        {"the check goes on right after each replacement",
         "ABCDEFGH",
         {1, 2, 3, 5, 0, 1},
         "AB47EFG3",
         {3, -8, 3, -8, 3, -8}},
        {"a vowel after seven consonants", "BCDFGHJE", {4, 2, 0, 3}, "BCD4GHJ5", {7, -8, 3, -8}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FixedRandom random(c.drawn, c.numbers);
        ScopedRandom installed(&random);
        EXPECT_EQ(MakeRandomKeyCode(), c.code);
        EXPECT_EQ(random.asked, c.asked);
    }
}

TEST(RandomKeyCode, EightCharactersWithoutLookAlikes)
{
    std::set<QString> codes;
    QString seen;
    for (int i = 0; i < 500; ++i) {
        const QString code = MakeRandomKeyCode().qstring();
        ASSERT_EQ(code.size(), 8);
        for (QChar ch : code)
            ASSERT_TRUE(kAlphabet.contains(ch)) << code.toStdString();
        seen += code;
        codes.insert(code);
    }
    EXPECT_EQ(codes.size(), 500u);
    for (QChar ch : kAlphabet)
        EXPECT_TRUE(seen.contains(ch)) << ch.toLatin1(); // every character is reached
}

// Over many system codes: only alphabet characters, and a run of four or more letters holds E or U
// only beside an "A" that a replacement put there; a run the check skipped would show up here.
TEST(RandomKeyCode, ManyCodesKeepTheAlphabetAndTheWordRule)
{
    for (int i = 0; i < 100000; ++i) {
        const QString code = MakeRandomKeyCode().qstring();
        ASSERT_EQ(code.size(), 8);
        for (const QString &run : code.split(QRegularExpression(QStringLiteral("[2-9]+")))) {
            for (QChar ch : run)
                ASSERT_TRUE(kAlphabet.contains(ch)) << code.toStdString();
            const bool vowel = run.contains(QLatin1Char('E')) || run.contains(QLatin1Char('U'));
            ASSERT_FALSE(run.size() >= 4 && vowel && !run.contains(QLatin1Char('A'))) << code.toStdString();
        }
    }
}

} // namespace
