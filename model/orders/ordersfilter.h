#pragma once
// The program-wide filter of the orders window: which orders the orders lists show. The kind is the
// "OrdersFilter" option; the pre-order set is the window's choice for kind 2 and is not stored.
#include "platform/text/cstring.h"

struct COrdersFilter {
    // 0 all orders, 1 paper orders, 2 paper orders of `preOrderSet`, 3 online orders, 4 orders of
    // the Trunvel source; any other value counts as 0.
    int kind = 0;
    CString preOrderSet; // empty: the job's own set
};
