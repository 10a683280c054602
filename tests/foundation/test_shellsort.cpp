// The Shell sort: keys ascending, equal keys where the gaps leave them (not the order they came
// in: users see that order in the lists), alike for a comparison and for an "after" predicate.
#include "foundation/shellsort.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Item = std::pair<int, char>;

std::string names(const std::vector<Item> &items)
{
    std::string out;
    for (const Item &item : items)
        out += item.second;
    return out;
}

// Nine items with three runs of equal keys; the order a Shell sort with gaps 4, 2, 1 leaves them in,
// worked out apart from this code.
const std::vector<Item> kItems = {{3, 'a'}, {1, 'b'}, {3, 'c'}, {2, 'd'}, {1, 'e'},
                                  {3, 'f'}, {2, 'g'}, {1, 'h'}, {0, 'i'}};
constexpr char kShellOrder[] = "ibehgdcfa";

TEST(ShellSort, EqualKeysEndWhereTheGapsLeaveThem)
{
    std::vector<Item> items = kItems;
    ShellSort(items, [](const Item &a, const Item &b) { return a.first - b.first; });
    EXPECT_EQ(names(items), kShellOrder);
}

TEST(ShellSort, AnAfterPredicateSortsAsTheComparison)
{
    std::vector<Item> items = kItems;
    ShellSort(items, [](const Item &a, const Item &b) { return a.first > b.first; });
    EXPECT_EQ(names(items), kShellOrder);
}

TEST(ShellSort, NoneOrOneItemStaysAsItIs)
{
    const auto compare = [](const Item &a, const Item &b) { return a.first - b.first; };
    std::vector<Item> none;
    ShellSort(none, compare);
    EXPECT_TRUE(none.empty());
    std::vector<Item> one = {{5, 'x'}};
    ShellSort(one, compare);
    EXPECT_EQ(names(one), "x");
}

} // namespace
