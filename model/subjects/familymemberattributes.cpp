/*
 * Keeps a pair of attributes per family and item in a map of maps, and stores it as counted lists
 * inside counted lists. Both levels are ordered by IdLess, so the stored order does not depend on
 * the order of adding.
 */
#include "model/subjects/familymemberattributes.h"

CFamilyMemberAttribute CFamilyMemberAttributes::GetAttributes(const CString &family, const CString &item)
{
    // Indexing inserts whatever is missing at either level, so even a lookup can add a family and
    // a member, which WriteMemberAttributes then stores. This is why the method is not const.
    return m_families[family][item];
}

void CFamilyMemberAttributes::SetAttributes(const CString &family, const CString &item,
                                            const CFamilyMemberAttribute &attributes)
{
    m_families[family][item] = attributes;
}

void CFamilyMemberAttributes::RemoveFamily(const CString &family)
{
    m_families.erase(family);
}

void CFamilyMemberAttributes::RemoveMember(const CString &item)
{
    // A family that loses its last member stays in the map and is stored with a count of 0.
    for (auto &entry : m_families)
        entry.second.erase(item);
}

void CFamilyMemberAttributes::Clear()
{
    m_families.clear();
}

void ReadMemberAttributes(Archive &ar, CFamilyMemberAttributes &attributes)
{
    ar.ReadKnownSchema(1, "familieslist.cpp", __LINE__);
    // Cleared only after the version is accepted. A failure further on leaves the entries read up
    // to that point.
    attributes.Clear();
    LONG families = 0;
    ar.ReadInt32(families);
    for (LONG f = 0; f < families; ++f) {
        CString family;
        ReadId(ar, family);
        // Creates the family before its members are counted, so one without members survives a
        // round trip.
        auto &members = attributes.m_families[family];
        LONG count = 0;
        ar.ReadInt32(count);
        for (LONG m = 0; m < count; ++m) {
            CString item;
            ReadId(ar, item);
            ar.ReadKnownSchema(1, "familieslist.cpp", __LINE__);
            CFamilyMemberAttribute pair;
            ar.ReadString(pair.sortOrder);
            WORD responsible = 0;
            ar.ReadWord(responsible);
            pair.responsible = responsible != 0;
            // A repeated item id within a family overwrites the earlier pair.
            members[item] = pair;
        }
    }
}

void WriteMemberAttributes(Archive &ar, const CFamilyMemberAttributes &attributes)
{
    ar.WriteSchema(0x0100);
    ar.WriteDword(LONG(attributes.m_families.size()));
    for (const auto &[family, members] : attributes.m_families) {
        WriteId(ar, family);
        ar.WriteDword(LONG(members.size()));
        for (const auto &[item, pair] : members) {
            WriteId(ar, item);
            ar.WriteSchema(0x0100);
            ar.WriteString(pair.sortOrder);
            ar.WriteWord(WORD(pair.responsible ? 1 : 0));
        }
    }
}
