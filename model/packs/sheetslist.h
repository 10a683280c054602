#pragma once
// CSheetsList: the item sheets of a job file under their keys (in the order of adding, found by key
// in IdLess order), with four reverse indexes from the folders and subjects a sheet includes or
// excludes to the sheet's key; and the stored form of the whole list.
#include "model/joblist.h"
#include "model/objectlinks.h"
#include "model/packs/sheet.h"
#include "model/subjects/itemsset.h"

#include <vector>

class CSheetsList {
    struct Entry {
        CString id;
        CSheet sheet;
    };
    struct Traits {
        static constexpr const char *SourceFile = "sheetslist.cpp";
        using Indexes = std::tuple<>;
        using Orders = std::tuple<>;
    };

public:
    // The sheet of the key; CMyException E_INVALIDARG for a key the list lacks.
    const CSheet &GetSheet(const CString &key) const { return m_list.Get(key).sheet; }
    bool Contains(const CString &key) const { return m_list.Contains(key); }
    int GetCount() const { return m_list.GetCount(); }
    // The keys in IdLess order.
    std::vector<CString> GetKeys() const { return m_list.Ids(); }

    // Appends a copy under a new key, or replaces the sheet of a known key in its place; the indexes
    // follow the sheet's id lists (links of ids no longer listed go, new ones are added).
    void Set(const CString &key, const CSheet &sheet);
    // Removes the sheet and all its links; CMyException E_INVALIDARG for a key the list lacks.
    void Remove(const CString &key);
    void Clear();

    // The keys of the sheets that include (true) or exclude (false) the folder or subject; an empty
    // id is the "all" entry of the lists.
    CIdSet GetFolderSheets(const CString &id, bool included) const;
    CIdSet GetSubjectSheets(const CString &id, bool included) const;

private:
    enum Links { IncludedFolders, IncludedSubjects, ExcludedFolders, ExcludedSubjects, LinkCount };
    static const std::vector<CString> &listOf(const CSheet &sheet, int links);
    CIdSet sheetsOf(int links, const CString &id) const;

    JobList<Entry, Traits> m_list;
    CObjectLinksManyMany m_links[LinkCount]; // A the sheet key, B the folder or subject id
};

// Stored form: schema word 0x0100 (another version raises Archive::BadSchema and leaves the list),
// count (int32), then per sheet its key (bare id) and record, in IdLess order of the keys.
// The reader empties the list first; an archive error in the entries empties it again and is not
// passed on.
void ReadSheetsList(Archive &ar, CSheetsList &list);
void WriteSheetsList(Archive &ar, const CSheetsList &list);
