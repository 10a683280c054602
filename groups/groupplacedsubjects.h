#pragma once
// Where the subjects of a group's rows stand: one entry per subject place, looked up by subject.
// The entries sit in one array ordered by the subject id's hash, so a whole group is entered with
// one sort and no allocation per place; entries of one subject keep the order they came in.
#include "platform/cstring.h"

#include <cstdint>
#include <utility>
#include <vector>

struct GroupPlace {
    UINT row = 0;
    UINT position = 0;
    friend bool operator==(const GroupPlace &a, const GroupPlace &b)
    {
        return a.row == b.row && a.position == b.position;
    }
};

class CGroupPlacedSubjects {
public:
    using value_type = std::pair<CString, GroupPlace>;
    using const_iterator = std::vector<value_type>::const_iterator;

    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    size_t size() const { return m_entries.size(); }
    // The subject's entries, adjacent.
    std::pair<const_iterator, const_iterator> equal_range(const CString &subjectId) const;
    const_iterator find(const CString &subjectId) const;
    size_t count(const CString &subjectId) const;

    // Entering many at once: Clear, Append each, then Order before any look-up.
    void Append(const CString &subjectId, const GroupPlace &at) { m_entries.push_back({subjectId, at}); }
    void Order();
    void Add(const CString &subjectId, const GroupPlace &at);
    // Removes the subject's entry for the place, if there is one.
    void Remove(const CString &subjectId, const GroupPlace &at);
    void Clear();

private:
    // The index range of the subject's entries (empty: where they would go).
    std::pair<size_t, size_t> rangeOf(uint hash, const CString &subjectId) const;

    std::vector<uint> m_hashes; // of m_entries' ids, in the same order
    std::vector<value_type> m_entries;
    // Order's working space, kept so that a group's load allocates nothing once the first is done.
    std::vector<uint64_t> m_keys;
    std::vector<value_type> m_ordered;
};
