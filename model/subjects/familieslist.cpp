/*
 * Supplies the family-specific part of the job list's stored form: which version a family needs
 * and which fields that version carries. Reader and writer test the version in the same steps, so
 * each later version only appends fields.
 */
#include "model/subjects/familieslist.h"

// Picks the lowest version that loses nothing. A family with only a label still needs 0x0300, and
// its empty key and tags are then written as well.
WORD FamiliesTraits::WriteSchema(const FamilyRecord &family)
{
    if (!family.label.IsEmpty() || family.flag)
        return 0x0300;
    return family.key.IsEmpty() && family.tags.IsEmpty() ? 0x0100 : 0x0200;
}

// Fields beyond the record's version are not touched and keep what the caller's family held.
void FamiliesTraits::ReadFields(Archive &ar, FamilyRecord &family, WORD schema)
{
    ar.ReadString(family.name);
    ReadDetailsValues(ar, family.details);
    ReadDetails(ar, family.extras);
    if (schema >> 8 >= 2) {
        ar.ReadString(family.key);
        ar.ReadString(family.tags);
    }
    if (schema >> 8 == 3) {
        ar.ReadString(family.label);
        BYTE flag = 0;
        ar.ReadByte(flag);
        family.flag = flag != 0;
    }
}

void FamiliesTraits::WriteFields(Archive &ar, const FamilyRecord &family, WORD schema)
{
    ar.WriteString(family.name);
    WriteDetailsValues(ar, family.details);
    WriteDetails(ar, family.extras);
    if (schema >> 8 >= 2) {
        ar.WriteString(family.key);
        ar.WriteString(family.tags);
    }
    if (schema >> 8 == 3) {
        ar.WriteString(family.label);
        ar.WriteByte(BYTE(family.flag ? 1 : 0));
    }
}

void ReadFamilies(Archive &ar, CFamiliesList &list, DuplicateIdsReport *duplicates)
{
    list.Read(ar, duplicates);
}
void WriteFamilies(Archive &ar, const CFamiliesList &list)
{
    list.Write(ar);
}
