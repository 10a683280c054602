#pragma once
// Link tables between job objects, by id text, each with a forward and a reverse index so that both
// sides can be asked. Every index is ordered by IdLess, but for the one-to-many table's forward
// index, which is only looked up (a hash) and sorted when written; entries with equal keys in a
// multimap keep the order of adding. No operation fails on ids the table does not hold; only the readers fail.
#include "foundation/archive/archive.h"
#include "model/idindex.h"
#include "model/objectid.h"

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

using LinkMap = std::map<IdKey, CString, IdLess>;
using LinkMultimap = std::multimap<IdKey, CString, IdLess>;
using LinkHash = std::unordered_map<IdKey, CString, IdHash, IdEqual>;

// Any number of links on both sides; the stored form puts A first. Besides the two indexes a hash
// of the exact (A, B) texts finds a link's entries, so that no operation walks a side's partners,
// and a hash of the B ids finds where a B's entries start (GetA is asked for every subject).
class CObjectLinksManyMany {
public:
    CObjectLinksManyMany() = default;
    CObjectLinksManyMany(const CObjectLinksManyMany &other);
    CObjectLinksManyMany &operator=(const CObjectLinksManyMany &other);
    CObjectLinksManyMany(CObjectLinksManyMany &&) = default;
    CObjectLinksManyMany &operator=(CObjectLinksManyMany &&) = default;

    // Adds the link unless it exists.
    void AddLink(const CString &a, const CString &b);
    // Adds the link to both indexes without looking for an existing one.
    void AddLinkUnchecked(const CString &a, const CString &b);
    bool HasLink(const CString &a, const CString &b) const;
    // The partners, in the order of adding.
    std::vector<CString> GetA(const CString &b) const;
    std::vector<CString> GetB(const CString &a) const;
    // Removes one (A, B) link; a missing link changes nothing.
    void RemoveLink(const CString &a, const CString &b);
    void RemoveA(const CString &a);
    void RemoveB(const CString &b);
    void Clear();
    // The A of every link, in IdLess order, once per link.
    std::vector<CString> GetAllA() const;
    // Every link (A, B) in by-A order: A by IdLess, the links of one A in the order of adding.
    std::vector<std::pair<CString, CString>> GetLinks() const;

private:
    friend void ReadObjectLinksManyMany(Archive &ar, CObjectLinksManyMany &links);
    friend void WriteObjectLinksManyMany(Archive &ar, const CObjectLinksManyMany &links);
    friend bool ReadMemberLinks(Archive &ar, CObjectLinksManyMany &links,
                                const std::function<bool(const CString &)> &isMember);
    friend void WriteMemberLinks(Archive &ar, const CObjectLinksManyMany &links);

    using Pair = std::pair<CString, CString>; // exact A and B texts
    // Makes the table hold `links` (A, B), added in their order, as AddLinkUnchecked would: each
    // index is sorted once and filled from its end, where adding them in turn searches the tree
    // for every link whose key is out of order.
    void assign(const std::vector<Pair> &links);
    struct PairHash {
        size_t operator()(const Pair &p) const;
    };
    // One link's entries in the two indexes; `serial` orders the links of one pair by adding.
    struct Placed {
        LinkMultimap::iterator byB, byA;
        uint64_t serial;
    };
    using Links = std::unordered_multimap<Pair, Placed, PairHash>;
    // The first-added link of the pair, or the end.
    Links::iterator firstOf(const Pair &pair);
    // Takes out every link whose by-A (by-B) entry lies in the range, and the range.
    void removeRange(std::pair<LinkMultimap::iterator, LinkMultimap::iterator> range, bool sideA);
    void eraseByB(LinkMultimap::iterator entry);

    struct KeyId {
        const CString &operator()(const IdKey &key) const { return key.id(); }
    };

    LinkMultimap m_byB;
    LinkMultimap m_byA;
    GroupStarts<LinkMultimap, KeyId> m_startsByB;
    Links m_links;
    uint64_t m_serial = 0;
};

// Each object of the many side has at most one partner on the one side.
class CObjectLinksOneMany {
public:
    // Gives `many` the partner `one`, replacing its former link; nothing when it has that partner.
    void Set(const CString &many, const CString &one);
    // The partner, or an empty text.
    CString Get(const CString &many) const;
    bool Contains(const CString &many) const;
    // The many-side ids linked to `one`, in the order of adding.
    std::vector<CString> GetMany(const CString &one) const;
    // Each one-side id that has links, once, in IdLess order.
    std::vector<CString> GetAllOne() const;
    void Remove(const CString &many);
    void RemoveOne(const CString &one);
    void Clear();
    bool IsEmpty() const { return m_byMany.empty(); }

private:
    friend void ReadObjectLinksOneMany(Archive &ar, CObjectLinksOneMany &links);
    friend void WriteObjectLinksOneMany(Archive &ar, const CObjectLinksOneMany &links);

    LinkHash m_byMany;
    LinkMultimap m_byOne;
};

// One partner on each side.
class CObjectLinksOneOne {
public:
    // Sets A's partner to B and B's to A; the entries of former partners stay (the caller removes
    // both objects' former links first).
    void Set(const CString &a, const CString &b);
    CString GetB(const CString &a) const;
    CString GetA(const CString &b) const;
    // Removes A's entry and the entry of its partner.
    void RemoveA(const CString &a);
    void RemoveB(const CString &b);
    bool IsEmpty() const { return m_byA.empty(); }

private:
    friend void ReadObjectLinksOneOne(Archive &ar, CObjectLinksOneOne &links);
    friend void WriteObjectLinksOneOne(Archive &ar, const CObjectLinksOneOne &links);

    LinkMap m_byA;
    LinkMap m_byB;
};

// Stored forms: schema word 0x0100, a 4-byte count, then the pairs of the first index in its order,
// each id in the bare id form.
void ReadObjectLinksManyMany(Archive &ar, CObjectLinksManyMany &links);
void WriteObjectLinksManyMany(Archive &ar, const CObjectLinksManyMany &links);
void ReadObjectLinksOneMany(Archive &ar, CObjectLinksOneMany &links);
void WriteObjectLinksOneMany(Archive &ar, const CObjectLinksOneMany &links);
void ReadObjectLinksOneOne(Archive &ar, CObjectLinksOneOne &links);
void WriteObjectLinksOneOne(Archive &ar, const CObjectLinksOneOne &links);

// A many-to-many table of groups (A) and their members (B) in the many-to-many stored form with the
// member first, each pair a member and its group, by member. The reader takes either order: the
// side whose ids name members (`isMember`) for more pairs than the other side is the member side;
// a table whose sides cannot be told is read group first, as files were written before. Answers
// whether the table was stored group first.
bool ReadMemberLinks(Archive &ar, CObjectLinksManyMany &links, const std::function<bool(const CString &)> &isMember);
void WriteMemberLinks(Archive &ar, const CObjectLinksManyMany &links);

namespace objectlinks {

// Takes out the first entry (key, value) among the entries whose key IdLess-equals `key`, matching
// key and value as exact texts; nothing when there is none.
void RemoveEntry(LinkMultimap &index, const CString &key, const CString &value);
// The values under `key`, in the order of adding.
std::vector<CString> ValuesOf(const LinkMultimap &index, const CString &key);
// The pair writer shared by the tables: schema word, count, then each pair of `index`.
template <class Map> void WritePairs(Archive &ar, const Map &index)
{
    ar.WriteSchema(0x0100);
    ar.WriteDword(LONG(index.size()));
    for (const auto &[first, second] : index) {
        WriteId(ar, first.id());
        WriteId(ar, second);
    }
}
// The positions of `keys` in the order of an index holding them: by IdLess, equal keys in the order
// of the positions. Keys already in order are not sorted.
std::vector<size_t> IndexOrder(const std::vector<IdKey> &keys);
// Reads the schema word; a version other than 1 raises Archive::BadSchema with the caller's file and line.
void ReadSchema(Archive &ar, const char *file, int line);
// The pair reader shared by the tables: the schema word (checked as ReadSchema does), the count,
// then `add(first, second)` for each stored pair in its order.
template <class Add> void ReadPairs(Archive &ar, const char *file, int line, Add add)
{
    ReadSchema(ar, file, line);
    LONG count = 0;
    ar.ReadInt32(count);
    for (LONG i = 0; i < count; ++i) {
        CString first, second;
        ReadId(ar, first);
        ReadId(ar, second);
        add(first, second);
    }
}

} // namespace objectlinks
