#include "orders/ordersstrings.h"

#include "platform/ui/strings.h"

#include <iterator>

namespace {

const ui::StringRow kStrings[] = {
#include "orders/strings.inc"
};

} // namespace

CString OrdersString(unsigned int id)
{
    static const bool registered = (ui::RegisterStringTable(kStrings, std::size(kStrings)), true);
    (void)registered;
    return ui::LoadString(id);
}
