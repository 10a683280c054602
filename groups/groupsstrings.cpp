#include "groups/groupsstrings.h"

#include "platform/ui/strings.h"

#include <iterator>

namespace {

const ui::StringRow kStrings[] = {
#include "groups/strings.inc"
};

} // namespace

void RegisterGroupsStrings()
{
    static const bool registered = (ui::RegisterStringTable(kStrings, std::size(kStrings)), true);
    (void)registered;
}

CString GroupsString(unsigned int id)
{
    RegisterGroupsStrings();
    return ui::LoadString(id);
}
