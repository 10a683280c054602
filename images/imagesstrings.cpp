#include "images/imagesstrings.h"

#include "platform/ui/strings.h"

#include <iterator>

namespace {

const ui::StringRow kStrings[] = {
#include "images/strings.inc"
};

} // namespace

void RegisterImagesStrings()
{
    // On first use, not at start-up: tests and helper processes ask for these texts with no main.
    static const bool registered = (ui::RegisterStringTable(kStrings, std::size(kStrings)), true);
    (void)registered;
}

CString ImagesString(unsigned int id)
{
    RegisterImagesStrings();
    return ui::LoadString(id);
}
