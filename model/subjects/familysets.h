#pragma once
// The family sets of a job (groups of families, such as the families of one school) by id, with a
// cache of ids by key that every change empties.
#include "foundation/archive/archive.h"
#include "model/objectid.h"

#include <map>
#include <vector>

struct CFamilySet {
    CString id;
    CString key;
    CString name;
    CString extra;   // carried and stored
    LONG number = 0; // carried and stored
};

class CFamilySets {
public:
    // The set of that id, or an empty set when there is none.
    CFamilySet GetSet(const CString &id) const;
    // The id of the set whose key equals the text (case-sensitive), or an empty text.
    CString FindSetByKey(const CString &key) const;
    // Stores the set under its id, replacing a set of that id.
    void SetSet(const CFamilySet &set);
    void RemoveSet(const CString &id);
    std::vector<CString> Ids() const;
    void Clear();

private:
    friend void ReadFamilySets(Archive &ar, CFamilySets &sets);
    friend void WriteFamilySets(Archive &ar, const CFamilySets &sets);

    std::map<CString, CFamilySet, IdLess> m_sets;
    // Built from all sets on the first look-up after it was emptied.
    mutable std::map<CString, CString> m_idsByKey;
    mutable bool m_cacheBuilt = false;
};

void ReadFamilySets(Archive &ar, CFamilySets &sets);
void WriteFamilySets(Archive &ar, const CFamilySets &sets);
