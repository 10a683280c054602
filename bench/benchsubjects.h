#pragma once
// Subjects for the job file store benchmarks of other topics: ids "subject<n>" with keys "KEY<n>",
// put straight into the store's holdings (their operations are another topic's).
#include "filestore/documentgqv.h"

#include <string>

namespace bench {

inline CString Id(const char *prefix, int n)
{
    return CString((prefix + std::to_string(n)).c_str());
}

inline void AddBareSubjects(CTheDocumentGQV &store, int subjects)
{
    auto &s = const_cast<gqv::StructureHoldings &>(store.Structure());
    for (int i = 0; i < subjects; ++i) {
        ItemRecord item;
        item.id = Id("subject", i);
        item.key = Id("KEY", i);
        s.items.Add(item);
    }
}

} // namespace bench
