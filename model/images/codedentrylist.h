#pragma once
// The list shared by the job's backgrounds and masks: a map from id (IdLess order) to a coded entry,
// with no separate record list, so iteration and writing follow the id order. It keeps the changed
// flag of the job lists; errors name the source file of the list that uses it. Ids that compare
// equal but differ as texts ("7", "07") can only come from a stored list: both entries are kept.
#include "foundation/archive/archive.h"
#include "model/objectid.h"

#include <map>

struct CodedEntry {
    CString Code;  // shown to the user
    CString Extra; // carried; empty when the store adds an entry
    DWORD Flags = 0;

    friend bool operator==(const CodedEntry &a, const CodedEntry &b)
    {
        return a.Code == b.Code && a.Extra == b.Extra && a.Flags == b.Flags;
    }
};

class DuplicateIdsReport;

class CodedEntryList {
    // Several entries under equal ids only after reading a list that held them; by id the first
    // of them is reached.
    using Map = std::multimap<CString, CodedEntry, IdLess>;

public:
    // A place in id order. The end iterator is never valid; dereferencing an iterator that is not
    // valid raises CMyException E_HANDLE.
    class Iterator {
    public:
        const Map::value_type &operator*() const;
        const Map::value_type *operator->() const { return &**this; }
        Iterator &operator++();
        bool IsValid() const { return m_valid; }
        // Equal when neither is valid, or both are at the same id.
        friend bool operator==(const Iterator &a, const Iterator &b)
        {
            return a.m_valid == b.m_valid && (!a.m_valid || a.m_place == b.m_place);
        }
        friend bool operator!=(const Iterator &a, const Iterator &b) { return !(a == b); }

    private:
        friend class CodedEntryList;
        Iterator(const CodedEntryList *list, Map::const_iterator place);

        const CodedEntryList *m_list = nullptr;
        bool m_valid = false;
        Map::const_iterator m_place;
    };

    bool IsChanged() const { return m_changed; }
    void SetChanged() { m_changed = true; }

    bool Contains(const CString &id) const { return m_entries.count(id) != 0; }
    const CodedEntry &Get(const CString &id) const;
    // Adds the id, or overwrites the entry of an id that is present.
    void Set(const CString &id, const CodedEntry &entry);
    void Remove(const CString &id);
    void Clear();
    int GetCount() const { return int(m_entries.size()); }

    Iterator begin() const { return Iterator(this, m_entries.begin()); }
    Iterator end() const { return Iterator(this, m_entries.end()); }

    // Stored form: schema word 0x0100, a 4-byte count, then per entry the bare id, a schema word
    // 0x0100, Code, Extra, Flags and a reserved word (written 0, ignored on reading). Reading clears
    // the list first; an id stored twice with the same text keeps the later entry. Ids that differ
    // as texts but compare equal ("7", "07") keep an entry each, written back in the order read, and
    // are given to `duplicates` (when passed) after a complete read.
    void Read(Archive &ar, DuplicateIdsReport *duplicates = nullptr);
    void Write(Archive &ar) const;

protected:
    // `sourceFile` names the list in its errors.
    explicit CodedEntryList(const char *sourceFile) : m_sourceFile(sourceFile) {}

private:
    const char *m_sourceFile;
    bool m_changed = false;
    Map m_entries;
};
