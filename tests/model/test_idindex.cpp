/*
 * Checks IdIndex, a look-up table from ids to entries, by what its inserts, finds, erases and
 * walks answer. The entries live in Entries, the index holds pointers to them, and EntryId gives
 * it the id that belongs to a pointer. Two small tests fix which spellings are one key and what an
 * empty index answers. The long test drives the index and a std::map with the same random steps
 * and compares the two after each round.
 */
#include "model/idindex.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>

namespace {

struct Entry {
    CString id;
    int number = 0;
};

// The reference leads into the entry itself, so an entry must live as long as the index points at
// it.
struct EntryId {
    const CString &operator()(const Entry *entry) const { return entry->id; }
};

using Index = IdIndex<const Entry *, EntryId>;

// Entries live here so the index can point at them.
struct Entries {
    const Entry *add(const char *id, int number)
    {
        all.push_back({CString(id), number});
        return &all.back();
    }
    // A deque, because push_back leaves pointers to earlier elements valid; a vector would move
    // them when it grows.
    std::deque<Entry> all;
};

TEST(IdIndex, EqualIdsAreOneKey)
{
    // The first spelling entered keeps the key; every equal spelling finds it.
    const struct {
        const char *entered, *asked;
        // "-1" and "4294967295" meet because -1 wraps to 2^32 - 1 as an unsigned 32-bit number.
        // Text keeps its case, so "ABC" does not find "abc".
        bool found;
    } cases[] = {
        {"7", "07", true},           {"07", "7", true},     {" 7", "7", true},      {"-1", "4294967295", true},
        {"abc", "abc", true},        {"abc", "ABC", false}, {"7", "7a", false},     {"", "", true},
        {"12345678901", "12345678901", true}, // too long for a number: compared as text
        {"12345678901", "012345678901", false},
    };
    for (const auto &c : cases) {
        Entries entries;
        Index index;
        ASSERT_TRUE(index.insert(CString(c.entered), entries.add(c.entered, 1)));
        const Entry *const *found = index.find(CString(c.asked));
        EXPECT_EQ(found != nullptr, c.found) << c.entered << " / " << c.asked;
        if (found) {
            EXPECT_EQ((*found)->id, CString(c.entered));
        }
        // Insert must refuse exactly what find found: after "7", the spelling "07" is found and so
        // cannot be entered.
        EXPECT_EQ(index.insert(CString(c.asked), entries.add(c.asked, 2)), !c.found) << c.entered << " / " << c.asked;
    }
}

TEST(IdIndex, EmptyIndexFindsAndErasesNothing)
{
    Index index;
    EXPECT_EQ(index.find(CString("1")), nullptr);
    EXPECT_FALSE(index.erase(CString("1")));
    EXPECT_EQ(index.size(), 0u);
}

// Many inserts and erases of numbers (whose hashes cluster) and texts against an ordered map under
// IdLess: every look-up agrees, also after the table grew, entries moved back over erased ones,
// and after clear and reserve.
TEST(IdIndex, AgreesWithAnOrderedMapThroughInsertsAndErases)
{
    std::mt19937 random(20261216);
    Entries entries;
    Index index;
    std::map<CString, int, IdLess> reference;
    // n = 3, 4 and 5 give "1", "01" and "s1", so the 3000 values of n make at most 2000 different
    // keys.
    const auto idOf = [&](int n) {
        switch (n % 3) {
        case 0:
            return CString(QString::number(n / 3));
        case 1:
            return CString(QString("0") + QString::number(n / 3)); // the same number as case 0
        default:
            return CString(QString("s%1").arg(n / 3));
        }
    };
    // A failed ASSERT leaves this lambda, not the test, so it ends one check and the rounds go on.
    const auto check = [&] {
        ASSERT_EQ(index.size(), reference.size());
        for (int n = 0; n < 3000; ++n) {
            const CString id = idOf(n);
            const auto expected = reference.find(id);
            const Entry *const *found = index.find(id);
            ASSERT_EQ(found != nullptr, expected != reference.end()) << id.qstring().toStdString();
            if (found) {
                ASSERT_EQ((*found)->number, expected->second) << id.qstring().toStdString();
            }
        }
    };
    for (int round = 0; round < 4; ++round) {
        for (int step = 0; step < 4000; ++step) {
            const int n = int(random() % 3000);
            const CString id = idOf(n);
            if (random() % 3 == 0) {
                EXPECT_EQ(index.erase(id), reference.erase(id) == 1);
            } else {
                const bool fresh = reference.find(id) == reference.end();
                // The number n tells spellings apart, 3 for "1" and 4 for "01", so check would
                // notice a refused insert that replaced the entry.
                EXPECT_EQ(index.insert(id, entries.add(id.qstring().toUtf8().constData(), n)), fresh);
                if (fresh)
                    reference.emplace(id, n);
            }
        }
        check();
        int walked = 0;
        index.forEach([&](const Entry *entry) {
            ++walked;
            EXPECT_EQ(reference.count(entry->id), 1u);
        });
        EXPECT_EQ(size_t(walked), reference.size());
        if (round == 1) {
            index.reserve(10000);
            check();
        }
        if (round == 2) {
            index.clear();
            reference.clear();
            check();
        }
    }
}

} // namespace
