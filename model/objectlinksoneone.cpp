// Part of model/objectlinks.h: the one-to-one link table.
#include "model/objectlinks.h"

void CObjectLinksOneOne::Set(const CString &a, const CString &b)
{
    m_byA.insert_or_assign(a, b);
    m_byB.insert_or_assign(b, a);
}

CString CObjectLinksOneOne::GetB(const CString &a) const
{
    const auto it = m_byA.find(a);
    return it == m_byA.end() ? CString() : it->second;
}

CString CObjectLinksOneOne::GetA(const CString &b) const
{
    const auto it = m_byB.find(b);
    return it == m_byB.end() ? CString() : it->second;
}

void CObjectLinksOneOne::RemoveA(const CString &a)
{
    const auto it = m_byA.find(a);
    if (it == m_byA.end())
        return;
    m_byB.erase(it->second);
    m_byA.erase(it);
}

void CObjectLinksOneOne::RemoveB(const CString &b)
{
    const auto it = m_byB.find(b);
    if (it == m_byB.end())
        return;
    m_byA.erase(it->second);
    m_byB.erase(it);
}

void ReadObjectLinksOneOne(Archive &ar, CObjectLinksOneOne &links)
{
    links.m_byA.clear();
    links.m_byB.clear();
    // The source and line its schema error carries.
    objectlinks::ReadPairs(ar, "objectlinksoneone.cpp", 111,
                           [&](const CString &a, const CString &b) { links.Set(a, b); });
}

// The same writer as the one-to-many table's: the count and the pairs of the first index.
void WriteObjectLinksOneOne(Archive &ar, const CObjectLinksOneOne &links)
{
    objectlinks::WritePairs(ar, links.m_byA);
}
