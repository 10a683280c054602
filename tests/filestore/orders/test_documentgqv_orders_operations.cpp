// The order, retouch, identification and pre-order operations of the job file store: descriptions,
// the orders filter, the order-item index, the candidate iterator, identification, retouch flags,
// pre-order sets and pre-orders with their events, prices, templates and components.
#include "tests/filestore/orders/orderstest.h"

namespace {

using namespace gqvtest;
using Names = std::vector<std::string>;

// Drives one job store through imports, identification, retouch flags and pre-orders, and checks
// both what the store answers and what it announces. Most tests fill the store with Order and Item
// values or with AddPreOrder, then walk a table of cases. The store appends its notifications to
// orderEvents.names, so tests clear that list before the step they judge. Item targets hold keys,
// while the CObjectID passed to queries holds ids, which is why keyOf and GetFolderKey appear
// beside subjectObject. Object type 2 is a subject, 1 a folder and 4 a family.
class OrderOperations : public OrdersTest {};

// Items with equal code and options merge into one group whose copies are added up, and the groups
// come out sorted, not in import order: option B with 1 copy and option A with 2 give "[P1] (A) x
// 2 / [P1] (B)". The count is left out at exactly 1, so 0 copies still prints "x 0".
TEST_F(OrderOperations, ItemsDescribeAsGroupsOfCodeAndOptions)
{
    // Maps an item's code to the text shown in brackets. Items built without a code use k1, hence
    // [P1] in the rows that name none.
    orders().codes = {{CString("k1"), CString("P1")}, {CString("k2"), CString("P2")}};
    const CString key = keyOf(ann);
    struct Case {
        const char *what;
        QList<COrderItem> items;
        const char *expected;
    };
    // Option values are taken from between matching tags and joined with "; ". The entity &comma;
    // turns back into a comma inside a value, and a tag that is never closed drops its value while
    // earlier ones stay.
    const Case cases[] = {
        {"no items", {}, ""},
        {"two alike", {Item("a", 0, key), Item("b", 0, key)}, "[P1] x 2"},
        {"options", {Item("a", 0, key, "k1", "<portrait>A</portrait><group>B</group>")}, "[P1] (A; B)"},
        {"two groups", {Item("a", 0, key, "k2", "", 3), Item("b", 0, key)}, "[P1] / [P2] x 3"},
        {"comma in a value", {Item("a", 0, key, "k1", "<x>A&comma;B</x>")}, "[P1] (A,B)"},
        {"tag never closed", {Item("a", 0, key, "k1", "<x>A</x><y>B")}, "[P1] (A)"},
        {"same code, other options",
         {Item("a", 0, key, "k1", "<x>B</x>"), Item("b", 0, key, "k1", "<x>A</x>", 2)},
         "[P1] (A) x 2 / [P1] (B)"},
        {"no copies", {Item("a", 0, key, "k1", "", 0)}, "[P1] x 0"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a key of its own, O1, O2 and so on, so an order imported for an earlier
        // row cannot add to a later description.
        const std::string orderKey = "O" + std::to_string(++n);
        store().ImportOrder(Order(orderKey.c_str(), 0, "", c.items));
        EXPECT_EQ(s(store().GetOrderDescription(CString(orderKey.c_str()))), c.expected);
    }
    // An unknown order key gives an empty text, the same answer as an order without items.
    EXPECT_EQ(store().GetOrderDescription(CString("none")), CString());
}

// Five orders differ in source, set or subject, and each carries its own product, so the expected
// text shows which were taken. D is left out even for "*" because its source is 2, and E because
// its item targets John.
TEST_F(OrderOperations, ObjectDescriptionsTakePaperAndOnlineItemsOfTheSet)
{
    orders().codes = {{CString("k1"), CString("P1")},
                      {CString("k2"), CString("P2")},
                      {CString("k3"), CString("P3")},
                      {CString("k4"), CString("P4")},
                      {CString("k5"), CString("P5")}};
    const CString key = keyOf(ann);
    store().ImportOrder(Order("A", 0, "", {Item("a1", 0, key, "k1")}));
    store().ImportOrder(Order("B", 0, "3", {Item("b1", 0, key, "k2")}));
    store().ImportOrder(Order("C", 1, "", {Item("c1", 0, key, "k3")}));
    store().ImportOrder(Order("D", 2, "", {Item("d1", 0, key, "k4")}));
    store().ImportOrder(Order("E", 0, "", {Item("e1", 0, keyOf(john), "k5")}));
    struct Case {
        const char *set;
        const char *expected;
    };
    // "*" takes all sets, while "" means the default set and not "no restriction": it leaves out
    // B, which is in set 3. The online order C has an empty set and is therefore listed with the
    // default one.
    for (const Case &c : {Case{"*", "[P1] / [P2] / [P3]"}, Case{"3", "[P2]"}, Case{"", "[P1] / [P3]"}, Case{"9", ""}}) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(s(store().GetObjectOrdersDescription(subjectObject(ann), CString(c.set))), c.expected);
    }
}

// A host whose orders window chose a filter.
class FilterHost : public FakeHost {
public:
    // Hands out the current value of the field, so a test can assign another filter between two
    // store calls and keep the same host.
    COrdersFilter GetOrdersFilter() override { return filter; }
    COrdersFilter filter;
};

// Four orders cover the pairs of source and set that the filter kinds must tell apart. N shares
// set 2 with P2 but has source 1, so it shows whether a set filter also looks at the source.
TEST_F(OrderOperations, TheOrdersFilterKeepsOrdersBySourceAndSet)
{
    FilterHost filterHost;
    store().ImportOrder(Order("P0", 0, "", {}));
    store().ImportOrder(Order("P2", 0, "2", {}));
    store().ImportOrder(Order("N", 1, "2", {}));
    store().ImportOrder(Order("T", 2, "", {}));
    struct Case {
        int kind;
        const char *set;
        IdList expected;
    };
    // Kind 0 keeps all, 1 keeps source 0 whatever the set, 2 keeps source 0 with exactly the given
    // set, 3 keeps source 1 and 4 keeps source 2. For kind 2 an empty set selects P0 alone. A kind
    // outside this range, here 7, filters nothing. Results are in key order, so N precedes P0
    // although it was imported later.
    const Case cases[] = {
        {0, "", {CString("N"), CString("P0"), CString("P2"), CString("T")}},
        {1, "", {CString("P0"), CString("P2")}},
        {2, "2", {CString("P2")}},
        {2, "", {CString("P0")}},
        {3, "", {CString("N")}},
        {4, "", {CString("T")}},
        {7, "", {CString("N"), CString("P0"), CString("P2"), CString("T")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.set);
        filterHost.filter = COrdersFilter{c.kind, CString(c.set)};
        EXPECT_EQ(store().FindPreOrderOrders(), c.expected);
    }
    EXPECT_EQ(store().GetOrderKeys(), (IdList{CString("N"), CString("P0"), CString("P2"), CString("T")}));
}

TEST_F(OrderOperations, WithoutAnOrdersWindowTheFilterIsTheOptionsChoice)
{
    store().ImportOrder(Order("P0", 0, "", {}));
    store().ImportOrder(Order("P2", 0, "2", {}));
    // The options outlive this test, so both values are saved here and put back at the end. The
    // checks between are EXPECT, which carries on after a failure; an ASSERT would return early
    // and leave the changed filter to later tests.
    const int savedFilter = GetOptions().OrdersFilter;
    const CString savedSet = GetOptions().OrdersFilterSet;
    GetOptions().OrdersFilter = 2;
    GetOptions().OrdersFilterSet = CString("2");
    EXPECT_EQ(store().FindPreOrderOrders(), IdList{CString("P2")});
    GetOptions().OrdersFilterSet = CString();
    EXPECT_EQ(store().FindPreOrderOrders(), IdList{CString("P0")});
    GetOptions().OrdersFilter = savedFilter;
    GetOptions().OrdersFilterSet = savedSet;
}

TEST_F(OrderOperations, TheItemIndexFollowsImportsAndDeletes)
{
    const CString key = keyOf(ann);
    // The family and folder items carry keys, and the queries further down ask by id. The store
    // has to translate between the two for a match.
    const CString familyKey("FAMKEY01"), folderKey = store().GetFolderKey(other);
    // Before the first question the index is stale; importing then keeps it current.
    store().ImportOrder(Order("B", 0, "", {Item("b1", 0, key), Item("b2", 4, familyKey), Item("b3", 0, key)}));
    EXPECT_EQ(orderEvents.names, (Names{"Begin", "End"}));
    EXPECT_TRUE(store().IsModified());
    // Flattens the found items to "order/item" texts, so one comparison covers which items were
    // found, the order they belong to and their sequence.
    const auto keysOf = [](const QList<OrderItemWithKey> &items) {
        std::vector<std::string> out;
        for (const OrderItemWithKey &i : items)
            out.push_back(s(i.orderKey) + "/" + s(i.item.key));
        return out;
    };
    EXPECT_EQ(keysOf(store().GetObjectOrderItems(subjectObject(ann), {}, {})), (Names{"B/b1", "B/b3"}));
    // Item a3 carries Ann's key but target type 3, so it must not be found under her: type and key
    // both have to match. The target of c1 is a key that no subject has.
    store().ImportOrder(Order("A", 1, "", {Item("a1", 0, key), Item("a2", 1, folderKey), Item("a3", 3, key)}));
    store().ImportOrder(Order("C", 2, "", {Item("c1", 0, CString("nobody"))}));
    struct Case {
        const char *what;
        CObjectID object;
        QList<INT32> sources, destinations;
        Names expected;
    };
    // An empty source or destination list does not restrict the search. Items are listed by order
    // key, so A/a1 comes before B/b1 although B was imported first. An item whose key finds no
    // subject is filed under type 2 with an empty id, which is how C/c1 can still be reached.
    const Case cases[] = {
        {"subject", subjectObject(ann), {}, {}, {"A/a1", "B/b1", "B/b3"}},
        {"paper only", subjectObject(ann), {0}, {}, {"B/b1", "B/b3"}},
        {"destination 2", subjectObject(ann), {}, {2}, {}},
        {"family", CObjectID(4, family), {}, {}, {"B/b2"}},
        {"folder", CObjectID(1, other), {}, {}, {"A/a2"}},
        {"a key that finds nothing", CObjectID(2, CString()), {}, {}, {"C/c1"}},
        {"another subject", subjectObject(john), {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keysOf(store().GetObjectOrderItems(c.object, c.sources, c.destinations)), c.expected);
    }
    orderEvents.names.clear();
    // Deleting has to take B's items out of the index as well, for the subject and for the family,
    // and it is bracketed by one Begin and End just as an import is.
    store().DeleteOrder(CString("B"));
    EXPECT_EQ(orderEvents.names, (Names{"Begin", "End"}));
    EXPECT_EQ(keysOf(store().GetObjectOrderItems(subjectObject(ann), {}, {})), Names{"A/a1"});
    EXPECT_TRUE(store().GetObjectOrderItems(CObjectID(4, family), {}, {}).isEmpty());
    // Deleting an unknown key leaves the other orders alone. Looking one up returns a placeholder
    // of kind -1 and does not fail.
    store().DeleteOrder(CString("none"));
    EXPECT_EQ(store().GetOrderKeys(), (IdList{CString("A"), CString("C")}));
    EXPECT_EQ(store().GetOrder(CString("none")).kind, -1);
    // Despite its name the call returns the whole item, found by item key across the orders. An
    // unknown item key gives an item with an empty key.
    EXPECT_EQ(store().GetOrderItemOrderKey(CString("a2")).targetKey, folderKey);
    EXPECT_TRUE(store().GetOrderItemOrderKey(CString("zz")).key.IsEmpty());
}

// An order downloaded again (stored, but its acknowledgement lost) is held once, as sent last.
TEST_F(OrderOperations, ImportingAKeyTheJobHoldsReplacesThatOrderAndItsIndex)
{
    const CString key = keyOf(ann);
    const auto itemsOf = [this](const CObjectID &object) {
        Names out;
        for (const OrderItemWithKey &i : store().GetObjectOrderItems(object, {}, {}))
            out.push_back(s(i.orderKey) + "/" + s(i.item.key));
        return out;
    };
    // The stale pass has to come first, because the itemsOf calls in it build the index. The
    // second pass then imports with the index in place, where the old entries must be taken out
    // one by one or rebuilt.
    for (const bool indexBuilt : {false, true}) {
        SCOPED_TRACE(indexBuilt ? "item index built" : "item index stale");
        store().ImportOrder(Order("R", 1, "", {Item("r1", 0, key), Item("r2", 0, key)}));
        if (indexBuilt) {
            EXPECT_EQ(itemsOf(subjectObject(ann)), (Names{"R/r1", "R/r2"}));
        }
        // The second R moves from Ann to John and renames its item, so anything left of the first
        // shows up: a second order key, an item under Ann, or r1 still found by its key.
        store().ImportOrder(Order("R", 1, "", {Item("r3", 0, keyOf(john))}));
        EXPECT_EQ(store().GetOrderKeys(), IdList{CString("R")});
        EXPECT_EQ(store().GetOrder(CString("R")).items.size(), 1);
        EXPECT_TRUE(itemsOf(subjectObject(ann)).empty());
        EXPECT_EQ(itemsOf(subjectObject(john)), Names{"R/r3"});
        EXPECT_TRUE(store().GetOrderItemOrderKey(CString("r1")).key.IsEmpty());
        // Empties the job so that the next pass starts without R.
        store().DeleteOrder(CString("R"));
    }
    // Another key is added beside it.
    store().ImportOrder(Order("R", 1, "", {Item("r1", 0, key)}));
    store().ImportOrder(Order("S", 1, "", {Item("s1", 0, key)}));
    EXPECT_EQ(store().GetOrderKeys(), (IdList{CString("R"), CString("S")}));
    EXPECT_EQ(itemsOf(subjectObject(ann)), (Names{"R/r1", "S/s1"}));
}

// Matching ignores case but sorting does not: "SMYTHE" comes before "Smith" because capital M
// sorts below small i, whereas a sort without case would put Smith first.
TEST_F(OrderOperations, CandidatesMatchThePrefixesWithoutCaseSortedByTextThenId)
{
    const CString smythe = subject("SMYTHE", "Joan", "X7");
    struct Case {
        const char *what;
        COrderItemIdentifiySubject search;
        std::vector<std::string> expected;
    };
    const std::string a = s(ann), j = s(john), m = s(sam), y = s(smythe);
    // The search fields are last name, first name, id text, folder and an extra text. Filled
    // fields must all match as prefixes, so "sm" with "jo" drops Ann. The extra text never narrows
    // the result, but it makes the search count as filled, and alone it lists every subject.
    const Case cases[] = {
        {"last and first name",
         {CString("sm"), CString("jo"), CString(), CString(), CString()},
         {"SMYTHE, Joan (X7) [Home]=" + y, "Smith, John (J1) [Home]=" + j}},
        {"id text", {CString(), CString(), CString("a"), CString(), CString()}, {"Smith, Ann (A1) [Home]=" + a}},
        {"folder",
         {CString(), CString(), CString(), CString("HOM"), CString("x")},
         {"Jones, Sam (S1) [Home]=" + m, "SMYTHE, Joan (X7) [Home]=" + y, "Smith, Ann (A1) [Home]=" + a,
          "Smith, John (J1) [Home]=" + j}},
        {"no subject", {CString("Q"), CString(), CString(), CString(), CString()}, {}},
        {"only the extra text: every subject",
         {CString(), CString(), CString(), CString(), CString("x")},
         {"Jones, Sam (S1) [Home]=" + m, "SMYTHE, Joan (X7) [Home]=" + y, "Smith, Ann (A1) [Home]=" + a,
          "Smith, John (J1) [Home]=" + j}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<COrderItemIdentifyIterator> it = store().FindIdentifyCandidates(c.search);
        // A search that matches nobody, like "Q", still returns an iterator, one whose first Next
        // is false. A null pointer is kept for searches that cannot be run at all.
        ASSERT_TRUE(it);
        std::vector<std::string> found;
        while (it->Next()) {
            EXPECT_EQ(it->GetObjectID().type, 2u);
            found.push_back(s(it->GetText()) + "=" + s(it->GetObjectID().id));
        }
        EXPECT_EQ(found, c.expected);
    }
    // A subject search with all five fields empty gives no iterator, and neither do the family and
    // folder searches, even with a name filled in.
    EXPECT_FALSE(store().FindIdentifyCandidates(
        COrderItemIdentifiySubject(CString(), CString(), CString(), CString(), CString())));
    EXPECT_FALSE(store().FindIdentifyCandidates(
        COrderItemIdentifiyFamily(CString("F"), CString(), CString(), CString(), CString())));
    EXPECT_FALSE(
        store().FindIdentifyCandidates(COrderItemIdentifiyFolder(CString("F"), CString(), CString(), CString())));
    // The "none" search differs from those: it gives a real iterator that is empty and whose
    // object has type 0.
    std::unique_ptr<COrderItemIdentifyIterator> none =
        store().FindIdentifyCandidates(COrderItemIdentifiyNone::Instance());
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->Next());
    EXPECT_EQ(none->GetObjectID().type, 0u);
}

TEST_F(OrderOperations, EqualDisplayTextsAreOrderedByIdNumericIdsFirst)
{
    // The four subjects share name and id text, so their display texts are equal and the id alone
    // decides. Numeric ids compare as numbers, which puts 9 before 10, and they come before the
    // ids that are words.
    for (const char *id : {"b", "10", "9", "a"})
        subject("Twin", "Tess", "T", CString(id));
    std::unique_ptr<COrderItemIdentifyIterator> it = store().FindIdentifyCandidates(
        COrderItemIdentifiySubject(CString("twin"), CString(), CString(), CString(), CString()));
    ASSERT_TRUE(it);
    std::vector<std::string> ids;
    while (it->Next())
        ids.push_back(s(it->GetObjectID().id));
    EXPECT_EQ(ids, (std::vector<std::string>{"9", "10", "a", "b"}));
}

TEST_F(OrderOperations, IdentifyingAnItemPointsItsTargetAtTheObject)
{
    // Target type -1 with an empty key marks an item nobody has identified yet, so it is listed
    // under no subject.
    store().ImportOrder(Order("O", 1, "", {Item("i1", -1, CString()), Item("i2", -1, CString())}));
    EXPECT_TRUE(store().GetObjectOrderItems(subjectObject(ann), {}, {}).isEmpty());
    struct Case {
        const char *what;
        CObjectID object;
        LONG targetType;
        CString targetKey;
    };
    // Object types and item target types are numbered differently: 2 becomes 0, 8 becomes 3 and 0
    // becomes -1, while 1 and 4 stay. The last row takes the identification back, returning the
    // item to its unidentified state.
    const Case cases[] = {
        {"subject", subjectObject(ann), 0, keyOf(ann)},
        {"family", CObjectID(4, family), 4, CString("FAMKEY01")},
        {"folder", CObjectID(1, other), 1, store().GetFolderKey(other)},
        {"the job", CObjectID(8, CString()), 3, store().GetJobKey()},
        {"nothing", CObjectID(0, CString()), -1, CString()},
    };
    // The rows run on the same item i1, so each one also has to move it away from the previous
    // target. The event names the order, the item, the status and the object, in that order.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        orderEvents.names.clear();
        store().IdentifyOrderItem(CString("i1"), 5, c.object);
        EXPECT_EQ(orderEvents.names,
                  Names{"OrderItemIdentified:O:i1:5:" + std::to_string(c.object.type) + ":" + s(c.object.id)});
        const COrderItem item = store().GetOrderItemOrderKey(CString("i1"));
        EXPECT_EQ(item.targetType, c.targetType);
        EXPECT_EQ(item.targetKey, c.targetKey);
        EXPECT_EQ(item.identifyStatus, 5);
        // The index is asked only for subject, family and folder. Finding exactly one item shows
        // that i1 was filed anew and that i2, still unidentified, was not pulled along.
        if (c.object.type == 2 || c.object.type == 4 || c.object.type == 1) {
            const QList<OrderItemWithKey> found = store().GetObjectOrderItems(c.object, {}, {});
            ASSERT_EQ(found.size(), 1);
            EXPECT_EQ(found[0].item.key, CString("i1"));
        }
    }
    orderEvents.names.clear();
    // An unknown item still raises the event, with an empty order key between the colons, and
    // changes no stored item.
    store().IdentifyOrderItem(CString("none"), 1, subjectObject(ann));
    EXPECT_EQ(orderEvents.names, Names{"OrderItemIdentified::none:1:2:" + s(ann)});
    EXPECT_EQ(store().GetOrderItemOrderKey(CString("i2")).targetType, -1);

    store().AddIdentifiedLookup(CString("sig"), subjectObject(ann));
    // A second entry under the same signature replaces the first, so John wins over Ann.
    store().AddIdentifiedLookup(CString("sig"), subjectObject(john));
    EXPECT_EQ(store().GetIdentifiedLookups(), (std::map<CString, CObjectID>{{CString("sig"), subjectObject(john)}}));
}

TEST_F(OrderOperations, RetouchIsAFlagOnEachSubject)
{
    // John is flagged before Ann so that the list below can show it is sorted by id and not by the
    // time of flagging.
    store().SetRetouchPending(subjectObject(john), true);
    EXPECT_EQ(orderEvents.names, (Names{"ObjectRetouchChange:2:" + s(john), "ChangeItem:" + s(john), "Item"}));
    EXPECT_TRUE(store().IsModified());
    store().SetRetouchPending(subjectObject(ann), true);
    EXPECT_TRUE(store().IsRetouchPending(subjectObject(ann)));
    EXPECT_FALSE(store().IsRetouchPending(subjectObject(sam)));
    EXPECT_FALSE(store().IsRetouchPending(subjectObject(CString("nobody"))));
    std::vector<std::string> listed;
    // The requests are made up from the flags: they have a target but no key and no lock holder.
    for (const auto &[job, request] : store().GetRetouchList(0xFF)) {
        EXPECT_EQ(request.target.type, 2u);
        EXPECT_TRUE(request.key.IsEmpty());
        EXPECT_TRUE(request.lockedBy.IsEmpty());
        listed.push_back(s(request.target.id));
    }
    // The target names the subject by its id, as every other object reference does.
    const std::vector<std::string> byId =
        IdLess()(ann, john) ? std::vector<std::string>{s(ann), s(john)} : std::vector<std::string>{s(john), s(ann)};
    EXPECT_EQ(listed, byId);
    // No listed request has the key "r", yet locking answers with a code and releasing answers
    // true, so callers can go through the lock steps without a stored request.
    EXPECT_EQ(store().LockRetouch(CString("r"), CString("me"), true), CString("{code}"));
    EXPECT_TRUE(store().ReleaseRetouch(CString("r"), CString("{code}"), false));

    orderEvents.names.clear();
    // Asking about an unknown subject just answers false, but setting its flag throws, and it does
    // so before any event is raised.
    EXPECT_THROW(store().SetRetouchPending(subjectObject(CString("nobody")), true), CMyException);
    EXPECT_TRUE(orderEvents.names.empty());
    store().SetRetouchPending(subjectObject(ann), false);
    EXPECT_EQ(store().GetRetouchList(0).size(), 1);
}

TEST_F(OrderOperations, SetKeysGrowAndSetOperationsRaiseTheirEvents)
{
    // Set keys are numbers handed out as text, starting at 1. The default set has the empty key
    // and is not listed, even when it holds a pre-order.
    EXPECT_EQ(store().AddPreOrderSet(CString("First")), CString("1"));
    EXPECT_EQ(store().AddPreOrderSet(CString("Second")), CString("2"));
    EXPECT_EQ(store().GetPreOrderSetName(CString("7")), CString());
    EXPECT_EQ(store().GetPreOrderSets(), (IdList{CString("1"), CString("2")}));
    store().AddPreOrder(subjectObject(ann), {Entry("P")}, CString(), CString());
    EXPECT_EQ(store().GetPreOrderSets(), (IdList{CString("1"), CString("2")}));
    struct Case {
        const char *what;
        std::function<void(CTheDocumentGQV &)> change;
        Names expected;
        IdList sets;
    };
    // The rows build on one another and must stay in this sequence. Renaming the unknown key 5
    // creates it and lifts the counter, so after its deletion the next key is 6, not a reused 5.
    // Creating 4 does not lower the counter, so the next is 7. In a move the first argument is the
    // target and the second the source, which disappears: 2 goes into 6.
    const Case cases[] = {
        {"rename",
         [](CTheDocumentGQV &st) { st.RenamePreOrderSet(CString("1"), CString("Uno")); },
         {"RenameOrderSet:1"},
         {CString("1"), CString("2")}},
        {"rename a new key",
         [](CTheDocumentGQV &st) { st.RenamePreOrderSet(CString("5"), CString("Five")); },
         {"RenameOrderSet:5"},
         {CString("1"), CString("2"), CString("5")}},
        {"delete",
         [](CTheDocumentGQV &st) { st.DeletePreOrderSet(CString("5")); },
         {"RemoveOrderSet:5"},
         {CString("1"), CString("2")}},
        {"add after the highest, named by a rename, was deleted",
         [](CTheDocumentGQV &st) { st.AddPreOrderSet(CString("Third")); },
         {"AddOrderSet:6"},
         {CString("1"), CString("2"), CString("6")}},
        {"rename a new key below the counter",
         [](CTheDocumentGQV &st) { st.RenamePreOrderSet(CString("4"), CString("Four")); },
         {"RenameOrderSet:4"},
         {CString("1"), CString("2"), CString("4"), CString("6")}},
        {"add after it",
         [](CTheDocumentGQV &st) { st.AddPreOrderSet(CString("Fourth")); },
         {"AddOrderSet:7"},
         {CString("1"), CString("2"), CString("4"), CString("6"), CString("7")}},
        {"move",
         [](CTheDocumentGQV &st) { st.MovePreOrdersToSet(CString("6"), CString("2")); },
         {"MoveOrderSet:6:2"},
         {CString("1"), CString("4"), CString("6"), CString("7")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Saving before each change means the modified flag checked afterwards comes from that
        // change and not from an earlier row.
        ASSERT_TRUE(store().SaveJob());
        orderEvents.names.clear();
        c.change(store());
        EXPECT_EQ(orderEvents.names, c.expected);
        EXPECT_TRUE(store().IsModified());
        EXPECT_EQ(store().GetPreOrderSets(), c.sets);
    }
    EXPECT_EQ(store().GetPreOrderSetName(CString("1")), CString("Uno"));
}

TEST_F(OrderOperations, DeletingOrMovingASetKeepsOrMovesItsPreOrders)
{
    // These become sets 1 and 2. Set two gets Ann's pre-orders for c1 and c2 and one of a folder,
    // and set three another of Ann's for c1, so the later move meets a customer already present in
    // the target.
    const CString two = store().AddPreOrderSet(CString("Two")), three = store().AddPreOrderSet(CString("Three"));
    store().AddPreOrder(subjectObject(ann), {Entry("A")}, CString("c1"), two);
    store().AddPreOrder(subjectObject(ann), {Entry("B")}, CString("c2"), two);
    store().AddPreOrder(subjectObject(ann), {Entry("C")}, CString("c1"), three);
    store().AddPreOrder(CObjectID(1, home), {Entry("F")}, CString(), two);
    EXPECT_EQ(store().GetPreOrderObjects(two), (QList<CObjectID>{CObjectID(1, home), subjectObject(ann)}));

    // Deleting removes the set from the list but not its pre-orders. The owners are pairs of set
    // and customer, here two/c1, two/c2 and three/c1, which makes three.
    store().DeletePreOrderSet(two);
    const PreOrderOwners owners = store().GetPreOrderOwners(subjectObject(ann));
    ASSERT_EQ(owners.size(), 3u);
    EXPECT_EQ(owners.count({two, CString("c2")}), 1u);
    EXPECT_TRUE(store().HasPreOrders(subjectObject(ann), two));

    // The source may already have been deleted as a set; its pre-orders are still found and moved.
    // Afterwards the pairs are three/c1 and three/c2, so the owner count falls from 3 to 2.
    store().MovePreOrdersToSet(three, two);
    // Ann's pre-order for c1 in the target set stays beside the one moved there.
    const CPreOrders joined = store().GetPreOrders(subjectObject(ann), CString("c1"), three);
    std::vector<QList<PreOrderItem>> entries;
    for (const auto &[key, items] : joined)
        entries.push_back(items);
    EXPECT_EQ(entries, (std::vector<QList<PreOrderItem>>{{Entry("A")}, {Entry("C")}}));
    EXPECT_EQ(store().GetPreOrders(subjectObject(ann), CString("c2"), three).size(), 1u);
    EXPECT_TRUE(store().HasPreOrders(CObjectID(1, home), three));
    EXPECT_EQ(store().GetPreOrderSets(), IdList{three});
    // Moved, not copied: the source set holds none.
    EXPECT_TRUE(store().GetPreOrderObjects(two).isEmpty());
    EXPECT_FALSE(store().HasPreOrders(subjectObject(ann), two));
    EXPECT_EQ(store().GetPreOrderOwners(subjectObject(ann)).size(), 2u);
}

TEST_F(OrderOperations, PreOrdersAreAddedReplacedUpdatedAndQueried)
{
    const CObjectID a = subjectObject(ann);
    const CString set = store().AddPreOrderSet(CString("S"));
    orderEvents.names.clear();
    // Pre-order keys come from one counter across sets and customers, separate from that of the
    // sets: the set above took 1 and the first pre-order is 1 too. Two adds with the same set and
    // customer stay side by side.
    const CString k1 = store().AddPreOrder(a, {Entry("P1")}, CString(), CString());
    const CString k2 = store().AddPreOrder(a, {Entry("P2")}, CString(), CString());
    const CString k3 = store().AddPreOrder(a, {Entry("P3")}, CString("cust"), set);
    EXPECT_EQ((std::vector<CString>{k1, k2, k3}), (std::vector<CString>{CString("1"), CString("2"), CString("3")}));
    EXPECT_EQ(orderEvents.names, (Names{"ObjectOrderChange:2:" + s(ann) + ":", "ObjectOrderChange:2:" + s(ann) + ":",
                                        "ObjectOrderChange:2:" + s(ann) + ":" + s(set)}));
    EXPECT_EQ(store().GetPreOrders(a, CString(), CString()).size(), 2u);

    struct Has {
        const char *set;
        bool expected;
    };
    // An empty set asks for the default one and "*" for any. The customer plays no part, since set
    // 1 answers true though its pre-order belongs to "cust".
    for (const Has &h : {Has{"", true}, Has{"1", true}, Has{"*", true}, Has{"9", false}}) {
        SCOPED_TRACE(h.set);
        EXPECT_EQ(store().HasPreOrders(a, CString(h.set)), h.expected);
    }
    EXPECT_FALSE(store().HasPreOrders(subjectObject(john), CString("*")));

    // Updating searches the default set and customer only.
    orderEvents.names.clear();
    // k3 lies in another set under a customer and 99 does not exist. Both updates pass without
    // effect, event or error, so a caller learns nothing from the call itself.
    store().UpdatePreOrder(k3, {Entry("X")});
    store().UpdatePreOrder(CString("99"), {Entry("X")});
    EXPECT_TRUE(orderEvents.names.empty());
    EXPECT_EQ(store().GetPreOrders(a, CString("cust"), set).at(k3), (QList<PreOrderItem>{Entry("P3")}));
    store().UpdatePreOrder(k2, {Entry("Q", 2)});
    EXPECT_EQ(orderEvents.names, Names{"ObjectOrderChange:2:" + s(ann) + ":"});
    EXPECT_EQ(store().GetPreOrders(a, CString(), CString()).at(k2), (QList<PreOrderItem>{Entry("Q", 2)}));

    // Setting replaces what the same set and customer held, so k1 and k2 give way to the new
    // entry. It takes the fresh key 4 and leaves k3 alone, which is why two owners remain.
    const CString k4 = store().SetPreOrder(a, {Entry("R")}, CString(), CString());
    EXPECT_EQ(k4, CString("4"));
    const CPreOrders replaced = store().GetPreOrders(a, CString(), CString());
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced.begin()->first, k4);
    EXPECT_EQ(store().GetPreOrderOwners(a).size(), 2u);

    EXPECT_TRUE(store().ValidatePreOrderEntries({}));
    EXPECT_FALSE(store().CountUnprocessedPreOrders(CString()));
    EXPECT_TRUE(store().SupportsPreOrders());
}

TEST_F(OrderOperations, DeletingPreOrdersRemovesTheOrdersMadeFromThem)
{
    const CObjectID a = subjectObject(ann);
    const CString set = store().AddPreOrderSet(CString("S"));
    store().AddPreOrder(a, {Entry("P")}, CString("c1"), set);
    store().AddPreOrder(a, {Entry("P")}, CString("c2"), set);
    store().AddPreOrder(a, {Entry("D")}, CString(), CString());
    // Builds a paper order whose customer field ties it to the object. Its item targets "x", which
    // no subject has, so all five items can be counted under type 2 with an empty id.
    const auto madeFor = [](const char *key, const char *orderSet, const CObjectID &object) {
        COrder order = Order(key, 0, orderSet, {Item((std::string(key) + "i").c_str(), 0, CString("x"))});
        order.customer = object;
        return order;
    };
    store().ImportOrder(madeFor("O1", "1", a));
    store().ImportOrder(madeFor("O2", "1", a));
    store().ImportOrder(madeFor("O3", "", a));
    store().ImportOrder(madeFor("O4", "1", subjectObject(john)));
    // Has Ann's id but type 4, so it must survive: a customer is matched by type and id together.
    store().ImportOrder(madeFor("O5", "1", CObjectID(4, ann)));
    EXPECT_EQ(store().GetObjectOrderItems(CObjectID(2, CString()), {}, {}).size(), 5);
    orderEvents.names.clear();
    // Takes the pre-orders of both customers in the set and the orders made from them. O1 and O2
    // are deleted one at a time, hence two Begin and End pairs, followed by a single change event
    // for the object. O3 stays for its set, O4 and O5 for their customer.
    store().DeletePreOrders(a, set);
    EXPECT_EQ(orderEvents.names, (Names{"Begin", "End", "Begin", "End", "ObjectOrderChange:2:" + s(ann) + ":1"}));
    EXPECT_EQ(store().GetOrderKeys(), (IdList{CString("O3"), CString("O4"), CString("O5")}));
    EXPECT_EQ(store().GetObjectOrderItems(CObjectID(2, CString()), {}, {}).size(), 3);
    EXPECT_FALSE(store().HasPreOrders(a, set));
    EXPECT_TRUE(store().HasPreOrders(a, CString()));
    EXPECT_TRUE(store().GetPreOrders(a, CString("c1"), set).empty());

    orderEvents.names.clear();
    ASSERT_TRUE(store().SaveJob());
    // With nothing to delete, the change event is still raised and the job still counts as
    // modified.
    store().DeletePreOrders(a, CString("none"));
    EXPECT_EQ(orderEvents.names, Names{"ObjectOrderChange:2:" + s(ann) + ":none"});
    EXPECT_TRUE(store().IsModified());
}

TEST_F(OrderOperations, PricesAddPackagesAndComponentsOfTheChosenSets)
{
    CPackages &packages = orders().packages;
    // Amounts are whole units and ten-thousandths, so (2, 5000) is 2.5 and a price of 10 reads
    // back as 100000.
    packages.AddPackage(CString("PK"), CString("Package"), COleCurrency(10, 0));
    packages.AddProduct(CString("PR"), COleCurrency(2, 5000));
    packages.SetDefaultPrice(COleCurrency(3, 0));
    packages.SetDefaultProductPrice(COleCurrency(4, 0));
    const CObjectID a = subjectObject(ann);
    const CString set = store().AddPreOrderSet(CString("S"));
    using Sel = PreOrderSelection;
    // "pk" finds the package PK regardless of case. UNKNOWN adds nothing, not even the default
    // price, so the default set costs 10.
    store().AddPreOrder(a, {Entry("pk"), Entry("UNKNOWN")}, CString(), CString());
    // The entry has no package and is priced by its selections. "PR%1%2" is looked up as PR, at
    // 2.5 for each of 2. The composite takes the default price 3, and the group the default
    // product price 4 for each of 3. The unknown portrait and the kind 7 add nothing.
    store().AddPreOrder(
        a,
        {Entry("", 1,
               {Sel{Sel::Portrait, CString("PR%1%2"), 2}, Sel{Sel::Composite, CString("c"), 1},
                Sel{Sel::Group, CString("g"), 3}, Sel{Sel::Portrait, CString("NONE"), 1}, Sel{7, CString("x"), 1}})},
        CString("c1"), set);
    store().AddPreOrder(a, {Entry("PK")}, CString("c2"), set);
    struct Case {
        const char *set;
        LONGLONG tenThousandths;
    };
    // Default set: 10; set S: 2.5 x 2 + 3 + 4 x 3 = 20 and 10.
    for (const Case &c : {Case{"", 100000}, Case{"1", 300000}, Case{"*", 400000}, Case{"9", 0}}) {
        SCOPED_TRACE(c.set);
        const COleCurrency price = store().GetPreOrderPrice(a, CString(c.set));
        // A set without pre-orders gives a valid price of zero, not a null one.
        EXPECT_TRUE(price.IsValid());
        EXPECT_EQ(price.GetInt64(), c.tenThousandths);
    }
    // Without a default price the composite's 3 falls away and the rest stands: 5 + 12 + 10 = 27.
    packages.SetDefaultPrice(COleCurrency::Null());
    EXPECT_EQ(store().GetPreOrderPrice(a, CString("1")).GetInt64(), 270000);
}

TEST_F(OrderOperations, TemplatesAndComponentsFoldEveryPreOrderOfTheObject)
{
    const CObjectID a = subjectObject(ann);
    using Sel = PreOrderSelection;
    store().AddPreOrder(a,
                        {Entry("", 1, {Sel{Sel::Composite, CString("Cls%v1"), 2}, Sel{Sel::Group, CString("G"), 1}})},
                        CString(), CString());
    store().AddPreOrder(a, {Entry("", 1, {Sel{Sel::Composite, CString("cls%V1"), 3}})}, CString("c"),
                        store().AddPreOrderSet(CString("S")));
    // Here the composite is named through the entry's options, so its count is the 4 copies of the
    // entry and not the number of a selection.
    PreOrderItem options = Entry("PK", 4);
    options.Options[CString("composite")][CString("subtype")] = CString("Cls");
    store().AddPreOrder(a, {options}, CString(), CString());
    // Templates keep values apart by case, so Cls%v1 and cls%V1 have separate counts. The group G
    // is left out because another kind was asked for.
    EXPECT_EQ(store().GetOrderItemTemplates(a, Sel::Composite),
              (std::map<CString, int>{{CString("Cls"), 4}, {CString("Cls%v1"), 2}, {CString("cls%V1"), 3}}));
    // Values equal but for case are one, under the spelling met first.
    std::map<std::string, int> folded;
    // Components add up across case, 2 + 3 = 5 for cls%v1. The "%v1" stays part of the value and
    // the one version has an empty name. Lowering the case here keeps the check independent of
    // which spelling was met first.
    for (const auto &[value, versions] : store().GetOrderItemComponents(a, Sel::Composite)) {
        ASSERT_EQ(versions.size(), 1u);
        folded[value.qstring().toLower().toStdString()] = versions.at(CString());
    }
    EXPECT_EQ(folded, (std::map<std::string, int>{{"cls", 4}, {"cls%v1", 5}}));
    EXPECT_TRUE(store().GetOrderItemTemplates(subjectObject(john), Sel::Composite).empty());
}

} // namespace
