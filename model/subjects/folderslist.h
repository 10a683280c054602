#pragma once
// The job's folders (classes, teams and the like) in the job list pattern, with indexes by name,
// global id and key; and the display names of the folder filters of the details views.
#include "model/details/details.h"
#include "model/joblist.h"

#include <string>

struct FolderRecord {
    CString id;
    std::string gid; // not stored
    CString key;
    CString name;
    CString tags; // tag words separated by TAB characters
    CDetailsValues details;
    CDetails extras;        // carried and stored with the record
    LONG excludeOnline = 0; // not 0: left out of online ordering; stored apart from the record
};

struct FoldersTraits {
    static constexpr const char *SourceFile = "folderslist.cpp";
    using Indexes =
        std::tuple<NameIndex<&FolderRecord::name>, GlobalIdIndex<&FolderRecord::gid>, KeyIndex<&FolderRecord::key>>;
    using Orders = std::tuple<NameIndex<&FolderRecord::name>>; // kind 1: name order

    static bool KnowsVersion(int version) { return version == 1 || version == 2; }
    static WORD WriteSchema(const FolderRecord &folder);
    static void ReadFields(Archive &ar, FolderRecord &folder, WORD schema);
    static void WriteFields(Archive &ar, const FolderRecord &folder, WORD schema);
};

class CFoldersList : public JobList<FolderRecord, FoldersTraits> {
public:
    using FOLDER = FolderRecord;
    // Fields change in place through Set<&CFoldersList::FOLDER::field>(id, value), which re-indexes.
    const FOLDER &GetFolder(const CString &id) const { return Get(id); }
    bool IdMapContains(const CString &id) const { return Contains(id); }
    CString FindByGlobalId(const std::string &gid) const { return Find<&FOLDER::gid>(gid); }
    CString FindByKey(const CString &key) const { return Find<&FOLDER::key>(key); }
};

void ReadFolders(Archive &ar, CFoldersList &list, DuplicateIdsReport *duplicates = nullptr);
void WriteFolders(Archive &ar, const CFoldersList &list);

// Folder filter codes: the low byte 255 selects everything, else the bits below select kinds; the
// bit FolderFilterMarked marks the filter.
enum : DWORD {
    FolderFilterSubjects = 0x01,
    FolderFilterFamilies = 0x02,
    FolderFilterFolders = 0x04,
    FolderFilterImages = 0x10,
    FolderFilterEverything = 0xFF,
    FolderFilterMarked = 0x100,
};

// The display name of a filter code, such as "-I/Subject -Images *".
CString GetFolderFilterName(DWORD filter);
