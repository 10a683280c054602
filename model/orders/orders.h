#pragma once
// The orders of a job and their stored form in the job file. The list sorts itself lazily, by key,
// then source, then customer key, the first time a read needs order or the item index; every read by
// position, key or item key sorts first, so positions refer to the sorted order. Adding or removing
// orders clears the sorted flag. Changes made through GetAt do not: a caller that changes an order's
// key or an item's key must remove the order and add it again.
#include "foundation/archive/archive.h"
#include "model/orders/order.h"

#include <QList>
#include <QMap>
#include <QSet>

class COrders {
public:
    // Empty and sorted.
    COrders() = default;

    LONG GetCount() const { return LONG(m_orders.size()); }
    // The order at a position of the sorted list, 0 <= position < GetCount().
    COrder &GetAt(LONG position);
    // The order with this key, or one shared empty order (kind -1) when there is none. Read-only,
    // so that nobody changes the shared empty order: change an order through GetAt(IndexOf(key)).
    const COrder &Find(const CString &key);
    // Position of the first order with this key in the sorted list, or -1.
    LONG IndexOf(const CString &key);
    void Add(const COrder &order);
    // Removes the order with this key, if any; clears the sorted flag either way.
    void Remove(const CString &key);
    void RemoveAt(LONG position);
    // Removes every order with this key and answers them, without sorting: nothing to do for a key
    // never added since the last RemoveAll, else one pass. Clears the sorted flag when it removes one.
    QList<COrder> TakeAll(const CString &key);
    void RemoveAll();
    // A copy of the item with this key, from the order that sorts last among those holding one;
    // a default item when no order holds it.
    COrderItem FindItem(const CString &itemKey);
    // Replaces the whole item with this key (identification included); nothing when it is absent.
    // The sorted flag stays as it is.
    void SetItemIdentify(const CString &itemKey, const COrderItem &item);
    // Sorts when needed and rebuilds the item index. The sort is not stable.
    void Sort();
    bool IsSorted() const { return m_sorted; }

private:
    friend void WriteOrders(Archive &ar, COrders &orders);
    friend int OrdersVersion(const COrders &orders);

    // Where an item lives. The order's position saves a search and its key tells when a caller has
    // changed the order since the sort.
    struct ItemPlace {
        CString orderKey;
        int orderPosition = 0;
        int itemPosition = 0;
    };
    // Sorts, and answers where the item lives, or null when it is absent or its place is stale.
    const ItemPlace *placeOf(const CString &itemKey);

    QList<COrder> m_orders;
    // Every key added since the last RemoveAll (removals leave theirs): a key outside it is absent.
    QSet<CString> m_addedKeys;
    QMap<CString, ItemPlace> m_itemIndex;
    bool m_sorted = true;
};

// The orders record of a job file. Versions 1 to 10 are read; the writer picks the lowest of 5 to 10
// that holds what the orders use (OrdersVersion), sorts the list and leaves out orders whose
// existence is 1. Below version 7 an item's images are stored once at the item (the images its
// components share, else none) and given to every component when read. Contacts are stored only
// when HasContact; the e-mail, customer, owner, offer keys and product codes and descriptions are
// not stored. A short read raises Archive::EndOfFile, a schema word other than 0x01nn or 0x0200 to
// 0x0A00, or a sub-record word other than 0x0100, Archive::BadSchema; the orders read before the
// failure stay in the list (the caller decides what survives).
void ReadOrders(Archive &ar, COrders &orders);
void WriteOrders(Archive &ar, COrders &orders);
// 10 with an existence of 2 or more; 9 with a language, a surcharge or tax-included amount, or
// surcharge or tax breakdowns; 8 with options cost or deductions; 7 with an item whose components
// do not share their images; 6 with a pre-order set; else 5. Orders of existence 1 count too.
int OrdersVersion(const COrders &orders);
