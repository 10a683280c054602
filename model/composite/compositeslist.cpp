#include "model/composite/compositeslist.h"

#include <set>

namespace {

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

void CCompositesList::Set(const CString &id, const CComposite &composite)
{
    const bool known = m_list.Contains(id);
    // The links follow each member list by difference: pairs no longer listed go, new ones are
    // linked in list order.
    for (Members members : AllMembers) {
        CObjectLinksManyMany &table = links(members);
        const std::vector<CString> &list = memberList(composite, members);
        if (known) {
            const std::set<CString> listed(list.begin(), list.end());
            for (const CString &member : table.GetB(id))
                if (!listed.count(member))
                    table.RemoveLink(id, member);
        }
        for (const CString &member : list)
            table.AddLink(id, member);
    }
    if (!known) {
        m_list.Add(Entry{id, composite.Key, composite});
        return;
    }
    m_list.Set<&Entry::composite>(id, composite);
    if (m_list.Get(id).key != composite.Key)
        m_list.Set<&Entry::key>(id, composite.Key);
}

void CCompositesList::Remove(const CString &id)
{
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

void ReadCompositesList(Archive &ar, CCompositesList &list)
{
    if (ar.ReadSchema() >> 8 != 1)
        throw Archive::BadSchema(__FILE__, __LINE__);
    list.Clear();
    LONG count = 0;
    ar.ReadInt32(count);
    for (LONG i = 0; i < count; ++i) {
        CString id;
        CComposite composite;
        ReadId(ar, id);
        ReadComposite(ar, composite);
        list.Set(id, composite);
    }
}

void WriteCompositesList(Archive &ar, const CCompositesList &list)
{
    ar.WriteSchema(0x0100);
    ar.WriteDword(LONG(list.GetCount()));
    for (const CString &id : list.GetIds()) {
        WriteId(ar, id);
        WriteComposite(ar, list.GetComposite(id));
    }
}
