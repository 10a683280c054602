/*
 * Puts off making a job's match entries until Table() is called: NoteEntries keeps just the image
 * numbers, and Table() turns them into entries in one batch.
 */
#include "filestore/images/matchholdings.h"

#include "model/details/details.h"

namespace gqv {

CMatchTable &MatchHoldings::Table()
{
    if (!m_noted)
        return m_table;
    const std::vector<LONG> &numbers = *m_noted;
    std::vector<CMatchTable::ENTRY> entries(numbers.size());
    std::vector<CString> keys = MakeNewKeys(numbers.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].id = std::move(keys[i]);
        entries[i].imageNumber = numbers[i];
    }
    // numbers refers into m_noted, so it must not be read after this reset.
    m_noted.reset();
    m_table.AddAll(std::move(entries));
    return m_table;
}

void MatchHoldings::NoteEntries(std::vector<LONG> imageNumbers)
{
    const bool locked = m_table.IsLocked();
    m_table.Clear();
    m_table.SetLocked(locked);
    m_noted = std::move(imageNumbers);
}

void MatchHoldings::Clear()
{
    m_noted.reset();
    m_table.Clear();
}

} // namespace gqv
