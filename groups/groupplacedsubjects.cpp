#include "groups/groupplacedsubjects.h"

#include <algorithm>

namespace {

using Entry = CGroupPlacedSubjects::Entry;

// Buckets of the order up to this many entries are put in order by insertion.
constexpr size_t kInsertionSortMax = 16;

} // namespace

std::pair<size_t, size_t> CGroupPlacedSubjects::rangeOf(uint hash, const CString &subjectId,
                                                        const GroupPlaces &rows) const
{
    // Ids that share a hash follow each other in the order of their text.
    const auto lower = std::lower_bound(m_entries.begin(), m_entries.end(), hash,
                                        [](const Entry &entry, uint h) { return entry.hash < h; });
    const auto upper =
        std::upper_bound(lower, m_entries.end(), hash, [](uint h, const Entry &entry) { return h < entry.hash; });
    size_t first = size_t(lower - m_entries.begin());
    const size_t end = size_t(upper - m_entries.begin());
    while (first < end && rows.SubjectAt(m_entries[first]).qstring() < subjectId.qstring())
        ++first;
    size_t last = first;
    while (last < end && rows.SubjectAt(m_entries[last]) == subjectId)
        ++last;
    return {first, last};
}

std::pair<CGroupPlacedSubjects::const_iterator, CGroupPlacedSubjects::const_iterator>
CGroupPlacedSubjects::equal_range(const CString &subjectId, const GroupPlaces &rows) const
{
    const auto [first, last] = rangeOf(GroupIdHash(subjectId.qstring()), subjectId, rows);
    return {m_entries.begin() + ptrdiff_t(first), m_entries.begin() + ptrdiff_t(last)};
}

size_t CGroupPlacedSubjects::count(const CString &subjectId, const GroupPlaces &rows) const
{
    const auto range = equal_range(subjectId, rows);
    return size_t(range.second - range.first);
}

void CGroupPlacedSubjects::Order(const GroupPlaces &rows)
{
    const size_t count = m_entries.size();
    if (count < 2)
        return;
    // A counting sort on the hashes' top bits, about one bucket per entry, puts the entries in
    // bucket order and keeps the order they came in; each bucket, seldom more than one entry, is
    // then put in the order of hash and, for different ids of one hash, of their text.
    constexpr int kHashBits = 32;
    int bits = 1;
    while ((size_t(1) << bits) < count)
        ++bits;
    const int shift = kHashBits - bits;
    const size_t buckets = size_t(1) << bits;
    m_bucketStarts.assign(buckets + 1, 0);
    for (const Entry &entry : m_entries)
        ++m_bucketStarts[(entry.hash >> shift) + 1];
    for (size_t b = 1; b <= buckets; ++b)
        m_bucketStarts[b] += m_bucketStarts[b - 1];
    m_ordered.resize(count);
    for (const Entry &entry : m_entries)
        m_ordered[m_bucketStarts[entry.hash >> shift]++] = entry;
    m_entries.swap(m_ordered);
    const auto before = [&rows](const Entry &a, const Entry &b) {
        return a.hash != b.hash ? a.hash < b.hash : rows.SubjectAt(a).qstring() < rows.SubjectAt(b).qstring();
    };
    // Each start has moved to its bucket's end, which is the next bucket's start.
    size_t first = 0;
    for (size_t b = 0; b < buckets; ++b) {
        const size_t end = m_bucketStarts[b];
        if (end - first > kInsertionSortMax) {
            std::stable_sort(m_entries.begin() + ptrdiff_t(first), m_entries.begin() + ptrdiff_t(end), before);
        } else {
            for (size_t i = first + 1; i < end; ++i)
                for (size_t j = i; j > first && before(m_entries[j], m_entries[j - 1]); --j)
                    std::swap(m_entries[j], m_entries[j - 1]);
        }
        first = end;
    }
}

void CGroupPlacedSubjects::Add(const CString &subjectId, const GroupPlace &at, const GroupPlaces &rows)
{
    const uint hash = GroupIdHash(subjectId.qstring());
    const size_t slot = rangeOf(hash, subjectId, rows).second;
    m_entries.insert(m_entries.begin() + ptrdiff_t(slot), Entry{at, hash});
}

void CGroupPlacedSubjects::Remove(const CString &subjectId, const GroupPlace &at, const GroupPlaces &rows)
{
    const auto [first, last] = rangeOf(GroupIdHash(subjectId.qstring()), subjectId, rows);
    for (size_t i = first; i < last; ++i)
        if (m_entries[i] == at) {
            m_entries.erase(m_entries.begin() + ptrdiff_t(i));
            return;
        }
}
