/*
 * Resets the orders held for an open job and looks up pre-orders by owner pair. The map from
 * objects to owner pairs is derived from the pre-orders on the first LocationsOf after it went
 * stale.
 */
#include "filestore/orders/ordersholdings.h"

#include <algorithm>

namespace gqv {

void OrdersHoldings::Clear()
{
    orders.RemoveAll();
    itemIndex.clear();
    itemIndexStale = true;
    lookups.clear();
    preOrders.clear();
    locations.clear();
    locationsStale = true;
    sets.clear();
    counters.SetPreOrderIdCounters(0, 0);
}

const PreOrderTablesByType *OrdersHoldings::Find(const PreOrderOwner &owner) const
{
    const auto set = preOrders.find(owner.first);
    if (set == preOrders.end())
        return nullptr;
    const auto customer = set->second.find(owner.second);
    return customer == set->second.end() ? nullptr : &customer->second;
}

const std::vector<PreOrderOwner> &OrdersHoldings::LocationsOf(const CObjectID &object)
{
    if (locationsStale) {
        locations.clear();
        for (const auto &[set, customers] : preOrders)
            for (const auto &[customer, tables] : customers)
                for (const auto &entry : tables.Get())
                    locations[entry.first].emplace_back(set, customer);
        locationsStale = false;
    }
    // The result is a reference, so an object without pre-orders needs an empty vector that
    // outlives the call.
    static const std::vector<PreOrderOwner> none;
    const auto found = locations.find(object);
    return found == locations.end() ? none : found->second;
}

void OrdersHoldings::AddLocation(const CObjectID &object, const PreOrderOwner &owner)
{
    // A stale map is rebuilt as a whole by LocationsOf, which clears it first, so a pair entered
    // now would be lost.
    if (locationsStale)
        return;
    std::vector<PreOrderOwner> &pairs = locations[object];
    if (std::find(pairs.begin(), pairs.end(), owner) == pairs.end())
        pairs.push_back(owner);
}

} // namespace gqv
