#pragma once
// The shell sort both file lists of the import from disk use: ascending, the gap starting at half
// the count and halving after each pass. It is not stable: equal elements may change places, as the
// lists have always been ordered.
#include <cstddef>
#include <utility>
#include <vector>

template <class T, class Less> void ShellSort(std::vector<T> &items, Less less)
{
    const std::ptrdiff_t count = std::ptrdiff_t(items.size());
    for (std::ptrdiff_t gap = count / 2; gap > 0; gap /= 2)
        for (std::ptrdiff_t i = gap; i < count; ++i)
            for (std::ptrdiff_t j = i - gap; j >= 0 && less(items[j + gap], items[j]); j -= gap)
                std::swap(items[j], items[j + gap]);
}
