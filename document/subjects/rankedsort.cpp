#include "document/subjects/rankedsort.h"

#include <algorithm>
#include <numeric>

namespace {

// A row's place among the rows: equal ranks for rows that compare equal.
struct RankedRow {
    CString id;
    int rank = 0;
};

} // namespace

bool IsActiveSortKey(const CSortKey &key)
{
    return key.Type == 1 || key.Type == 2 || key.Type >= CObjectsSort::FirstExtraType;
}

QList<CString> SortRowsIds(const std::vector<SortRow> &rows, const CObjectsSort &sort, const SortRowComparer &compare)
{
    // The keys may call the caller's comparison, or compare values in ways not known to be consistent.
    if (std::any_of(sort.keys.begin(), sort.keys.end(), IsActiveSortKey))
        return SortRowIds(rows, compare);
    // No key takes part: the rows compare by what follows the keys alone.
    const auto after = [&compare](const SortRow &a, const SortRow &b) { return compare.CompareAfterKeys(a, b); };
    std::vector<size_t> byOrder(rows.size());
    std::iota(byOrder.begin(), byOrder.end(), size_t(0));
    std::sort(byOrder.begin(), byOrder.end(), [&](size_t a, size_t b) { return after(rows[a], rows[b]) < 0; });
    std::vector<RankedRow> ranked(rows.size());
    int rank = 0;
    for (size_t i = 0; i < byOrder.size(); ++i) {
        if (i > 0 && after(rows[byOrder[i - 1]], rows[byOrder[i]]) < 0)
            ++rank;
        ranked[byOrder[i]] = {rows[byOrder[i]].id, rank};
    }
    // Without two equal rows there is one order, the one found; only equal rows end where the Shell
    // sort's moves leave them.
    if (size_t(rank) + 1 == rows.size()) {
        QList<CString> ids;
        ids.reserve(int(rows.size()));
        for (const size_t row : byOrder)
            ids.append(rows[row].id);
        return ids;
    }
    return SortRowIds(ranked, [](const RankedRow &a, const RankedRow &b) { return a.rank - b.rank; });
}
