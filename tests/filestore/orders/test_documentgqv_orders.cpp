// The "@Orders2" and "@Orders" storages of a job file: which streams a save writes and what they
// hold, read by the python reader; what the store makes of files changed by hand (old and new forms
// that disagree, legacy paper orders, pre-orders of deleted objects, key counters, unknown
// versions); and save, close and reopen.
#include "tests/filestore/orders/orderstest.h"

#include <QJsonArray>

namespace {

using namespace gqvtest;

// The tool prints JSON. Output that does not parse gives an empty object, so a failed run shows up
// as failed comparisons in the caller and not as an error here.
QJsonObject DecodeOrders(const CString &file)
{
    return QJsonDocument::fromJson(RunJobFileTool({QStringLiteral("orders"), file.qstring()})).object();
}

// `from` with the given streams replaced (null: removed with every stream below it), made anew at
// `out`.
QStringList elementsOf(const QJsonObject &decoded)
{
    // The order is kept as the reader gives it, because the tests compare whole lists with the
    // sorted ones of withBase().
    QStringList names;
    for (const QJsonValue &v : decoded["elements"].toArray())
        names.append(v.toString());
    return names;
}

// What a save writes even for a job without orders, the two storages themselves included. The
// order here is free, as withBase() sorts.
const QStringList kBase{"@Orders",
                        "@Orders/@Table",
                        "@Orders/@Table2",
                        "@Orders/@TableFamilies",
                        "@Orders/@TableFamilies2",
                        "@Orders/@TableFolders1",
                        "@Orders/@TableFolders2",
                        "@Orders2",
                        "@Orders2/@Table"};

QStringList withBase(QStringList more)
{
    // Sorting is by character code, so every "@Orders/..." name stands before "@Orders2" ('/' is
    // below '2'), and "@TableX" after "@TableFoldersX" ('X' is above 'F'). An expected list in any
    // other order would not compare equal.
    more += kBase;
    more.sort();
    return more;
}

// A version 1 item list of one package code, as the python reader gives it.
QJsonObject items(const char *code)
{
    // The null fields are the ones this schema leaves out. An Entry() of one copy without
    // selections is expected in exactly this form after a save, and is what a read of it gives
    // back, so the same value serves to build files and to check them.
    return QJsonObject{{"schema", 0x0100},
                       {"items", QJsonArray{QJsonObject{{"packageCode", code},
                                                        {"auxText", QJsonValue()},
                                                        {"options", QJsonValue()},
                                                        {"copies", QJsonValue()},
                                                        {"selections", QJsonArray()}}}}};
}

// Encoder values of a stream: the store's schema word, then a pre-order record.
QJsonArray preOrderStream(const char *kind, const QJsonObject &record, int schema = 0x0100)
{
    // The array order is the order in the stream. The kind names the layout of the record:
    // "objects" has pre-order keys, "table" is the old form of one item list per object, without
    // keys.
    return QJsonArray{V("schema", schema), V("preorders", QJsonArray{kind, record})};
}

// Builds {"objects": [[id, [[key, items], ...]], ...]}, in the order given. Used whole it is a
// record for preOrderStream(); its "objects" member alone is what a decoded stream is compared
// with.
QJsonObject objects(std::initializer_list<std::pair<CString, QJsonArray>> entries)
{
    QJsonArray list;
    for (const auto &[id, preOrders] : entries)
        list.append(QJsonArray{id.qstring(), preOrders});
    return QJsonObject{{"objects", list}};
}

// Two version numbers apply here: the schema word of the stream, chosen by the caller, and the
// version of the order list inside it, fixed at 6.
QJsonArray ordersStream(int schema, const QJsonArray &orders)
{
    return QJsonArray{V("schema", schema), V("orders", QJsonObject{{"version", 6}, {"orders", orders}})};
}

// Works on real files: each test either saves and decodes the streams, or has a saved job rebuilt
// with other streams and looks at what the store reads from it.
class OrdersFile : public OrdersTest {
protected:
    // The job saved, rebuilt with the streams, and opened again.
    void openChanged(const QJsonObject &streams)
    {
        // Afterwards the store is open on changed.gqv, so a later SaveJob() writes there and
        // orders.gqv stays the source for the next rebuild. A job must be open on entry.
        const CString saved = path("orders.gqv"), changed = path("changed.gqv");
        ASSERT_TRUE(store().SaveJob());
        ASSERT_TRUE(store().CloseJob());
        Rebuild(changed, saved, streams);
        ASSERT_TRUE(store().OpenJob(changed, 0));
    }

    // Looks only at the default pair, with empty set and customer. Type 2 is a subject; a family
    // needs 4 and a folder 1.
    CPreOrders preOrdersOf(const CString &id, DWORD type = 2)
    {
        return store().GetPreOrders(CObjectID(type, id), CString(), CString());
    }
};

// Each case runs on its own copy of the job that SetUp() saved, so nothing one case adds can put a
// stream into the next one's list.
TEST_F(OrdersFile, ASaveWritesTheStreamsOfWhatTheJobHolds)
{
    // `fill` runs only once the case's file is open, so its changes go into that file.
    struct Case {
        const char *what;
        std::function<void()> fill;
        QStringList elements;
    };
    const Case cases[] = {
        {"no orders", [] {}, withBase({})},
        {"look-ups and sets",
         [&] {
             // A set without pre-orders brings "@Sets" but none of the streams ending in X.
             store().AddIdentifiedLookup(CString("sig"), subjectObject(ann));
             store().AddPreOrderSet(CString("S"));
         },
         withBase({"@Orders2/@ItemIdentifies", "@Orders/@Sets"})},
        {"pre-orders of every type in the default set only",
         [&] {
             // Pre-orders of the default pair go into tables that are written anyway, so the list
             // is the same as for a job without orders.
             store().AddPreOrder(subjectObject(ann), {Entry("P")}, CString(), CString());
             store().AddPreOrder(CObjectID(4, family), {Entry("P")}, CString(), CString());
             store().AddPreOrder(CObjectID(1, home), {Entry("P")}, CString(), CString());
         },
         withBase({})},
        {"named sets for several customers",
         [&] {
             // Only subjects get pre-orders here, yet the family and folder streams are expected
             // too: each of the three lists every pair other than the default one, even where it
             // holds nothing of its type.
             const CString set = store().AddPreOrderSet(CString("S"));
             store().AddPreOrder(subjectObject(ann), {Entry("P")}, CString("c1"), set);
             store().AddPreOrder(subjectObject(john), {Entry("P")}, CString("c2"), set);
         },
         withBase({"@Orders/@Sets", "@Orders/@TableX", "@Orders/@TableFamiliesX", "@Orders/@TableFoldersX"})},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const CString file = path(("case" + std::to_string(++n) + ".gqv").c_str());
        // The first round closes the job of SetUp(), later rounds the file of the case before.
        ASSERT_TRUE(store().CloseJob());
        // QFile::copy does not overwrite, hence a new name for each case.
        ASSERT_TRUE(QFile::copy(path("orders.gqv").qstring(), file.qstring()));
        ASSERT_TRUE(store().OpenJob(file, 0));
        c.fill();
        ASSERT_TRUE(store().SaveJob());
        const QJsonObject decoded = DecodeOrders(file);
        EXPECT_EQ(elementsOf(decoded), c.elements);
        const QJsonObject streams = decoded["streams"].toObject();
        for (const QString &name : streams.keys()) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(streams[name]["left"].toInt(), 0);
            // The set names stream begins with its record and has no schema word of the store in
            // front.
            if (name != "@Orders/@Sets") {
                EXPECT_EQ(streams[name]["store"].toInt(), 0x0100);
            }
        }
    }
}

TEST_F(OrdersFile, TheStreamsHoldLookUpsDefaultTablesAndOtherSetsAsLaidOut)
{
    // Added as sigB, then sigA, to show that the stream is sorted by signature and not by the
    // order of adding.
    store().AddIdentifiedLookup(CString("sigB"), CObjectID(4, family));
    store().AddIdentifiedLookup(CString("sigA"), subjectObject(ann));
    const CString set = store().AddPreOrderSet(CString("Spring"));
    // One pre-order in the default pair and three in different other pairs, so that each stream
    // ending in X has content at a different position.
    const CString k1 = store().AddPreOrder(subjectObject(ann), {Entry("P1")}, CString(), CString());
    const CString k2 = store().AddPreOrder(subjectObject(ann), {Entry("P2")}, CString("c1"), CString());
    const CString k3 = store().AddPreOrder(CObjectID(4, family), {Entry("P3")}, CString(), set);
    const CString k4 = store().AddPreOrder(CObjectID(1, home), {Entry("P4")}, CString("c2"), set);
    ASSERT_TRUE(store().SaveJob());
    const QJsonObject streams = DecodeOrders(path("orders.gqv"))["streams"].toObject();

    const QJsonObject lookups = streams["@Orders2/@ItemIdentifies"].toObject();
    EXPECT_EQ(lookups["count"].toInt(), 2);
    EXPECT_EQ(lookups["entries"],
              (QJsonArray{QJsonArray{"sigA", ann.qstring(), 2}, QJsonArray{"sigB", family.qstring(), 4}}));
    EXPECT_EQ(streams["@Orders/@Sets"]["sets"], (QJsonArray{QJsonArray{set.qstring(), "Spring"}}));

    // The default pair is written twice: in the new form with the key k1, and in the old form as
    // the bare item list. The families' table stays empty, as k3 belongs to a named set.
    EXPECT_EQ(streams["@Orders/@Table2"]["objects"],
              objects({{ann, QJsonArray{QJsonArray{k1.qstring(), items("P1")}}}})["objects"]);
    EXPECT_EQ(streams["@Orders/@Table"]["entries"], (QJsonArray{QJsonArray{ann.qstring(), items("P1")}}));
    EXPECT_EQ(streams["@Orders/@TableFamilies2"]["objects"], QJsonArray());

    // One entry per pair other than the default one, in set and then customer order, whatever the
    // pair holds of the stream's type.
    struct Others {
        // The objects expected in one stream, at the same index as the pair they belong to in
        // `pairs` below.
        const char *stream;
        std::vector<QJsonArray> objectsPerPair;
    };
    const QJsonArray none;
    // k2 of (no set, c1) is third, k3 of (set, no customer) first and k4 of (set, c2) second; the
    // other positions are present but empty.
    const Others cases[] = {
        {"@Orders/@TableX",
         {none, none, QJsonArray{QJsonArray{ann.qstring(), QJsonArray{QJsonArray{k2.qstring(), items("P2")}}}}}},
        {"@Orders/@TableFamiliesX",
         {QJsonArray{QJsonArray{family.qstring(), QJsonArray{QJsonArray{k3.qstring(), items("P3")}}}}, none, none}},
        {"@Orders/@TableFoldersX",
         {none, QJsonArray{QJsonArray{home.qstring(), QJsonArray{QJsonArray{k4.qstring(), items("P4")}}}}, none}},
    };
    // IdLess puts decimal keys before all others, the empty key too.
    const std::pair<QString, QString> pairs[] = {{set.qstring(), ""}, {set.qstring(), "c2"}, {"", "c1"}};
    for (const Others &c : cases) {
        SCOPED_TRACE(c.stream);
        const QJsonObject stream = streams[c.stream].toObject();
        EXPECT_EQ(stream["count"].toInt(), 3);
        const QJsonArray entries = stream["entries"].toArray();
        ASSERT_EQ(entries.size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(entries[i][0].toString(), pairs[i].first);
            EXPECT_EQ(entries[i][1].toString(), pairs[i].second);
            EXPECT_EQ(entries[i][2].toArray(), c.objectsPerPair[size_t(i)]);
        }
    }
}

TEST_F(OrdersFile, OldFormObjectsTheNewFormLacksAreAddedUnderNewKeys)
{
    // The new form knows only ann, under key 7, in both cases.
    const QJsonArray newForm{QJsonArray{ann.qstring(), QJsonArray{QJsonArray{"7", items("P1")}}}};
    struct Case {
        const char *what;
        QJsonArray oldForm;
        std::map<CString, CPreOrders> expected;
    };
    // In the second case ann's P9 is ignored, because the new form already has her. John is
    // missing there, so his P2 is taken over under the next free key, 7 + 1 = 8.
    const Case cases[] = {
        {"forms agree",
         QJsonArray{QJsonArray{ann.qstring(), items("P1")}},
         {{ann, {{CString("7"), {Entry("P1")}}}}, {john, {}}}},
        {"the old form has one more",
         QJsonArray{QJsonArray{ann.qstring(), items("P9")}, QJsonArray{john.qstring(), items("P2")}},
         {{ann, {{CString("7"), {Entry("P1")}}}}, {john, {{CString("8"), {Entry("P2")}}}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        openChanged(QJsonObject{{"@Orders/@Table2", preOrderStream("objects", QJsonObject{{"objects", newForm}})},
                                {"@Orders/@Table", preOrderStream("table", QJsonObject{{"entries", c.oldForm}})}});
        for (const auto &[id, expected] : c.expected)
            EXPECT_EQ(preOrdersOf(id), expected);
        // openChanged() saves and closes whatever job is open, so the original has to be open
        // again before the next case.
        ASSERT_TRUE(store().CloseJob());
        ASSERT_TRUE(store().OpenJob(path("orders.gqv"), 0));
    }
}

TEST_F(OrdersFile, LegacyPaperOrdersAreIdentifiedByTheLastItemThatResolves)
{
    // Order items name their targets by key and not by id, so the keys are fetched from the store.
    const QString annKey = keyOf(ann).qstring(), folderKey = store().GetFolderKey(other).qstring();
    const auto item = [](const char *key, int type, const QString &target) {
        return QJsonObject{{"key", key}, {"targetType", type}, {"targetKey", target}};
    };
    // Item target types differ from object types for subjects: 0 here becomes object type 2, while
    // 1 (folder) and 4 (family) stay the same. A ends at the folder, its last item; B falls back
    // to b1 because "nobody" matches no key; D is not of kind 0 and stays unidentified.
    const QJsonArray orders{
        QJsonObject{{"kind", 0}, {"key", "A"}, {"items", QJsonArray{item("a1", 0, annKey), item("a2", 1, folderKey)}}},
        QJsonObject{{"kind", 0}, {"key", "B"}, {"items", QJsonArray{item("b1", 0, annKey), item("b2", 0, "nobody")}}},
        QJsonObject{{"kind", 0}, {"key", "C"}, {"items", QJsonArray{item("c1", 4, "FAMKEY01")}}},
        QJsonObject{{"kind", 1}, {"key", "D"}, {"items", QJsonArray{item("d1", 0, annKey)}}},
    };
    openChanged(QJsonObject{{"@Orders2/@Table", ordersStream(0x0105, orders)}});
    struct Case {
        const char *key;
        CObjectID identification;
    };
    for (const Case &c : {Case{"A", CObjectID(1, other)}, Case{"B", subjectObject(ann)},
                          Case{"C", CObjectID(4, family)}, Case{"D", CObjectID()}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store().GetOrder(CString(c.key)).customer, c.identification);
    }
    // The items a1, b1 and d1. Items are found by their own target, so d1 counts although its
    // order has no identification, and a1 although its order went to the folder.
    EXPECT_EQ(store().GetObjectOrderItems(subjectObject(ann), {}, {}).size(), 3);
}

TEST_F(OrdersFile, PreOrdersOfObjectsThatNoLongerExistAreDropped)
{
    const auto one = [](const char *key, const char *code) { return QJsonArray{QJsonArray{key, items(code)}}; };
    // Each type gets one object that exists and one that does not.
    openChanged(QJsonObject{
        {"@Orders/@Table2",
         preOrderStream("objects", objects({{ann, one("1", "P")}, {CString("gone"), one("2", "P")}}))},
        {"@Orders/@TableFamilies2",
         preOrderStream("objects", objects({{family, one("3", "F")}, {CString("nofamily"), one("4", "F")}}))},
        {"@Orders/@TableFolders2",
         preOrderStream("objects", objects({{home, one("5", "D")}, {CString("nofolder"), one("6", "D")}}))}});
    // Sorted by object type: folder 1, subject 2, family 4.
    EXPECT_EQ(store().GetPreOrderObjects(CString()),
              (QList<CObjectID>{CObjectID(1, home), subjectObject(ann), CObjectID(4, family)}));
    // Dropping entries while opening does not count as a change; the file loses them at the next
    // save.
    EXPECT_FALSE(store().IsModified());
    ASSERT_TRUE(store().SaveJob());
    const QJsonObject streams = DecodeOrders(path("changed.gqv"))["streams"].toObject();
    EXPECT_EQ(streams["@Orders/@Table2"]["objects"], objects({{ann, one("1", "P")}})["objects"]);
    EXPECT_EQ(streams["@Orders/@TableFamilies2"]["objects"], objects({{family, one("3", "F")}})["objects"]);
    // Only "@TableFolders2" was given an entry, so this one shows that the old form is written
    // again from what was read.
    EXPECT_EQ(streams["@Orders/@TableFolders1"]["entries"], (QJsonArray{QJsonArray{home.qstring(), items("D")}}));
}

TEST_F(OrdersFile, KeyCountersStartAboveEveryKeyFound)
{
    const auto one = [](const char *key) { return QJsonArray{QJsonArray{key, items("P")}}; };
    struct Case {
        const char *what;
        QJsonObject streams;
        const char *preOrderKey, *setKey;
    };
    // Pre-order keys and set keys are counted apart. Keys compare as numbers, so 12 beats 7 and
    // the next is 13; "A3" is not decimal and does not count. In the last case the names reach
    // only 2, but a pair in "@TableX" uses set 5, so the next set is 6, while pre-order key 3
    // gives 4.
    const Case cases[] = {
        {"no orders storages", {}, "1", "1"},
        {"keys 7, 12 and A3 with set 12",
         {{"@Orders/@Table2",
           preOrderStream("objects", objects({{ann, one("7")}, {john, one("12")}, {sam, one("A3")}}))},
          {"@Orders/@Sets",
           QJsonArray{
               V("preorders", QJsonArray{"setnames", QJsonObject{{"sets", QJsonArray{QJsonArray{"12", "S"}}}}})}}},
         "13",
         "13"},
        {"a set key held only by pre-orders",
         {{"@Orders/@Sets",
           QJsonArray{V("preorders", QJsonArray{"setnames", QJsonObject{{"sets", QJsonArray{QJsonArray{"2", "S"}}}}})}},
          {"@Orders/@TableX", QJsonArray{V("schema", 0x0100), V("dword", 1), V("id", "5"), V("id", ""),
                                         V("preorders", QJsonArray{"objects", objects({{ann, one("3")}})})}}},
         "4",
         "6"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Only the case's streams: the saved job's orders storages go.
        QJsonObject streams{{"@Orders", QJsonValue()}, {"@Orders2", QJsonValue()}};
        for (auto it = c.streams.begin(); it != c.streams.end(); ++it)
            streams.insert(it.key(), it.value());
        openChanged(streams);
        EXPECT_EQ(store().AddPreOrder(subjectObject(sam), {Entry("N")}, CString(), CString()), CString(c.preOrderKey));
        EXPECT_EQ(store().AddPreOrderSet(CString("New")), CString(c.setKey));
        ASSERT_TRUE(store().CloseJob());
        ASSERT_TRUE(store().OpenJob(path("orders.gqv"), 0));
    }
}

TEST_F(OrdersFile, EmptyLookUpsSetsAndOtherSetsLeaveNoStreamOnTheNextSave)
{
    // A schema word and an entry count of 0. The set names stream has another layout and gets an
    // empty list instead.
    const QJsonArray noEntries{V("schema", 0x0100), V("dword", 0)};
    openChanged(QJsonObject{
        {"@Orders2/@ItemIdentifies", noEntries},
        {"@Orders/@Sets", QJsonArray{V("preorders", QJsonArray{"setnames", QJsonObject{{"sets", QJsonArray()}}})}},
        {"@Orders/@TableX", noEntries},
        {"@Orders/@TableFamiliesX", noEntries},
        {"@Orders/@TableFoldersX", noEntries}});
    EXPECT_TRUE(store().GetIdentifiedLookups().empty());
    EXPECT_TRUE(store().GetPreOrderSets().isEmpty());
    // Belongs to the default pair, so it needs none of the optional streams.
    store().AddPreOrder(subjectObject(ann), {Entry("P")}, CString(), CString());
    ASSERT_TRUE(store().SaveJob());
    EXPECT_EQ(elementsOf(DecodeOrders(path("changed.gqv"))), withBase({}));
}

TEST_F(OrdersFile, StreamsOfAnotherVersionAreRefused)
{
    const char *newer = "Cannot open file as it was created in a more recent version of the application.";
    // The store writes schema 0x0100. The same values replace each stream in turn, whatever its
    // normal content.
    const QJsonArray oneEntry{V("schema", 0x0200), V("dword", 0)};
    for (const char *stream : {"@Orders2/@Table", "@Orders2/@ItemIdentifies", "@Orders/@Table2",
                               "@Orders/@TableFamilies", "@Orders/@TableFoldersX"}) {
        SCOPED_TRACE(stream);
        const CString saved = path("orders.gqv"), changed = path("changed.gqv");
        ASSERT_TRUE(store().CloseJob());
        Rebuild(changed, saved, QJsonObject{{stream, oneEntry}});
        try {
            store().OpenJob(changed, 0);
            // Reached only when OpenJob() returns without throwing.
            ADD_FAILURE() << "opened";
        } catch (const CMyException &e) {
            EXPECT_STREQ(e.what(), newer);
        }
        // A refused file must leave the store closed and still usable: the same store opens the
        // good file next, which the following round closes again.
        EXPECT_FALSE(store().IsOpen());
        ASSERT_TRUE(store().OpenJob(saved, 0));
    }
}

TEST_F(OrdersFile, SaveCloseAndReopenKeepOrdersLookUpsSetsAndPreOrders)
{
    // Needed for the description checked below, which shows the code P1 and not the key k1.
    orders().codes = {{CString("k1"), CString("P1")}};
    store().ImportOrder(Order("O1", 0, "1", {Item("i1", 0, keyOf(ann), "k1", "<x>A</x>", 2)}));
    store().ImportOrder(
        Order("O2", 1, "", {Item("i2", 4, CString("FAMKEY01")), Item("i3", 1, store().GetFolderKey(home))}));
    store().AddIdentifiedLookup(CString("sig"), subjectObject(john));
    const CString one = store().AddPreOrderSet(CString("One")), two = store().AddPreOrderSet(CString("Two"));
    store().AddPreOrder(subjectObject(ann), {Entry("P", 2)}, CString(), CString());
    store().AddPreOrder(CObjectID(4, family), {Entry("F")}, CString("c"), one);
    store().AddPreOrder(CObjectID(1, other), {Entry("D")}, CString(), one);
    store().AddPreOrder(subjectObject(john), {Entry("J")}, CString("c"), two);
    store().SetRetouchPending(subjectObject(sam), true);
    // The highest set goes; its pre-orders stay under its key.
    store().DeletePreOrderSet(two);
    ASSERT_TRUE(store().SaveJob());
    const CString copy = path("copy.gqv");
    ASSERT_TRUE(store().SaveCopyToFile(copy));

    // Store kind 2 is still registered to make an OrdersStore, which the cast below relies on.
    CTheDocument reopened(2);
    auto &second = static_cast<OrdersStore &>(*reopened.GetImplementation());
    // The look-up table belongs to the test and is not part of the file, so the second store gets
    // its own copy.
    second.codes = orders().codes;
    ASSERT_TRUE(second.OpenJob(copy, 0));
    ExpectSameJob(store(), second);
    EXPECT_FALSE(second.IsModified());
    EXPECT_TRUE(second.IsRetouchPending(subjectObject(sam)));
    // Key k1 becomes P1, the option text appears without its tags, and the 2 copies follow.
    EXPECT_EQ(second.GetOrderDescription(CString("O1")), CString("[P1] (A) x 2"));
    EXPECT_EQ(second.GetObjectOrderItems(CObjectID(1, home), {}, {}).size(), 1);
    EXPECT_EQ(second.GetPreOrderOwners(subjectObject(john)).count({two, CString("c")}), 1u);
    // Key 2 has no name any more but still stands in john's pre-orders, so the counter passes it.
    // If it were given out again, the new set would start with his pre-orders.
    const CString three = second.AddPreOrderSet(CString("Three"));
    EXPECT_EQ(three, CString("3"));
    EXPECT_FALSE(second.HasPreOrders(subjectObject(john), three));
}

} // namespace
