#pragma once
// The job's match table. A file that holds none gets one entry per individual image; their entries
// (each with a new key) are made when the table is first used, not while the job opens.
#include "model/images/matchtable.h"
#include "platform/types.h"

#include <vector>

namespace gqv {

class MatchTableHolder {
public:
    CMatchTable &operator*() { return table(); }
    const CMatchTable &operator*() const { return table(); }
    CMatchTable *operator->() { return &table(); }
    const CMatchTable *operator->() const { return &table(); }

    // Empties the table (lock flag included), entries still to be made too.
    void Clear();
    // Replaces the entries with one unmatched entry per image number, in this order, made on first
    // use; the lock flag stays.
    void MakeEntriesLater(std::vector<LONG> imageNumbers);

private:
    CMatchTable &table() const;

    mutable CMatchTable m_table;
    mutable std::vector<LONG> m_pendingNumbers;
};

} // namespace gqv
