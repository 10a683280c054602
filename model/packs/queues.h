#pragma once
// CQueues: the set of print queues of a job, each a key, a description and a default pack set key, in
// the order of adding and found by key (IdLess order); copies share the set until one of them changes.
// With the stored form of the set.
#include "foundation/archive/archive.h"
#include "model/objectid.h"
#include "platform/text/cstring.h"

#include <map>
#include <memory>
#include <vector>

class CQueues {
public:
    struct QUEUE {
        CString key;
        CString description;
        CString packSetKey; // names a CPacks::CSet
    };
    struct DATA {
        std::vector<QUEUE> queues;
        std::map<CString, size_t, IdLess> index; // key to position in queues
    };

    int GetCount() const { return int(GetData().queues.size()); }
    // The key at the index; std::out_of_range outside the queues.
    CString GetName(int index) const;
    // CMyException E_INVALIDARG for a key that names no queue.
    const QUEUE &GetQueue(const CString &key) const;
    // Appends and indexes by key; a key already indexed keeps its first queue in the index.
    void AddQueue(const CString &key, const CString &description, const CString &packSetKey);
    void Clear();

    // The data for change (a private copy once shared) and for reading (made when absent).
    DATA &Detach();
    const DATA &GetData() const;

private:
    mutable std::shared_ptr<DATA> m_data;
};

// Stored form: schema word (version 1), count (int32; 0 or less none), per queue a schema word
// (version 1), key (bare id), description (string), pack set key (bare id). Another version raises
// Archive::BadSchema. The reader empties the set first and keeps what it read before a failure;
// WriteQueues writes the form it reads.
void ReadQueues(Archive &ar, CQueues &queues);
void WriteQueues(Archive &ar, const CQueues &queues);
