/*
 * Checks the tables that map ids to pre-order item lists, the same tables grouped by object or by
 * type, and the names of pre-order sets. Each record kind is written to an in-memory archive,
 * decoded by a separate script to check layout and order, and then read back with its own reader.
 * Records encoded by the script or altered by hand cover repeated ids, wrong versions and false
 * counts. The remaining tests work in memory: sharing between table copies, flattening, merging by
 * type, summing copies and handing out ids.
 */
#include "model/orders/preordertables.h"
#include "tests/foundation/archivetesting.h"
#include "tests/model/orders/ordertesting.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// The items have a package code and nothing else, so the lists in these tests differ only in codes
// and order.
PreOrderItemList list(std::initializer_list<const char *> packages)
{
    PreOrderItemList items;
    for (const char *package : packages) {
        PreOrderItem item;
        item.PackageCode = package;
        items.append(item);
    }
    return items;
}

// Edit() gives the map for changing and Get() the one for reading; a repeated id here would
// replace the earlier list.
PreOrderTable table(std::initializer_list<std::pair<const char *, PreOrderItemList>> entries)
{
    PreOrderTable t;
    for (const auto &[id, items] : entries)
        t.Edit()[id] = items;
    return t;
}

// Takes the writer as an argument, so one helper serves all three record kinds; the writer gets
// the archive first and then the value.
template <class T, class Write> QByteArray bytesOf(const T &value, Write write)
{
    ArchiveMemory ar(4000);
    write(ar, value);
    return QByteArray(reinterpret_cast<const char *>(ar.GetData()), int(ar.GetSize()));
}

// Starts from an empty value and requires the reader to use up all the bytes, so a wrong count or
// a field left unread fails even when the value looks right.
template <class T, class Read> T readFrom(QByteArray bytes, Read read)
{
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    T value;
    read(ar, value);
    EXPECT_EQ(ar.GetPosition(), ar.GetSize());
    return value;
}

QJsonObject decoded(const char *kind, const QByteArray &bytes)
{
    return QJsonDocument::fromJson(RunOrderScript(PreOrderRecordsScript(), {"decode", kind}, bytes)).object();
}

QByteArray encoded(const char *kind, const QJsonObject &record)
{
    return RunOrderScript(PreOrderRecordsScript(), {"encode", kind}, QJsonDocument(record).toJson());
}

// Reduces a decoded item list to its codes, enough to tell which list was stored under an id and
// in what order.
QJsonArray packagesOf(const QJsonObject &itemList)
{
    QJsonArray packages;
    for (const QJsonValue &item : itemList["items"].toArray())
        packages.append(item["packageCode"]);
    return packages;
}

TEST(PreOrderTables, CopiesShareUntilChanged)
{
    PreOrderTable a = table({{"1", list({"A"})}});
    PreOrderTable b = a;
    // Comparing addresses, not contents, shows that the copy shares its map with the original.
    EXPECT_EQ(&a.Get(), &b.Get());
    // Edit() has to separate b from a before the change; without that the new id would appear in
    // both tables.
    b.Edit()["2"] = list({"B"});
    EXPECT_NE(&a.Get(), &b.Get());
    EXPECT_EQ(a.Get().size(), 1u);
    EXPECT_EQ(b.Get().size(), 2u);
}

TEST(PreOrderTables, EmptyTableWritesSchemaAndZero)
{
    const QByteArray bytes = bytesOf(PreOrderTable(), WritePreOrderTable);
    // The schema 0x0100 as two bytes, low byte first, and then a four-byte count of 0.
    EXPECT_EQ(bytes.toHex(' ').toStdString(), "00 01 00 00 00 00");
    // Reading into a filled table shows that the reader replaces the old entries instead of adding
    // to them.
    PreOrderTable read = table({{"9", list({"X"})}});
    QByteArray copy = bytes;
    ArchiveMemory ar(copy.data(), ULONG(copy.size()));
    ReadPreOrderTable(ar, read);
    EXPECT_TRUE(read.IsEmpty());
}

TEST(PreOrderTables, TableRecordInIdOrder)
{
    // Ids that are numbers sort by value and before other text, so "9" precedes "10" and "b" comes
    // last, where plain text order would put "10" first. Id "9" has an empty list and still gets
    // its entry.
    const PreOrderTable t = table({{"b", list({"B"})}, {"10", list({"C", "D"})}, {"9", list({})}});
    const QByteArray bytes = bytesOf(t, WritePreOrderTable);
    const QJsonArray entries = decoded("table", bytes)["entries"].toArray();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0][0].toString(), "9");
    EXPECT_EQ(entries[1][0].toString(), "10");
    EXPECT_EQ(entries[2][0].toString(), "b");
    EXPECT_EQ(packagesOf(entries[1][1].toObject()), (QJsonArray{"C", "D"}));
    EXPECT_EQ(readFrom<PreOrderTable>(bytes, ReadPreOrderTable), t);
}

TEST(PreOrderTables, ObjectTablesRecord)
{
    PreOrderObjectTables tables;
    tables["S2"] = table({{"3", list({"A"})}, {"12", list({"B", "C"})}});
    // An object with an empty table is stored and read back as an entry of its own, not dropped.
    tables["7"] = table({});
    const QByteArray bytes = bytesOf(tables, WritePreOrderObjectTables);
    const QJsonArray objects = decoded("objects", bytes)["objects"].toArray();
    ASSERT_EQ(objects.size(), 2);
    EXPECT_EQ(objects[0][0].toString(), "7");
    EXPECT_EQ(objects[0][1].toArray().size(), 0);
    EXPECT_EQ(objects[1][0].toString(), "S2");
    const QJsonArray preOrders = objects[1][1].toArray();
    ASSERT_EQ(preOrders.size(), 2);
    EXPECT_EQ(preOrders[0][0].toString(), "3");
    EXPECT_EQ(preOrders[1][0].toString(), "12");
    EXPECT_EQ(packagesOf(preOrders[1][1].toObject()), (QJsonArray{"B", "C"}));
    EXPECT_EQ(readFrom<PreOrderObjectTables>(bytes, ReadPreOrderObjectTables), tables);
}

TEST(PreOrderTables, SetNamesRecord)
{
    // The same id order holds here, giving 1, 2, 10. An empty name is kept as a value, and the
    // accented one covers text outside ASCII.
    const PreOrderSetNames names{{"2", "Spring"}, {"10", "Été"}, {"1", ""}};
    const QByteArray bytes = bytesOf(names, WritePreOrderSetNames);
    EXPECT_EQ(decoded("setnames", bytes)["sets"].toArray(),
              (QJsonArray{QJsonArray{"1", ""}, QJsonArray{"2", "Spring"}, QJsonArray{"10", "Été"}}));
    EXPECT_EQ(readFrom<PreOrderSetNames>(bytes, ReadPreOrderSetNames), names);
}

QJsonObject itemList(const char *package)
{
    return {{"schema", 0x0100},
            {"items", QJsonArray{QJsonObject{{"packageCode", package}, {"selections", QJsonArray()}}}}};
}

TEST(PreOrderTables, ReadersTakeTheLaterListOfARepeatedId)
{
    // "5" and "05" are the same id, so the second list replaces the first and two entries remain
    // with "x". The number sorts first, which is why begin() is the entry to look at.
    const PreOrderTable t = readFrom<PreOrderTable>(
        encoded("table", {{"entries", QJsonArray{QJsonArray{"5", itemList("A")}, QJsonArray{"05", itemList("B")},
                                                 QJsonArray{"x", itemList("C")}}}}),
        ReadPreOrderTable);
    ASSERT_EQ(t.Get().size(), 2u);
    EXPECT_EQ(t.Get().begin()->second, list({"B"}));

    // A repeated object replaces the whole earlier table: pre-order "1" is gone and not merged
    // with "2".
    const PreOrderObjectTables objects = readFrom<PreOrderObjectTables>(
        encoded("objects", {{"objects", QJsonArray{QJsonArray{"S", QJsonArray{QJsonArray{"1", itemList("A")}}},
                                                   QJsonArray{"S", QJsonArray{QJsonArray{"2", itemList("B")}}}}}}),
        ReadPreOrderObjectTables);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects.at("S"), table({{"2", list({"B"})}}));

    const PreOrderSetNames names = readFrom<PreOrderSetNames>(
        encoded("setnames", {{"sets", QJsonArray{QJsonArray{"1", "a"}, QJsonArray{"1", "b"}}}}), ReadPreOrderSetNames);
    EXPECT_EQ(names, (PreOrderSetNames{{"1", "b"}}));
}

TEST(PreOrderTables, BadSchemaNamesTheReaderLine)
{
    // Each reader has its own number in the message, so a row also shows which reader refused the
    // record. The texts are compared in full and must stay as they are.
    struct Case {
        const char *what;
        void (*read)(Archive &);
        const char *message;
    } cases[] = {
        {"table",
         [](Archive &ar) {
             PreOrderTable t;
             ReadPreOrderTable(ar, t);
         },
         "Archive Exception [Bad schema]\npreorder(947): iostream stream error"},
        {"object tables",
         [](Archive &ar) {
             PreOrderObjectTables t;
             ReadPreOrderObjectTables(ar, t);
         },
         "Archive Exception [Bad schema]\npreorder(987): iostream stream error"},
        {"set names",
         [](Archive &ar) {
             PreOrderSetNames n;
             ReadPreOrderSetNames(ar, n);
         },
         "Archive Exception [Bad schema]\npreorder(1025): iostream stream error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Schema 0x0200, which the item lists inside the tables may have but the tables themselves
        // may not.
        QByteArray bytes = Bytes("00 02 00 00 00 00");
        ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
        try {
            c.read(ar);
            FAIL() << "version 2 was read";
        } catch (const Archive::BadSchema &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // Version 1 with any low byte is taken.
    QByteArray bytes = Bytes("7F 01 00 00 00 00");
    EXPECT_TRUE(readFrom<PreOrderTable>(bytes, ReadPreOrderTable).IsEmpty());
}

TEST(PreOrderTables, FalseCountsEndInEndOfFileKeepingWhatWasRead)
{
    const PreOrderTable t = table({{"1", list({"A"})}});
    QByteArray bytes = bytesOf(t, WritePreOrderTable);
    // Bytes 2 to 5 hold the count, low byte first. Changing the first and last of them turns 1
    // into 0x7F0000FF while the data still ends after one entry.
    bytes[2] = char(0xFF);
    bytes[5] = char(0x7F);
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    PreOrderTable read;
    EXPECT_THROW(ReadPreOrderTable(ar, read), Archive::EndOfFile);
    // The entry read before the end stays in the table, so a caller that catches the exception
    // holds a partly filled table.
    EXPECT_EQ(read, t);

    PreOrderObjectTables objects;
    objects["S"] = t;
    QByteArray objectBytes = bytesOf(objects, WritePreOrderObjectTables);
    // The same change to the number of objects; the count inside object "S" stays right, so its
    // table is read completely before the data ends.
    objectBytes[2] = char(0xFF);
    objectBytes[5] = char(0x7F);
    ArchiveMemory objectAr(objectBytes.data(), ULONG(objectBytes.size()));
    PreOrderObjectTables readObjects;
    EXPECT_THROW(ReadPreOrderObjectTables(objectAr, readObjects), Archive::EndOfFile);
    EXPECT_EQ(readObjects, objects);
}

TEST(PreOrderTables, Flatten)
{
    // Each object's lists are joined in id order: "9" gives A and B, then "10" gives C. An object
    // without pre-orders still gets an entry, with an empty list.
    PreOrderObjectTables tables;
    tables["S1"] = table({{"10", list({"C"})}, {"9", list({"A", "B"})}});
    tables["S2"] = table({});
    const PreOrderTable flat = FlattenPreOrderObjectTables(tables);
    ASSERT_EQ(flat.Get().size(), 2u);
    EXPECT_EQ(flat.Get().at("S1"), list({"A", "B", "C"}));
    EXPECT_TRUE(flat.Get().at("S2").isEmpty());
}

TEST(PreOrderTables, ByType)
{
    // Keys are a type and an id, ordered by type first and then by id with numbers by value. The
    // id "9" exists under types 2 and 4, so a lookup that ignored the type would find the wrong
    // table.
    PreOrderTablesByType byType;
    PreOrderObjectTables subjects;
    subjects["10"] = table({{"1", list({"A"})}});
    subjects["9"] = table({{"2", list({"B"})}});
    MergePreOrderTablesOfType(byType, 2, subjects);
    byType.Assign(CObjectID(1, "F"), table({{"3", list({"C"})}}));
    byType.Assign(CObjectID(4, "9"), table({{"4", list({"D"})}}));
    EXPECT_EQ(byType.Keys(), (std::vector<CObjectID>{{1, "F"}, {2, "9"}, {2, "10"}, {4, "9"}}));
    EXPECT_EQ(byType.Find(CObjectID(2, "9")), subjects["9"]);
    // Looking up a missing key gives an empty table, not an error.
    EXPECT_TRUE(byType.Find(CObjectID(1, "9")).IsEmpty());
    EXPECT_EQ(GetPreOrderTablesOfType(byType, 2), subjects);
    EXPECT_TRUE(GetPreOrderTablesOfType(byType, 6).empty());

    // Merging replaces the table of an id it brings and keeps the others of that type: "9" gets
    // the new table and "10" keeps its old one.
    PreOrderObjectTables replacement;
    replacement["9"] = table({{"5", list({"E"})}});
    MergePreOrderTablesOfType(byType, 2, replacement);
    EXPECT_EQ(byType.Find(CObjectID(2, "9")), replacement["9"]);
    EXPECT_EQ(byType.Find(CObjectID(2, "10")), subjects["10"]);

    byType.Erase(CObjectID(2, "10"));
    // Erasing a key that is not there changes nothing.
    byType.Erase(CObjectID(2, "missing"));
    EXPECT_EQ(byType.Keys(), (std::vector<CObjectID>{{1, "F"}, {2, "9"}, {4, "9"}}));
}

TEST(PreOrderTables, SumSelectionCopiesByKey)
{
    // Copies are added across items for one type and key: "L%1" of type 1 gives 2 + 3 = 5. The
    // type 3 selection has the same key and also 5 copies, and counting it in would give 10.
    PreOrderItemList items{PreOrderItem(), PreOrderItem()};
    items[0].Selections = {{1, "L%1", 2}, {1, "L%2", 1}, {3, "L%1", 5}};
    items[1].Selections = {{1, "L%1", 3}};
    EXPECT_EQ(SumSelectionCopiesByKey(items, 1), (std::map<CString, LONG>{{"L%1", 5}, {"L%2", 1}}));
    EXPECT_EQ(SumSelectionCopiesByKey(items, 3), (std::map<CString, LONG>{{"L%1", 5}}));
    EXPECT_TRUE(SumSelectionCopiesByKey(items, 2).empty());
}

TEST(PreOrderTables, IdCounters)
{
    // Pre-orders and sets are counted separately, both from 1, so the first set id is "1" after
    // two pre-order ids.
    PreOrderIdCounters counters;
    EXPECT_EQ(counters.NextPreOrderId(), "1");
    EXPECT_EQ(counters.NextPreOrderId(), "2");
    EXPECT_EQ(counters.NextPreOrderSetId(), "1");
    // The values set are the last ids used, so 41 is followed by "42". The second one leads to
    // 2147483647, the largest signed 32-bit number, which must still be given out.
    counters.SetPreOrderIdCounters(41, 2147483646);
    EXPECT_EQ(counters.NextPreOrderId(), "42");
    EXPECT_EQ(counters.NextPreOrderSetId(), "2147483647");
}

} // namespace
