// Part of model/objectlinks.h: the many-to-many link table.
#include "model/objectlinks.h"

using objectlinks::RemoveEntry;
using objectlinks::ValuesOf;

void CObjectLinksManyMany::AddLink(const CString &a, const CString &b)
{
    if (!HasLink(a, b))
        AddLinkUnchecked(a, b);
}

void CObjectLinksManyMany::AddLinkUnchecked(const CString &a, const CString &b)
{
    m_byB.emplace(b, a);
    m_byA.emplace(a, b);
}

bool CObjectLinksManyMany::HasLink(const CString &a, const CString &b) const
{
    const auto [first, end] = m_byB.equal_range(b);
    for (auto it = first; it != end; ++it)
        if (it->first == b && it->second == a)
            return true;
    return false;
}

std::vector<CString> CObjectLinksManyMany::GetA(const CString &b) const { return ValuesOf(m_byB, b); }

std::vector<CString> CObjectLinksManyMany::GetB(const CString &a) const { return ValuesOf(m_byA, a); }

void CObjectLinksManyMany::RemoveLink(const CString &a, const CString &b)
{
    RemoveEntry(m_byB, b, a);
    RemoveEntry(m_byA, a, b);
}

void CObjectLinksManyMany::RemoveA(const CString &a)
{
    const auto [first, end] = m_byA.equal_range(a);
    for (auto it = first; it != end; ++it)
        RemoveEntry(m_byB, it->second, it->first);
    m_byA.erase(first, end);
}

void CObjectLinksManyMany::RemoveB(const CString &b)
{
    const auto [first, end] = m_byB.equal_range(b);
    for (auto it = first; it != end; ++it)
        RemoveEntry(m_byA, it->second, it->first);
    m_byB.erase(first, end);
}

void CObjectLinksManyMany::Clear()
{
    m_byB.clear();
    m_byA.clear();
}

std::vector<CString> CObjectLinksManyMany::GetAllA() const
{
    std::vector<CString> all;
    all.reserve(m_byA.size());
    for (const auto &entry : m_byA)
        all.push_back(entry.first);
    return all;
}

void ReadObjectLinksManyMany(Archive &ar, CObjectLinksManyMany &links)
{
    objectlinks::ReadSchema(ar, "objectlinksmanymany.cpp", 160); // the source and line its error text carries
    links.Clear();
    LONG count = 0;
    ar.ReadInt32(count);
    for (LONG i = 0; i < count; ++i) {
        CString a, b;
        ReadId(ar, a);
        ReadId(ar, b);
        links.AddLinkUnchecked(a, b);
    }
}

void WriteObjectLinksManyMany(Archive &ar, const CObjectLinksManyMany &links)
{
    objectlinks::WritePairs(ar, links.m_byA);
}
