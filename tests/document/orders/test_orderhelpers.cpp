// The small helpers of the order download: item contact texts and identification, orders by key,
// HTTP statuses.
#include "document/orders/orderhelpers.h"

#include <gtest/gtest.h>

namespace {

TEST(OrderHelpers, HttpSuccessIsTwoHundredToTwoNinetyNine)
{
    // The rows sit on both sides of each limit: 199 and 300 fail, 200 and 299 succeed. Zero and
    // the largest 32-bit value cover the ends of the unsigned range.
    struct Row {
        uint32_t status;
        bool success;
    } rows[] = {{0, false},  {199, false}, {200, true},  {204, true},
                {299, true}, {300, false}, {404, false}, {0xFFFFFFFFu, false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.status);
        EXPECT_EQ(IsHttpSuccess(row.status), row.success);
    }
}

TEST(OrderHelpers, TextsGoToTheContactInOrder)
{
    COrderItem item;
    SetOrderItemTexts(item, CString("Ann Smith"), CString("555 0100"), CString("ann@example.org"),
                      CString("Back door"));
    EXPECT_EQ(item.contact.name, CString("Ann Smith"));
    EXPECT_EQ(item.contact.phone, CString("555 0100"));
    EXPECT_EQ(item.contact.email, CString("ann@example.org"));
    EXPECT_EQ(item.contact.notes, CString("Back door"));
    // A second call replaces all four texts, so empty arguments clear what was there. Notes alone
    // do not make a contact: HasContact stays false although the notes are filled.
    SetOrderItemTexts(item, CString(), CString(), CString(), CString("Notes only"));
    EXPECT_FALSE(item.contact.HasContact());
    EXPECT_EQ(item.contact.notes, CString("Notes only"));
}

TEST(OrderHelpers, TheItemHoldsItsOwnIdentificationAndReleasesTheOldOne)
{
    COrderItem item;
    SetOrderItemIdentifyObject(item,
                               COrderItemIdentifiyFolder(CString("Class 3"), CString("F3"), CString(), CString()));
    // A weak pointer watches the first record without keeping it alive, so expired() tells exactly
    // when its last owner lets go.
    const std::weak_ptr<const COrderItemIdentifiyObject> first = item.identification;
    COrderItem copy = item; // shares the record
    {
        // The subject dies at the end of this block. The checks after it pass only if the item
        // keeps a record of its own instead of pointing at the caller's object.
        const COrderItemIdentifiySubject subject(CString("Smith"), CString("Ann"), CString("A1"), CString(), CString());
        SetOrderItemIdentifyObject(item, subject);
    }
    ASSERT_NE(item.identification, nullptr);
    EXPECT_EQ(item.identification->GetType(), 2);
    EXPECT_EQ(
        item.identification->GetText(),
        COrderItemIdentifiySubject(CString("Smith"), CString("Ann"), CString("A1"), CString(), CString()).GetText());
    EXPECT_FALSE(first.expired()); // the copy still holds it
    // The copy is the last owner of the first record, so resetting it must free that record.
    copy.identification.reset();
    EXPECT_TRUE(first.expired());
}

TEST(OrderHelpers, OrdersAreKeptUnderTheirKeyText)
{
    std::map<CString, COrder> orders;
    // B2 goes in before A1, so finding A1 first shows that the map orders by key text and not by
    // insertion. The first constructor argument is the source, which tells the two orders apart: 0
    // for B2, 1 for A1.
    AddOrderByKey(orders, CString("B2"), COrder(0, 1, 0, CString("B2"), CString(), CObjectID()));
    AddOrderByKey(orders, CString("A1"), COrder(1, 1, 0, CString("A1"), CString(), CObjectID()));
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders.begin()->first, CString("A1"));
    EXPECT_EQ(orders.at(CString("B2")).GetSource(), 0);
}

} // namespace
