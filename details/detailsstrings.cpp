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
    static const bool registered = (ui::RegisterStringTable(kStrings, std::size(kStrings)), true);
    (void)registered;
}

CString DetailsString(unsigned int id)
{
    RegisterDetailsStrings();
    return ui::LoadString(id);
}
