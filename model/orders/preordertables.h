#pragma once
// The pre-orders of a job file in memory and in their stored records: a table per object (pre-order
// id -> item list), the tables of all objects of one type, the pre-order set names, the tables of
// every type, their operations, and the two id counters. Older texts name these CPreOrders
// (PreOrderTable), CPreOrderTables (PreOrderTablesByType), ReadPreOrderTable and WritePreOrderTable
// of the new form (ReadPreOrderObjectTables, WritePreOrderObjectTables), ReadPreOrderTableV1 and
// WritePreOrderTableV1 of the old form (ReadPreOrderTable and WritePreOrderTable over the result
// of FlattenPreOrderObjectTables), ReadPreOrderSets and WritePreOrderSets (ReadPreOrderSetNames,
// WritePreOrderSetNames), NewPreOrderKey, NewPreOrderSetKey and SetPreOrderKeyCounters
// (NextPreOrderId, NextPreOrderSetId, SetPreOrderIdCounters).
#include "foundation/archive/archive.h"
#include "model/objectid.h"
#include "model/orders/preorderitems.h"

#include <QSharedData>
#include <QSharedDataPointer>
#include <algorithm>
#include <map>
#include <vector>

// Item lists by id, ids in IdLess order: the pre-orders of one object by pre-order id, or (after
// FlattenPreOrderObjectTables) one list per object id. Copies share the map until one changes.
class PreOrderTable {
public:
    using Map = std::map<CString, PreOrderItemList, IdLess>;

    PreOrderTable() : m_data(new Data) {}

    const Map &Get() const { return m_data->map; }
    // The map to change; gives this table its own copy first when another one shares it.
    Map &Edit() { return m_data->map; }
    bool IsEmpty() const { return m_data->map.empty(); }

    friend bool operator==(const PreOrderTable &a, const PreOrderTable &b) { return a.Get() == b.Get(); }

private:
    struct Data : QSharedData {
        Map map;
    };
    QSharedDataPointer<Data> m_data;
};

// The tables of the objects of one type, by object id.
using PreOrderObjectTables = std::map<CString, PreOrderTable, IdLess>;
// Set names by set id.
using PreOrderSetNames = std::map<CString, CString, IdLess>;

// Tables by object type (1 folder, 2 subject, 4 family), then by IdLess of the object id.
struct PreOrderObjectLess {
    bool operator()(const CObjectID &a, const CObjectID &b) const
    {
        return a.type != b.type ? a.type < b.type : IdLess()(a.id, b.id);
    }
};

class PreOrderTablesByType {
public:
    using Map = std::map<CObjectID, PreOrderTable, PreOrderObjectLess>;

    // The table of the object; an empty one when it has none.
    PreOrderTable Find(const CObjectID &object) const;
    void Assign(const CObjectID &object, const PreOrderTable &table) { m_tables[object] = table; }
    void Erase(const CObjectID &object) { m_tables.erase(object); }
    std::vector<CObjectID> Keys() const;
    const Map &Get() const { return m_tables; }

private:
    Map m_tables;
};

// One list per object: its pre-orders' lists joined in pre-order id order.
PreOrderTable FlattenPreOrderObjectTables(const PreOrderObjectTables &tables);
// Puts every object of `tables` under `type`, replacing the tables held for the same objects.
void MergePreOrderTablesOfType(PreOrderTablesByType &target, DWORD type, const PreOrderObjectTables &tables);
// The tables of the objects of one type.
PreOrderObjectTables GetPreOrderTablesOfType(const PreOrderTablesByType &tables, DWORD type);
// Selection key -> sum of the copies of the list-form selections of that type with that key.
std::map<CString, LONG> SumSelectionCopiesByKey(const PreOrderItemList &items, LONG type);

// The counters of pre-order ids and pre-order set ids of a job; the job file store sets them after
// reading a job. Each next id is the counter increased by one, as decimal text.
class PreOrderIdCounters {
public:
    CString NextPreOrderId() { return next(m_preOrders); }
    CString NextPreOrderSetId() { return next(m_sets); }
    void SetPreOrderIdCounters(LONG preOrders, LONG sets)
    {
        m_preOrders = preOrders;
        m_sets = sets;
    }
    // A set key given from outside: later set ids come after it.
    void NoteSetKey(LONG key) { m_sets = std::max(m_sets, key); }

private:
    static CString next(LONG &counter);

    LONG m_preOrders = 0;
    LONG m_sets = 0;
};

// The stored records. Each reader empties its target first and keeps what it read before a
// failure; an id met again replaces what was read for it. Ids are bare ids (ReadId, WriteId), maps
// are written in IdLess order. A short read raises Archive::EndOfFile; a schema word other than
// 0x01nn raises Archive::BadSchema ("preorder" and the reader's line: 947 table, 987 object tables,
// 1025 set names).
//
// Table: 0x0100, count, per entry its id and item list (WritePreOrderItems).
void ReadPreOrderTable(Archive &ar, PreOrderTable &table);
void WritePreOrderTable(Archive &ar, const PreOrderTable &table);
// Object tables: 0x0100, object count, per object its id, its pre-order count and per pre-order its
// id and item list.
void ReadPreOrderObjectTables(Archive &ar, PreOrderObjectTables &tables);
void WritePreOrderObjectTables(Archive &ar, const PreOrderObjectTables &tables);
// Set names: 0x0100, count, per set its id and name.
void ReadPreOrderSetNames(Archive &ar, PreOrderSetNames &names);
void WritePreOrderSetNames(Archive &ar, const PreOrderSetNames &names);
