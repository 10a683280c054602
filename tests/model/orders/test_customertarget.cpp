// The target type a customer's user name names.
#include "model/orders/customertarget.h"

#include <gtest/gtest.h>

namespace {

// A prefix counts only at the very start, in exact case and with its "#": "Folder#Order#1" is 1, "
// Order#1" is 0. "Order#" gives 9 only when the second argument is true, while the other prefixes
// do not depend on it.
TEST(CustomerTarget, UserNamePrefixes)
{
    struct Case {
        const char *userName;
        int withOrders;
        int withoutOrders;
    } cases[] = {
        {"Subject#123", 2, 2},    {"Family#F", 4, 4},       {"Folder#", 1, 1}, {"Order#AB12CD34", 9, 0},
        {"order#AB12CD34", 0, 0}, {"SUBJECT#1", 0, 0},      {"Subject", 0, 0}, {"", 0, 0},
        {" Order#1", 0, 0},       {"Folder#Order#1", 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.userName);
        CCustomer customer;
        customer.Username = CString(c.userName);
        EXPECT_EQ(GetTargetObjectType(customer, true), c.withOrders);
        EXPECT_EQ(GetTargetObjectType(customer, false), c.withoutOrders);
    }
}

} // namespace
