#pragma once
// The match table of the open job. A job whose file stores no table is given one empty entry per
// individual image, in list order, each under a new key. Most opens never look at the table, and
// making those entries was a seventh of opening a large job: the read notes the images' numbers and
// the entries are made at the table's first use, as they would have been at the read. Like the rest
// of the store it is used from the main thread only, so that first use takes no lock.
#include "model/images/matchtable.h"
#include "platform/types.h"

#include <optional>
#include <vector>

namespace gqv {

class MatchHoldings {
public:
    // The table, with the noted entries made first. Every use of the table goes through here.
    CMatchTable &Table();
    // Empties the table, keeping its lock, and notes one entry for each number, in this order.
    void NoteEntries(std::vector<LONG> imageNumbers);
    // Empties and unlocks the table; nothing noted stays.
    void Clear();

private:
    CMatchTable m_table;
    std::optional<std::vector<LONG>> m_noted;
};

} // namespace gqv
