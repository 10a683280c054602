#pragma once
// ShellSort: the Shell sort the program's lists are ordered by (gaps n/2, n/4 ... 1). It is not
// stable, and the order it leaves equal elements in is part of what users see, so every list
// sorted this way shares this one loop.
#include <cstddef>
#include <utility>
#include <vector>

// Sorts `items` in place, moving an element back while `compare(earlier, later)` is greater than
// zero (a comparison's positive result, or true from an "after" predicate).
template <class T, class Compare> void ShellSort(std::vector<T> &items, const Compare &compare)
{
    const std::ptrdiff_t n = std::ptrdiff_t(items.size());
    for (std::ptrdiff_t gap = n / 2; gap > 0; gap /= 2)
        for (std::ptrdiff_t i = 0; i + gap < n; ++i)
            for (std::ptrdiff_t j = i; j >= 0 && compare(items[std::size_t(j)], items[std::size_t(j + gap)]) > 0;
                 j -= gap)
                std::swap(items[std::size_t(j)], items[std::size_t(j + gap)]);
}
