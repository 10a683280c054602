#pragma once
// CQueueList: one print queue, its entries in the order of adding, found by entry key (IdLess order)
// and by the objects they belong to. Every entry is listed in the object index once under its object
// and once under {objects type, id} for each id of its objects. Copies share the queue until one of
// them changes; the copy's indexes then point at its own entries. With the stored forms of a queue.
#include "foundation/archive/archive.h"
#include "model/objectid.h"
#include "model/packs/queueentry.h"

#include <list>
#include <map>
#include <memory>
#include <vector>

class CQueueList {
public:
    struct DATA {
        using Entries = std::list<CQueueEntry>;
        using Pos = Entries::iterator;

        DATA() = default;
        // A copy whose indexes point at its own entries, in the same orders.
        DATA(const DATA &other);
        DATA &operator=(const DATA &) = delete;

        Entries entries;
        std::map<CString, Pos, IdLess> byKey;
        std::multimap<CObjectID, Pos, CObjectIDLess> byObject; // equal objects in the order of linking
    };

    // Releases the data: the queue is empty.
    void Clear() { m_data.reset(); }
    // Appends a copy of the entry and indexes it by key and objects; when indexing fails the entry is
    // taken out again and the error passes on. An entry whose key is already indexed stays reachable
    // by objects only (callers add under new keys).
    void AddEntry(const CQueueEntry &entry);
    // CMyException E_INVALIDARG for a key that names no entry (nothing changes).
    const CQueueEntry &GetEntry(const CString &key) const;
    // Replaces the entry of the key and moves its object links to the new entry's objects; the key
    // itself is not re-indexed (callers keep it).
    void UpdateEntry(const CString &key, const CQueueEntry &entry);
    void RemoveEntry(const CString &key);
    // Removes every entry linked to the object.
    void RemoveObject(const CObjectID &object);
    bool HasObject(const CObjectID &object) const;
    int GetCount() const { return m_data ? int(m_data->entries.size()) : 0; }
    // Keys in queue order.
    std::vector<CString> GetEntries() const;
    // The entries themselves, in queue order.
    const DATA::Entries &GetEntryRecords() const;
    // Keys of the entries linked to the object, in index order (an entry linked twice is listed twice).
    std::vector<CString> GetEntryKeysOf(const CObjectID &object) const;
    // Each linked object once, in index order.
    std::vector<CObjectID> GetObjects() const;

    // The data for change: made when absent, a private copy once shared.
    DATA &Detach();

private:
    // The object links of an entry: its object, then {objects type, id} per id.
    static std::vector<CObjectID> linksOf(const CQueueEntry &entry);
    static void unlink(DATA &data, const CObjectID &object, DATA::Pos pos);
    static void removeAt(DATA &data, DATA::Pos pos);
    DATA::Pos find(DATA &data, const CString &key, int line);

    std::shared_ptr<DATA> m_data;
};

// One stored queue: schema word (version 1, else Archive::BadSchema), entry count (int32; 0 or less
// none), the entry records. The reader empties the queue, reads each entry (old records take the
// archive's object type), gives it the archive's queue key and adds it; entries added before a
// failure stay, the failing one is not added.
void ReadQueueList(QueueArchive &ar, CQueueList &queue);
void ReadQueueList(Archive &ar, CQueueList &queue, const CString &queueKey, DWORD oldObjectType);

// The page-list form, which keeps every field: schema word 0x0100, entry count (int32), per entry the
// version-8 record and its extension record, in queue order. The reader empties the queue first; a
// count never sizes an allocation.
void ReadQueuePageList(Archive &ar, CQueueList &queue);
void WriteQueuePageList(Archive &ar, const CQueueList &queue);
