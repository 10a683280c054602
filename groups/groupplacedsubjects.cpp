#include "groups/groupplacedsubjects.h"

#include "groups/groupidhash.h"

#include <algorithm>

std::pair<size_t, size_t> CGroupPlacedSubjects::rangeOf(uint hash, const CString &subjectId,
                                                        const GroupPlaces &rows) const
{
    // Ids that share a hash follow each other in the order of their text.
    const auto hashes = std::equal_range(m_hashes.begin(), m_hashes.end(), hash);
    size_t first = size_t(hashes.first - m_hashes.begin());
    const size_t end = size_t(hashes.second - m_hashes.begin());
    while (first < end && rows.SubjectAt(m_places[first]).qstring() < subjectId.qstring())
        ++first;
    size_t last = first;
    while (last < end && rows.SubjectAt(m_places[last]) == subjectId)
        ++last;
    return {first, last};
}

std::pair<CGroupPlacedSubjects::const_iterator, CGroupPlacedSubjects::const_iterator>
CGroupPlacedSubjects::equal_range(const CString &subjectId, const GroupPlaces &rows) const
{
    const auto [first, last] = rangeOf(GroupIdHash(subjectId.qstring()), subjectId, rows);
    return {m_places.begin() + ptrdiff_t(first), m_places.begin() + ptrdiff_t(last)};
}

size_t CGroupPlacedSubjects::count(const CString &subjectId, const GroupPlaces &rows) const
{
    const auto range = equal_range(subjectId, rows);
    return size_t(range.second - range.first);
}

void CGroupPlacedSubjects::Append(const CString &subjectId, const GroupPlace &at)
{
    m_hashes.push_back(GroupIdHash(subjectId.qstring()));
    m_places.push_back(at);
}

void CGroupPlacedSubjects::Order(const GroupPlaces &rows)
{
    // Each entry's hash above its index: one sort of plain numbers orders them by hash and keeps
    // the order they came in among equal hashes.
    constexpr int kIndexBits = 32;
    const size_t count = m_places.size();
    m_keys.resize(count);
    for (size_t i = 0; i < count; ++i)
        m_keys[i] = uint64_t(m_hashes[i]) << kIndexBits | uint64_t(i);
    std::sort(m_keys.begin(), m_keys.end());
    m_ordered.resize(count);
    for (size_t i = 0; i < count; ++i) {
        m_hashes[i] = uint(m_keys[i] >> kIndexBits);
        m_ordered[i] = m_places[size_t(m_keys[i] & 0xFFFFFFFFu)];
    }
    m_places.swap(m_ordered);
    // Different ids of one hash are put in the order of their text (seldom more than one).
    for (size_t first = 0; first < count;) {
        size_t end = first + 1;
        while (end < count && m_hashes[end] == m_hashes[first])
            ++end;
        if (end - first > 1)
            std::stable_sort(m_places.begin() + ptrdiff_t(first), m_places.begin() + ptrdiff_t(end),
                             [&rows](const GroupPlace &a, const GroupPlace &b) {
                                 return rows.SubjectAt(a).qstring() < rows.SubjectAt(b).qstring();
                             });
        first = end;
    }
}

void CGroupPlacedSubjects::Add(const CString &subjectId, const GroupPlace &at, const GroupPlaces &rows)
{
    const uint hash = GroupIdHash(subjectId.qstring());
    const size_t slot = rangeOf(hash, subjectId, rows).second;
    m_hashes.insert(m_hashes.begin() + ptrdiff_t(slot), hash);
    m_places.insert(m_places.begin() + ptrdiff_t(slot), at);
}

void CGroupPlacedSubjects::Remove(const CString &subjectId, const GroupPlace &at, const GroupPlaces &rows)
{
    const auto [first, last] = rangeOf(GroupIdHash(subjectId.qstring()), subjectId, rows);
    for (size_t i = first; i < last; ++i)
        if (m_places[i] == at) {
            m_hashes.erase(m_hashes.begin() + ptrdiff_t(i));
            m_places.erase(m_places.begin() + ptrdiff_t(i));
            return;
        }
}

void CGroupPlacedSubjects::Clear()
{
    m_hashes.clear();
    m_places.clear();
}
