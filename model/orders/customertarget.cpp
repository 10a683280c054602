#include "model/orders/customertarget.h"

int GetTargetObjectType(const CCustomer &customer, bool ordersAllowed)
{
    const QString &name = customer.Username.qstring();
    if (name.startsWith(QLatin1String("Subject#")))
        return 2;
    if (name.startsWith(QLatin1String("Family#")))
        return 4;
    if (name.startsWith(QLatin1String("Folder#")))
        return 1;
    if (ordersAllowed && name.startsWith(QLatin1String("Order#")))
        return 9;
    return 0;
}
