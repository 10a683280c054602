// Part of model/objectlinks.h: what the three link tables share (schema checks, entry removal).
#include "model/objectlinks.h"

#include <algorithm>
#include <numeric>

namespace objectlinks {

void RemoveEntry(LinkMultimap &index, const CString &key, const CString &value)
{
    auto [it, end] = index.equal_range(key);
    for (; it != end; ++it) {
        if (it->first.id() == key && it->second == value) {
            index.erase(it);
            return;
        }
    }
}

std::vector<CString> ValuesOf(const LinkMultimap &index, const CString &key)
{
    std::vector<CString> values;
    const auto [first, end] = index.equal_range(key);
    for (auto it = first; it != end; ++it)
        values.push_back(it->second);
    return values;
}

std::vector<size_t> IndexOrder(const std::vector<IdKey> &keys)
{
    std::vector<size_t> order(keys.size());
    std::iota(order.begin(), order.end(), size_t(0));
    const auto less = [&keys](size_t x, size_t y) { return IdLess()(keys[x], keys[y]); };
    if (!std::is_sorted(order.begin(), order.end(), less))
        std::stable_sort(order.begin(), order.end(), less);
    return order;
}

void ReadSchema(Archive &ar, const char *file, int line)
{
    ar.ReadKnownSchema(1, file, line);
}

} // namespace objectlinks
