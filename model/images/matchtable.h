#pragma once
// The matches of a job file: each entry ties one image, by its image number, to a folder, a subject,
// a family or a free text, and carries a locked and a primary flag. Entries are kept in the order of
// adding (or of insertion before another entry) behind an id index, an object index and a number
// index, with iterators over each of these orders.
//
// It departs from the job list pattern (joblist.h): entries can be inserted before another entry and
// walked backwards, an update replaces a whole entry and re-indexes only what changed, the object index
// is keyed by (object type, object id) and keeps an entry under the type it was entered with when only
// the type changes, and the table carries its own lock flag in its stored form.
#include "foundation/archive/archive.h"
#include "model/idindex.h"
#include "model/objectid.h"
#include "platform/text/cstring.h"
#include "platform/types.h"

#include <list>
#include <map>
#include <utility>
#include <vector>

class CMatchTable {
public:
    enum ObjectType : LONG { ObjectNone = 0, ObjectFolder = 1, ObjectSubject = 2, ObjectText = 3, ObjectFamily = 4 };
    enum : DWORD { FlagLocked = 0x1, FlagPrimary = 0x8000 };

    struct ENTRY {
        CString id;
        CString imageId; // not stored; the entry counts as matched when this or the number is set
        LONG imageNumber = 0;
        LONG objectType = ObjectNone;
        CString objectId;
        CString text; // the free text of an ObjectText entry
        DWORD flags = 0;
        CString furtherText;

        // It has an image when either the image id or the number is set; it is empty when it has
        // neither an image nor a target.
        bool HasImage() const { return !imageId.IsEmpty() || imageNumber != 0; }
        bool IsEmpty() const { return !HasImage() && objectType == ObjectNone; }
        bool IsLocked() const { return (flags & FlagLocked) != 0; }
        bool IsPrimary() const { return (flags & FlagPrimary) != 0; }

        friend bool operator==(const ENTRY &a, const ENTRY &b);
        friend bool operator!=(const ENTRY &a, const ENTRY &b) { return !(a == b); }
    };

private:
    // An entry and the object type it is entered under in the object index.
    struct Node {
        ENTRY entry;
        LONG indexedType;
    };
    using Nodes = std::list<Node>;
    using Pos = Nodes::iterator;
    struct EntryId {
        const CString &operator()(Pos pos) const { return pos->entry.id; }
    };
    struct ObjectLess {
        bool operator()(const std::pair<LONG, CString> &a, const std::pair<LONG, CString> &b) const
        {
            return a.first != b.first ? a.first < b.first : IdLess()(a.second, b.second);
        }
    };
    using ObjectIndex = std::multimap<std::pair<LONG, CString>, Pos, ObjectLess>;
    // By number, one entry for each: the first entered with it. A sorted array: it is filled at every
    // open, mostly in ascending numbers, and a node per entry cost more than the entry's own.
    using NumberIndex = std::vector<std::pair<LONG, Pos>>;
    struct ObjectIdOf {
        const CString &operator()(const std::pair<LONG, CString> &key) const { return key.second; }
    };
    // Where each object's entries start in the object index, by object type.
    using ObjectStarts = std::map<LONG, GroupStarts<ObjectIndex, ObjectIdOf>>;

public:
    enum Kind { EntryOrder = 0, ObjectOrder = 1, NumberOrder = 2 };

    // A place in one of the three orders. A number-order place lasts until a number enters or leaves
    // the index; the others last until their entry is removed.
    struct Iterator {
        bool valid = false;
        int kind = EntryOrder;
        Nodes::const_iterator entry;
        ObjectIndex::const_iterator object;
        NumberIndex::const_iterator number;

        // Equal when neither is valid, or both are and stand on the same entry, whatever their kinds.
        friend bool operator==(const Iterator &a, const Iterator &b);
        friend bool operator!=(const Iterator &a, const Iterator &b) { return !(a == b); }
    };

    CMatchTable() = default;
    // The indexes point into the entry list: a table moves but is never copied.
    CMatchTable(const CMatchTable &) = delete;
    CMatchTable &operator=(const CMatchTable &) = delete;
    CMatchTable(CMatchTable &&) = default;
    CMatchTable &operator=(CMatchTable &&) = default;

    bool IsChanged() const { return m_changed; }
    void SetChanged() { m_changed = true; }
    // The table's lock, set and cleared by the store; not a change of the entries.
    bool IsLocked() const { return m_locked; }
    void SetLocked(bool locked) { m_locked = locked; }

    int GetCount() const { return int(m_nodes.size()); }

    void Add(const ENTRY &entry);
    // Adds the entries in a row, as a reader or a table made at once does: the number index is put in
    // order once after them, however their numbers come.
    void AddAll(std::vector<ENTRY> entries);
    void InsertBefore(const Iterator &before, const ENTRY &entry);
    void Remove(const CString &id);
    // Replaces every member of the entry and re-indexes what changed.
    void Update(const CString &id, const ENTRY &entry);
    void Update(const Iterator &it, const ENTRY &entry);
    // Empties and unlocks the table.
    void Clear();

    const ENTRY &GetEntry(const CString &id) const;
    bool Contains(const CString &id) const { return m_ids.find(id) != nullptr; }

    Iterator Begin() const;
    // In entry order, the last entry (not valid for an empty table).
    Iterator Last() const;
    Iterator End() const { return {}; }
    Iterator Find(const CString &id) const;
    // The first entry of that object; walking on passes to the entries of the following objects.
    Iterator FindByObject(LONG objectType, const CString &objectId) const;
    Iterator FindByNumber(LONG imageNumber) const;
    // The ids of the entries indexed under that object (ids compared as IdLess does), in index order.
    std::vector<CString> GetObjectEntries(LONG objectType, const CString &objectId) const;
    // In entry order, the entry with the smallest indexed image number not less than the given one.
    Iterator LowerBoundByNumber(LONG imageNumber) const;
    // One step in the iterator's own order; past either end it is no longer valid.
    void Next(Iterator &it) const;
    void Prev(Iterator &it) const;
    const CString &Current(const Iterator &it) const;
    const ENTRY &CurrentEntry(const Iterator &it) const;

private:
    void insert(Pos before, const ENTRY &entry);
    // Puts the entry before `before` in entry order and in the id and object indexes.
    Pos place(Pos before, ENTRY entry);
    void update(Pos pos, const ENTRY &entry);
    Pos find(const CString &id, int line) const;
    // The entry an iterator stands on, as a position of the list.
    Pos positionOf(const Iterator &it, int line);
    static const Node &nodeOf(const Iterator &it, int line);
    Iterator at(Nodes::const_iterator pos) const;
    void enterObject(Pos pos);
    void enterNumber(Pos pos);
    void eraseObject(Pos pos);
    void eraseNumber(Pos pos);
    void eraseId(Pos pos);

    bool m_changed = false;
    bool m_locked = false;
    Nodes m_nodes;
    IdIndex<Pos, EntryId> m_ids;
    ObjectIndex m_objects;
    ObjectStarts m_objectStarts;
    NumberIndex m_numbers;
};

// Stored form: schema word 0x0100, the lock byte, the count, then per entry a schema word 0x0100, the
// bare id, the image number, an object part (schema word 0x0100, type, the bare object id for folders,
// subjects and families only), the text, the flags and the further text. The image id is not stored.
// Reading replaces the table; entries read before a failure stay.
void ReadMatchTable(Archive &ar, CMatchTable &table);
void WriteMatchTable(Archive &ar, const CMatchTable &table);
