#pragma once
// Per-member attributes of each family: for each family id and item id, the member's sort order
// and whether the member is responsible for the family.
#include "foundation/archive/archive.h"
#include "model/objectid.h"

#include <map>

struct CFamilyMemberAttribute {
    CString sortOrder;
    bool responsible = false;

    friend bool operator==(const CFamilyMemberAttribute &a, const CFamilyMemberAttribute &b)
    {
        return a.sortOrder == b.sortOrder && a.responsible == b.responsible;
    }
};

class CFamilyMemberAttributes {
public:
    // The pair of the member; a pair that is not present is created empty and stays.
    CFamilyMemberAttribute GetAttributes(const CString &family, const CString &item);
    void SetAttributes(const CString &family, const CString &item, const CFamilyMemberAttribute &attributes);
    void RemoveFamily(const CString &family);
    // Removes the item's pair from every family.
    void RemoveMember(const CString &item);
    void Clear();

private:
    friend void ReadMemberAttributes(Archive &ar, CFamilyMemberAttributes &attributes);
    friend void WriteMemberAttributes(Archive &ar, const CFamilyMemberAttributes &attributes);

    using Members = std::map<CString, CFamilyMemberAttribute, IdLess>;
    std::map<CString, Members, IdLess> m_families;
};

void ReadMemberAttributes(Archive &ar, CFamilyMemberAttributes &attributes);
void WriteMemberAttributes(Archive &ar, const CFamilyMemberAttributes &attributes);
