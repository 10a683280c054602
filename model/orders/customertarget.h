#pragma once
// The target of a customer's orders, named by the customer's user name: "Subject#", "Family#" or
// "Folder#" and the object's identifier, or "Order#" and the customer order number of a customer
// chosen by a scanned card.
#include "model/orders/customer.h"

// The object type the user name names by its beginning (case-sensitive, tried in this order):
// "Subject#" 2, "Family#" 4, "Folder#" 1, "Order#" 9 when `ordersAllowed`; anything else 0. The
// identifier or order number is the part of the user name after its first "#".
int GetTargetObjectType(const CCustomer &customer, bool ordersAllowed);

// The user name of the customer chosen by customer order number `number`: "Order#" and the number.
CString MakeCustomerUsername(const CString &number);
