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
    static const bool registered = (ui::RegisterStringTable(kStrings, std::size(kStrings)), true);
    (void)registered;
}

CString OrdersString(unsigned int id)
{
    RegisterOrdersStrings();
    return ui::LoadString(id);
}
