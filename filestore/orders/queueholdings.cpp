/*
 * Rebuilds the page-to-queue map from the page lists; a page in two lists gets the queue later in
 * key order.
 */
#include "filestore/orders/queueholdings.h"

namespace gqv {

void QueueHoldings::IndexOwners()
{
    owners.clear();
    for (const auto &[queueKey, list] : pages)
        for (const CString &page : list.GetEntries())
            owners[page] = queueKey;
}

void QueueHoldings::Clear()
{
    queues.Clear();
    pages.clear();
    owners.clear();
    sort = CQueueSort();
    flag = 0;
}

} // namespace gqv
