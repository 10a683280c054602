#pragma once
// A selection of subjects by folder and by subject, with inclusions, exclusions, two further id
// sets that the owner gives a meaning, and a label per subject. Composite records and item sheets
// store their choice of subjects as one set.
#include "foundation/archive.h"
#include "model/joblist.h"
#include "model/objectid.h"

#include <map>
#include <set>
#include <vector>

using IdSet = std::set<CString, IdLess>;

class CItemsSet {
public:
    // With allFolders, the included folders hold one empty id, which stands for all folders.
    explicit CItemsSet(bool allFolders = false);

    // Gives the item a label; an empty text takes its label away.
    void SetLabel(const CString &itemId, const CString &label);
    CString GetLabel(const CString &itemId) const;
    // The items whose label equals the text without regard to case.
    IdSet FindByLabel(const CString &label) const;
    const std::map<CString, CString, IdLess> &GetLabels() const { return m_labels; }

    std::vector<CString> IncludedFolders; // an empty id stands for all folders
    std::vector<CString> IncludedSubjects; // an empty id stands for all subjects
    std::vector<CString> ExcludedFolders;
    std::vector<CString> ExcludedSubjects;
    IdSet FirstIdSet;  // folder ids kept with the selection
    IdSet SecondIdSet; // subject ids kept with the selection
    bool Flag = false;
    WORD Number = 0;

private:
    std::map<CString, CString, IdLess> m_labels;
    std::multimap<CString, CString, NoCaseLess> m_labelsByText;
};

// Version 1, or 2 when Number is not 0; the flag is bit 4 of the schema word. Reading adds to what
// the set holds.
void ReadItemsSet(Archive &ar, CItemsSet &set);
void WriteItemsSet(Archive &ar, const CItemsSet &set);
