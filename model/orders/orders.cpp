// COrders, part 1: the list, its lazy sort and the item index.
#include "model/orders/orders.h"

#include <algorithm>
#include <numeric>
#include <vector>

// The reference points into the list, so use it before the next call that adds, removes or sorts
// orders.
COrder &COrders::GetAt(LONG position)
{
    Sort();
    return m_orders[position];
}

const COrder &COrders::Find(const CString &key)
{
    static const COrder empty;
    const LONG position = IndexOf(key);
    return position < 0 ? empty : m_orders.at(position);
}

// The binary search compares keys alone, which works because the key is the first sort criterion;
// this "<" must agree with the Compare used in Sort.
LONG COrders::IndexOf(const CString &key)
{
    Sort();
    const auto found = std::lower_bound(m_orders.cbegin(), m_orders.cend(), key,
                                        [](const COrder &order, const CString &k) { return order.key < k; });
    return found != m_orders.cend() && found->key == key ? LONG(found - m_orders.cbegin()) : -1;
}

void COrders::Add(const COrder &order)
{
    m_orders.append(order);
    m_addedKeys.insert(order.key);
    m_sorted = false;
}

void COrders::Remove(const CString &key)
{
    const LONG position = IndexOf(key);
    if (position >= 0)
        m_orders.removeAt(position);
    // Removal keeps the orders in sequence but shifts the later positions, so the item index must
    // be rebuilt.
    m_sorted = false;
}

// Does not sort first: the position counts in the list as it stands, so no Add may come between
// finding it and this call.
void COrders::RemoveAt(LONG position)
{
    m_orders.removeAt(position);
    m_sorted = false;
}

QList<COrder> COrders::TakeAll(const CString &key)
{
    QList<COrder> taken;
    // The set may still hold keys of removed orders; that costs a needless pass but loses nothing.
    if (!m_addedKeys.contains(key))
        return taken;
    // After a take the next order slides into the same position, so the index advances only past
    // orders that stay.
    for (int at = 0; at < m_orders.size();) {
        if (m_orders.at(at).key == key)
            taken.append(m_orders.takeAt(at));
        else
            ++at;
    }
    if (!taken.isEmpty())
        m_sorted = false;
    return taken;
}

void COrders::RemoveAll()
{
    m_orders.clear();
    m_addedKeys.clear();
    m_sorted = false;
}

const COrders::ItemPlace *COrders::placeOf(const CString &itemKey)
{
    Sort();
    const auto place = m_itemIndex.constFind(itemKey);
    if (place == m_itemIndex.cend() || place->orderPosition >= m_orders.size())
        return nullptr;
    const COrder &order = m_orders.at(place->orderPosition);
    if (order.key != place->orderKey || place->itemPosition >= order.items.size())
        return nullptr;
    // Points into the item index, so it holds until the next rebuild.
    return &*place;
}

COrderItem COrders::FindItem(const CString &itemKey)
{
    const ItemPlace *place = placeOf(itemKey);
    return place ? m_orders.at(place->orderPosition).items.at(place->itemPosition) : COrderItem();
}

void COrders::SetItemIdentify(const CString &itemKey, const COrderItem &item)
{
    // Writing may detach the order list, but the place lives in the index and stays valid.
    if (const ItemPlace *place = placeOf(itemKey))
        m_orders[place->orderPosition].items[place->itemPosition] = item;
}

void COrders::Sort()
{
    if (m_sorted)
        return;
    // The places are sorted, not the orders, which are then swapped into place along the cycles of
    // the permutation.
    std::vector<int> places(size_t(m_orders.size()));
    std::iota(places.begin(), places.end(), 0);
    std::sort(places.begin(), places.end(), [this](int x, int y) {
        const COrder &a = m_orders.at(x), &b = m_orders.at(y);
        if (const int byKey = a.key.Compare(b.key))
            return byKey < 0;
        if (a.GetSource() != b.GetSource())
            return a.GetSource() < b.GetSource();
        return a.customerKey < b.customerKey;
    });
    // places[k] is where the order that belongs at k stands now. For keys C, A, B it is 1, 2, 0:
    // swapping 0 with 1 gives A, C, B, then swapping 1 with 2 gives A, B, C, and the cycle closes
    // at its start. Finished places are set to their own position, so later starts skip them.
    for (int start = 0; start < int(places.size()); ++start) {
        int at = start;
        while (places[size_t(at)] != start) {
            const int from = places[size_t(at)];
            m_orders.swapItemsAt(at, from);
            places[size_t(at)] = at;
            at = from;
        }
        places[size_t(at)] = at;
    }
    m_itemIndex.clear();
    for (int o = 0; o < m_orders.size(); ++o) {
        const COrder &order = m_orders.at(o);
        // Inserting an existing item key replaces its place, so the last order in sorted sequence
        // wins.
        for (int i = 0; i < order.items.size(); ++i)
            m_itemIndex.insert(order.items.at(i).key, {order.key, o, i});
    }
    m_sorted = true;
}
