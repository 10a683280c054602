#include "packs/packsstrings.h"

#include "platform/ui/strings.h"

#include <iterator>

namespace {

const ui::StringRow kStrings[] = {
#include "packs/strings.inc"
};

} // namespace

CString PacksString(UINT id)
{
    // On first use, not at start-up: tests and helper processes ask for these texts with no main.
    static const bool registered = (ui::RegisterStringTable(kStrings, std::size(kStrings)), true);
    (void)registered;
    return ui::LoadString(id);
}
