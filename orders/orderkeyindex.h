#pragma once
// OrderKeyIndex: the rows of the orders by order key, ordered without regard to case, for the finds
// by the beginning of a key. Keys that differ only in case are kept apart.
#include "model/joblist.h"
#include "platform/text/cstring.h"

#include <map>
#include <vector>

class OrderKeyIndex {
public:
    void Clear() { m_rows.clear(); }
    void Add(const CString &orderKey, int row) { m_rows.emplace(orderKey, row); }
    // The rows of every key that begins with `text`, compared exactly, in ascending order. The walk
    // starts at the first key not less than `text` without regard to case and covers every key whose
    // first characters match it without regard to case.
    std::vector<int> FindPrefix(const CString &text) const;

private:
    std::multimap<CString, int, NoCaseLess> m_rows;
};
