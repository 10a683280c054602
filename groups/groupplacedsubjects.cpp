#include "groups/groupplacedsubjects.h"

#include "groups/groupidhash.h"

#include <algorithm>

std::pair<size_t, size_t> CGroupPlacedSubjects::rangeOf(uint hash, const CString &subjectId) const
{
    // Ids that share a hash follow each other in the order of their text.
    const auto hashes = std::equal_range(m_hashes.begin(), m_hashes.end(), hash);
    size_t first = size_t(hashes.first - m_hashes.begin());
    const size_t end = size_t(hashes.second - m_hashes.begin());
    while (first < end && m_entries[first].first.qstring() < subjectId.qstring())
        ++first;
    size_t last = first;
    while (last < end && m_entries[last].first == subjectId)
        ++last;
    return {first, last};
}

std::pair<CGroupPlacedSubjects::const_iterator, CGroupPlacedSubjects::const_iterator>
CGroupPlacedSubjects::equal_range(const CString &subjectId) const
{
    const auto [first, last] = rangeOf(GroupIdHash(subjectId.qstring()), subjectId);
    return {m_entries.begin() + ptrdiff_t(first), m_entries.begin() + ptrdiff_t(last)};
}

CGroupPlacedSubjects::const_iterator CGroupPlacedSubjects::find(const CString &subjectId) const
{
    const auto range = equal_range(subjectId);
    return range.first == range.second ? end() : range.first;
}

size_t CGroupPlacedSubjects::count(const CString &subjectId) const
{
    const auto range = equal_range(subjectId);
    return size_t(range.second - range.first);
}

void CGroupPlacedSubjects::Order()
{
    // Each entry's hash above its index: one sort of plain numbers orders them by hash and keeps
    // the order they came in among equal hashes.
    constexpr int kIndexBits = 32;
    const size_t count = m_entries.size();
    m_keys.resize(count);
    for (size_t i = 0; i < count; ++i)
        m_keys[i] = uint64_t(GroupIdHash(m_entries[i].first.qstring())) << kIndexBits | uint64_t(i);
    std::sort(m_keys.begin(), m_keys.end());
    m_hashes.resize(count);
    m_ordered.clear();
    for (size_t i = 0; i < count; ++i) {
        m_hashes[i] = uint(m_keys[i] >> kIndexBits);
        m_ordered.push_back(std::move(m_entries[size_t(m_keys[i] & 0xFFFFFFFFu)]));
    }
    m_entries.swap(m_ordered);
    m_ordered.clear();
    // Different ids of one hash are put in the order of their text (seldom more than one).
    for (size_t first = 0; first < count;) {
        size_t end = first + 1;
        while (end < count && m_hashes[end] == m_hashes[first])
            ++end;
        if (end - first > 1)
            std::stable_sort(m_entries.begin() + ptrdiff_t(first), m_entries.begin() + ptrdiff_t(end),
                             [](const value_type &a, const value_type &b) { return a.first.qstring() < b.first.qstring(); });
        first = end;
    }
}

void CGroupPlacedSubjects::Add(const CString &subjectId, const GroupPlace &at)
{
    const uint hash = GroupIdHash(subjectId.qstring());
    const size_t slot = rangeOf(hash, subjectId).second;
    m_hashes.insert(m_hashes.begin() + ptrdiff_t(slot), hash);
    m_entries.insert(m_entries.begin() + ptrdiff_t(slot), {subjectId, at});
}

void CGroupPlacedSubjects::Remove(const CString &subjectId, const GroupPlace &at)
{
    const auto [first, last] = rangeOf(GroupIdHash(subjectId.qstring()), subjectId);
    for (size_t i = first; i < last; ++i)
        if (m_entries[i].second == at) {
            m_hashes.erase(m_hashes.begin() + ptrdiff_t(i));
            m_entries.erase(m_entries.begin() + ptrdiff_t(i));
            return;
        }
}

void CGroupPlacedSubjects::Clear()
{
    m_hashes.clear();
    m_entries.clear();
}
