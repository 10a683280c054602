/*
 * Keeps a group's versions in a map by id beside a vector that holds their order, and stores the
 * whole group record in the lowest of five layouts that can hold it. Lookups by id go to the map,
 * while lookups by index or code go through the order, so an id present in the map alone is found
 * by id but is neither listed nor written. The reader and writer branch on the same schema word
 * and must take the fields in the same sequence. Version ids are not stored; reading hands out new
 * ones through AddVersion.
 */
#include "model/groups/group.h"

#include "foundation/errors/myexception.h"
#include "model/objectid.h"

#include <algorithm>

CGroupVersion CGroupVersions::GetVersionById(LONG id) const
{
    // AddVersion counts up from 1, which leaves 0 free to mean the base version; it is also what
    // FindVersion answers when nothing matches.
    return id == 0 ? base : GetVersion(id);
}

CGroupVersion &CGroupVersions::GetVersionRef(LONG id)
{
    // The reference stays good while other versions are added or removed, as std::map keeps its
    // nodes in place; removing this id ends it.
    return m_versions[id];
}

CGroupVersion CGroupVersions::GetVersionAt(size_t index) const
{
    if (index >= m_order.size())
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", "group.cpp", __LINE__);
    return GetVersion(m_order[index]);
}

void CGroupVersions::SetVersion(LONG id, const CGroupVersion &version)
{
    m_versions[id] = version;
}

void CGroupVersions::RemoveVersion(LONG id)
{
    m_versions.erase(id);
    // The last id is not lowered: with order 1, 2, 3, removing 2 leaves 1, 3 and the next added
    // version still gets 4.
    m_order.erase(std::remove(m_order.begin(), m_order.end(), id), m_order.end());
}

LONG CGroupVersions::FindVersion(const CString &code) const
{
    // A version may itself have an empty code; without this test an empty search could find that
    // version, and GetVersionByCode would answer it instead of the base.
    if (code.IsEmpty())
        return 0;
    const auto found = std::find_if(m_order.begin(), m_order.end(),
                                    [&](LONG id) { return GetVersion(id).Code.CompareNoCase(code) == 0; });
    return found == m_order.end() ? 0 : *found;
}

CGroupVersion CGroupVersions::GetVersionByCode(const CString &code) const
{
    return GetVersionById(FindVersion(code));
}

LONG CGroupVersions::AddVersion(const CGroupVersion &version)
{
    const LONG id = ++m_lastId;
    m_versions[id] = version;
    m_order.push_back(id);
    return id;
}

CGroupVersion CGroupVersions::GetVersion(LONG id) const
{
    const auto it = m_versions.find(id);
    return it == m_versions.end() ? CGroupVersion() : it->second;
}

void CGroupVersions::ClearVersions()
{
    // The base version stays as it is. Since the last id is kept, an id held from before the call
    // cannot come to name a version that AddVersion stores later.
    m_order.clear();
    m_versions.clear();
}

namespace {

void readFlag(Archive &ar, bool &flag)
{
    LONG value = 0;
    ar.ReadInt32(value);
    // Only the lowest bit counts: a stored 1 or 3 reads as true, 0 or 2 as false.
    flag = value & 1;
}

void readVersion(Archive &ar, CGroupVersion &version)
{
    ar.ReadString(version.Code);
    ar.ReadString(version.Description);
    ar.ReadString(version.NameFormat);
    ReadId(ar, version.PageLayout);
    readFlag(ar, version.ExcludeOnline);
}

void writeVersion(Archive &ar, const CGroupVersion &version)
{
    ar.WriteString(version.Code);
    ar.WriteString(version.Description);
    ar.WriteString(version.NameFormat);
    WriteId(ar, version.PageLayout);
    ar.WriteDword(LONG(version.ExcludeOnline ? 1 : 0));
}

// The lowest schema that holds the group.
WORD schemaOf(const CGroup &group)
{
    // Tested from the highest layout down, as each one also stores what the lower ones do. A group
    // with a Key and one version gives 0x0400, and its Key still goes out because that is at least
    // 0x0300.
    if (!group.Description.IsEmpty() || !group.SubType.IsEmpty())
        return 0x0500;
    if (!group.Versions.GetOrder().empty() || group.Versions.base.ExcludeOnline)
        return 0x0400;
    if (!group.Key.IsEmpty())
        return 0x0300;
    return group.Copies.IsEmpty() ? 0x0100 : 0x0200;
}

} // namespace

void ReadGroup(Archive &ar, CGroup &group)
{
    const WORD schema = ar.ReadKnownSchema(5, "group.cpp", __LINE__);
    // The branches below compare whole words, so a nonzero low byte must not get through: 0x0301
    // would fail the test for 0x0300 or lower and be read in the 0x0400 layout.
    if ((schema & 0xFF) != 0)
        throw Archive::BadSchema("group.cpp", __LINE__);
    // ReadGroupImages appends to the list it is given, and a lower layout lacks some fields, so
    // without a fresh record old images and an old Key could remain.
    group = CGroup();
    if (schema == 0x0500) {
        ar.ReadString(group.Description);
        ar.ReadString(group.SubType);
    }
    CGroupVersion &base = group.Versions.base;
    // Up to 0x0300 the name format leads and the page layout follows the names; from 0x0400 both
    // stand after the details, next to the flag and the further versions.
    if (schema <= 0x0300) {
        ar.ReadString(base.NameFormat);
        ReadGroupImages(ar, group.Images);
        ReadGroupNames(ar, group.Names);
        ReadId(ar, base.PageLayout);
        ar.ReadInt32(group.Reserved);
        ReadDetailsValues(ar, group.Details);
    } else {
        ReadGroupImages(ar, group.Images);
        ReadGroupNames(ar, group.Names);
        ar.ReadInt32(group.Reserved);
        ReadDetailsValues(ar, group.Details);
        ar.ReadString(base.NameFormat);
        ReadId(ar, base.PageLayout);
        readFlag(ar, base.ExcludeOnline);
        ULONG count = 0;
        ar.ReadDword(count);
        for (ULONG i = 0; i < count; ++i) {
            CGroupVersion version;
            readVersion(ar, version);
            // Ids follow the stored place: a group written with order 1, 3 comes back with ids 1,
            // 2.
            group.Versions.AddVersion(version);
        }
    }
    if (schema >= 0x0200)
        ReadGroupCopies(ar, group.Copies);
    if (schema >= 0x0300)
        ar.ReadString(group.Key);
}

void WriteGroup(Archive &ar, const CGroup &group)
{
    // The schema follows from the present content, not from the one the record was read with, so
    // clearing fields can bring the stored layout down again.
    const WORD schema = schemaOf(group);
    ar.WriteSchema(schema);
    if (schema == 0x0500) {
        ar.WriteString(group.Description);
        ar.WriteString(group.SubType);
    }
    const CGroupVersion &base = group.Versions.base;
    if (schema <= 0x0300) {
        ar.WriteString(base.NameFormat);
        WriteGroupImages(ar, group.Images);
        WriteGroupNames(ar, group.Names);
        WriteId(ar, base.PageLayout);
        ar.WriteDword(group.Reserved);
        WriteDetailsValues(ar, group.Details);
    } else {
        WriteGroupImages(ar, group.Images);
        WriteGroupNames(ar, group.Names);
        ar.WriteDword(group.Reserved);
        WriteDetailsValues(ar, group.Details);
        ar.WriteString(base.NameFormat);
        WriteId(ar, base.PageLayout);
        ar.WriteDword(LONG(base.ExcludeOnline ? 1 : 0));
        const std::vector<LONG> &order = group.Versions.GetOrder();
        ar.WriteDword(ULONG(order.size()));
        for (LONG id : order)
            writeVersion(ar, group.Versions.GetVersion(id));
    }
    if (schema >= 0x0200)
        WriteGroupCopies(ar, group.Copies);
    if (schema >= 0x0300)
        ar.WriteString(group.Key);
}

void ReadGroupCopies(Archive &ar, CGroupCopies &copies)
{
    ar.ReadKnownSchema(1, "groupcopies.cpp", __LINE__);
    ar.ReadInt32(copies.CopiesFrom);
    ar.ReadWord(copies.ExplicitCopies);
    ar.ReadWord(copies.ExtraCopies);
    ar.ReadInt32(copies.Reserved);
}

void WriteGroupCopies(Archive &ar, const CGroupCopies &copies)
{
    ar.WriteSchema(0x0100);
    ar.WriteDword(copies.CopiesFrom);
    ar.WriteWord(copies.ExplicitCopies);
    ar.WriteWord(copies.ExtraCopies);
    ar.WriteDword(copies.Reserved);
}
