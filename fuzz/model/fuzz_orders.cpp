// The readers of the orders record and of the pre-order records over arbitrary bytes: they may
// raise only the archive's exceptions, and whatever they read writes again and reads back.
#include "model/orders/orders.h"
#include "model/orders/preordertables.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Writes what was read and reads it again: neither may fail.
template <class T, class Read, class Write> T rewrite(T value, Read read, Write write)
{
    ArchiveMemory out(4000);
    write(out, value);
    out.Seek(0, STREAM_SEEK_SET);
    T back;
    read(out, back);
    return back;
}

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
    if (size == 0 || size > 0xFFFFFFFF)
        return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    try {
        for (;;)
            readOne(ar, data[0]);
    } catch (const Archive::Exception &) {
    }
    return 0;
}
