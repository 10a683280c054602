#include "details/detailsstrings.h"

#include "platform/ui/strings.h"

#include <iterator>

namespace {

const ui::StringRow kStrings[] = {
#include "details/strings.inc"
};

} // namespace

void RegisterDetailsStrings()
{
    // On first use, not at start-up: tests and helper processes ask for these texts with no main.
    static const bool registered = (ui::RegisterStringTable(kStrings, std::size(kStrings)), true);
    (void)registered;
}

CString DetailsString(unsigned int id)
{
    RegisterDetailsStrings();
    return ui::LoadString(id);
}
