#include "groups/groupplacedsubjects.h"

#include <algorithm>

namespace {

using Entry = CGroupPlacedSubjects::Entry;

// Order moves an entry by insertion at most this many places.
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

bool CGroupPlacedSubjects::HasMany(const CString &subjectId, const GroupPlaces &rows) const
{
    if (m_repeatsKnown && m_repeatedHashes.empty())
        return false;
    const uint hash = GroupIdHash(subjectId.qstring());
    if (m_repeatsKnown && !std::binary_search(m_repeatedHashes.begin(), m_repeatedHashes.end(), hash))
        return false;
    // Another id may share the hash: the entries tell.
    const auto [first, last] = rangeOf(hash, subjectId, rows);
    return last - first > 1;
}

void CGroupPlacedSubjects::Order(const GroupPlaces &rows)
{
    const size_t count = m_entries.size();
    m_repeatedHashes.clear();
    m_repeatsKnown = true;
    if (count < 2)
        return;
    // A counting sort on the hashes' top bits, about one bucket for two entries, puts the entries in
    // bucket order and keeps the order they came in.
    constexpr int kHashBits = 32;
    int bits = 1;
    while ((size_t(2) << bits) < count)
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
    const auto sameId = [&rows](const Entry &a, const Entry &b) {
        return a.hash == b.hash && rows.SubjectAt(a) == rows.SubjectAt(b);
    };
    // No entry goes before one of an earlier bucket, so one insertion pass over the table puts the
    // buckets in the order of hash and, for different ids of one hash, of their text. An entry stops
    // right after the earlier ones of its id, so ids entered more than once are seen on the way. An
    // entry that would move further than a short bucket's length (many ids alike in the top bits)
    // ends the pass, and the table is sorted whole.
    const auto orderedByInsertion = [&] {
        for (size_t i = 1; i < count; ++i) {
            size_t j = i;
            for (; j > 0 && before(m_entries[j], m_entries[j - 1]); --j) {
                if (i - j == kInsertionSortMax)
                    return false;
                std::swap(m_entries[j], m_entries[j - 1]);
            }
            if (j > 0 && sameId(m_entries[j], m_entries[j - 1]))
                m_repeatedHashes.push_back(m_entries[j].hash);
        }
        return true;
    };
    if (!orderedByInsertion()) {
        std::stable_sort(m_entries.begin(), m_entries.end(), before);
        m_repeatedHashes.clear();
        for (size_t i = 1; i < count; ++i)
            if (sameId(m_entries[i], m_entries[i - 1]))
                m_repeatedHashes.push_back(m_entries[i].hash);
    }
    if (m_repeatedHashes.size() > 1) {
        std::sort(m_repeatedHashes.begin(), m_repeatedHashes.end());
        m_repeatedHashes.erase(std::unique(m_repeatedHashes.begin(), m_repeatedHashes.end()), m_repeatedHashes.end());
    }
}

void CGroupPlacedSubjects::Add(const CString &subjectId, const GroupPlace &at, const GroupPlaces &rows)
{
    const uint hash = GroupIdHash(subjectId.qstring());
    const size_t slot = rangeOf(hash, subjectId, rows).second;
    m_entries.insert(m_entries.begin() + ptrdiff_t(slot), Entry{at, hash});
    m_repeatsKnown = false;
}

void CGroupPlacedSubjects::Remove(const CString &subjectId, const GroupPlace &at, const GroupPlaces &rows)
{
    const auto [first, last] = rangeOf(GroupIdHash(subjectId.qstring()), subjectId, rows);
    for (size_t i = first; i < last; ++i)
        if (m_entries[i] == at) {
            m_entries.erase(m_entries.begin() + ptrdiff_t(i));
            m_repeatsKnown = false;
            return;
        }
}
