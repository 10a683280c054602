#pragma once
// Where the subjects of a group's rows stand: one entry per subject place, looked up by subject.
// An entry holds the place and the hash of its subject's id, not the id: the id is read from the
// rows at the place (GroupPlaces), so entering a whole group copies no string. The entries sit in
// one array ordered by hash, so a group is entered in a few passes and no allocation per place;
// entries of one subject keep the order they came in. A group entered whole is put in that order
// at its first look-up by id: a group only shown asks no more than which ids it holds twice. The
// table must be kept in step with the rows: a place is removed before its subject changes and
// entered after.
#include "groups/groupidhash.h"
#include "platform/text/cstring.h"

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

// The rows a table indexes: the subject id at each of its places.
class GroupPlaces {
public:
    virtual const CString &SubjectAt(const GroupPlace &at) const = 0;

protected:
    ~GroupPlaces() = default;
};

class CGroupPlacedSubjects {
public:
    struct Entry : GroupPlace {
        uint hash = 0; // of the subject's id
    };
    using const_iterator = std::vector<Entry>::const_iterator;

    // Every entered place. The first look-up by id after EndAppend reorders the entries: a range
    // taken before it is taken again after.
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    size_t size() const { return m_entries.size(); }
    // The subject's places, adjacent.
    std::pair<const_iterator, const_iterator> equal_range(const CString &subjectId, const GroupPlaces &rows) const;
    size_t count(const CString &subjectId, const GroupPlaces &rows) const;
    // Whether the subject has more than one entry. Right after EndAppend this is mostly answered
    // from the list of subjects entered more than once, which a whole group seldom has.
    bool HasMany(const CString &subjectId, const GroupPlaces &rows) const;

    // Entering many at once: Clear, Append each, then EndAppend before any look-up.
    void Append(const CString &subjectId, const GroupPlace &at)
    {
        m_entries.push_back({at, GroupIdHash(subjectId.qstring())});
        m_repeatsKnown = false;
        m_ordered = false;
    }
    // Finds the ids entered more than once; the entries are ordered at the first look-up by id.
    void EndAppend(const GroupPlaces &rows);
    void Add(const CString &subjectId, const GroupPlace &at, const GroupPlaces &rows);
    // Removes the subject's entry for the place, if there is one.
    void Remove(const CString &subjectId, const GroupPlace &at, const GroupPlaces &rows);
    void Clear()
    {
        m_entries.clear();
        m_repeatsKnown = false;
        m_ordered = true;
    }

private:
    // The index range of the subject's entries (empty: where they would go); orders them first.
    std::pair<size_t, size_t> rangeOf(uint hash, const CString &subjectId, const GroupPlaces &rows) const;
    // Puts entries appended since the last Clear in the order of hash and, within a hash, of id.
    void order(const GroupPlaces &rows) const;

    // Ordered only once a look-up needs it (m_ordered); the order changes no entry.
    mutable std::vector<Entry> m_entries;
    mutable bool m_ordered = true;
    // From EndAppend to the next change: the hashes, in order, of the ids entered more than once.
    std::vector<uint> m_repeatedHashes;
    bool m_repeatsKnown = false;
    // Working space, kept so that a group's load allocates nothing once the first is done: the
    // slots of EndAppend's search for repeated ids with the stamp of its last pass, and the order's
    // buckets and entries.
    struct Slot {
        uint stamp = 0;
        uint entry = 0;
    };
    std::vector<Slot> m_slots;
    uint m_stamp = 0;
    mutable std::vector<uint> m_bucketStarts;
    mutable std::vector<Entry> m_orderSpace;
};
