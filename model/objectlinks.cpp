// Part of model/objectlinks.h: what the three link tables share (schema checks, entry removal).
#include "model/objectlinks.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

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
    if (std::is_sorted(order.begin(), order.end(), less))
        return order;
    // The side out of order names few objects (folders, groups) many times: only the distinct keys
    // are sorted, and the positions are dealt out by key in their order (a counting sort).
    std::unordered_map<IdKey, size_t, IdHash, IdEqual> groupOf;
    std::vector<size_t> group(keys.size()), firsts; // each position's group; each group's first position
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto [it, added] = groupOf.try_emplace(keys[i], firsts.size());
        if (added)
            firsts.push_back(i);
        group[i] = it->second;
    }
    std::vector<size_t> groups(firsts.size());
    std::iota(groups.begin(), groups.end(), size_t(0));
    std::sort(groups.begin(), groups.end(), [&](size_t x, size_t y) { return less(firsts[x], firsts[y]); });
    std::vector<size_t> count(firsts.size()), next(firsts.size()); // by group: its positions, where the next goes
    for (const size_t g : group)
        ++count[g];
    size_t at = 0;
    for (const size_t g : groups) {
        next[g] = at;
        at += count[g];
    }
    for (size_t i = 0; i < keys.size(); ++i)
        order[next[group[i]]++] = i;
    return order;
}

void ReadSchema(Archive &ar, const char *file, int line)
{
    ar.ReadKnownSchema(1, file, line);
}

} // namespace objectlinks
