#pragma once
// The job's families in the job list pattern, with indexes by name, label, global id and key and the
// set of flagged families. Which items, folder and set a family has are object links kept by the store.
#include "model/details/details.h"
#include "model/joblist.h"

#include <string>

struct FamilyRecord {
    CString id;
    std::string gid; // not stored
    CString key;
    CString label;
    CString name;
    CString tags; // tag words separated by TAB characters
    CDetailsValues details;
    CDetails extras; // carried and stored with the record
    bool flag = false;
};

struct FamiliesTraits {
    static constexpr const char *SourceFile = "familieslist.cpp";
    using Indexes =
        std::tuple<NameIndex<&FamilyRecord::name>, LabelIndex<&FamilyRecord::label>, GlobalIdIndex<&FamilyRecord::gid>,
                   KeyIndex<&FamilyRecord::key>, FlagSet<&FamilyRecord::flag>>;
    // Kind 1: name order; kind 2: label order (families with a label).
    using Orders = std::tuple<NameIndex<&FamilyRecord::name>, LabelIndex<&FamilyRecord::label>>;

    static bool KnowsVersion(int version) { return version >= 1 && version <= 3; }
    static WORD WriteSchema(const FamilyRecord &family);
    static void ReadFields(Archive &ar, FamilyRecord &family, WORD schema);
    static void WriteFields(Archive &ar, const FamilyRecord &family, WORD schema);
};

class CFamiliesList : public JobList<FamilyRecord, FamiliesTraits> {
public:
    using FAMILY = FamilyRecord;
    // Fields change in place through Set<&CFamiliesList::FAMILY::field>(id, value), which re-indexes.
    const FAMILY &GetFamily(const CString &id) const { return Get(id); }
    bool IdMapContains(const CString &id) const { return Contains(id); }
    void SetKey(const CString &id, const CString &key) { Set<&FAMILY::key>(id, key); }
    void SetLabel(const CString &id, const CString &label) { Set<&FAMILY::label>(id, label); }
    CString FindByGlobalId(const std::string &gid) const { return Find<&FAMILY::gid>(gid); }
    CString FindByKey(const CString &key) const { return Find<&FAMILY::key>(key); }
    std::vector<CString> FindByLabel(const CString &label) const { return FindAll<&FAMILY::label>(label); }
};

void ReadFamilies(Archive &ar, CFamiliesList &list, DuplicateIdsReport *duplicates = nullptr);
void WriteFamilies(Archive &ar, const CFamiliesList &list);
