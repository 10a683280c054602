#pragma once
// What the job file store holds of a job's print queues while it is open: the queue definitions, each
// queue's pages, the page owners (page key to queue key), the queue sort and flag, and the pack
// definitions with their loaded mark. The selected queue and pack set are the store's own.
#include "model/objectid.h"
#include "model/objectssort.h"
#include "model/packs/packs.h"
#include "model/packs/queuelist.h"
#include "model/packs/queues.h"

#include <map>

namespace gqv {

struct QueueHoldings {
    CQueues queues;
    // Queue key -> its pages; a list is made empty on first use of a key.
    std::map<CString, CQueueList, IdLess> pages;
    // Page key -> the queue holding it; a page not listed is in no queue.
    std::map<CString, CString, IdLess> owners;
    CQueueSort sort;
    BYTE flag = 0;
    CPacks packs;
    bool packsLoaded = false;

    // The pages of the queue, made empty when missing.
    CQueueList &ListOf(const CString &queueKey) { return pages[queueKey]; }
    // Enters every page of every list in the owners.
    void IndexOwners();
    // Empties queues, pages, owners, sort and flag; the pack definitions stay with the store.
    void Clear();
};

} // namespace gqv
