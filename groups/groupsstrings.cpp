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
    // On first use, not at start-up: tests and helper processes ask for these texts with no main.
    static const bool registered = (ui::RegisterStringTable(kStrings, std::size(kStrings)), true);
    (void)registered;
}

CString GroupsString(unsigned int id)
{
    RegisterGroupsStrings();
    return ui::LoadString(id);
}
