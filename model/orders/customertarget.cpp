/*
 * Maps the beginning of a customer's user name to an object type number and builds "Order#" names
 * from the same prefix, so a name made here gives 9 when orders are allowed and 0 otherwise.
 */
#include "model/orders/customertarget.h"

namespace {

const char16_t *const kOrderPrefix = u"Order#";

} // namespace

int GetTargetObjectType(const CCustomer &customer, bool ordersAllowed)
{
    const QString &name = customer.Username.qstring();
    if (name.startsWith(QLatin1String("Subject#")))
        return 2;
    if (name.startsWith(QLatin1String("Family#")))
        return 4;
    if (name.startsWith(QLatin1String("Folder#")))
        return 1;
    if (ordersAllowed && name.startsWith(QString::fromUtf16(kOrderPrefix)))
        return 9;
    return 0;
}

CString MakeCustomerUsername(const CString &number)
{
    return CString(kOrderPrefix) + number;
}
