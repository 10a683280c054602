#include "groups/groupsstrings.h"

#include "platform/ui/strings.h"

#include <iterator>

namespace {

const ui::StringRow kStrings[] = {
#include "groups/strings.inc"
};

} // namespace

CString GroupsString(unsigned int id)
{
    static const bool registered = (ui::RegisterStringTable(kStrings, std::size(kStrings)), true);
    (void)registered;
    return ui::LoadString(id);
}
