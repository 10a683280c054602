/*
 * Keeps composites by id and, beside them, link tables that repeat each composite's member lists.
 * Set and Remove change the tables and the record together, since GetMembers answers from the
 * tables and GetComposite from the record. Reading goes through Set or add for each record, so the
 * links are rebuilt from the composites and are not stored.
 */
#include "model/composite/compositeslist.h"

#include <set>

namespace {

// The loops over this array are what fill the link tables, so a member kind missing here would get
// no links.
constexpr CCompositesList::Members AllMembers[] = {
    CCompositesList::Members::IncludedFolders, CCompositesList::Members::IncludedSubjects,
    CCompositesList::Members::ExcludedFolders, CCompositesList::Members::ExcludedSubjects};

} // namespace

const std::vector<CString> &CCompositesList::memberList(const CComposite &composite, Members members)
{
    const CItemsSet &items = composite.Items;
    switch (members) {
    case Members::IncludedFolders:
        return items.includedFolders;
    case Members::IncludedSubjects:
        return items.includedSubjects;
    case Members::ExcludedFolders:
        return items.excludedFolders;
    case Members::ExcludedSubjects:
        break;
    }
    return items.excludedSubjects;
}

std::vector<CString> CCompositesList::GetMembers(const CString &id, Members members) const
{
    return m_links[int(members)].GetB(id);
}

void CCompositesList::add(const CString &id, const CComposite &composite)
{
    for (Members members : AllMembers)
        for (const CString &member : memberList(composite, members))
            links(members).AddLink(id, member);
    // Key is held a second time in the entry because the index behind FindByKey works on
    // Entry::key.
    m_list.Add(Entry{id, composite.Key, composite});
}

void CCompositesList::Set(const CString &id, const CComposite &composite)
{
    if (!m_list.Contains(id)) {
        add(id, composite);
        return;
    }
    // The links follow each member list by difference: pairs no longer listed go, new ones are
    // linked in list order.
    for (Members members : AllMembers) {
        CObjectLinksManyMany &table = links(members);
        const std::vector<CString> &list = memberList(composite, members);
        // With links a, b, c and a new list c, a, d, the pair for b is removed and d is linked.
        const std::set<CString> listed(list.begin(), list.end());
        for (const CString &member : table.GetB(id))
            if (!listed.count(member))
                table.RemoveLink(id, member);
        for (const CString &member : list)
            table.AddLink(id, member);
    }
    m_list.Set<&Entry::composite>(id, composite);
    // The indexed copy must follow the composite's own Key, or FindByKey would still answer to the
    // old one; it is set only when the key differs.
    if (m_list.Get(id).key != composite.Key)
        m_list.Set<&Entry::key>(id, composite.Key);
}

void CCompositesList::Remove(const CString &id)
{
    // Throws for an unknown id, so this must come before the links are removed.
    GetComposite(id); // an id the list lacks changes nothing
    for (CObjectLinksManyMany &table : m_links)
        table.RemoveA(id);
    m_list.Remove(id);
}

void CCompositesList::Clear()
{
    m_list.Clear();
    for (CObjectLinksManyMany &table : m_links)
        table.Clear();
}

void ReadCompositesList(Archive &ar, CCompositesList &list, DuplicateIdsReport *duplicates)
{
    ar.ReadKnownSchema(1, __FILE__, __LINE__);
    // The former contents are gone from here on, even if a later record cannot be read.
    list.Clear();
    ReadIdentifiedRecords<CComposite>(
        ar, CCompositesList::Traits::SourceFile, ReadComposite,
        [&](const CString &id, const CComposite &composite) {
            // Set would take the id for the one already held and replace that composite, so a
            // second spelling goes straight to add.
            if (list.m_list.HoldsOtherSpelling(id)) {
                list.add(id, composite);
                return false;
            }
            list.Set(id, composite);
            return true;
        },
        duplicates);
}

void WriteCompositesList(Archive &ar, const CCompositesList &list)
{
    const auto entries = list.m_list.RecordsInIdOrder();
    ar.WriteSchema(0x0100);
    ar.WriteDword(LONG(entries.size()));
    for (const auto *entry : entries) {
        WriteId(ar, entry->id);
        WriteComposite(ar, entry->composite);
    }
}
