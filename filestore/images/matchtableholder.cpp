/*
 * Fills the match table on first access: MakeEntriesLater stores image numbers, and table(), which
 * the dereference operators call, turns them into entries once.
 */
#include "filestore/images/matchtableholder.h"

#include "model/details/details.h"

namespace gqv {

void MatchTableHolder::Clear()
{
    m_pendingNumbers.clear();
    m_table.Clear();
}

void MatchTableHolder::MakeEntriesLater(std::vector<LONG> imageNumbers)
{
    const bool locked = m_table.IsLocked();
    Clear();
    m_table.SetLocked(locked);
    m_pendingNumbers = std::move(imageNumbers);
}

CMatchTable &MatchTableHolder::table() const
{
    if (!m_pendingNumbers.empty()) {
        const std::vector<LONG> numbers = std::move(m_pendingNumbers);
        // A moved-from vector has unspecified content; this clear makes sure later calls skip the
        // block.
        m_pendingNumbers.clear();
        m_table.Reserve(numbers.size());
        for (const LONG number : numbers) {
            CMatchTable::ENTRY e;
            e.id = MakeNewKey();
            e.imageNumber = number;
            m_table.Add(e);
        }
    }
    return m_table;
}

} // namespace gqv
