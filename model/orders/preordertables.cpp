/*
 * Reads, writes and regroups item lists filed under ids. Each record reader empties its target,
 * checks the schema word, takes a count and hands it to a shared entry loop; the writers go
 * through the matching loop, so a change on one side has to be made on the other. Further
 * functions move tables between the container of several object types and the map of one type, or
 * join an object's pre-orders into one list. Tables share their maps until edited, so entries are
 * changed through Edit.
 */
#include "model/orders/preordertables.h"

namespace {

// The lines of the schema checks, as the job file store reports them.
constexpr int kTableSchemaLine = 947;
constexpr int kObjectTablesSchemaLine = 987;
constexpr int kSetNamesSchemaLine = 1025;

void readSchemaVersion1(Archive &ar, int line)
{
    ar.ReadKnownSchema(1, "preorder", line);
}

// `count` ids, each followed by what `readValue` reads into the map's entry for it.
template <class Map, class ReadValue> void readIdEntries(Archive &ar, Map &map, LONG count, const ReadValue &readValue)
{
    for (; count > 0; --count) {
        CString id;
        ReadId(ar, id);
        // The entry exists before its value is read, so a failure inside readValue leaves the id
        // in the map with whatever was read by then. A repeated id hands over the entry already
        // filled, so readValue has to replace rather than add.
        readValue(map[id]);
    }
}

// The map's count, then each id followed by what `writeValue` writes of its value.
template <class Map, class WriteValue> void writeIdEntries(Archive &ar, const Map &map, const WriteValue &writeValue)
{
    ar.WriteDword(LONG(map.size()));
    for (const auto &[id, value] : map) {
        WriteId(ar, id);
        writeValue(value);
    }
}

// The entries of a table after its count: id and item list each.
void readEntries(Archive &ar, PreOrderTable::Map &map, LONG count)
{
    readIdEntries(ar, map, count, [&](PreOrderItemList &items) { ReadPreOrderItems(ar, items); });
}

void writeEntries(Archive &ar, const PreOrderTable::Map &map)
{
    writeIdEntries(ar, map, [&](const PreOrderItemList &items) { WritePreOrderItems(ar, items); });
}

} // namespace

PreOrderTable PreOrderTablesByType::Find(const CObjectID &object) const
{
    const auto found = m_tables.find(object);
    // The result shares its map with the stored table, but editing it splits the two, so a change
    // reaches the container only through Assign.
    return found == m_tables.end() ? PreOrderTable() : found->second;
}

std::vector<CObjectID> PreOrderTablesByType::Keys() const
{
    std::vector<CObjectID> keys;
    keys.reserve(m_tables.size());
    for (const auto &entry : m_tables)
        keys.push_back(entry.first);
    return keys;
}

PreOrderTable FlattenPreOrderObjectTables(const PreOrderObjectTables &tables)
{
    PreOrderTable flat;
    PreOrderTable::Map &map = flat.Edit();
    for (const auto &[objectId, table] : tables) {
        // Made before the inner loop so that an object without pre-orders still gets an entry,
        // with an empty list.
        PreOrderItemList &items = map[objectId];
        for (const auto &entry : table.Get())
            items += entry.second;
    }
    return flat;
}

void MergePreOrderTablesOfType(PreOrderTablesByType &target, DWORD type, const PreOrderObjectTables &tables)
{
    for (const auto &[objectId, table] : tables)
        target.Assign(CObjectID(type, objectId), table);
}

PreOrderObjectTables GetPreOrderTablesOfType(const PreOrderTablesByType &tables, DWORD type)
{
    PreOrderObjectTables ofType;
    for (const auto &[object, table] : tables.Get())
        if (object.type == type)
            ofType.emplace(object.id, table);
    return ofType;
}

std::map<CString, LONG> SumSelectionCopiesByKey(const PreOrderItemList &items, LONG type)
{
    std::map<CString, LONG> sums;
    for (const PreOrderItem &item : items)
        for (const PreOrderSelection &selection : item.Selections)
            if (selection.Type == type) {
                // Wraps like the 32-bit counters rather than overflowing.
                LONG &sum = sums[selection.Key];
                // A key's sum starts at 0: copies 2 and 3 give 5, while 2147483647 plus 1 gives
                // -2147483648.
                sum = LONG(DWORD(sum) + DWORD(selection.Copies));
            }
    return sums;
}

CString PreOrderIdCounters::next(LONG &counter)
{
    counter = LONG(DWORD(counter) + 1);
    return CString(QString::number(counter));
}

void ReadPreOrderTable(Archive &ar, PreOrderTable &table)
{
    // Edit splits off a shared map before the clear, so other copies of the table keep their
    // entries.
    PreOrderTable::Map &map = table.Edit();
    map.clear();
    readSchemaVersion1(ar, kTableSchemaLine);
    LONG count = 0;
    ar.ReadInt32(count);
    readEntries(ar, map, count);
}

void WritePreOrderTable(Archive &ar, const PreOrderTable &table)
{
    ar.WriteSchema(0x0100);
    writeEntries(ar, table.Get());
}

void ReadPreOrderObjectTables(Archive &ar, PreOrderObjectTables &tables)
{
    tables.clear();
    readSchemaVersion1(ar, kObjectTablesSchemaLine);
    LONG count = 0;
    ar.ReadInt32(count);
    readIdEntries(ar, tables, count, [&](PreOrderTable &table) {
        // readEntries only adds to the map, so without this a repeated object id would mix the
        // pre-orders of both occurrences.
        table = PreOrderTable();
        LONG preOrders = 0;
        ar.ReadInt32(preOrders);
        readEntries(ar, table.Edit(), preOrders);
    });
}

void WritePreOrderObjectTables(Archive &ar, const PreOrderObjectTables &tables)
{
    ar.WriteSchema(0x0100);
    writeIdEntries(ar, tables, [&](const PreOrderTable &table) { writeEntries(ar, table.Get()); });
}

void ReadPreOrderSetNames(Archive &ar, PreOrderSetNames &names)
{
    names.clear();
    readSchemaVersion1(ar, kSetNamesSchemaLine);
    LONG count = 0;
    ar.ReadInt32(count);
    readIdEntries(ar, names, count, [&](CString &name) { ar.ReadString(name); });
}

void WritePreOrderSetNames(Archive &ar, const PreOrderSetNames &names)
{
    ar.WriteSchema(0x0100);
    writeIdEntries(ar, names, [&](const CString &name) { ar.WriteString(name); });
}
