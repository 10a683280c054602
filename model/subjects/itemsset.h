#pragma once
// A stored selection of subjects: folders and subjects included and excluded, two further id sets
// that the owner gives a meaning, and a label per subject. Composites and item sheets keep their
// choice of subjects as one.
#include "foundation/archive/archive.h"
#include "model/joblist.h"
#include "model/objectid.h"

#include <map>
#include <set>
#include <vector>

using CIdSet = std::set<CString, IdLess>;

class CItemsSet {
public:
    // With `allFolders`, the included folders hold one empty id, which stands for all folders.
    explicit CItemsSet(bool allFolders = false);

    std::vector<CString> includedFolders;  // an empty id stands for all folders
    std::vector<CString> includedSubjects; // an empty id stands for all subjects
    std::vector<CString> excludedFolders;
    std::vector<CString> excludedSubjects;
    CIdSet firstIds;  // folder ids, as the owner uses them
    CIdSet secondIds; // subject ids, as the owner uses them
    bool flag = false;
    WORD number = 0;

    // Gives the item a label; an empty text takes its label away.
    void SetLabel(const CString &item, const CString &label);
    // The item's label, or an empty text.
    CString GetLabel(const CString &item) const;
    const std::map<CString, CString, IdLess> &GetLabels() const { return m_labels; }
    // The items whose label equals the text without regard to case.
    CIdSet FindByLabel(const CString &label) const;

private:
    std::map<CString, CString, IdLess> m_labels;
    std::multimap<CString, CString, NoCaseLess> m_itemsByLabel;
};

// The reader adds what it reads to what the set holds.
void ReadItemsSet(Archive &ar, CItemsSet &set);
void WriteItemsSet(Archive &ar, const CItemsSet &set);
