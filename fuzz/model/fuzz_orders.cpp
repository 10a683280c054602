// The readers of the orders record and of the pre-order records over arbitrary bytes: they may
// raise only the archive's exceptions, and whatever they read writes again and reads back.
#include "fuzz/foundation/recordfuzz.h"
#include "model/orders/orders.h"
#include "model/orders/preordertables.h"

#include <cstdlib>

namespace {

void readOne(Archive &ar, uint8_t kind)
{
    switch (kind % 5) {
    case 0: {
        COrders orders;
        ReadOrders(ar, orders);
        // Orders of existence 1 are not written, so fewer may come back, never more.
        if (rewrite(orders, ReadOrders, WriteOrders).GetCount() > orders.GetCount())
            abort();
        break;
    }
    case 1: {
        PreOrderItemList items;
        ReadPreOrderItems(ar, items);
        if (rewrite(items, ReadPreOrderItems, WritePreOrderItems).size() != items.size())
            abort();
        break;
    }
    case 2: {
        PreOrderTable table;
        ReadPreOrderTable(ar, table);
        if (rewrite(table, ReadPreOrderTable, WritePreOrderTable).Get().size() != table.Get().size())
            abort();
        break;
    }
    case 3: {
        PreOrderObjectTables tables;
        ReadPreOrderObjectTables(ar, tables);
        if (FlattenPreOrderObjectTables(tables).Get().size() != tables.size())
            abort();
        rewrite(tables, ReadPreOrderObjectTables, WritePreOrderObjectTables);
        break;
    }
    case 4: {
        PreOrderSetNames names;
        ReadPreOrderSetNames(ar, names);
        if (rewrite(names, ReadPreOrderSetNames, WritePreOrderSetNames) != names)
            abort();
        break;
    }
    }
}

} // namespace

// The first byte chooses the reader; the rest is read with it until the archive raises.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return readRecordsUntilTheEnd(data, size, readOne);
}
