/*
 * Stand-alone helpers without shared state that fill in order items, file orders by key and
 * classify an HTTP status.
 */
#include "document/orders/orderhelpers.h"

void SetOrderItemTexts(COrderItem &item, const CString &name, const CString &phone, const CString &email,
                       const CString &notes)
{
    item.contact = COrderItemContact{name, phone, email, notes};
}

void SetOrderItemIdentifyObject(COrderItem &item, const COrderItemIdentifiyObject &identification)
{
    // Cloned through the base reference, so callers need not name the concrete kind.
    item.identification = identification.Clone();
}

void AddOrderByKey(std::map<CString, COrder> &orders, const CString &key, const COrder &order)
{
    orders.emplace(key, order);
}

bool IsHttpSuccess(uint32_t status)
{
    return status >= 200 && status <= 299;
}
