#pragma once
// The job list pattern shared by the lists of the job file store (families, folders, items, groups,
// subjects, images, composites ...): one record per job object kept in the order of adding, an id
// index hashed by IdLess equality (ids listed in IdLess order), secondary indexes over record fields, a changed flag,
// iterators over the orders, and the reader and writer of the whole list.
//
// A list is declared by its record and a traits class:
//
//     struct Family { CString id; CString name; CString label; CString key; QByteArray globalId; bool flag = false; };
//     struct FamiliesTraits {
//         static constexpr const char *SourceFile = "familieslist.cpp";   // named by absent-id errors
//         using Indexes = std::tuple<NameIndex<&Family::name>, LabelIndex<&Family::label>,
//                                    GlobalIdIndex<&Family::globalId>, KeyIndex<&Family::key>,
//                                    FlagSet<&Family::flag>>;
//         using Orders = std::tuple<NameIndex<&Family::name>, LabelIndex<&Family::label>>; // kinds 1, 2
//         static bool KnowsVersion(int version);                     // record versions the reader takes
//         static WORD WriteSchema(const Family &);                   // lowest version holding the record
//         static void ReadFields(Archive &, Family &, WORD schema);  // the fields after the id
//         static void WriteFields(Archive &, const Family &, WORD schema);
//     };
//     using CFamiliesList = JobList<Family, FamiliesTraits>;
//
// The record needs a CString member `id`. Order kind 0 walks the records in adding order; kind k
// walks the k-th index of Orders (each of which must also be in Indexes). Get hands out a const
// reference: every change of a field goes through Set<&Record::field>, which re-indexes the record
// in every index over that field, so an index never holds a stale text. A list whose own rules
// differ from the pattern (for example another Clear) wraps the JobList and says so there.
#include "foundation/archive/archive.h"
#include "foundation/errors/myexception.h"
#include "model/idindex.h"
#include "model/objectid.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

// Case-insensitive order of texts, for label and key indexes.
struct NoCaseLess {
    bool operator()(const CString &a, const CString &b) const { return a.CompareNoCase(b) < 0; }
};

namespace joblist {

template <class M> struct MemberOf;
template <class R, class T> struct MemberOf<T R::*> {
    using Record = R;
    using Type = T;
};

inline bool isEmptyValue(const CString &text)
{
    return text.IsEmpty();
}
inline bool isEmptyValue(const QByteArray &bytes)
{
    return bytes.isEmpty();
}
inline bool isEmptyValue(const std::string &bytes)
{
    return bytes.empty();
}

// The Compare of a unique index whose order nobody walks: it is a hash table. Its keys of standard
// strings are views of the record's own text, which outlives its entry.
struct Hashed {
    size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>()(bytes); }
    size_t operator()(const QByteArray &bytes) const { return qHash(bytes); }
};

// One secondary index: a map over the value KeyField of each record that `takes` it, re-indexed when
// ChangeField changes.
template <auto KeyField, auto ChangeField, class Compare, bool Unique,
          bool Takes(const typename MemberOf<decltype(ChangeField)>::Record &)>
struct Index {
    using Record = typename MemberOf<decltype(KeyField)>::Record;
    using Key = typename MemberOf<decltype(KeyField)>::Type;
    static constexpr auto Field = ChangeField;
    static constexpr bool IsUnique = Unique;
    using KeyCompare = Compare;
    static constexpr bool IsHashed = std::is_same_v<Compare, Hashed>;
    static_assert(Unique || !IsHashed, "a hashed index is unique");
    using HashedKey = std::conditional_t<std::is_same_v<Key, std::string>, std::string_view, Key>;
    template <class Pos>
    using Map =
        std::conditional_t<IsHashed, std::unordered_map<HashedKey, Pos, Hashed>,
                           std::conditional_t<Unique, std::map<Key, Pos, Compare>, std::multimap<Key, Pos, Compare>>>;

    static bool takes(const Record &record) { return Takes(record); }
    static const Key &keyOf(const Record &record) { return record.*KeyField; }
};

template <auto Field> bool always(const typename MemberOf<decltype(Field)>::Record &)
{
    return true;
}
template <auto Field> bool notEmpty(const typename MemberOf<decltype(Field)>::Record &r)
{
    return !isEmptyValue(r.*Field);
}
template <auto Field> bool isSet(const typename MemberOf<decltype(Field)>::Record &r)
{
    return bool(r.*Field);
}

template <auto A, auto B> constexpr bool sameMember()
{
    if constexpr (std::is_same_v<decltype(A), decltype(B)>)
        return A == B;
    else
        return false;
}

} // namespace joblist

// Multimap over a text, case-sensitive ordinal order; every record is entered, also with an empty text.
template <auto Field> using NameIndex = joblist::Index<Field, Field, std::less<CString>, false, joblist::always<Field>>;
// Multimap over a text without regard to case; only records whose text is not empty.
template <auto Field> using LabelIndex = joblist::Index<Field, Field, NoCaseLess, false, joblist::notEmpty<Field>>;
// Unique map over a text without regard to case; only non-empty texts; the first record keeps a key.
template <auto Field> using KeyIndex = joblist::Index<Field, Field, NoCaseLess, true, joblist::notEmpty<Field>>;
// Unique map over a text, case-sensitive; only non-empty texts; the first record keeps a key, and
// removing or re-keying a record takes out only the entry that names that record.
template <auto Field>
using ExactKeyIndex = joblist::Index<Field, Field, std::less<CString>, true, joblist::notEmpty<Field>>;
// Unique hash of a byte string (only found, never walked in order); only non-empty ones; the first
// record keeps it.
template <auto Field>
using GlobalIdIndex = joblist::Index<Field, Field, joblist::Hashed, true, joblist::notEmpty<Field>>;
// The ids (by IdLess) of the records whose flag field is set.
template <auto FlagField>
using FlagSet = joblist::Index<&joblist::MemberOf<decltype(FlagField)>::Record::id, FlagField, IdLess, true,
                               joblist::isSet<FlagField>>;

// Records whose ids compare equal though stored as two (such as "7" and "07"), which a job file the
// original program wrote may hold. A list's reader keeps every such record (by id only the first is
// reached; saving writes them all back) and, when the caller passes a report, adds the later ids to
// it after a complete read, each once. The job file store opens the job and shows Text() as a warning.
class DuplicateIdsReport {
public:
    struct List {
        CString sourceFile; // the list, as its errors name it
        std::vector<CString> ids;
    };

    // Adds one list's duplicate ids, each text once; nothing for an empty vector.
    void Add(const char *sourceFile, const std::vector<CString> &ids);
    bool IsEmpty() const { return m_lists.empty(); }
    const std::vector<List> &Lists() const { return m_lists; }
    // One line per list: More than one record bears the same id in <list>: "07", "007"
    CString Text() const;

private:
    std::vector<List> m_lists;
};

// Reads the body of a list stored as a 32-bit count of (id, record) pairs, as the groups and the
// composites are: each record is read by `readRecord(ar, record)` and handed to `keep(id, record)`,
// which answers false when it kept the record beside one whose id compares equal; those ids are
// reported once. Records read before a failure stay kept.
template <class Record, class ReadRecord, class Keep>
void ReadIdentifiedRecords(Archive &ar, const char *sourceFile, ReadRecord readRecord, Keep keep,
                           DuplicateIdsReport *duplicates)
{
    LONG count = 0;
    ar.ReadInt32(count);
    std::vector<CString> equalIds;
    for (LONG i = 0; i < count; ++i) {
        CString id;
        Record record;
        ReadId(ar, id);
        readRecord(ar, record);
        if (!keep(id, record))
            equalIds.push_back(id);
    }
    if (duplicates)
        duplicates->Add(sourceFile, equalIds);
}

template <class Record, class Traits, class Indexes = typename Traits::Indexes, class Orders = typename Traits::Orders>
class JobList;

template <class Record, class Traits, class... Index, class... Order>
class JobList<Record, Traits, std::tuple<Index...>, std::tuple<Order...>> {
    using Records = std::list<Record>;
    using Pos = typename Records::iterator;
    struct RecordId {
        const CString &operator()(Pos pos) const { return pos->id; }
    };
    using IdTable = IdIndex<Pos, RecordId>;
    // A stored count sizes the hashed indexes up to this many records: a damaged count must not
    // claim memory the stream cannot fill.
    static constexpr LONG kReservedAtMost = 1 << 20;

    template <class I> static constexpr size_t positionOf()
    {
        constexpr bool same[] = {std::is_same_v<I, Index>...};
        for (size_t i = 0; i < sizeof...(Index); ++i)
            if (same[i])
                return i;
        return sizeof...(Index);
    }
    template <class I> using MapOf = typename I::template Map<Pos>;

public:
    JobList() = default;
    // The indexes point into the record list: a list moves but is never copied.
    JobList(const JobList &) = delete;
    JobList &operator=(const JobList &) = delete;
    JobList(JobList &&) = default;
    JobList &operator=(JobList &&) = default;

    static constexpr int OrderCount = 1 + int(sizeof...(Order));

    // A place in one order: valid, the order kind, and one position per kind.
    struct Iterator {
        bool valid = false;
        int kind = 0;
        typename Records::const_iterator record;
        std::tuple<typename MapOf<Order>::const_iterator...> places;
    };

    bool IsChanged() const { return m_changed; }
    void SetChanged() { m_changed = true; }

    const Record &Get(const CString &id) const
    {
        // A record asked about by Contains just before is taken without a second look-up when the
        // id is the same text (an object's existence is often asked right before its fields).
        const Record *asked = std::exchange(m_lastFound.record, nullptr);
        if (asked && SameText(asked->id, id))
            return *asked;
        return *find(id, __LINE__);
    }
    bool Contains(const CString &id) const
    {
        const Pos *pos = m_ids.find(id);
        m_lastFound.record = pos ? &**pos : nullptr;
        return pos != nullptr;
    }
    // Whether the id compares equal to a held record's id that differs as a text ("07" and "7").
    bool HoldsOtherSpelling(const CString &id) const
    {
        const Pos *pos = m_ids.find(id);
        return pos && (*pos)->id != id;
    }
    int GetCount() const { return int(m_records.size()); }

    // Appends the record and enters it in every index that takes it. An id already present keeps
    // the index pointing at the first record with that id; answers whether the id was new.
    bool Add(Record record) { return add(std::move(record), false); }

    void Remove(const CString &id)
    {
        const Pos pos = find(id, __LINE__);
        m_changed = true;
        m_lastFound.record = nullptr;
        m_ids.erase(pos->id);
        (erase<Index>(pos), ...);
        m_records.erase(pos);
    }

    // Changes one field of a record, re-indexing it in every index over that field.
    template <auto Field> void Set(const CString &id, const typename joblist::MemberOf<decltype(Field)>::Type &value)
    {
        static_assert(!joblist::sameMember<Field, &Record::id>(), "a record's id does not change");
        const Pos pos = find(id, __LINE__);
        m_changed = true;
        (reindexBefore<Field, Index>(pos), ...);
        (*pos).*Field = value;
        (reindexAfter<Field, Index>(pos), ...);
    }

    // The id of the record that a unique index holds for the value, or an empty text.
    template <auto Field> CString Find(const typename joblist::MemberOf<decltype(Field)>::Type &value) const
    {
        static_assert(IndexOver<Field>::IsUnique, "Find asks a unique index; FindAll a multimap");
        const auto &map = indexOver<Field>();
        const auto it = map.find(value);
        return it == map.end() ? CString() : it->second->id;
    }

    // The ids of all records that a multimap index holds for the value, in that index's order.
    template <auto Field>
    std::vector<CString> FindAll(const typename joblist::MemberOf<decltype(Field)>::Type &value) const
    {
        static_assert(!IndexOver<Field>::IsUnique, "FindAll asks a multimap index; Find a unique one");
        std::vector<CString> ids;
        const auto range = indexOver<Field>().equal_range(value);
        for (auto it = range.first; it != range.second; ++it)
            ids.push_back(it->second->id);
        return ids;
    }

    // The ids of the records that the index over Field holds, in its order (the flagged ids of a
    // flag set, for example).
    template <auto Field> std::vector<CString> IdsIn() const
    {
        std::vector<CString> ids;
        for (const auto &entry : indexOver<Field>())
            ids.push_back(entry.second->id);
        return ids;
    }

    // The ids in id order, each once.
    std::vector<CString> Ids() const
    {
        std::vector<IdKey> keys;
        keys.reserve(m_ids.size());
        m_ids.forEach([&keys](Pos pos) { keys.emplace_back(pos->id); });
        std::sort(keys.begin(), keys.end(), IdLess());
        std::vector<CString> ids;
        ids.reserve(keys.size());
        for (const IdKey &key : keys)
            ids.push_back(key.id());
        return ids;
    }

    // Empties the list: no record and no index entry stays.
    void Clear()
    {
        m_changed = true;
        m_lastFound.record = nullptr;
        m_ids.clear();
        (indexMap<Index>().clear(), ...);
        m_records.clear();
    }

    // Walks the records in adding order (kind 0) or in the order of an index (kinds from 1).
    Iterator Begin(int kind) const
    {
        Iterator it;
        it.kind = kind;
        if (kind == 0) {
            it.record = m_records.begin();
            it.valid = it.record != m_records.end();
        } else if (!visitOrder(kind, [&](auto order) {
                       const auto &map = orderMap<order>();
                       std::get<order>(it.places) = map.begin();
                       it.valid = !map.empty();
                   })) {
            throw CMyException(E_INVALIDARG, "E_INVALIDARG", Traits::SourceFile, __LINE__);
        }
        return it;
    }

    void Next(Iterator &it) const
    {
        if (it.kind == 0) {
            if (it.valid)
                it.valid = ++it.record != m_records.end();
        } else if (!visitOrder(it.kind, [&](auto order) {
                       if (it.valid)
                           it.valid = ++std::get<order>(it.places) != orderMap<order>().end();
                   })) {
            throw CMyException(E_INVALIDARG, "E_INVALIDARG", Traits::SourceFile, __LINE__);
        }
    }

    const CString &Current(const Iterator &it) const { return currentRecord(it).id; }
    const Record &CurrentRecord(const Iterator &it) const { return currentRecord(it); }

    // Records in adding order, for a list's own walks.
    const Records &GetRecords() const { return m_records; }
    // Every record in IdLess order of ids, records of equal ids in adding order: what a list stored
    // by id writes, so that none of the records a stored list held is lost.
    std::vector<const Record *> RecordsInIdOrder() const
    {
        std::vector<std::pair<IdKey, const Record *>> keyed;
        keyed.reserve(m_records.size());
        for (const Record &record : m_records)
            keyed.emplace_back(record.id, &record);
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto &a, const auto &b) { return IdLess()(a.first, b.first); });
        std::vector<const Record *> records;
        records.reserve(keyed.size());
        for (const auto &entry : keyed)
            records.push_back(entry.second);
        return records;
    }

    // Replaces the list by the stored one. Records read before a failure stay. Records whose ids
    // compare equal are all kept and, when `duplicates` is given, reported there.
    void Read(Archive &ar, DuplicateIdsReport *duplicates = nullptr)
    {
        if (ar.ReadSchema() >> 8 != 1)
            throw Archive::BadSchema(Traits::SourceFile, __LINE__);
        Clear();
        LONG count = 0;
        ar.ReadInt32(count);
        reserve(std::clamp<LONG>(count, 0, kReservedAtMost));
        std::vector<CString> equalIds;
        // The ordered indexes take the records once the read ends, also when it fails.
        try {
            for (LONG i = 0; i < count; ++i) {
                const WORD schema = ar.ReadSchema();
                if (!Traits::KnowsVersion(schema >> 8))
                    throw Archive::BadSchema(Traits::SourceFile, __LINE__);
                Record record;
                ReadId(ar, record.id);
                Traits::ReadFields(ar, record, schema);
                if (!add(std::move(record), true))
                    equalIds.push_back(m_records.back().id);
            }
        } catch (...) {
            (fillOrdered<Index>(), ...);
            throw;
        }
        (fillOrdered<Index>(), ...);
        if (duplicates)
            duplicates->Add(Traits::SourceFile, equalIds);
    }

    // Writes every record in adding order, each in the lowest version that holds it.
    void Write(Archive &ar) const
    {
        ar.WriteSchema(0x0100);
        ar.WriteDword(LONG(m_records.size()));
        for (const Record &record : m_records) {
            const WORD schema = Traits::WriteSchema(record);
            ar.WriteSchema(schema);
            WriteId(ar, record.id);
            Traits::WriteFields(ar, record, schema);
        }
    }

private:
    Pos find(const CString &id, int line) const
    {
        const Pos *pos = m_ids.find(id);
        if (!pos)
            throw CMyException(E_INVALIDARG, "E_INVALIDARG", Traits::SourceFile, line);
        return *pos;
    }

    template <class I> MapOf<I> &indexMap() { return std::get<positionOf<I>()>(m_indexes); }
    template <class I> const MapOf<I> &indexMap() const { return std::get<positionOf<I>()>(m_indexes); }
    template <size_t K> const auto &orderMap() const
    {
        using O = std::tuple_element_t<K, std::tuple<Order...>>;
        static_assert(positionOf<O>() < sizeof...(Index), "an order walks one of the list's indexes");
        return indexMap<O>();
    }
    template <auto Field> static constexpr size_t indexAt()
    {
        constexpr bool over[] = {joblist::sameMember<Index::Field, Field>()...};
        for (size_t i = 0; i < sizeof...(Index); ++i)
            if (over[i])
                return i;
        return sizeof...(Index);
    }
    template <auto Field> using IndexOver = std::tuple_element_t<indexAt<Field>(), std::tuple<Index...>>;
    template <auto Field> const auto &indexOver() const { return indexMap<IndexOver<Field>>(); }

    // Room in the hashed indexes for `count` records, so that a read does not grow them step by step.
    void reserve(LONG count)
    {
        m_ids.reserve(size_t(count));
        (reserveIndex<Index>(size_t(count)), ...);
    }
    template <class I> void reserveIndex(size_t count)
    {
        if constexpr (I::IsHashed)
            indexMap<I>().reserve(count);
    }

    // Appends the record and enters it in the hashed indexes and, unless a read enters every record
    // at its end (fillOrdered), in the ordered ones; answers whether the id was new.
    bool add(Record &&record, bool orderedLater)
    {
        m_changed = true;
        const Pos pos = m_records.insert(m_records.end(), std::move(record));
        const bool added = m_ids.insert(pos->id, pos);
        ((Index::IsHashed || !orderedLater ? enter<Index>(pos) : void()), ...);
        return added;
    }

    template <class I> void enter(Pos pos)
    {
        if (I::takes(*pos))
            indexMap<I>().emplace(I::keyOf(*pos), pos);
    }
    // Enters every record an empty ordered index takes, sorted once and each put at the end: a stable
    // sort of the records in adding order leaves equal keys in adding order, where emplace puts them
    // in a multimap, and the first of them first, the one a unique map keeps.
    template <class I> void fillOrdered()
    {
        if constexpr (!I::IsHashed) {
            std::vector<Pos> taken;
            taken.reserve(m_records.size());
            for (Pos pos = m_records.begin(); pos != m_records.end(); ++pos)
                if (I::takes(*pos))
                    taken.push_back(pos);
            std::stable_sort(taken.begin(), taken.end(),
                             [](Pos a, Pos b) { return typename I::KeyCompare()(I::keyOf(*a), I::keyOf(*b)); });
            auto &map = indexMap<I>();
            for (const Pos pos : taken)
                map.emplace_hint(map.end(), I::keyOf(*pos), pos);
        }
    }
    // Takes out the entry that points at this very record, if there is one.
    template <class I> void erase(Pos pos)
    {
        if (!I::takes(*pos))
            return;
        auto &map = indexMap<I>();
        auto [it, end] = map.equal_range(I::keyOf(*pos));
        for (; it != end; ++it) {
            if (it->second == pos) {
                map.erase(it);
                return;
            }
        }
    }
    template <auto Field, class I> void reindexBefore(Pos pos)
    {
        if constexpr (joblist::sameMember<I::Field, Field>())
            erase<I>(pos);
    }
    template <auto Field, class I> void reindexAfter(Pos pos)
    {
        if constexpr (joblist::sameMember<I::Field, Field>())
            enter<I>(pos);
    }

    // Calls f with std::integral_constant<size_t, kind - 1> for an order kind of Orders; false for
    // any other kind.
    template <class F> static bool visitOrder(int kind, F &&f)
    {
        return visitOrder(kind, f, std::index_sequence_for<Order...>());
    }
    template <class F, size_t... K> static bool visitOrder(int kind, F &f, std::index_sequence<K...>)
    {
        return ((kind - 1 == int(K) ? (f(std::integral_constant<size_t, K>()), true) : false) || ...);
    }

    const Record &currentRecord(const Iterator &it) const
    {
        if (!it.valid)
            throw CMyException(E_HANDLE, "E_HANDLE", Traits::SourceFile, __LINE__);
        if (it.kind == 0)
            return *it.record;
        const Record *record = nullptr;
        if (!visitOrder(it.kind, [&](auto order) { record = &*std::get<order>(it.places)->second; }))
            throw CMyException(E_UNEXPECTED, "E_UNEXPECTED", Traits::SourceFile, __LINE__);
        return *record;
    }

    // Whether two ids are the same text (not only equal under IdLess, as "7" and "07" are).
    static bool SameText(const CString &a, const CString &b)
    {
        const QString &x = a.qstring(), &y = b.qstring();
        return x.size() == y.size() && std::memcmp(x.constData(), y.constData(), size_t(x.size()) * sizeof(QChar)) == 0;
    }

    // The record the last Contains found, until the next Get, Remove or Clear. A list moved from
    // forgets it: the record then belongs to the list moved to. Written by const look-ups, which
    // is sound as a list, like the document holding it, is used by one thread at a time.
    struct LastFound {
        const Record *record = nullptr;
        LastFound() = default;
        LastFound(LastFound &&other) noexcept : record(std::exchange(other.record, nullptr)) {}
        LastFound &operator=(LastFound &&other) noexcept
        {
            record = std::exchange(other.record, nullptr);
            return *this;
        }
    };

    bool m_changed = false;
    Records m_records;
    IdTable m_ids;
    std::tuple<MapOf<Index>...> m_indexes;
    mutable LastFound m_lastFound;
};
