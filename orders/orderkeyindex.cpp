/*
 * Finds rows by the beginning of their order key, walking a map sorted without regard to case.
 */
#include "orders/orderkeyindex.h"

#include <algorithm>

std::vector<int> OrderKeyIndex::FindPrefix(const CString &text) const
{
    std::vector<int> rows;
    const int length = text.GetLength();
    for (auto it = m_rows.lower_bound(text); it != m_rows.end(); ++it) {
        const CString start = it->first.Left(length);
        if (start.CompareNoCase(text) != 0)
            break;
        // Keys that differ only in case lie among the exact ones, so they are skipped without
        // ending the walk.
        if (start == text)
            rows.push_back(it->second);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}
