#include "templates/templatestrings.h"

#include "platform/ui/strings.h"

#include <iterator>

namespace {

const ui::StringRow kStrings[] = {
#include "templates/strings.inc"
};

} // namespace

CString TemplateString(UINT id)
{
    static const bool registered = (ui::RegisterStringTable(kStrings, std::size(kStrings)), true);
    (void)registered;
    return ui::LoadString(id);
}
