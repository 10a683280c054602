#include "orders/ordersstrings.h"

#include "platform/ui/strings.h"

#include <iterator>

namespace {

const ui::StringRow kStrings[] = {
#include "orders/strings.inc"
};

} // namespace

void RegisterOrdersStrings()
{
    // On first use, not at start-up: tests and helper processes ask for these texts with no main.
    static const bool registered = (ui::RegisterStringTable(kStrings, std::size(kStrings)), true);
    (void)registered;
}

CString OrdersString(unsigned int id)
{
    RegisterOrdersStrings();
    return ui::LoadString(id);
}
