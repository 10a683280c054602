// Part of model/objectlinks.h: the one-to-many link table.
#include "model/objectlinks.h"

#include <algorithm>

using objectlinks::RemoveEntry;

void CObjectLinksOneMany::Set(const CString &many, const CString &one)
{
    const auto it = m_byMany.find(many);
    if (it != m_byMany.end()) {
        if (it->second == one)
            return;
        RemoveEntry(m_byOne, it->second, it->first.id());
        it->second = one;
        m_byOne.emplace(one, it->first.id());
        return;
    }
    m_byMany.emplace(many, one);
    m_byOne.emplace(one, many);
}

CString CObjectLinksOneMany::Get(const CString &many) const
{
    const auto it = m_byMany.find(many);
    return it == m_byMany.end() ? CString() : it->second;
}

bool CObjectLinksOneMany::Contains(const CString &many) const
{
    return m_byMany.count(many) != 0;
}

std::vector<CString> CObjectLinksOneMany::GetMany(const CString &one) const
{
    return objectlinks::ValuesOf(m_byOne, one);
}

std::vector<CString> CObjectLinksOneMany::GetAllOne() const
{
    std::vector<CString> all;
    for (auto it = m_byOne.begin(); it != m_byOne.end(); it = m_byOne.upper_bound(it->first))
        all.push_back(it->first.id());
    return all;
}

void CObjectLinksOneMany::Remove(const CString &many)
{
    const auto it = m_byMany.find(many);
    if (it == m_byMany.end())
        return;
    RemoveEntry(m_byOne, it->second, it->first.id());
    m_byMany.erase(it);
}

void CObjectLinksOneMany::RemoveOne(const CString &one)
{
    const auto [first, end] = m_byOne.equal_range(one);
    for (auto it = first; it != end; ++it) {
        // A stream that named a many-side id twice leaves reverse entries whose forward entry has
        // another partner: that forward entry stays.
        const auto forward = m_byMany.find(it->second);
        if (forward != m_byMany.end() && forward->second == it->first.id())
            m_byMany.erase(forward);
    }
    m_byOne.erase(first, end);
}

void CObjectLinksOneMany::Clear()
{
    m_byMany.clear();
    m_byOne.clear();
}

void ReadObjectLinksOneMany(Archive &ar, CObjectLinksOneMany &links)
{
    links.Clear();
    // The reverse index is filled after the read, sorted once: the pairs come by the many side.
    std::vector<IdKey> ones;
    std::vector<CString> manys;
    const auto fillByOne = [&] {
        for (const size_t i : objectlinks::IndexOrder(ones))
            links.m_byOne.emplace_hint(links.m_byOne.end(), std::move(ones[i]), manys[i]);
    };
    try {
        // The source and line its schema error carries.
        objectlinks::ReadPairs(ar, "objectlinksonemany.cpp", 167, [&](const CString &many, const CString &one) {
            links.m_byMany.insert_or_assign(many, one);
            ones.emplace_back(one);
            manys.push_back(many);
        });
    } catch (...) {
        // What was read stays.
        fillByOne();
        throw;
    }
    fillByOne();
}

void WriteObjectLinksOneMany(Archive &ar, const CObjectLinksOneMany &links)
{
    // The pairs go out in IdLess order of the many side, which the hash does not keep.
    std::vector<std::pair<IdKey, CString>> pairs(links.m_byMany.begin(), links.m_byMany.end());
    std::sort(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) { return IdLess()(a.first, b.first); });
    objectlinks::WritePairs(ar, pairs);
}
