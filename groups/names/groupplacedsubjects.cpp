#include "groups/names/groupplacedsubjects.h"

#include <algorithm>

namespace {

using Entry = CGroupPlacedSubjects::Entry;

// The order moves an entry by insertion at most this many places.
constexpr size_t kInsertionSortMax = 16;

} // namespace

std::pair<size_t, size_t> CGroupPlacedSubjects::rangeOf(uint hash, const CString &subjectId,
                                                        const GroupPlaces &rows) const
{
    if (!m_ordered)
        order(rows);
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

void CGroupPlacedSubjects::EndAppend(const GroupPlaces &rows)
{
    m_repeatedHashes.clear();
    m_repeatsKnown = true;
    const size_t count = m_entries.size();
    if (count < 2) {
        m_ordered = true;
        return;
    }
    // Open addressing over at least twice as many slots as entries, each slot the index of the first
    // entry of an id; an entry that meets an earlier one of its id is a repeat. The slot is taken
    // from the hash's product with the golden ratio's top bits, which spreads ids whose hashes
    // differ in a few bits only. A slot is taken when it holds this pass's stamp, so the slots of
    // the passes before need no clearing.
    constexpr int kProductBits = 64;
    constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;
    int bits = 1;
    while ((size_t(1) << bits) < 2 * count)
        ++bits;
    const int shift = kProductBits - bits;
    const size_t mask = (size_t(1) << bits) - 1;
    if (m_slots.size() < mask + 1)
        m_slots.resize(mask + 1);
    if (++m_stamp == 0) {
        std::fill(m_slots.begin(), m_slots.end(), Slot());
        m_stamp = 1;
    }
    // The entries and slots stay where they are during the pass: read through pointers held once.
    const Entry *entries = m_entries.data();
    Slot *table = m_slots.data();
    const uint stamp = m_stamp;
    for (size_t i = 0; i < count; ++i) {
        const Entry &entry = entries[i];
        for (size_t at = size_t((uint64_t(entry.hash) * kGolden) >> shift);; at = (at + 1) & mask) {
            Slot &slot = table[at];
            if (slot.stamp != stamp) {
                slot = {stamp, uint(i)};
                break;
            }
            const Entry &first = entries[slot.entry];
            if (first.hash == entry.hash && rows.SubjectAt(first) == rows.SubjectAt(entry)) {
                m_repeatedHashes.push_back(entry.hash);
                break;
            }
        }
    }
    if (m_repeatedHashes.size() > 1) {
        std::sort(m_repeatedHashes.begin(), m_repeatedHashes.end());
        m_repeatedHashes.erase(std::unique(m_repeatedHashes.begin(), m_repeatedHashes.end()), m_repeatedHashes.end());
    }
}

void CGroupPlacedSubjects::order(const GroupPlaces &rows) const
{
    m_ordered = true;
    const size_t count = m_entries.size();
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
    m_orderSpace.resize(count);
    for (const Entry &entry : m_entries)
        m_orderSpace[m_bucketStarts[entry.hash >> shift]++] = entry;
    m_entries.swap(m_orderSpace);
    const auto before = [&rows](const Entry &a, const Entry &b) {
        return a.hash != b.hash ? a.hash < b.hash : rows.SubjectAt(a).qstring() < rows.SubjectAt(b).qstring();
    };
    // No entry goes before one of an earlier bucket, so one insertion pass over the table puts the
    // buckets in the order of hash and, for different ids of one hash, of their text. An entry that
    // would move further than a short bucket's length (many ids alike in the top bits) ends the
    // pass, and the table is sorted whole.
    const auto orderedByInsertion = [&] {
        for (size_t i = 1; i < count; ++i)
            for (size_t j = i; j > 0 && before(m_entries[j], m_entries[j - 1]); --j) {
                if (i - j == kInsertionSortMax)
                    return false;
                std::swap(m_entries[j], m_entries[j - 1]);
            }
        return true;
    };
    if (!orderedByInsertion())
        std::stable_sort(m_entries.begin(), m_entries.end(), before);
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
