#pragma once
// What the job file store holds of a job's orders while it is open: the order list, the lazy index
// from subjects, families and folders to the order items identified with them, the identified
// look-ups, the pre-orders by set and customer with their derived locations, the named pre-order
// sets and the two key counters. The store's order and pre-order operations read and change these.
#include "model/objectid.h"
#include "model/orders/orders.h"
#include "model/orders/preordertables.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace gqv {

// Where an order item sits: its order's key and its position among that order's items. Ordered
// by order key (plain text) and then position.
struct OrderItemPlace {
    CString orderKey;
    INT32 index = 0;

    friend bool operator<(const OrderItemPlace &a, const OrderItemPlace &b)
    {
        return a.orderKey != b.orderKey ? a.orderKey < b.orderKey : a.index < b.index;
    }
};

// (set key, customer key): the empty keys are the default set and the default customer.
using PreOrderOwner = std::pair<CString, CString>;
// Customer key -> the pre-orders of that customer in one set.
using PreOrderCustomers = std::map<CString, PreOrderTablesByType, IdLess>;

struct OrdersHoldings {
    COrders orders;

    // (type, id) of what an item's target names -> the items. Stale until first used, then kept
    // current by importing and deleting orders.
    std::map<CObjectID, std::set<OrderItemPlace>, CObjectIDLess> itemIndex;
    bool itemIndexStale = true;

    // Signature -> the object an item with that identification was identified with.
    std::map<CString, CObjectID> lookups;

    // Set key -> customers -> pre-orders.
    std::map<CString, PreOrderCustomers, IdLess> preOrders;
    // Object -> the (set, customer) pairs under which it has pre-orders; derived from preOrders.
    std::map<CObjectID, std::vector<PreOrderOwner>, CObjectIDLess> locations;
    bool locationsStale = true;

    PreOrderSetNames sets;
    PreOrderIdCounters counters;

    // Empties everything, marks the derived maps stale and resets both counters.
    void Clear();

    // The pre-orders held for the pair; null when the pair holds none.
    const PreOrderTablesByType *Find(const PreOrderOwner &owner) const;
    // The pre-orders of the pair, created empty when missing.
    PreOrderTablesByType &Edit(const PreOrderOwner &owner) { return preOrders[owner.first][owner.second]; }

    // The object's pairs, rebuilding the locations first when they are stale.
    const std::vector<PreOrderOwner> &LocationsOf(const CObjectID &object);
    // Records a pair of the object while the locations are fresh.
    void AddLocation(const CObjectID &object, const PreOrderOwner &owner);
};

} // namespace gqv
