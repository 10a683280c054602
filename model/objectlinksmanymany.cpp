// Part of model/objectlinks.h: the many-to-many link table.
#include "model/objectlinks.h"

#include <algorithm>

size_t CObjectLinksManyMany::PairHash::operator()(const Pair &p) const
{
    // The texts' own hashes, eight bytes a step: Qt's hash reads them unit by unit.
    return size_t(IdTextHash(p.first.qstring())) * 31 + IdTextHash(p.second.qstring());
}

CObjectLinksManyMany::CObjectLinksManyMany(const CObjectLinksManyMany &other)
{
    *this = other;
}

CObjectLinksManyMany &CObjectLinksManyMany::operator=(const CObjectLinksManyMany &other)
{
    if (this == &other)
        return *this;
    // The links again in their order of adding rebuild both indexes as they were, entries of equal
    // keys included, with hash entries that point into this table's own indexes.
    std::vector<const Links::value_type *> links;
    links.reserve(other.m_links.size());
    for (const auto &link : other.m_links)
        links.push_back(&link);
    std::sort(links.begin(), links.end(),
              [](const auto *a, const auto *b) { return a->second.serial < b->second.serial; });
    std::vector<Pair> pairs;
    pairs.reserve(links.size());
    for (const auto *link : links)
        pairs.push_back(link->first);
    assign(pairs);
    return *this;
}

void CObjectLinksManyMany::AddLink(const CString &a, const CString &b)
{
    if (!HasLink(a, b))
        AddLinkUnchecked(a, b);
}

void CObjectLinksManyMany::AddLinkUnchecked(const CString &a, const CString &b)
{
    // Reads add the links in a stored order, by B or by A: tried at the end first, a link goes into
    // that index with one comparison. Otherwise it goes where emplace puts it, after the equal keys.
    const auto byB = m_byB.emplace_hint(m_byB.end(), b, a);
    m_startsByB.added(byB);
    const auto byA = m_byA.emplace_hint(m_byA.end(), a, b);
    m_links.emplace(Pair(a, b), Placed{byB, byA, m_serial++});
}

void CObjectLinksManyMany::assign(const std::vector<Pair> &links)
{
    Clear();
    std::vector<IdKey> keysB, keysA;
    keysB.reserve(links.size());
    keysA.reserve(links.size());
    for (const auto &[a, b] : links) {
        keysB.emplace_back(b);
        keysA.emplace_back(a);
    }
    std::vector<LinkMultimap::iterator> byB(links.size()), byA(links.size());
    for (const size_t i : objectlinks::IndexOrder(keysB)) {
        byB[i] = m_byB.emplace_hint(m_byB.end(), std::move(keysB[i]), links[i].first);
        m_startsByB.added(byB[i]);
    }
    for (const size_t i : objectlinks::IndexOrder(keysA))
        byA[i] = m_byA.emplace_hint(m_byA.end(), std::move(keysA[i]), links[i].second);
    m_links.reserve(links.size());
    for (size_t i = 0; i < links.size(); ++i)
        m_links.emplace(links[i], Placed{byB[i], byA[i], m_serial++});
}

bool CObjectLinksManyMany::HasLink(const CString &a, const CString &b) const
{
    return m_links.count(Pair(a, b)) != 0;
}

std::vector<CString> CObjectLinksManyMany::GetA(const CString &b) const
{
    std::vector<CString> values;
    m_startsByB.forEachOf(m_byB, b, [&values](const LinkMultimap::value_type &entry) { values.push_back(entry.second); });
    return values;
}

std::vector<CString> CObjectLinksManyMany::GetB(const CString &a) const
{
    return objectlinks::ValuesOf(m_byA, a);
}

CObjectLinksManyMany::Links::iterator CObjectLinksManyMany::firstOf(const Pair &pair)
{
    auto [it, end] = m_links.equal_range(pair);
    auto first = it;
    for (; it != end; ++it)
        if (it->second.serial < first->second.serial)
            first = it;
    return first;
}

void CObjectLinksManyMany::RemoveLink(const CString &a, const CString &b)
{
    // The first-added link of the pair holds the first entry (B, A) by B and (A, B) by A.
    const auto link = firstOf(Pair(a, b));
    if (link == m_links.end())
        return;
    eraseByB(link->second.byB);
    m_byA.erase(link->second.byA);
    m_links.erase(link);
}

void CObjectLinksManyMany::eraseByB(LinkMultimap::iterator entry)
{
    m_startsByB.erasing(m_byB, entry);
    m_byB.erase(entry);
}

void CObjectLinksManyMany::removeRange(std::pair<LinkMultimap::iterator, LinkMultimap::iterator> range, bool sideA)
{
    for (auto entry = range.first; entry != range.second; ++entry) {
        const Pair pair = sideA ? Pair(entry->first.id(), entry->second) : Pair(entry->second, entry->first.id());
        auto [it, end] = m_links.equal_range(pair);
        while (it != end && (sideA ? it->second.byA : it->second.byB) != entry)
            ++it;
        if (it == end)
            continue;
        if (sideA)
            eraseByB(it->second.byB);
        else
            m_byA.erase(it->second.byA);
        m_links.erase(it);
    }
    if (!sideA && range.first != range.second)
        m_startsByB.erasingGroup(range.first->first.id());
    (sideA ? m_byA : m_byB).erase(range.first, range.second);
}

void CObjectLinksManyMany::RemoveA(const CString &a)
{
    removeRange(m_byA.equal_range(a), true);
}

void CObjectLinksManyMany::RemoveB(const CString &b)
{
    removeRange(m_byB.equal_range(b), false);
}

void CObjectLinksManyMany::Clear()
{
    m_byB.clear();
    m_byA.clear();
    m_startsByB.clear();
    m_links.clear();
    m_serial = 0;
}

std::vector<CString> CObjectLinksManyMany::GetAllA() const
{
    std::vector<CString> all;
    all.reserve(m_byA.size());
    for (const auto &entry : m_byA)
        all.push_back(entry.first.id());
    return all;
}

std::vector<std::pair<CString, CString>> CObjectLinksManyMany::GetLinks() const
{
    std::vector<std::pair<CString, CString>> all;
    all.reserve(m_byA.size());
    for (const auto &[a, b] : m_byA)
        all.emplace_back(a.id(), b);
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
    std::vector<std::pair<CString, CString>> pairs;
    try {
        objectlinks::ReadPairs(ar, kSource, kSchemaLine,
                               [&](const CString &a, const CString &b) { pairs.emplace_back(a, b); });
    } catch (...) {
        // What was read stays.
        links.assign(pairs);
        throw;
    }
    links.assign(pairs);
}

void WriteObjectLinksManyMany(Archive &ar, const CObjectLinksManyMany &links)
{
    objectlinks::WritePairs(ar, links.m_byA);
}

bool ReadMemberLinks(Archive &ar, CObjectLinksManyMany &links, const std::function<bool(const CString &)> &isMember)
{
    links.Clear();
    std::vector<std::pair<CString, CString>> pairs;
    objectlinks::ReadPairs(ar, kSource, kSchemaLine,
                           [&](const CString &first, const CString &second) { pairs.emplace_back(first, second); });
    // Counted until the pairs left cannot change which side wins.
    size_t memberFirst = 0, groupFirst = 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const size_t left = pairs.size() - i;
        if (memberFirst > groupFirst + left || groupFirst >= memberFirst + left)
            break;
        const bool firstIsMember = isMember(pairs[i].first), secondIsMember = isMember(pairs[i].second);
        memberFirst += firstIsMember && !secondIsMember;
        groupFirst += secondIsMember && !firstIsMember;
    }
    const bool storedMemberFirst = memberFirst > groupFirst;
    if (storedMemberFirst)
        for (auto &[first, second] : pairs)
            std::swap(first, second);
    links.assign(pairs);
    return !storedMemberFirst && !pairs.empty();
}

// The by-member index holds the pairs in the stored order: by member, equal members in the order of adding.
void WriteMemberLinks(Archive &ar, const CObjectLinksManyMany &links)
{
    objectlinks::WritePairs(ar, links.m_byB);
}
