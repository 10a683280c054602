/*
 * Checks the stored form of the order list against a second implementation in Python, so that an
 * error shared by writer and reader cannot hide. The writer picks the lowest version from 5 to 10
 * that holds the data, while the reader takes versions 1 to 10. Orders pass from JSON to the list,
 * through an archive to bytes, and back to JSON for comparison. Further tests damage the bytes and
 * expect BadSchema for wrong version words and EndOfFile for data that runs out.
 */
#include "model/orders/orders.h"
#include "tests/foundation/archivetesting.h"
#include "tests/model/orders/ordertesting.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

COrders ordersFrom(const QJsonArray &json)
{
    COrders orders;
    for (const QJsonValue &order : json)
        orders.Add(OrderFromJson(order.toObject()));
    return orders;
}

ArchiveMemory written(COrders &orders)
{
    ArchiveMemory ar(4000);
    WriteOrders(ar, orders);
    return ar;
}

COrders readBack(const QByteArray &bytes)
{
    // The archive wants a writable pointer; data() on this copy detaches it, so the caller's bytes
    // stay as they are.
    QByteArray copy = bytes;
    ArchiveMemory ar(copy.data(), ULONG(copy.size()));
    COrders orders;
    ReadOrders(ar, orders);
    // The reader must use up the record exactly. Leftover bytes mean that it skipped or misjudged
    // a field, even if the orders look right.
    EXPECT_EQ(ar.GetPosition(), ar.GetSize());
    return orders;
}

// The record as the independent reader decodes it: {"schema", "orders"}.
QJsonObject decodedByPython(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(RunOrderScript(OrderRecordsScript(), {"decode"}, bytes)).object();
}

// The independent writer's record of `orders` at `version`, and what a reader must make of it.
struct Encoded {
    QByteArray bytes;
    QJsonArray expected;
};
// A schema of 0 leaves the schema word to the script; another value is passed on as the full word,
// for example 0x0105 for version 1 with low byte 5.
Encoded encodedByPython(int version, const QJsonArray &orders, int schema = 0)
{
    QJsonObject request{{"version", version}, {"orders", orders}};
    if (schema)
        request["schema"] = schema;
    const QJsonObject encoded =
        QJsonDocument::fromJson(RunOrderScript(OrderRecordsScript(), {"encode"}, QJsonDocument(request).toJson()))
            .object();
    // The bytes travel as hex text, because JSON strings cannot carry raw binary data.
    return {QByteArray::fromHex(encoded["bytes"].toString().toLatin1()), encoded["expected"].toArray()};
}

// The sample orders with the features above `version` taken out, so that it is the version the
// writer must choose.
QJsonArray sampleAtVersion(int version)
{
    QJsonArray orders = SampleOrders();
    for (int i = 0; i < orders.size(); ++i) {
        // toObject returns a copy, so each changed object and array has to be stored back into its
        // parent, here and in the nested loops below.
        QJsonObject o = orders[i].toObject();
        // The steps add up: version 10 keeps the sample as it is, version 9 loses existence, and
        // version 5 goes through all five blocks.
        if (version < 10)
            o["existence"] = 0;
        if (version < 9) {
            o["language"] = "";
            o["surcharge"] = 0;
            o["taxIncluded"] = 0;
            o["surcharges"] = QJsonArray();
            o["taxes"] = QJsonArray();
        }
        if (version < 8) {
            o["optionsCost"] = 0;
            o["deductions"] = 0;
        }
        if (version < 7) {
            QJsonArray items = o["items"].toArray();
            for (int k = 0; k < items.size(); ++k) {
                QJsonObject item = items[k].toObject();
                QJsonArray components = item["components"].toArray();
                // Below version 7 there is one image list for the whole item, so the later
                // components take over the list of the first. The loop starts at 1 for that reason
                // and does nothing for fewer than two components.
                for (int c = 1; c < components.size(); ++c) {
                    QJsonObject component = components[c].toObject();
                    component["images"] = components[0].toObject()["images"];
                    components[c] = component;
                }
                item["components"] = components;
                items[k] = item;
            }
            o["items"] = items;
        }
        if (version < 6)
            o["preOrderSet"] = "";
        orders[i] = o;
    }
    return orders;
}

TEST(OrdersArchive, WriterChoosesTheLowestVersionThatHoldsTheOrders)
{
    // Each case changes one thing in an otherwise plain order, so the version can be traced to
    // that change. Amounts count as soon as they are not zero, negative ones included, and a
    // breakdown entry counts even with amount 0.
    struct Case {
        const char *what;
        void (*change)(COrder &);
        WORD schema;
    } cases[] = {
        {"no newer feature", [](COrder &) {}, 0x0500},
        {"a pre-order set", [](COrder &o) { o.preOrderSet = "2"; }, 0x0600},
        {"components with different images",
         [](COrder &o) {
             // Lists A and B cannot be stored as one list at the item, so version 7 is needed. Two
             // equal lists, as in the next case, still fit version 5.
             COrderItem item;
             item.components.append(COrderComponent("p", "", "", {{1, "A", ""}}, 1, 0));
             item.components.append(COrderComponent("q", "", "", {{1, "B", ""}}, 1, 0));
             o.items.append(item);
         },
         0x0700},
        {"components sharing images",
         [](COrder &o) {
             COrderItem item;
             item.components.append(COrderComponent("p", "", "", {{1, "A", ""}}, 1, 0));
             item.components.append(COrderComponent("q", "", "", {{1, "A", ""}}, 1, 0));
             o.items.append(item);
         },
         0x0500},
        {"options cost", [](COrder &o) { o.charges.optionsCost = 1; }, 0x0800},
        {"deductions", [](COrder &o) { o.charges.deductions = 0.5; }, 0x0800},
        {"a language", [](COrder &o) { o.language = "en"; }, 0x0900},
        {"a surcharge amount", [](COrder &o) { o.charges.surcharge = 1; }, 0x0900},
        {"a tax-included amount", [](COrder &o) { o.charges.taxIncluded = -1; }, 0x0900},
        {"a surcharge breakdown",
         [](COrder &o) {
             o.surcharges.append({"x", 0});
         },
         0x0900},
        {"a tax breakdown",
         [](COrder &o) {
             o.taxes.append({"x", 0, 0, 0});
         },
         0x0900},
        {"existence 2", [](COrder &o) { o.existence = 2; }, 0x0A00},
        {"existence 1 is not stored and needs no version", [](COrder &o) { o.existence = 1; }, 0x0500},
        {"existence -1", [](COrder &o) { o.existence = -1; }, 0x0500},
    };
    for (const Case &c : cases) {
        // Among A, N and Y these keys put the changed order first, in the middle and last, so a
        // writer that looks at one end of the list fails.
        for (const char *key : {"0", "M", "Z"}) {
            SCOPED_TRACE(std::string(c.what) + " in order " + key);
            COrders orders;
            for (const char *other : {"A", "N", "Y"})
                orders.Add(COrder(1, 0, other, "", CObjectID()));
            COrder changed(1, 0, key, "", CObjectID());
            c.change(changed);
            orders.Add(changed);
            EXPECT_EQ(OrdersVersion(orders), c.schema >> 8);
            const ArchiveMemory ar = written(orders);
            ASSERT_GE(ar.GetSize(), 2u);
            // The schema word is stored low byte first: 0x0900 is 00 09, and 0x00 | 0x09 << 8
            // gives it back.
            EXPECT_EQ(ar.GetData()[0] | ar.GetData()[1] << 8, c.schema);
        }
    }
}

TEST(OrdersArchive, OrdersOfExistenceOneAreLeftOutButRaiseTheVersion)
{
    COrders orders;
    orders.Add(COrder(0, 0, "A", "", CObjectID()));
    COrder hidden(0, 0, "B", "", CObjectID());
    hidden.existence = 1;
    // The language needs version 9. The version is chosen from the whole list, before orders of
    // existence 1 are left out, so the record says 9 although the stored order would fit version
    // 5.
    hidden.language = "de";
    orders.Add(hidden);
    const QJsonObject decoded = decodedByPython(bytesOf(written(orders)));
    EXPECT_EQ(decoded["schema"].toInt(), 0x0900);
    const QJsonArray stored = decoded["orders"].toArray();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0]["key"].toString(), "A");
    // Leaving an order out of the record does not remove it from the list in memory.
    EXPECT_EQ(orders.GetCount(), 2);
}

// The independent decoder reads, field by field, what the writer made at every version it chooses.
TEST(OrdersArchive, DecoderReadsEveryVersionTheWriterChooses)
{
    // Starts at 5 because the writer does not go lower; older versions come from the Python
    // encoder in the next test.
    for (int version = 5; version <= 10; ++version) {
        SCOPED_TRACE(version);
        COrders orders = ordersFrom(sampleAtVersion(version));
        const QJsonObject decoded = decodedByPython(bytesOf(written(orders)));
        EXPECT_EQ(decoded["schema"].toInt(), version << 8);
        QJsonArray expected;
        // GetAt walks the list in sorted order, so the decoded array has to be in that order as
        // well.
        for (LONG i = 0; i < orders.GetCount(); ++i)
            expected.append(OrderToJson(orders.GetAt(i)));
        EXPECT_EQ(decoded["orders"].toArray(), expected)
            << QJsonDocument(decoded["orders"].toArray()).toJson().toStdString();
    }
}

// Records of every version written by the independent encoder read back with the defaults of the
// fields the version lacks.
TEST(OrdersArchive, ReadsEveryVersionOfAnIndependentWriter)
{
    for (int version = 1; version <= 10; ++version) {
        SCOPED_TRACE(version);
        // The full sample is given at every version. The script drops what the version cannot hold
        // and returns what a reader should then see.
        const Encoded encoded = encodedByPython(version, SampleOrders());
        COrders orders = readBack(encoded.bytes);
        const QJsonArray &expected = encoded.expected;
        ASSERT_EQ(orders.GetCount(), expected.size());
        for (LONG i = 0; i < orders.GetCount(); ++i) {
            SCOPED_TRACE(i);
            const COrder &order = orders.GetAt(i);
            EXPECT_EQ(OrderToJson(order), expected[i].toObject())
                << QJsonDocument(OrderToJson(order)).toJson().toStdString();
            // The customer's object id is not part of the record, so it comes back as a default
            // one.
            EXPECT_EQ(order.customer, CObjectID());
            // Checked apart from the JSON: the reader has to give each item the key of the order
            // that holds it.
            for (const COrderItem &item : order.items)
                EXPECT_EQ(item.orderKey, order.key);
        }
    }
}

TEST(OrdersArchive, VersionOneKeepsTheLegacyCardSurchargeAndHasNoItems)
{
    // Version 1 accepts a low byte other than 0, here 5. Names, delivery option and items came
    // with later versions and must read as empty.
    COrders orders = readBack(encodedByPython(1, SampleOrders(), 0x0105).bytes);
    ASSERT_EQ(orders.GetCount(), 2);
    const COrder &first = orders.GetAt(0);
    EXPECT_EQ(first.charges.cardSurcharge, 0.5);
    EXPECT_EQ(first.firstName, "");
    EXPECT_EQ(first.lastName, "");
    EXPECT_EQ(first.deliveryOptionCode, "");
    EXPECT_TRUE(first.items.isEmpty());
}

TEST(OrdersArchive, SchemaWords)
{
    // Each row is a schema word, low byte first, and a four-byte order count. Version 1 takes
    // other low bytes (0x0105, 0x01FF), but 0x0201 is refused. Versions 0, 11 and 255 are outside
    // the range. The count FF FF FF FF is -1 as a signed number and reads as an empty list.
    struct Case {
        const char *hex;
        bool accepted;
    } cases[] = {
        {"05 01 00 00 00 00", true},  {"FF 01 00 00 00 00", true},  {"00 0A 00 00 00 00", true},
        {"00 02 FF FF FF FF", true},  {"01 02 00 00 00 00", false}, {"00 0B 00 00 00 00", false},
        {"00 00 00 00 00 00", false}, {"00 FF 00 00 00 00", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hex);
        QByteArray bytes = Bytes(c.hex);
        ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
        COrders orders;
        // An order is already in the list, so a count of 0 afterwards shows that reading replaces
        // the old contents and does not append to them.
        orders.Add(COrder());
        if (c.accepted) {
            ReadOrders(ar, orders);
            EXPECT_EQ(orders.GetCount(), 0);
        } else {
            EXPECT_THROW(ReadOrders(ar, orders), Archive::BadSchema);
        }
    }
}

// The stored bytes of one version 5 order with one item, to corrupt in the tests below.
COrders oneItemOrder()
{
    COrders orders;
    COrder o(0, 0, "K", "", CObjectID());
    COrderItem item;
    item.key = "I";
    // A single component means a single image list, which keeps the record at version 5.
    item.components.append(COrderComponent("p", "", "", {{1, "A", ""}}, 1, 0));
    item.AddText("n", "v");
    item.contact.name = "c";
    item.identification = std::make_shared<COrderItemIdentifiySubject>("L", "", "", "", "");
    o.items.append(item);
    orders.Add(o);
    return orders;
}

TEST(OrdersArchive, EveryTruncationEndsInEndOfFile)
{
    COrders orders = ordersFrom(sampleAtVersion(10));
    const QByteArray bytes = bytesOf(written(orders));
    // Starts at 0, so an archive without any bytes must fail in the same way as one cut in the
    // middle of a field.
    for (int size = 0; size < bytes.size(); ++size) {
        SCOPED_TRACE(size);
        QByteArray cut = bytes.left(size);
        ArchiveMemory ar(cut.data(), ULONG(cut.size()));
        COrders read;
        EXPECT_THROW(ReadOrders(ar, read), Archive::EndOfFile);
        // Only whole orders are kept.
        EXPECT_LE(read.GetCount(), 1);
    }
}

// Sub-record words must be 0x0100 exactly; bare ids need version 1 with any low byte. The
// independent reader tells where each stands.
TEST(OrdersArchive, SubRecordWordsAndIds)
{
    COrders orders = ordersFrom(sampleAtVersion(10));
    const QByteArray bytes = bytesOf(written(orders));
    // The script returns the byte offset of each version word, so the test needs no knowledge of
    // the layout.
    const QJsonObject marks = QJsonDocument::fromJson(RunOrderScript(OrderRecordsScript(), {"marks"}, bytes)).object();
    const QJsonArray subs = marks["sub"].toArray();
    const QJsonArray ids = marks["id"].toArray();
    // In the sample: surcharge 1, taxes 2, components 4, images 5, texts 2, contacts 2,
    // identifications 3.
    EXPECT_EQ(subs.size(), 19);
    // Pre-order sets 2, item pre-orders 3.
    EXPECT_EQ(ids.size(), 5);
    // The word 0x0100 is stored as 00 01, so offset 0 changes the low byte and offset 1 the
    // version. An id word of 0x0101 is still read, whereas the same word in front of a sub-record
    // is refused.
    struct Case {
        const char *what;
        QJsonArray offsets;
        int offset; // of the changed byte from the word
        char value;
        bool bad;
    } cases[] = {
        {"sub-record with low byte 1", subs, 0, 1, true},
        {"sub-record of version 2", subs, 1, 2, true},
        {"id with low byte 1", ids, 0, 1, false},
        {"id of version 2", ids, 1, 2, true},
    };
    for (const Case &c : cases) {
        for (const QJsonValue &at : c.offsets) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(at.toInt()));
            // A fresh copy each time, so that one byte differs from a good record.
            QByteArray changed = bytes;
            // Confirms that the mark points at a version word before it is damaged. The length is
            // given because the leading zero byte would end a C string.
            ASSERT_EQ(changed.mid(at.toInt(), 2), QByteArray("\x00\x01", 2));
            changed[at.toInt() + c.offset] = c.value;
            ArchiveMemory ar(changed.data(), ULONG(changed.size()));
            COrders read;
            if (c.bad)
                EXPECT_THROW(ReadOrders(ar, read), Archive::BadSchema);
            else
                EXPECT_NO_THROW(ReadOrders(ar, read));
        }
    }
}

TEST(OrdersArchive, FalseCountsEndInEndOfFile)
{
    // An order count of 0x7FFFFFFF with one order's bytes behind it.
    COrders orders = oneItemOrder();
    QByteArray bytes = bytesOf(written(orders));
    // The count follows the two-byte schema word, low byte first, so bytes 2 to 5 become FF FF FF
    // 7F.
    bytes[2] = char(0xFF);
    bytes[3] = char(0xFF);
    bytes[4] = char(0xFF);
    bytes[5] = char(0x7F);
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    COrders read;
    EXPECT_THROW(ReadOrders(ar, read), Archive::EndOfFile);
    // The reader keeps the whole order it found before the bytes ran out, and the count alone must
    // not decide how much is set up in advance.
    EXPECT_EQ(read.GetCount(), 1);
}

TEST(OrdersArchive, ContactNotesAloneAreNotStored)
{
    COrders orders;
    COrder o(0, 0, "K", "", CObjectID());
    // The email is not stored either. Both fields must come back empty rather than make the writer
    // fail.
    o.email = "someone@example.org";
    COrderItem item;
    item.key = "I";
    item.contact.notes = "call first";
    o.items.append(item);
    orders.Add(o);
    COrders read = readBack(bytesOf(written(orders)));
    ASSERT_EQ(read.GetCount(), 1);
    EXPECT_EQ(read.GetAt(0).email, "");
    EXPECT_EQ(read.GetAt(0).items[0].contact.notes, "");
    const QJsonObject decoded = decodedByPython(bytesOf(written(orders)));
    // The record holds no contact at all, not a contact with empty fields, so notes alone do not
    // count as contact data.
    EXPECT_TRUE(decoded["orders"][0]["items"][0]["contact"].isNull());
}

TEST(OrdersArchive, OldVersionsKeepImagesAtTheItem)
{
    // These two are the versions the writer can still produce with one image list per item.
    for (int version : {5, 6}) {
        SCOPED_TRACE(version);
        COrders read = readBack(encodedByPython(version, SampleOrders()).bytes);
        const COrderItem &item = read.GetAt(0).items[0];
        ASSERT_EQ(item.components.size(), 2);
        // The reader hands the item's list to each component. This equality is what lets the
        // writer stay below version 7 when the orders are stored again.
        EXPECT_EQ(item.components[1].images, item.components[0].images);
        EXPECT_EQ(item.components[0].images.size(), 2);
        // Written back, the version is the same and the list is stored once, at the item.
        EXPECT_EQ(OrdersVersion(read), version);
        const QJsonObject decoded = decodedByPython(bytesOf(written(read)));
        EXPECT_EQ(decoded["schema"].toInt(), version << 8);
        EXPECT_EQ(decoded["orders"][0].toObject(), OrderToJson(read.GetAt(0)));
    }
}

TEST(OrdersArchive, UnknownIdentificationTypesAreDropped)
{
    QJsonArray sample = SampleOrders();
    QJsonObject order = sample[1].toObject();
    QJsonArray items = order["items"].toArray();
    QJsonObject item = items[0].toObject();
    // The sample's other identifications use types the reader knows; type 3 is not one of them.
    item["identification"] = QJsonObject{{"type", 3}, {"fields", QJsonArray()}};
    items[0] = item;
    order["items"] = items;
    COrders read = readBack(encodedByPython(10, {order}).bytes);
    // The pointer is null and the rest of the order is kept. readBack has also checked that the
    // position reached the end, so the unknown entry was read past and not left in the stream.
    EXPECT_FALSE(read.GetAt(0).items[0].identification);
}

} // namespace
