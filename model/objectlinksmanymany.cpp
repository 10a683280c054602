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

namespace {
// The source and line that the many-to-many reader's schema error carries.
constexpr const char *kSource = "objectlinksmanymany.cpp";
constexpr int kSchemaLine = 160;
} // namespace

void ReadObjectLinksManyMany(Archive &ar, CObjectLinksManyMany &links)
{
    links.Clear();
    objectlinks::ReadPairs(ar, kSource, kSchemaLine,
                           [&](const CString &a, const CString &b) { links.AddLinkUnchecked(a, b); });
}

void WriteObjectLinksManyMany(Archive &ar, const CObjectLinksManyMany &links)
{
    objectlinks::WritePairs(ar, links.m_byA);
}

bool ReadMemberLinks(Archive &ar, CObjectLinksManyMany &links, const std::function<bool(const CString &)> &isMember)
{
    links.Clear();
    std::vector<std::pair<CString, CString>> pairs;
    size_t memberFirst = 0, groupFirst = 0;
    objectlinks::ReadPairs(ar, kSource, kSchemaLine, [&](const CString &first, const CString &second) {
        const bool firstIsMember = isMember(first), secondIsMember = isMember(second);
        memberFirst += firstIsMember && !secondIsMember;
        groupFirst += secondIsMember && !firstIsMember;
        pairs.emplace_back(first, second);
    });
    const bool storedMemberFirst = memberFirst > groupFirst;
    for (const auto &[first, second] : pairs) {
        if (storedMemberFirst)
            links.AddLinkUnchecked(second, first);
        else
            links.AddLinkUnchecked(first, second);
    }
    return !storedMemberFirst && !pairs.empty();
}

// The by-member index holds the pairs in the stored order: by member, equal members in the order of adding.
void WriteMemberLinks(Archive &ar, const CObjectLinksManyMany &links) { objectlinks::WritePairs(ar, links.m_byB); }
