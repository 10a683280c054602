#pragma once
// The order of a sort run's rows when no key of the sort takes part: the rows then compare by their
// existence, ids and tie texts alone, a consistent order, so each row is ranked once by an
// n log n sort and the Shell sort compares the ranks. Every comparison has the outcome it has on
// the rows, so the order is the Shell sort's own, without reading collation keys at each of its
// comparisons (about n^1.5 of them).
#include "document/subjects/objectsorting.h"

// Whether the key takes part in comparisons: types 1, 2 and from 256.
bool IsActiveSortKey(const CSortKey &key);

// The ids of `rows` in the order SortRowIds(rows, compare) gives; `compare` is made for `sort`.
QList<CString> SortRowsIds(const std::vector<SortRow> &rows, const CObjectsSort &sort, const SortRowComparer &compare);
