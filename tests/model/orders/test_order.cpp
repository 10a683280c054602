/*
 * Checks the order types in memory, without any archive: the kind codes, charges, items with their
 * texts, contacts and images, and equality. Many tests loop over a table of cases, with
 * SCOPED_TRACE naming the case that fails. The equality tests change one thing in a copy of a base
 * object and state whether the copy still equals it, so they also record which fields == leaves
 * out.
 */
#include "model/orders/order.h"

#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// In the first table each kind equals 2 * source + destination - 2, so source 3 and destination 2
// give 6. The second table is not simply the reverse: kind 0 reads back as destination 1, although
// it was made from destination 2. The constructor and SetKind must agree.
TEST(Order, KindCodes)
{
    struct Case {
        const char *what;
        LONG source, destination, kind;
    } cases[] = {
        {"paper to dravik is kind 0", 0, 2, 0}, {"online preorder", 1, 1, 1}, {"online dravik", 1, 2, 2},
        {"trunvel preorder", 2, 1, 3},          {"trunvel dravik", 2, 2, 4},  {"source 3", 3, 2, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const COrder order(c.source, c.destination, 1.0, "K", "C", CObjectID());
        EXPECT_EQ(order.kind, c.kind);
        COrder other;
        other.SetKind(c.source, c.destination);
        EXPECT_EQ(other.kind, c.kind);
    }
    struct Back {
        LONG kind, source, destination;
    } backs[] = {{0, 0, 1}, {1, 1, 1}, {2, 1, 2}, {3, 2, 1}, {4, 2, 2}, {5, 3, 1}, {6, 3, 2}, {-1, 0, 1}, {-2, 0, 0}};
    for (const Back &b : backs) {
        SCOPED_TRACE(b.kind);
        const COrder order(b.kind, 0, "K", "", CObjectID());
        EXPECT_EQ(order.GetSource(), b.source);
        EXPECT_EQ(order.GetDestination(), b.destination);
    }
}

// A new order has kind -1, which reads as source 0 and destination 1. An item without an
// identification still returns a reference, to the one shared None object, which is why the
// addresses are compared.
TEST(Order, DefaultsAndConstructors)
{
    const COrder empty;
    EXPECT_EQ(empty.kind, -1);
    EXPECT_EQ(empty.GetSource(), 0);
    EXPECT_EQ(empty.GetDestination(), 1);
    const COrder order(2, 45000.5, "K1", "cust", CObjectID(7, "c9"));
    EXPECT_EQ(order.key, "K1");
    EXPECT_EQ(order.customerKey, "cust");
    EXPECT_EQ(order.customer, CObjectID(7, "c9"));
    EXPECT_EQ(order.date, 45000.5);
    EXPECT_EQ(order.existence, 0);
    const COrderItem item;
    EXPECT_EQ(item.targetType, -1);
    EXPECT_EQ(item.identifyStatus, -1);
    EXPECT_EQ(item.copies, 0);
    EXPECT_EQ(&item.GetIdentification(), &COrderItemIdentifiyNone::Instance());
}

// 10 + 2 - 1 - 0.5 + 3 + 1.5 + 0.25 is 15.25; the 4 and the 7 are left out. All these values are
// exact in binary, so a plain comparison of doubles works.
TEST(Order, TotalLeavesOutSurchargeAndTaxIncluded)
{
    COrderCharges charges;
    charges.productsCost = 10;
    charges.optionsCost = 2;
    charges.discount = 1;
    charges.deductions = 0.5;
    charges.postage = 3;
    charges.surcharge = 4;
    charges.tax = 1.5;
    charges.taxIncluded = 7;
    charges.cardSurcharge = 0.25;
    EXPECT_EQ(charges.GetTotal(), 15.25);
}

// The keys come in the order of the items, not sorted: "b" stays before "a".
TEST(Order, ItemKeysSkipEmptyOnes)
{
    COrder order;
    for (const char *key : {"b", "", "a"}) {
        COrderItem item;
        item.key = key;
        order.items.append(item);
    }
    EXPECT_EQ(order.GetItemKeys(), (QList<CString>{"b", "a"}));
}

// Cost, status and texts are no arguments of Init, so they are set first to show that it puts them
// back to 0, -1 and empty.
TEST(Order, InitResetsEveryOtherField)
{
    COrderItem item;
    item.cost = 9;
    item.identifyStatus = 3;
    item.AddText("a", "b");
    item.Init("I1", "O1", 4, "F2", "offer", "pk", "B", "Pack B", "q", "opts", 2);
    EXPECT_EQ(item.key, "I1");
    EXPECT_EQ(item.orderKey, "O1");
    EXPECT_EQ(item.targetType, 4);
    EXPECT_EQ(item.targetKey, "F2");
    EXPECT_EQ(item.offerKey, "offer");
    EXPECT_EQ(item.packageKey, "pk");
    EXPECT_EQ(item.packageCode, "B");
    EXPECT_EQ(item.packageName, "Pack B");
    EXPECT_EQ(item.packageQualifier, "q");
    EXPECT_EQ(item.packageOptions, "opts");
    EXPECT_EQ(item.copies, 2);
    EXPECT_EQ(item.cost, 0);
    EXPECT_EQ(item.identifyStatus, -1);
    EXPECT_TRUE(item.texts.empty());
}

// The map's order ignores case as well: "b" comes before "Caption", while by character code the
// capital C would be first.
TEST(Order, TextsKeepTheFirstValueOfANameInAnyCase)
{
    COrderItem item;
    item.AddText("Caption", "first");
    item.AddText("CAPTION", "second");
    item.AddText("b", "x");
    ASSERT_EQ(item.texts.size(), 2u);
    EXPECT_EQ(item.texts.begin()->first, "b");
    EXPECT_EQ(item.texts.at("caption"), "first");
}

// Notes alone are no contact. The text joins the filled parts with a comma and a space, so a
// missing name leaves no separator at the front.
TEST(Order, ContactNeedsNamePhoneOrEmail)
{
    struct Case {
        COrderItemContact contact;
        bool has;
        const char *text;
    } cases[] = {
        {{"", "", "", "notes"}, false, ""},
        {{"Ann", "", "", ""}, true, "Ann"},
        {{"", "555", "a@b.c", "n"}, true, "555, a@b.c"},
        {{"Ann", "555", "a@b.c", ""}, true, "Ann, 555, a@b.c"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.contact.HasContact(), c.has);
        EXPECT_EQ(c.contact.GetText(), c.text);
    }
}

COrderComponentImage image(LONG sequence, const char *key, const char *background = "")
{
    return {sequence, key, background};
}

// Compares images without regard to their order, for results whose order the tests do not fix.
QSet<COrderComponentImage> asSet(const COrderComponentImages &images)
{
    return QSet<COrderComponentImage>(images.begin(), images.end());
}

// An item without components counts as sharing its images. GetImages gives the common list only
// while all components hold equal lists and is empty otherwise; GetAllImages and GetCommonImages
// then give the union and the intersection.
TEST(Order, ImagesOfComponents)
{
    COrderItem item;
    EXPECT_TRUE(item.ComponentsShareImages());
    EXPECT_TRUE(item.GetImages().isEmpty());
    EXPECT_TRUE(item.GetAllImages().isEmpty());
    EXPECT_TRUE(item.GetCommonImages().isEmpty());

    const COrderComponentImages shared{image(1, "A"), image(2, "B", "bg")};
    item.components.append(COrderComponent("p1", "", "", shared, 1, 0));
    // The second list is built anew from equal values, so sharing has to mean equal content and
    // not the same list object.
    item.components.append(
        COrderComponent("p2", "", "", COrderComponentImages{image(1, "A"), image(2, "B", "bg")}, 1, 0));
    EXPECT_TRUE(item.ComponentsShareImages());
    EXPECT_EQ(item.GetImages(), shared);

    item.components[1].images = {image(1, "A"), image(3, "C")};
    EXPECT_FALSE(item.ComponentsShareImages());
    EXPECT_TRUE(item.GetImages().isEmpty());
    EXPECT_EQ(asSet(item.GetAllImages()), asSet({image(1, "A"), image(2, "B", "bg"), image(3, "C")}));
    EXPECT_EQ(asSet(item.GetCommonImages()), asSet({image(1, "A")}));
    // The sequence takes part in equality: the same keys with another sequence are another image.
    item.components[1].images = {image(5, "A")};
    EXPECT_TRUE(item.GetCommonImages().isEmpty());

    // SetImages gives the list to both components, which makes them share again.
    item.SetImages(shared);
    EXPECT_TRUE(item.ComponentsShareImages());
    EXPECT_EQ(item.components[1].images, shared);
}

// For "ab" the hash is 97 * 33 + 98 = 3299. An image's hash is the XOR of its two key hashes and
// the seed. The sequence is not hashed although equality looks at it; that only makes such images
// collide, as equal images still have equal hashes.
TEST(Order, StringHashIsTimes33PlusUnit)
{
    EXPECT_EQ(OrderStringHash(""), 0u);
    EXPECT_EQ(OrderStringHash("a"), 97u);
    EXPECT_EQ(OrderStringHash("ab"), 97u * 33 + 98);
    // Wraps at 32 bits.
    uint32_t expected = 0;
    for (char16_t unit : std::u16string(u"a long key that overflows 32 bits \u00E9"))
        expected = expected * 33 + unit;
    EXPECT_EQ(OrderStringHash(u"a long key that overflows 32 bits \u00E9"), expected);
    EXPECT_EQ(qHash(image(1, "A", "B"), 5), (OrderStringHash("A") ^ OrderStringHash("B") ^ 5u));
    EXPECT_EQ(qHash(image(1, "A", "B")), qHash(image(9, "A", "B")));
}

// Each change works on a fresh copy of base. The copy holds the same identification pointer and is
// therefore equal, while a new object with the same texts is not.
TEST(Order, ItemEquality)
{
    COrderItem base;
    base.Init("I", "O", 0, "S1", "offer", "pk", "B", "n", "q", "o", 1);
    base.AddText("Name", "Value");
    base.components.append(COrderComponent("p", "", "", {image(1, "A")}, 1, 0));
    base.identification = std::make_shared<COrderItemIdentifiySubject>("L", "", "", "", "");
    base.contact.name = "Ann";
    struct Case {
        const char *what;
        void (*change)(COrderItem &);
        bool equal;
    } cases[] = {
        {"a copy", [](COrderItem &) {}, true},
        {"offer key takes no part", [](COrderItem &i) { i.offerKey = "other"; }, true},
        {"contact compared by presence",
         [](COrderItem &i) {
             // Other name, phone, email and notes, yet still equal: only whether there is a
             // contact is compared.
             i.contact = {"Bob", "1", "", "x"};
         },
         true},
        {"contact lost",
         [](COrderItem &i) {
             // With only notes left HasContact() is false, and that is the difference == sees.
             i.contact = {"", "", "", "notes"};
         },
         false},
        {"cost", [](COrderItem &i) { i.cost = 0.01; }, false},
        {"pre-order", [](COrderItem &i) { i.preOrder = "3"; }, false},
        {"text name case",
         [](COrderItem &i) {
             // The map is replaced as a whole, because AddText would keep the existing "Name".
             // Lookups ignore case, but equality does not.
             i.texts = {{"name", "Value"}};
         },
         false},
        {"text value case",
         [](COrderItem &i) {
             i.texts = {{"Name", "value"}};
         },
         false},
        {"component image", [](COrderItem &i) { i.components[0].images[0].backgroundKey = "bg"; }, false},
        {"component code", [](COrderItem &i) { i.components[0].productCode = "c"; }, false},
        {"identify status", [](COrderItem &i) { i.identifyStatus = 0; }, false},
        {"equal identification, other object",
         [](COrderItem &i) { i.identification = std::make_shared<COrderItemIdentifiySubject>("L", "", "", "", ""); },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        COrderItem changed = base;
        c.change(changed);
        EXPECT_EQ(changed == base, c.equal);
    }
}

// Kind, date, owner, surcharges and taxes can differ between equal orders. Code that must notice a
// change in one of them cannot rely on == alone.
TEST(Order, OrderEquality)
{
    COrder base(1, 45000, "K", "C", CObjectID(7, "c"));
    // One default item is needed so that the case "an item" has something to change.
    base.items.append(COrderItem());
    struct Case {
        const char *what;
        void (*change)(COrder &);
        bool equal;
    } cases[] = {
        {"kind takes no part", [](COrder &o) { o.kind = 4; }, true},
        {"date takes no part", [](COrder &o) { o.date = 1; }, true},
        {"owner takes no part", [](COrder &o) { o.owner = CObjectID(2, "s"); }, true},
        {"surcharges take no part",
         [](COrder &o) {
             o.surcharges.append({"x", 1});
         },
         true},
        {"taxes take no part",
         [](COrder &o) {
             o.taxes.append({"x", 1, 2, 3});
         },
         true},
        {"customer", [](COrder &o) { o.customer.type = 2; }, false},
        {"e-mail", [](COrder &o) { o.email = "a@b"; }, false},
        {"tax included", [](COrder &o) { o.charges.taxIncluded = 1; }, false},
        {"existence", [](COrder &o) { o.existence = 1; }, false},
        {"pre-order set", [](COrder &o) { o.preOrderSet = "2"; }, false},
        {"an item", [](COrder &o) { o.items[0].copies = 2; }, false},
        {"one item more", [](COrder &o) { o.items.append(COrderItem()); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        COrder changed = base;
        c.change(changed);
        EXPECT_EQ(changed == base, c.equal);
    }
}

} // namespace
