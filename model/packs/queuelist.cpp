/*
 * Keeps a queue as a linked list of entries with two indexes, by key and by object, that hold list
 * iterators; these stay valid while other entries come and go. Changes go through Detach, which
 * gives this queue its own data first, so a position must be looked up after Detach, never carried
 * over from before it. linksOf defines which object pairs an entry has, and adding, updating and
 * removing all rely on it to keep the object index in step with the list. The stored-form readers
 * fill a queue through AddEntry.
 */
#include "model/packs/queuelist.h"

#include "foundation/errors/myexception.h"

#include <algorithm>
#include <unordered_map>

// Copying the indexes as they are would leave their iterators pointing into the other list. The
// map built here leads from the address of each source entry to the position of its copy, and both
// indexes are rebuilt through it.
CQueueList::DATA::DATA(const DATA &other) : entries(other.entries)
{
    std::unordered_map<const CQueueEntry *, Pos> copyOf;
    copyOf.reserve(entries.size());
    // The two lists have the same length and order, so walking them in step pairs each entry with
    // its own copy.
    auto mine = entries.begin();
    for (auto theirs = other.entries.begin(); theirs != other.entries.end(); ++theirs, ++mine)
        copyOf.emplace(&*theirs, mine);
    // The source is already sorted, so each key belongs at the end and the hint spares the search.
    for (const auto &[key, pos] : other.byKey)
        byKey.emplace_hint(byKey.end(), key, copyOf.at(&*pos));
    // Inserting at the end also keeps equal objects in their order of linking, which
    // GetEntryKeysOf shows to its callers.
    for (const auto &[object, pos] : other.byObject)
        byObject.emplace_hint(byObject.end(), object, copyOf.at(&*pos));
}

CQueueList::DATA &CQueueList::Detach()
{
    if (!m_data)
        m_data = std::make_shared<DATA>();
    else if (m_data.use_count() > 1)
        m_data = std::make_shared<DATA>(*m_data);
    return *m_data;
}

std::vector<CObjectID> CQueueList::linksOf(const CQueueEntry &entry)
{
    // Repeats are kept on purpose: object {6, a} with objects type 6 and ids a, b gives three
    // links, a, a and b, and the index holds a pair for each.
    std::vector<CObjectID> links{entry.object};
    for (const CString &id : entry.objects)
        links.emplace_back(DWORD(entry.objectsType), id);
    return links;
}

void CQueueList::unlink(DATA &data, const CObjectID &object, DATA::Pos pos)
{
    // Other entries can be linked to an equal object, so the position decides which pair goes. One
    // call removes one pair, and a pair that is not there is passed over, which the rollback in
    // AddEntry needs.
    auto [it, end] = data.byObject.equal_range(object);
    for (; it != end; ++it) {
        if (it->second == pos) {
            data.byObject.erase(it);
            return;
        }
    }
}

void CQueueList::removeAt(DATA &data, DATA::Pos pos)
{
    // The links and the key are read from the entry itself, so the list element must be erased
    // last.
    for (const CObjectID &object : linksOf(*pos))
        unlink(data, object, pos);
    const auto key = data.byKey.find(pos->key);
    // An entry added under a key already in use is not the indexed one; without the position check
    // its removal would drop the key of the first entry.
    if (key != data.byKey.end() && key->second == pos)
        data.byKey.erase(key);
    data.entries.erase(pos);
}

CQueueList::DATA::Pos CQueueList::find(DATA &data, const CString &key, int line)
{
    const auto it = data.byKey.find(key);
    if (it == data.byKey.end())
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", __FILE__, line);
    // The caller passes its own line, so the error points at the calling method and not at this
    // helper.
    return it->second;
}

void CQueueList::AddEntry(const CQueueEntry &entry)
{
    DATA &data = Detach();
    // The entry goes into the list first because the indexes need its position.
    const DATA::Pos pos = data.entries.insert(data.entries.end(), entry);
    try {
        data.byKey.emplace(pos->key, pos);
        for (const CObjectID &object : linksOf(*pos))
            data.byObject.emplace(object, pos);
    } catch (...) {
        // Indexing may have stopped halfway. With three links and a failure at the second, the
        // first pair is removed and the other two are simply not found.
        removeAt(data, pos);
        throw;
    }
}

const CQueueEntry &CQueueList::GetEntry(const CString &key) const
{
    if (m_data) {
        const auto it = m_data->byKey.find(key);
        if (it != m_data->byKey.end())
            return *it->second;
    }
    throw CMyException(E_INVALIDARG, "E_INVALIDARG", __FILE__, __LINE__);
}

void CQueueList::UpdateEntry(const CString &key, const CQueueEntry &entry)
{
    GetEntry(key); // an unknown key raises before the data is copied
    DATA &data = Detach();
    const DATA::Pos pos = find(data, key, __LINE__);
    // Links are compared as multisets, so that an object linked twice keeps the right number of pairs.
    const auto sorted = [](std::vector<CObjectID> links) {
        std::stable_sort(links.begin(), links.end(), CObjectIDLess());
        return links;
    };
    // Must be taken before the assignment at the end, which overwrites the old object and ids.
    const std::vector<CObjectID> before = sorted(linksOf(*pos));
    const std::vector<CObjectID> after = sorted(linksOf(entry));
    std::vector<CObjectID> gone, added;
    // Both ranges must be sorted by the same order for this. With before a, a, b and after a, b,
    // c, gone is a and added is c: one pair of a is removed, and the pairs of the remaining a and
    // of b stay untouched.
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(gone),
                        CObjectIDLess());
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added),
                        CObjectIDLess());
    for (const CObjectID &object : gone)
        unlink(data, object, pos);
    for (const CObjectID &object : added)
        data.byObject.emplace(object, pos);
    *pos = entry;
}

void CQueueList::RemoveEntry(const CString &key)
{
    GetEntry(key);
    DATA &data = Detach();
    removeAt(data, find(data, key, __LINE__));
}

void CQueueList::RemoveObject(const CObjectID &object)
{
    if (!HasObject(object))
        return; // a shared queue stays shared
    DATA &data = Detach();
    // The search starts anew each time, because removeAt erases pairs of this index, and an entry
    // linked twice to the object loses both at once; an iterator kept across the call could be one
    // of those erased.
    for (auto it = data.byObject.find(object); it != data.byObject.end(); it = data.byObject.find(object))
        removeAt(data, it->second);
}

bool CQueueList::HasObject(const CObjectID &object) const
{
    return m_data && m_data->byObject.count(object) != 0;
}

std::vector<CString> CQueueList::GetEntries() const
{
    std::vector<CString> keys;
    if (m_data)
        for (const CQueueEntry &entry : m_data->entries)
            keys.push_back(entry.key);
    return keys;
}

const CQueueList::DATA::Entries &CQueueList::GetEntryRecords() const
{
    static const DATA::Entries none;
    return m_data ? m_data->entries : none;
}

std::vector<CString> CQueueList::GetEntryKeysOf(const CObjectID &object) const
{
    std::vector<CString> keys;
    if (!m_data)
        return keys;
    const auto [begin, end] = m_data->byObject.equal_range(object);
    for (auto it = begin; it != end; ++it)
        keys.push_back(it->second->key);
    return keys;
}

std::vector<CObjectID> CQueueList::GetObjects() const
{
    std::vector<CObjectID> objects;
    if (!m_data)
        return objects;
    // upper_bound skips the remaining pairs of the same object, so the pairs A, A, B give A, B.
    for (auto it = m_data->byObject.begin(); it != m_data->byObject.end(); it = m_data->byObject.upper_bound(it->first))
        objects.push_back(it->first);
    return objects;
}

namespace {

// Reads a list's schema, count and entries into `queue`; `read` reads each entry into a copy of one
// default entry (the default's units come from the settings store).
template <class ReadEntry> void readQueueEntries(Archive &ar, CQueueList &queue, const ReadEntry &read)
{
    ar.ReadKnownSchema(1, __FILE__, __LINE__);
    // Comes after the schema check, so a list of an unknown version leaves the queue as it was.
    queue.Clear();
    LONG count = 0;
    ar.ReadInt32(count);
    const CQueueEntry fresh;
    for (LONG i = 0; i < count; ++i) {
        // A new copy per entry keeps fields that an old record lacks from taking over the values
        // of the entry before.
        CQueueEntry entry = fresh;
        read(entry);
        queue.AddEntry(entry);
    }
}

} // namespace

void ReadQueueList(Archive &ar, CQueueList &queue, const CString &queueKey, DWORD oldObjectType)
{
    readQueueEntries(ar, queue, [&](CQueueEntry &entry) {
        ReadQueueEntry(ar, entry, oldObjectType);
        // The entry record does not hold the queue key; in the page-list form the extension does.
        entry.queueKey = queueKey;
    });
}

void ReadQueueList(QueueArchive &ar, CQueueList &queue)
{
    ReadQueueList(ar, queue, ar.queueKey, ar.objectType);
}

void ReadQueuePageList(Archive &ar, CQueueList &queue)
{
    readQueueEntries(ar, queue, [&](CQueueEntry &entry) {
        // The type matters only to records before version 6, and WriteQueuePageList writes version
        // 8, so 0 is never used for its output.
        ReadQueueEntry(ar, entry, 0);
        ReadQueueEntryExtension(ar, entry);
    });
}

void WriteQueuePageList(Archive &ar, const CQueueList &queue)
{
    ar.WriteSchema(0x0100);
    ar.WriteDword(LONG(queue.GetCount()));
    for (const CQueueEntry &entry : queue.GetEntryRecords()) {
        WriteQueueEntry(ar, entry);
        WriteQueueEntryExtension(ar, entry);
    }
}
