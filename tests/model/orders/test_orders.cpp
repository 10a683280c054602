/*
 * Exercises the order list, which sorts lazily: adding an order clears the sorted flag, and
 * reading by position sorts again. Orders go by key, then source, then customer key. Items are
 * looked up by their own key across the whole list through an index that follows the sorted order,
 * so changes to the list must not leave it pointing at old places. The tests mark orders by
 * customer key and items by number of copies to tell which one a lookup returned.
 */
#include "model/orders/orders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>

namespace {

// The source is derived from the kind: the tests below rely on kind 0 giving source 0, kinds 1 and
// 2 giving 1, and kind 3 giving 2.
COrder order(const char *key, LONG kind = 0, const char *customerKey = "")
{
    return COrder(kind, 0, key, customerKey, CObjectID());
}

COrderItem item(const char *key, LONG copies = 1)
{
    COrderItem i;
    i.key = key;
    i.copies = copies;
    return i;
}

TEST(Orders, NewListIsEmptyAndSorted)
{
    // A new list already counts as sorted, unlike one emptied by RemoveAll.
    COrders orders;
    EXPECT_EQ(orders.GetCount(), 0);
    EXPECT_TRUE(orders.IsSorted());
    // A failed Find returns a reference to one shared placeholder order, which is why two
    // different missing keys give the same address. Callers recognise it by kind -1.
    const COrder &missing = orders.Find("x");
    EXPECT_EQ(missing.kind, -1);
    EXPECT_EQ(missing.GetSource(), 0);
    EXPECT_EQ(missing.GetDestination(), 1);
    EXPECT_EQ(&orders.Find("y"), &missing);
    const COrderItem found = orders.FindItem("x");
    EXPECT_EQ(found.targetType, -1);
    EXPECT_EQ(found.identifyStatus, -1);
    EXPECT_EQ(orders.IndexOf("x"), -1);
}

TEST(Orders, KeysCompareAsText)
{
    COrders orders;
    // Text order puts "10" before "9", because '1' is less than '9', and digits before letters.
    // Case matters as well: "a" does not find "A".
    for (const char *key : {"B", "A", "10", "9"})
        orders.Add(order(key));
    EXPECT_FALSE(orders.IsSorted());
    EXPECT_EQ(orders.GetAt(0).key, "10");
    EXPECT_TRUE(orders.IsSorted());
    EXPECT_EQ(orders.GetAt(1).key, "9");
    EXPECT_EQ(orders.GetAt(2).key, "A");
    EXPECT_EQ(orders.GetAt(3).key, "B");
    EXPECT_EQ(orders.IndexOf("A"), 2);
    EXPECT_EQ(orders.IndexOf("a"), -1);
    EXPECT_EQ(orders.Find("9").key, "9");
}

TEST(Orders, EqualKeysSortBySourceThenCustomerKey)
{
    // The four K orders come out as y (source 0), b and z (source 1), a (source 2). Kind 2 lands
    // before kind 1 here, so it is the source that is compared and not the kind; b and z are then
    // settled by customer key.
    COrders orders;
    orders.Add(order("K", 3, "a")); // source 2
    orders.Add(order("K", 1, "z")); // source 1
    orders.Add(order("K", 2, "b")); // source 1
    orders.Add(order("K", 0, "y")); // source 0
    orders.Add(order("J", 4, "x"));
    EXPECT_EQ(orders.GetAt(0).key, "J");
    EXPECT_EQ(orders.GetAt(1).customerKey, "y");
    EXPECT_EQ(orders.GetAt(2).customerKey, "b");
    EXPECT_EQ(orders.GetAt(3).customerKey, "z");
    EXPECT_EQ(orders.GetAt(4).customerKey, "a");
    // The first of the equal keys.
    EXPECT_EQ(orders.IndexOf("K"), 1);
}

// A long list in shuffled order: every order lands in its place with its own items, and the item
// index finds each item in its order.
TEST(Orders, AShuffledListSortsWithItsItems)
{
    std::vector<std::string> keys;
    // 300 orders over 120 keys: k0 to k59 occur three times and k60 to k119 twice, so ties on the
    // key are common.
    for (int k = 0; k < 300; ++k)
        keys.push_back("k" + std::to_string(k % 120));
    std::shuffle(keys.begin(), keys.end(), std::mt19937(3));
    COrders orders;
    for (size_t o = 0; o < keys.size(); ++o) {
        // The position serves as customer key and item name. It is unique, so no two orders tie
        // completely, and it shows whether an item stayed with its order.
        const std::string customer = std::to_string(o);
        COrder made = order(keys[o].c_str(), LONG(o % 3), customer.c_str());
        made.items.append(item(("item " + customer).c_str()));
        orders.Add(made);
    }
    for (LONG o = 0; o < orders.GetCount(); ++o) {
        const COrder &at = orders.GetAt(o);
        SCOPED_TRACE(o);
        ASSERT_EQ(at.items.size(), 1);
        EXPECT_EQ(at.items[0].key, "item " + at.customerKey);
        EXPECT_EQ(orders.FindItem(at.items[0].key).key, at.items[0].key);
        if (o == 0)
            continue;
        const COrder &before = orders.GetAt(o - 1);
        // Strictly less, which can be demanded because the customer keys differ.
        EXPECT_TRUE(std::make_tuple(before.key, before.GetSource(), before.customerKey) <
                    std::make_tuple(at.key, at.GetSource(), at.customerKey));
    }
}

TEST(Orders, LastOrderInSortedOrderWinsAnItemKey)
{
    // B is added first but sorts last, so its I1 with 2 copies wins. If insertion order decided,
    // the result would be A's 1 copy.
    COrders orders;
    COrder b = order("B");
    b.items.append(item("I1", 2));
    COrder a = order("A");
    a.items.append(item("I0"));
    a.items.append(item("I1", 1));
    orders.Add(b);
    orders.Add(a);
    EXPECT_EQ(orders.FindItem("I1").copies, 2);
    EXPECT_EQ(orders.FindItem("I0").copies, 1);
    // A key that is not found gives a default item with 0 copies.
    EXPECT_EQ(orders.FindItem("I9").copies, 0);
}

TEST(Orders, ItemsWithAnEmptyKeyAreIndexedUnderEmpty)
{
    COrders orders;
    COrder a = order("A");
    // An empty item key is a key like others and must not be skipped when the index is built.
    a.items.append(item("", 5));
    orders.Add(a);
    EXPECT_EQ(orders.FindItem("").copies, 5);
}

TEST(Orders, AddAndRemoveClearTheSortedFlag)
{
    COrders orders;
    orders.Add(order("A"));
    orders.Add(order("B"));
    orders.Sort();
    // Remove clears the flag even when no order has the key; TakeAll leaves it alone in that case.
    orders.Remove("missing");
    EXPECT_FALSE(orders.IsSorted());
    EXPECT_EQ(orders.GetCount(), 2);
    orders.Remove("A");
    EXPECT_EQ(orders.GetCount(), 1);
    EXPECT_EQ(orders.GetAt(0).key, "B");
    orders.Add(order("C"));
    orders.RemoveAt(0);
    EXPECT_FALSE(orders.IsSorted());
    EXPECT_EQ(orders.GetAt(0).key, "C");
    orders.RemoveAll();
    EXPECT_FALSE(orders.IsSorted());
    EXPECT_EQ(orders.GetCount(), 0);
}

TEST(Orders, TakeAllRemovesEveryOrderOfTheKeyWithoutSorting)
{
    COrders orders;
    COrder first = order("K", 0, "c1");
    first.items.append(item("i1"));
    orders.Add(order("B"));
    orders.Add(first);
    orders.Add(order("A"));
    orders.Add(order("K", 2, "c2"));
    orders.Sort();
    // This lookup builds the index before the orders are taken, so the later search for i1 shows
    // that the old entry is not used.
    EXPECT_EQ(orders.FindItem("i1").key, "i1");
    EXPECT_TRUE(orders.TakeAll("none").isEmpty());
    EXPECT_TRUE(orders.IsSorted());
    const QList<COrder> taken = orders.TakeAll("K");
    ASSERT_EQ(taken.size(), 2);
    // Taken orders keep their list order: c1 has source 0 and c2 source 1.
    EXPECT_EQ(taken[0].customerKey, "c1");
    EXPECT_EQ(taken[1].customerKey, "c2");
    EXPECT_FALSE(orders.IsSorted());
    EXPECT_EQ(orders.GetCount(), 2);
    EXPECT_EQ(orders.IndexOf("K"), -1);
    EXPECT_TRUE(orders.FindItem("i1").key.IsEmpty());
    // Unsorted, the pass still finds them.
    orders.Add(order("K"));
    // The list is now A, B, K, C. Taking K leaves three orders, and C sorts to position 2.
    orders.Add(order("C"));
    EXPECT_EQ(orders.TakeAll("K").size(), 1);
    EXPECT_EQ(orders.GetAt(2).key, "C");
}

TEST(Orders, SetItemIdentifyReplacesTheWholeItem)
{
    COrders orders;
    COrder a = order("A");
    a.items.append(item("I1"));
    orders.Add(a);
    COrderItem changed = orders.FindItem("I1");
    changed.identifyStatus = 3;
    changed.identification = std::make_shared<COrderItemIdentifiyFolder>("5B", "", "", "");
    changed.cost = 7;
    orders.SetItemIdentify("I1", changed);
    // Replacing an item touches no order key, so the list stays sorted.
    EXPECT_TRUE(orders.IsSorted());
    EXPECT_EQ(orders.FindItem("I1"), changed);
    // An unknown item key changes nothing; in particular no item is added.
    orders.SetItemIdentify("I2", item("I2"));
    EXPECT_EQ(orders.GetAt(0).items.size(), 1);
}

TEST(Orders, ChangesThroughGetAtLeaveTheIndexUntilReadded)
{
    COrders orders;
    COrder a = order("A");
    a.items.append(item("I1", 4));
    orders.Add(a);
    EXPECT_EQ(orders.FindItem("I1").copies, 4);
    // The caller changed the order's key without adding it again: the stale place is not used.
    orders.GetAt(0).key = "Z";
    // The list cannot notice a key changed through the reference, so the flag stays set.
    EXPECT_TRUE(orders.IsSorted());
    EXPECT_EQ(orders.FindItem("I1").copies, 0);
    // A write through the stale index is dropped as well: the item keeps 4 copies instead of
    // getting 9.
    orders.SetItemIdentify("I1", item("I1", 9));
    EXPECT_EQ(orders.GetAt(0).items[0].copies, 4);
}

TEST(Orders, CopiesShareUntilChanged)
{
    COrders orders;
    COrder a = order("A");
    a.items.append(item("I1", 1));
    orders.Add(a);
    orders.Sort();
    COrders copy = orders;
    // Writing through the copy must detach both the order list and the item list inside it, or the
    // original would show 8 copies too.
    copy.GetAt(0).items[0].copies = 8;
    EXPECT_EQ(orders.FindItem("I1").copies, 1);
    EXPECT_EQ(copy.GetAt(0).items[0].copies, 8);
}

} // namespace
