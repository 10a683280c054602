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
    static const bool registered = (ui::RegisterStringTable(kStrings, std::size(kStrings)), true);
    (void)registered;
}

CString ImagesString(unsigned int id)
{
    RegisterImagesStrings();
    return ui::LoadString(id);
}
