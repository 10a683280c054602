#include "model/images/imageslist.h"

#include "foundation/errors/myexception.h"
#include "foundation/text/pathtexts.h"
#include "model/idindex.h"
#include "model/joblist.h"
#include "model/objectgid.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace {

// A stored count sizes the indexes up to this many records: a damaged count must not claim memory
// the stream cannot fill.
constexpr ULONG kReservedAtMost = 1 << 20;

// Out-of-range message of a vector subscript, as the records of a group are reached by index.
const char *const BadSubscript = "invalid vector<T> subscript";

// Names and titles are compared without regard to case: the indexes hold them case-folded, so that
// they compare code unit by code unit.
QString noCaseKey(const CString &text)
{
    return text.qstring().toCaseFolded();
}

QString nameKeyOf(const CString &file, bool fullPath)
{
    return noCaseKey(fullPath ? GetFileName(file) : file);
}

QString titleKeyOf(const CString &file, bool fullPath)
{
    return noCaseKey(fullPath ? GetFileTitle(file) : file);
}

// Answers f(), a failed allocation reported as the list's error for it.
template <class F> auto reportingOutOfMemory(F f)
{
    try {
        return f();
    } catch (const std::bad_alloc &) {
        throw CMyException(E_OUTOFMEMORY, "E_OUTOFMEMORY", __FILE__, __LINE__);
    }
}

} // namespace

class CImagesList::DATA {
public:
    // A record, the values it was indexed under, and its place in the order of adding (which orders
    // the records a name finds). The name and title keys are set when the lookup indexes are built.
    struct Entry {
        // The record `make` answers, made where it is kept (a read reads it in place), put under the
        // group and given its global id; then the values it is indexed under, copied from it. A global
        // id made from the record's id is not copied: the lookup indexes make it again from the id
        // kept here, should they be built.
        template <class Make>
        Entry(Make make, LONG inGroup, uint64_t order)
            : image(make()), group(inGroup), number(image.number), id(image.id), file(image.file),
              fullPath((image.flags & CImageRecord::FlagFullPath) != 0), key(image.key), gid(image.gid), added(order)
        {
            image.group = inGroup;
            if (gid.empty())
                GetObjectGid(image);
        }

        IMAGE image;
        LONG group;
        LONG number;
        CString id;
        CString file; // as added: the name and title keys are made of it
        bool fullPath;
        QString nameKey, titleKey;
        CString key;
        std::string gid; // given with the record; else made by the lookup indexes
        uint64_t added;
    };
    struct EntryId {
        const CString &operator()(const Entry *entry) const { return entry->id; }
    };
    using Group = std::vector<std::unique_ptr<Entry>>;
    // Every index is only looked up, never walked in order: they are hash tables.
    using NameMap = std::unordered_multimap<QString, Entry *>;

    DATA() = default;
    DATA(const DATA &other);
    DATA &operator=(const DATA &) = delete;

    // The name, title, key and gid indexes, built at their first look-up: an open reads every
    // record but seldom looks one up by these. Safe from several readers of one shared list.
    void ensureLookups() const;
    // The number index, likewise built at its first look-up.
    void ensureNumbers() const;

    bool add(IMAGE &&image, LONG group);
    // Reads a record from the archive and adds it; answers its id when an equal id was already held,
    // else null. A failed read adds nothing.
    const CString *read(Archive &ar, bool extraText, LONG group);
    // Room for `count` records of the group, for a reader that knows how many come.
    void reserve(size_t count, LONG group);
    void removeAt(Group &records, Group::iterator place);
    Entry &at(int index, LONG group) const;
    // The entry's place in its group.
    Group::iterator placeOf(const Entry &entry);
    // The first place of the group whose number is not less than the number.
    static Group::iterator lowerBound(Group &records, LONG number);
    // Of the group's records bearing the number, other than `except`, the earliest added: the one
    // that answers for the number. Null when there is none.
    static Entry *earliestNumbered(Group &records, LONG number, const Entry *except);

    Entry &byIdOrThrow(const CString &id, int line) const;
    template <class Map, class Key> static Entry &getOrThrow(const Map &map, const Key &key, int line)
    {
        const auto it = map.find(key);
        if (it == map.end())
            throw CMyException(E_INVALIDARG, "E_INVALIDARG", __FILE__, line);
        return *it->second;
    }

    std::map<LONG, Group> byGroup;
    // Per group, each number's record that answers for it: the earliest added.
    mutable std::map<LONG, std::unordered_map<LONG, Entry *>> byNumber;
    IdIndex<Entry *, EntryId> byId;
    mutable std::map<LONG, NameMap> byName;
    mutable std::map<LONG, NameMap> byTitle;
    mutable std::unordered_map<CString, Entry *> byKey;
    mutable std::unordered_map<std::string_view, Entry *> byGid; // views of the entries' own gid
    uint64_t added = 0;                                          // records added so far

private:
    bool numbersBuilt() const { return m_numbersBuilt.load(std::memory_order_acquire); }
    // Stores the entry in its group and the indexes; answers whether its id was new.
    bool insert(std::unique_ptr<Entry> entry);
    // Puts the entry into the lookup indexes, its name and title keys made from its record now.
    void indexLookups(Entry &entry) const;
    // Runs `build` once, under the lock, unless `built` is already set; then sets it.
    template <class Build> void buildOnce(std::atomic<bool> &built, Build build) const;

    mutable std::mutex m_lookupsLock; // also guards building the number index
    mutable std::atomic<bool> m_lookupsBuilt{false};
    mutable std::atomic<bool> m_numbersBuilt{false};
};

CImagesList::DATA::DATA(const DATA &other) : added(other.added)
{
    // Copies every record, then every index with its entries pointing at the copies.
    std::unordered_map<const Entry *, Entry *> copies;
    for (const auto &[group, records] : other.byGroup) {
        Group &mine = byGroup[group];
        mine.reserve(records.size());
        for (const auto &entry : records) {
            mine.push_back(std::make_unique<Entry>(*entry));
            copies.emplace(entry.get(), mine.back().get());
        }
    }
    const auto translate = [&copies](auto &to, const auto &from) {
        to.reserve(from.size());
        for (const auto &[key, entry] : from)
            to.emplace(key, copies.at(entry));
    };
    byId.reserve(other.byId.size());
    other.byId.forEach([this, &copies](const Entry *entry) {
        Entry *const copy = copies.at(entry);
        byId.insert(copy->id, copy);
    });
    if (other.m_numbersBuilt.load(std::memory_order_acquire)) {
        for (const auto &[group, numbers] : other.byNumber)
            translate(byNumber[group], numbers);
        m_numbersBuilt.store(true, std::memory_order_release);
    }
    if (!other.m_lookupsBuilt.load(std::memory_order_acquire))
        return;
    const std::lock_guard<std::mutex> hold(other.m_lookupsLock);
    for (const auto &[group, names] : other.byName)
        translate(byName[group], names);
    for (const auto &[group, titles] : other.byTitle)
        translate(byTitle[group], titles);
    translate(byKey, other.byKey);
    // The gid keys are views of the entries' own text: the copies' text, not the originals'.
    byGid.reserve(other.byGid.size());
    for (const auto &[gid, entry] : other.byGid) {
        Entry *const copy = copies.at(entry);
        byGid.emplace(copy->gid, copy);
    }
    m_lookupsBuilt.store(true, std::memory_order_release);
}

void CImagesList::DATA::indexLookups(Entry &entry) const
{
    // A bare file name is its own title: one case-folded copy serves both indexes.
    entry.nameKey = nameKeyOf(entry.file, entry.fullPath);
    entry.titleKey = entry.fullPath ? titleKeyOf(entry.file, true) : entry.nameKey;
    byName[entry.group].emplace(entry.nameKey, &entry);
    byTitle[entry.group].emplace(entry.titleKey, &entry);
    if (!entry.key.IsEmpty())
        byKey.emplace(entry.key, &entry);
    if (entry.gid.empty())
        entry.gid = MakeObjectGid(entry.id);
    if (!entry.gid.empty())
        byGid.emplace(entry.gid, &entry);
}

template <class Build> void CImagesList::DATA::buildOnce(std::atomic<bool> &built, Build build) const
{
    if (built.load(std::memory_order_acquire))
        return;
    const std::lock_guard<std::mutex> hold(m_lookupsLock);
    if (built.load(std::memory_order_relaxed))
        return;
    build();
    built.store(true, std::memory_order_release);
}

void CImagesList::DATA::ensureLookups() const
{
    buildOnce(m_lookupsBuilt, [this] {
        size_t count = 0;
        for (const auto &[group, records] : byGroup) {
            byName[group].reserve(records.size());
            byTitle[group].reserve(records.size());
            count += records.size();
        }
        byKey.reserve(count);
        byGid.reserve(count);
        for (const auto &[group, records] : byGroup)
            for (const auto &entry : records)
                indexLookups(*entry);
    });
}

void CImagesList::DATA::ensureNumbers() const
{
    buildOnce(m_numbersBuilt, [this] {
        for (const auto &[group, records] : byGroup) {
            auto &numbers = byNumber[group];
            numbers.reserve(records.size());
            for (const auto &entry : records) {
                const auto [held, added] = numbers.emplace(entry->number, entry.get());
                if (!added && entry->added < held->second->added)
                    held->second = entry.get();
            }
        }
    });
}

CImagesList::DATA::Group::iterator CImagesList::DATA::lowerBound(Group &records, LONG number)
{
    return std::lower_bound(records.begin(), records.end(), number,
                            [](const std::unique_ptr<Entry> &entry, LONG n) { return entry->number < n; });
}

CImagesList::DATA::Entry *CImagesList::DATA::earliestNumbered(Group &records, LONG number, const Entry *except)
{
    Entry *earliest = nullptr;
    for (auto it = lowerBound(records, number); it != records.end() && (*it)->number == number; ++it)
        if (it->get() != except && (!earliest || (*it)->added < earliest->added))
            earliest = it->get();
    return earliest;
}

bool CImagesList::DATA::add(IMAGE &&image, LONG group)
{
    return insert(std::make_unique<Entry>([&image] { return std::move(image); }, group, added++));
}

const CString *CImagesList::DATA::read(Archive &ar, bool extraText, LONG group)
{
    // The record's own allocations fail as its read does; the list's are reported as an add's.
    auto entry = std::make_unique<Entry>([&] { return ReadImageRecord(ar, extraText); }, group, added);
    ++added;
    const Entry &kept = *entry;
    return reportingOutOfMemory([&] { return insert(std::move(entry)); }) ? nullptr : &kept.id;
}

bool CImagesList::DATA::insert(std::unique_ptr<Entry> entry)
{
    Entry *const e = entry.get();
    const LONG group = e->group;
    Group &records = byGroup[group];
    // Records mostly come in ascending numbers (a read, an import): the end is tried first.
    const auto place =
        records.empty() || records.back()->number < e->number ? records.end() : lowerBound(records, e->number);
    records.insert(place, std::move(entry));
    if (numbersBuilt())
        byNumber[group].emplace(e->number, e);
    const bool newId = byId.insert(e->id, e);
    if (m_lookupsBuilt.load(std::memory_order_acquire))
        indexLookups(*e);
    return newId;
}

void CImagesList::DATA::reserve(size_t count, LONG group)
{
    byGroup[group].reserve(count);
    byId.reserve(byId.size() + count);
}

CImagesList::DATA::Group::iterator CImagesList::DATA::placeOf(const Entry &entry)
{
    Group &records = byGroup[entry.group];
    auto place = lowerBound(records, entry.number);
    while (place->get() != &entry)
        ++place;
    return place;
}

void CImagesList::DATA::removeAt(Group &records, Group::iterator place)
{
    Entry *const e = place->get();
    // Each index loses the entry of this record, and no other.
    const auto eraseUnique = [e](auto &map, const auto &key) {
        const auto it = map.find(key);
        if (it != map.end() && it->second == e)
            map.erase(it);
    };
    const auto eraseMulti = [e](NameMap &map, const QString &key) {
        auto [it, end] = map.equal_range(key);
        for (; it != end; ++it) {
            if (it->second == e) {
                map.erase(it);
                return;
            }
        }
    };
    if (numbersBuilt()) {
        auto &numbers = byNumber[e->group];
        if (const auto numbered = numbers.find(e->number); numbered != numbers.end() && numbered->second == e) {
            // Another record of the number answers for it from now on.
            if (Entry *const next = earliestNumbered(records, e->number, e))
                numbered->second = next;
            else
                numbers.erase(numbered);
        }
    }
    if (Entry *const *indexed = byId.find(e->id); indexed && *indexed == e)
        byId.erase(e->id);
    if (m_lookupsBuilt.load(std::memory_order_acquire)) {
        eraseMulti(byName[e->group], e->nameKey);
        eraseMulti(byTitle[e->group], e->titleKey);
        if (!e->key.IsEmpty())
            eraseUnique(byKey, e->key);
        if (!e->gid.empty())
            eraseUnique(byGid, e->gid);
    }
    records.erase(place);
}

CImagesList::DATA::Entry &CImagesList::DATA::at(int index, LONG group) const
{
    const auto it = byGroup.find(group);
    if (it == byGroup.end() || index < 0 || size_t(index) >= it->second.size())
        throw std::out_of_range(BadSubscript);
    return *it->second[size_t(index)];
}

CImagesList::DATA::Entry &CImagesList::DATA::byIdOrThrow(const CString &id, int line) const
{
    Entry *const *entry = byId.find(id);
    if (!entry)
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", __FILE__, line);
    return **entry;
}

CImagesList::CImagesList() : m_data(std::make_shared<DATA>()) {}
CImagesList::CImagesList(const CImagesList &other) = default;
CImagesList &CImagesList::operator=(const CImagesList &other) = default;
CImagesList::~CImagesList() = default;

CImagesList::DATA &CImagesList::own()
{
    if (m_data.use_count() > 1)
        m_data = std::make_shared<DATA>(*m_data);
    return *m_data;
}

bool CImagesList::Add(const IMAGE &image, LONG group)
{
    return Add(IMAGE(image), group);
}

bool CImagesList::Add(IMAGE &&image, LONG group)
{
    const bool newId = reportingOutOfMemory([&] { return own().add(std::move(image), group); });
    m_changed = true;
    return newId;
}

void CImagesList::Reserve(int count, LONG group)
{
    own().reserve(size_t(std::max(count, 0)), group);
}

void CImagesList::Remove(const CString &id)
{
    m_data->byIdOrThrow(id, __LINE__);
    DATA &data = own();
    const DATA::Entry &entry = data.byIdOrThrow(id, __LINE__);
    data.removeAt(data.byGroup[entry.group], data.placeOf(entry));
    m_changed = true;
}

void CImagesList::RemoveImage(const IMAGE &image, LONG group)
{
    const auto found = m_data->byGroup.find(group);
    if (found == m_data->byGroup.end())
        return;
    const auto first = DATA::lowerBound(found->second, image.number);
    if (first == found->second.end() || (*first)->number != image.number)
        return;
    RemoveAt(int(first - found->second.begin()), group);
}

void CImagesList::RemoveAt(int index, LONG group)
{
    m_data->at(index, group);
    DATA &data = own();
    DATA::Group &records = data.byGroup[group];
    data.removeAt(records, records.begin() + index);
    m_changed = true;
}

void CImagesList::ShiftNumbersFrom(int index, LONG group)
{
    const auto found = m_data->byGroup.find(group);
    if (found == m_data->byGroup.end() || index < 0 || size_t(index) >= found->second.size())
        return;
    DATA &data = own();
    DATA::Group &records = data.byGroup[group];
    data.ensureNumbers();
    auto &numbers = data.byNumber[group];
    const LONG first = records[size_t(index)]->number;
    // From the last record down, so that each number taken is already free.
    for (size_t i = records.size(); i-- > size_t(index);) {
        DATA::Entry &e = *records[i];
        const auto it = numbers.find(e.number);
        if (it != numbers.end() && it->second == &e)
            numbers.erase(it);
        e.image.number = ++e.number;
        numbers.emplace(e.number, &e);
    }
    // Records before the index may still bear the first shifted number.
    if (numbers.count(first) == 0)
        if (DATA::Entry *const left = DATA::earliestNumbered(records, first, nullptr))
            numbers.emplace(first, left);
    m_changed = true;
}

void CImagesList::Replace(int index, IMAGE image, LONG group)
{
    RemoveAt(index, group);
    Add(std::move(image), group);
}

void CImagesList::Clear()
{
    m_data = std::make_shared<DATA>();
    m_changed = true;
}

CImageRecord &CImagesList::GetImage(const CString &id)
{
    m_data->byIdOrThrow(id, __LINE__);
    return own().byIdOrThrow(id, __LINE__).image;
}

const CImageRecord &CImagesList::GetImage(const CString &id) const
{
    return m_data->byIdOrThrow(id, __LINE__).image;
}

bool CImagesList::Contains(const CString &id) const
{
    return m_data->byId.find(id) != nullptr;
}

const CImageRecord *CImagesList::Find(const CString &id) const
{
    DATA::Entry *const *entry = m_data->byId.find(id);
    return entry ? &(*entry)->image : nullptr;
}

int CImagesList::GetCount(LONG group) const
{
    const auto it = m_data->byGroup.find(group);
    return it == m_data->byGroup.end() ? 0 : int(it->second.size());
}

CImageRecord &CImagesList::GetAt(int index, LONG group)
{
    m_data->at(index, group);
    return own().at(index, group).image;
}

const CImageRecord &CImagesList::GetAt(int index, LONG group) const
{
    return m_data->at(index, group).image;
}

bool CImagesList::ContainsNumber(LONG number, LONG group) const
{
    m_data->ensureNumbers();
    const auto it = m_data->byNumber.find(group);
    return it != m_data->byNumber.end() && it->second.count(number) != 0;
}

CImageRecord &CImagesList::GetByNumber(LONG number, LONG group)
{
    if (!ContainsNumber(number, group))
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", __FILE__, __LINE__);
    DATA &data = own();
    data.ensureNumbers();
    return data.byNumber[group].at(number)->image;
}

const CImageRecord &CImagesList::GetByNumber(LONG number, LONG group) const
{
    if (!ContainsNumber(number, group))
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", __FILE__, __LINE__);
    return m_data->byNumber.at(group).at(number)->image;
}

bool CImagesList::ContainsKey(const CString &key) const
{
    m_data->ensureLookups();
    return m_data->byKey.count(key) != 0;
}

CImageRecord &CImagesList::GetByKey(const CString &key)
{
    m_data->ensureLookups();
    DATA::getOrThrow(m_data->byKey, key, __LINE__);
    return DATA::getOrThrow(own().byKey, key, __LINE__).image;
}

const CImageRecord &CImagesList::GetByKey(const CString &key) const
{
    m_data->ensureLookups();
    return DATA::getOrThrow(m_data->byKey, key, __LINE__).image;
}

bool CImagesList::ContainsGid(const std::string &gid) const
{
    m_data->ensureLookups();
    return m_data->byGid.count(gid) != 0;
}

CImageRecord &CImagesList::GetByGid(const std::string &gid)
{
    m_data->ensureLookups();
    DATA::getOrThrow(m_data->byGid, gid, __LINE__);
    return DATA::getOrThrow(own().byGid, gid, __LINE__).image;
}

const CImageRecord &CImagesList::GetByGid(const std::string &gid) const
{
    m_data->ensureLookups();
    return DATA::getOrThrow(m_data->byGid, gid, __LINE__).image;
}

std::vector<CString> CImagesList::FindByName(const CString &text, LONG group) const
{
    m_data->ensureLookups();
    const QString key = noCaseKey(text);
    std::vector<const DATA::Entry *> found;
    for (const auto *index : {&m_data->byName, &m_data->byTitle}) {
        const auto names = index->find(group);
        if (names == index->end())
            continue;
        const auto [first, last] = names->second.equal_range(key);
        for (auto it = first; it != last; ++it)
            found.push_back(it->second);
        if (!found.empty())
            break;
    }
    std::sort(found.begin(), found.end(),
              [](const DATA::Entry *a, const DATA::Entry *b) { return a->added < b->added; });
    std::vector<CString> ids;
    ids.reserve(found.size());
    for (const DATA::Entry *entry : found)
        ids.push_back(entry->id);
    return ids;
}

void ReadImagesList(Archive &ar, CImagesList &list, bool extraText, LONG group, DuplicateIdsReport *duplicates)
{
    ar.ReadKnownSchema(1, __FILE__, __LINE__);
    list.Clear();
    DWORD reserved = 0;
    ar.ReadDword(reserved);
    ar.ReadDword(reserved);
    ULONG count = 0;
    ar.ReadDword(count);
    list.Reserve(std::min<ULONG>(count, kReservedAtMost), group);
    std::vector<CString> equalIds;
    CImagesList::DATA &data = list.own();
    for (ULONG i = 0; i < count; ++i) {
        if (const CString *equal = data.read(ar, extraText, group))
            equalIds.push_back(*equal);
    }
    if (duplicates)
        duplicates->Add("imageslist.cpp", equalIds);
}

void WriteImagesList(Archive &ar, const CImagesList &list, bool extraText, LONG group)
{
    const int count = list.GetCount(group);
    ar.WriteSchema(0x0100);
    ar.WriteDword(DWORD(0));
    ar.WriteDword(DWORD(0));
    ar.WriteDword(DWORD(count));
    for (int i = 0; i < count; ++i)
        WriteImageRecord(ar, list.GetAt(i, group), extraText);
}
