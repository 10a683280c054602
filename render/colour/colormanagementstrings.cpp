#include "render/colour/colormanagementstrings.h"

#include "platform/ui/strings.h"

#include <iterator>

namespace {

const ui::StringRow kStrings[] = {
#include "render/strings.inc"
};

} // namespace

void RegisterColorManagementStrings()
{
    static const bool registered = (ui::RegisterStringTable(kStrings, std::size(kStrings)), true);
    (void)registered;
}
