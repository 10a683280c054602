#include "sql/sqlstrings.h"

#include "platform/ui/strings.h"

#include <iterator>

namespace {

const ui::StringRow kStrings[] = {
#include "sql/strings.inc"
};

} // namespace

CString SqlString(unsigned int id)
{
    // On first use, not at start-up: tests ask for these texts with no program start.
    static const bool registered = (ui::RegisterStringTable(kStrings, std::size(kStrings)), true);
    (void)registered;
    return ui::LoadString(id);
}
