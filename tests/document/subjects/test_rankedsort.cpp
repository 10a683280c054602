// Sorting a run's rows without sort keys by ranks: the order the Shell sort gives the rows, equal rows
// included.
#include "document/subjects/rankedsort.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <random>

namespace {

SortRow missing(const CString &id)
{
    SortRow result;
    result.id = id;
    return result;
}

class RankedSort : public ::testing::Test {
protected:
    // An existing object's row with its tie texts.
    SortRow row(const CString &id, const char *sortText, const char *name, const char *fullText)
    {
        SortRow result;
        result.id = id;
        result.exists = true;
        ties.set(result, {CString(sortText), CString(name), CString(fullText)});
        return result;
    }
    // The rows with their tie ranks, as a reader gives them.
    std::vector<SortRow> withRanks(std::vector<SortRow> rows) const
    {
        ties.rank(rows);
        return rows;
    }
    QList<CString> ranked(const std::vector<SortRow> &rows) const
    {
        return SortRowsIds(withRanks(rows), sort, compare);
    }
    QList<CString> shell(const std::vector<SortRow> &rows) const { return SortRowIds(withRanks(rows), compare); }

    CollationKeyMemo fullTexts;
    TieRanks ties{fullTexts};
    const CItemsSort sort;
    const ResolvedSort resolved{};
    const SortRowComparer compare{sort, resolved, {}, false};
};

TEST_F(RankedSort, OrdersByTheTieTextsInTurnMissingObjectsFirst)
{
    struct Case {
        const char *what;
        std::vector<SortRow> rows;
        QList<CString> order;
    } cases[] = {
        {"sort texts", {row("1", "b", "", ""), row("2", "a", "", ""), row("3", "c", "", "")}, {"2", "1", "3"}},
        {"names, then the full texts",
         {row("1", "x", "b", "a"), row("2", "x", "a", "z"), row("3", "x", "b", "A0")},
         {"2", "1", "3"}},
        {"case does not count",
         {row("1", "B", "", ""), row("2", "a", "", ""), row("3", "b", "", "c")},
         {"2", "1", "3"}},
        {"missing objects first, by id", {row("1", "a", "", ""), missing("12"), missing("7")}, {"7", "12", "1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ranked(c.rows), c.order);
        EXPECT_EQ(shell(c.rows), c.order);
    }
}

// Rows equal in every text end where the Shell sort leaves them, which depends on where they started.
TEST_F(RankedSort, EqualRowsEndWhereTheShellSortLeavesThem)
{
    std::mt19937 random(7);
    const char *const texts[] = {"a", "B", "b", "c"};
    for (const int size : {2, 3, 9, 64, 301}) {
        SCOPED_TRACE(size);
        std::vector<SortRow> rows;
        for (int i = 0; i < size; ++i) {
            const CString id = CString(QString::number(i));
            rows.push_back(row(id, texts[random() % 4], texts[random() % 2], texts[random() % 4]));
            if (random() % 10 == 0)
                rows.back() = missing(id);
        }
        EXPECT_EQ(ranked(rows), shell(rows));
    }
}

// Ranks stand for the texts' collation keys: the order is the one comparing the keys themselves
// gives, texts equal but for case tying as one, with their rows where the Shell sort leaves them.
TEST_F(RankedSort, RanksOrderAsTheTextsKeys)
{
    struct Texts {
        CString id;
        std::array<CString, 3> texts;
    };
    const auto byKeys = [](const Texts &a, const Texts &b) {
        for (size_t t = 0; t < a.texts.size(); ++t)
            if (const int c = CollationKey(a.texts[t]).compare(CollationKey(b.texts[t])))
                return c;
        return 0;
    };
    std::mt19937 random(11);
    const char *const texts[] = {"mid", "MID", "Mid", "a", "A", "z 10", "Z 9", "é", "É", ""};
    const auto text = [&random, &texts] { return texts[random() % std::size(texts)]; };
    for (const int size : {2, 5, 40, 257}) {
        SCOPED_TRACE(size);
        std::vector<Texts> reference;
        std::vector<SortRow> rows;
        for (int i = 0; i < size; ++i) {
            const char *sortText = text(), *name = text(), *fullText = random() % 3 ? "same" : text();
            reference.push_back({CString(QString::number(i)), {CString(sortText), CString(name), CString(fullText)}});
            rows.push_back(row(reference.back().id, sortText, name, fullText));
        }
        const QList<CString> expected = SortRowIds(reference, byKeys);
        EXPECT_EQ(ranked(rows), expected);
        EXPECT_EQ(shell(rows), expected);
    }
}

} // namespace

// An object's key from the memo is the key of the text it has now: kept through a change of case,
// made again for any other change, in one run or across runs, however few objects a run asks for.
TEST(CollationKeyMemo, GivesTheKeyOfTheTextAsItIsNow)
{
    struct Ask {
        const char *id;
        const char *text; // UTF-8
        bool endsRun;
    } const asks[] = {
        {"1", "Red", false},   {"2", "red", false},   {"1", "red", true},
        {"1", "ruby", false},  {"1", "rub", true},    {"1", "rubY", false},
        {"1", "", true},       {"1", "", false},      {"2", "ÉTÉ b", true},
        {"2", "été B", false}, {"2", "étè b", true},  {"2", "Étè b1", true},
        {"3", "İ", false},     {"3", "i", true},      {"3", "\u0069\u0307", true},
        {"4", "x", true},      {"5", "y", true},      {"6", "z", true},
        {"1", "RUB", false},   {"2", "ÉTÈ B1", true},
    };
    CollationKeyMemo memo;
    for (const Ask &ask : asks) {
        SCOPED_TRACE(std::string(ask.id) + " " + ask.text);
        const CString text(QString::fromUtf8(ask.text));
        EXPECT_EQ(memo.key(CString(ask.id), text).compare(CollationKey(text)), 0);
        if (ask.endsRun)
            memo.endRun();
    }
}

// Texts lower-case alike exactly when QString::toLower makes them the same, the ASCII path included.
TEST(LowerCaseAlike, AsQStringLowersThem)
{
    const char *const texts[] = {"", "a", "A", "ab", "AB", "aB", "abc", "ABCé", "abcÉ", "Élodie", "éLODIE",
                                 "straße", "STRASSE", "strasse", "İ", "i\u0307", "i", "I", "ǅ", "ǆ", "Ǆ", "x1", "X1"};
    for (const char *a : texts)
        for (const char *b : texts) {
            const QString x = QString::fromUtf8(a), y = QString::fromUtf8(b);
            EXPECT_EQ(LowerCaseAlike(x, y), x.toLower() == y.toLower()) << a << " / " << b;
        }
}
