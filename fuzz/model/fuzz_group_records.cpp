// The groups list reader over arbitrary bytes: it may raise only the archive's exceptions, and the
// pages it read write again and read back with the same ids and records.
#include "fuzz/foundation/recordfuzz.h"
#include "model/groups/groupslist.h"

#include <cstdlib>

namespace {

void readOne(Archive &ar, uint8_t)
{
    CGroupsList list;
    ReadGroups(ar, list);
    const CGroupsList back = rewrite(
        list, [](Archive &a, CGroupsList &l) { ReadGroups(a, l); }, WriteGroups);
    if (back.Ids() != list.Ids())
        abort();
    for (const CString &id : list.Ids()) {
        const CGroup &group = list.GetGroup(id), &again = back.GetGroup(id);
        if (again.Key != group.Key || again.Versions.GetOrder().size() != group.Versions.GetOrder().size() ||
            again.Names.GetRowCount() != group.Names.GetRowCount() ||
            again.Images.GetCount() != group.Images.GetCount())
            abort();
    }
}

} // namespace

// The first byte is not looked at; the rest is read as groups lists until the archive raises.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return readRecordsUntilTheEnd(data, size, readOne);
}
