/*
 * Checks how pre-order items are turned into text and records and back. An item can carry its
 * choices as selections with "%"-separated keys or as an options map of tags and named values, and
 * the tests cover each form, the conversion from the first to the second, and the escaped options
 * text between them. Binary records are written and read through an in-memory archive and compared
 * with what a separate script encodes or decodes, so an error shared by reader and writer still
 * shows. The record version depends on the contents of the items, which decides what survives a
 * round trip.
 */
#include "model/orders/preorderitems.h"
#include "tests/foundation/archivetesting.h"
#include "tests/model/orders/ordertesting.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Leaves aux text, copies and selections at their defaults, so the tests using it depend on the
// options alone.
PreOrderItem withOptions(const PreOrderOptions &options, const char *package = "B")
{
    PreOrderItem item;
    item.PackageCode = package;
    item.Options = options;
    return item;
}

TEST(PreOrderItems, KeyNames)
{
    // Part numbers are positions in a "%"-separated key. Portrait part 0 has no name, which puts
    // item-key at part 1, while composite and group already use part 0 for the subtype. Types and
    // parts out of range, -1 included, give an empty name instead of failing.
    struct Case {
        LONG type;
        int part;
        const char *name;
    } cases[] = {
        {1, 0, ""},        {1, 1, "item-key"}, {1, 2, "pose"}, {1, 3, "view"},    {1, 4, ""},
        {2, 0, "subtype"}, {2, 1, "version"},  {2, 2, ""},     {3, 0, "subtype"}, {3, 1, "version"},
        {0, 1, ""},        {4, 0, ""},         {1, -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.part));
        EXPECT_EQ(PreOrderOptionKeyName(c.type, c.part), c.name);
    }
    EXPECT_EQ(PreOrderOptionTag(1), "portrait");
    EXPECT_EQ(PreOrderOptionTag(2), "composite");
    EXPECT_EQ(PreOrderOptionTag(3), "group");
    EXPECT_EQ(PreOrderOptionTag(4), "");
}

TEST(PreOrderItems, FormatWritesTagsAndKeysInOrder)
{
    // Tags and keys come out in alphabetical order whatever order the row lists them in. The comma
    // is escaped because it separates pairs, and "<" and "&" because they would be read as markup;
    // a tab stays as it is and the control character \x01 is dropped.
    struct Case {
        const char *what;
        PreOrderOptions options;
        const char *text;
    } cases[] = {
        {"nothing", {}, ""},
        {"portrait", {{"portrait", {{"pose", "2"}, {"item-key", "12"}}}}, "<portrait>item-key=12,pose=2</portrait>"},
        {"two tags",
         {{"portrait", {{"item-key", "12"}, {"pose", "2"}}}, {"composite", {{"version", "1"}}}},
         "<composite>version=1</composite><portrait>item-key=12,pose=2</portrait>"},
        {"an empty tag map is left out", {{"group", {}}, {"portrait", {{"view", "3"}}}}, "<portrait>view=3</portrait>"},
        {"escaped values",
         {{"group", {{"subtype", "a,b<c&\"'\n\r\t\x01"}}}},
         "<group>subtype=a&comma;b&lt;c&amp;&quot;&apos;&#xA;&#xD;\t</group>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FormatPreOrderItem(withOptions(c.options)), c.text);
    }
}

TEST(PreOrderItems, ParseReadsTheOptionsText)
{
    // Reading is lenient: blanks between tags and doubled brackets are skipped, and a tag without
    // its end is dropped while earlier tags are kept. Quotes protect a comma only when they open
    // the pair: "subtype=a,b" in quotes is one pair, but version="x,y" splits into version with
    // value "x and a key y" without a value.
    struct Case {
        const char *what;
        const char *text;
        PreOrderOptions options;
    } cases[] = {
        {"empty", "", {}},
        {"one tag", "<portrait>item-key=12,pose=2</portrait>", {{"portrait", {{"item-key", "12"}, {"pose", "2"}}}}},
        {"blanks and doubled brackets",
         " \r\n\t<<composite>>version=1</composite>\n<group>subtype=x</group>",
         {{"composite", {{"version", "1"}}}, {"group", {{"subtype", "x"}}}}},
        {"no closing tag keeps what came before",
         "<group>version=1</group><portrait>pose=2",
         {{"group", {{"version", "1"}}}}},
        {"the last pair of a key wins", "<group>version=1,version=2</group>", {{"group", {{"version", "2"}}}}},
        {"a value may hold =", "<group>subtype=a=b</group>", {{"group", {{"subtype", "a=b"}}}}},
        {"quoted pairs",
         "<group>\"subtype=a,b\",version=\"x,y\"</group>",
         {{"group", {{"subtype", "a,b"}, {"version", "\"x"}, {"y\"", ""}}}}},
        {"a pair without =", "<group>subtype</group>", {{"group", {{"subtype", ""}}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PreOrderItem item = ParsePreOrderItem("B", "aux", c.text, 3);
        // Only the options are worked out from the text. Code, aux text and copies are passed
        // through, and no selections are made.
        EXPECT_EQ(item.Options, c.options);
        EXPECT_EQ(item.PackageCode, "B");
        EXPECT_EQ(item.AuxText, "aux");
        EXPECT_EQ(item.Copies, 3);
        EXPECT_TRUE(item.Selections.isEmpty());
    }
}

TEST(PreOrderItems, ValuesComeBackUnchanged)
{
    // The values hold separators, markup and text that already looks escaped. "x&comma;y" has to
    // be written with its "&" escaped, or it would come back as "x,y".
    for (const char *value : {"a,b<c", "x&comma;y", "&amp;,&", "line\nfeed\r", "tab\t\"'>"}) {
        SCOPED_TRACE(value);
        const PreOrderItem item = withOptions({{"portrait", {{"item-key", value}}}});
        const PreOrderItem back = ParsePreOrderItem("B", "", FormatPreOrderItem(item), 1);
        EXPECT_EQ(back.Options, item.Options);
    }
}

TEST(PreOrderItems, OptionsKeyText)
{
    // Builds the key from the named values by part position, the reverse of splitting a key. A
    // view alone is part 3, so three "%" come before it: "%%%3". Empty parts at the end are not
    // written, and keys without a part, such as colour, are ignored.
    struct Case {
        const char *what;
        PreOrderOptions options;
        LONG type;
        const char *key;
    } cases[] = {
        {"no options of the type", {{"group", {{"version", "2"}}}}, 1, ""},
        {"item key and pose", {{"portrait", {{"item-key", "12"}, {"pose", "2"}}}}, 1, "%12%2"},
        {"view only", {{"portrait", {{"view", "3"}}}}, 1, "%%%3"},
        {"pose and view", {{"portrait", {{"pose", "2"}, {"view", "3"}}}}, 1, "%%2%3"},
        {"group version only", {{"group", {{"version", "2"}}}}, 3, "%2"},
        {"composite subtype and version", {{"composite", {{"subtype", "a"}, {"version", "1"}}}}, 2, "a%1"},
        {"other keys are not parts", {{"portrait", {{"colour", "x"}}}}, 1, ""},
        {"empty values are left out", {{"portrait", {{"item-key", ""}, {"pose", "4"}}}}, 1, "%%4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GetPreOrderOptionsKeyText(withOptions(c.options), c.type), c.key);
    }
}

TEST(PreOrderItems, SelectionKeyParts)
{
    // Part -1 asks for the whole key. Any other part that is not in the key gives an empty text,
    // the same answer as for a part that is there but empty, like part 2 here.
    const PreOrderSelection selection{1, "L1%12%%3", 1};
    struct Case {
        int part;
        const char *text;
    } cases[] = {{-1, "L1%12%%3"}, {0, "L1"}, {1, "12"}, {2, ""}, {3, "3"}, {4, ""}, {-2, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.part);
        EXPECT_EQ(GetPreOrderSelectionKeyPart(selection, c.part), c.text);
    }
}

TEST(PreOrderItems, SplitSelectionKey)
{
    using Pairs = std::vector<std::pair<CString, CString>>;
    // Pairs come in part order, and parts that are empty or have no name are left out. For
    // portrait "L1%12%2" the L1 is part 0 and disappears, so a caller that needs it must take it
    // from the key itself. Quotes keep a "%" inside a part: "a%b" in quotes followed by %1 gives
    // two parts, not three.
    struct Case {
        const char *what;
        LONG type;
        const char *key;
        Pairs pairs;
    } cases[] = {
        {"empty", 1, "", {}},
        {"portrait pack part has no name", 1, "L1%12%2", {{"item-key", "12"}, {"pose", "2"}}},
        {"empty parts dropped", 1, "%%%3", {{"view", "3"}}},
        {"parts past the names dropped", 3, "a%1%x", {{"subtype", "a"}, {"version", "1"}}},
        {"quoted part holds %", 2, "\"a%b\"%1", {{"subtype", "a%b"}, {"version", "1"}}},
        {"unknown type", 5, "a%b", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SplitPreOrderSelectionKey(c.type, c.key), c.pairs);
    }
}

TEST(PreOrderItems, ListEquality)
{
    // Each row changes one field of a copy, so a field left out of the comparison makes exactly
    // its own row fail. Package codes compare with case.
    PreOrderItem a;
    a.PackageCode = "B";
    a.Selections.append({1, "%1", 1});
    struct Case {
        const char *what;
        void (*change)(PreOrderItem &);
        bool equal;
    } cases[] = {
        {"a copy", [](PreOrderItem &) {}, true},
        {"aux text", [](PreOrderItem &i) { i.AuxText = "x"; }, false},
        {"package code case", [](PreOrderItem &i) { i.PackageCode = "b"; }, false},
        {"copies", [](PreOrderItem &i) { i.Copies = 2; }, false},
        {"options", [](PreOrderItem &i) { i.Options["group"]["version"] = "1"; }, false},
        {"selection copies", [](PreOrderItem &i) { i.Selections[0].Copies = 2; }, false},
        {"selection type", [](PreOrderItem &i) { i.Selections[0].Type = 2; }, false},
        {"one selection more",
         [](PreOrderItem &i) {
             i.Selections.append({1, "", 1});
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PreOrderItem b = a;
        c.change(b);
        EXPECT_EQ(PreOrderItemList{a} == PreOrderItemList{b}, c.equal);
    }
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_NE(PreOrderItemList{a}, (PreOrderItemList{a, a}));
}

// Takes the bytes by value because the archive is given a writable pointer into them; the copy
// lives as long as the archive. A record must be consumed to its last byte, which catches a reader
// that stops early.
PreOrderItemList readItems(QByteArray bytes)
{
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    PreOrderItemList items;
    ReadPreOrderItems(ar, items);
    EXPECT_EQ(ar.GetPosition(), ar.GetSize());
    return items;
}

QByteArray writeItems(const PreOrderItemList &items)
{
    ArchiveMemory ar(4000);
    WritePreOrderItems(ar, items);
    // This constructor copies the bytes, so the result stays valid after the archive is gone.
    return QByteArray(reinterpret_cast<const char *>(ar.GetData()), int(ar.GetSize()));
}

TEST(PreOrderItems, ItemListVersion)
{
    // The writer picks the oldest version that holds the list: 0x0200 is needed for aux text,
    // options or more than one copy, otherwise 0x0100 is written. Copies of 0 and -2 do not call
    // for version 2.
    PreOrderItem plain;
    plain.PackageCode = "A";
    plain.Selections.append({1, "L1%12", 1});
    plain.Selections.append({3, "%2", 4});
    struct Case {
        const char *what;
        void (*change)(PreOrderItem &);
        int schema;
    } cases[] = {
        {"plain items", [](PreOrderItem &) {}, 0x0100},
        {"2 copies", [](PreOrderItem &i) { i.Copies = 2; }, 0x0200},
        {"aux text", [](PreOrderItem &i) { i.AuxText = "O-1"; }, 0x0200},
        {"options", [](PreOrderItem &i) { i.Options["group"]["version"] = "2"; }, 0x0200},
        {"an empty options map", [](PreOrderItem &i) { i.Options["group"]; }, 0x0100},
        {"0 copies", [](PreOrderItem &i) { i.Copies = 0; }, 0x0100},
        {"negative copies", [](PreOrderItem &i) { i.Copies = -2; }, 0x0100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PreOrderItem changed = plain;
        c.change(changed);
        // The plain item goes first, so a single later item that needs version 2 has to raise the
        // version of the whole list.
        const PreOrderItemList items{plain, changed};
        const QByteArray bytes = writeItems(items);
        // Decoded by the script and not by ReadPreOrderItems, so the stored layout is checked on
        // its own before the round trip below.
        const QJsonObject decoded =
            QJsonDocument::fromJson(RunOrderScript(PreOrderRecordsScript(), {"decode", "items"}, bytes)).object();
        EXPECT_EQ(decoded["schema"].toInt(), c.schema);
        const QJsonArray stored = decoded["items"].toArray();
        ASSERT_EQ(stored.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const PreOrderItem &item = items[i];
            const QJsonObject json = stored[i].toObject();
            EXPECT_EQ(json["packageCode"].toString(), item.PackageCode.qstring());
            // Version 1 stores only the code and the selections, so there is nothing else to
            // compare.
            if (c.schema == 0x0200) {
                EXPECT_EQ(json["auxText"].toString(), item.AuxText.qstring());
                EXPECT_EQ(json["options"].toString(), FormatPreOrderItem(item).qstring());
                EXPECT_EQ(json["copies"].toInt(), item.Copies);
            }
            const QJsonArray selections = json["selections"].toArray();
            ASSERT_EQ(selections.size(), item.Selections.size());
            for (int s = 0; s < selections.size(); ++s) {
                EXPECT_EQ(selections[s][0].toInt(), item.Selections[s].Type);
                EXPECT_EQ(selections[s][1].toString(), item.Selections[s].Key.qstring());
                EXPECT_EQ(selections[s][2].toInt(), item.Selections[s].Copies);
            }
        }
        // Read back, version 1 items have 1 copy.
        PreOrderItemList back = readItems(bytes);
        PreOrderItemList expected = items;
        // Version 1 has no place for copies, so 0 and -2 both come back as 1.
        if (c.schema == 0x0100)
            expected[1].Copies = 1;
        // An options map with an empty "group" entry formats to no text and is not stored, so the
        // entry is gone after reading.
        if (c.schema == 0x0100)
            expected[1].Options.clear();
        EXPECT_EQ(back, expected);
    }
}

TEST(PreOrderItems, ReadsRecordsOfAnIndependentWriter)
{
    // Version 2 fields are taken as stored: copies of -3 and 0 are not raised to 1 here, unlike
    // the copies in a code text. The second item covers a code outside ASCII and an item with
    // everything else empty.
    const QJsonObject record{{"schema", 0x0200},
                             {"items", QJsonArray{QJsonObject{{"packageCode", "B"},
                                                              {"auxText", "O-7"},
                                                              {"options", "<portrait>item-key=12,pose=2</portrait>"},
                                                              {"copies", -3},
                                                              {"selections", QJsonArray{QJsonArray{1, "L%1", 2}}}},
                                                  QJsonObject{{"packageCode", "Zoë"},
                                                              {"auxText", ""},
                                                              {"options", ""},
                                                              {"copies", 0},
                                                              {"selections", QJsonArray()}}}}};
    const PreOrderItemList items =
        readItems(RunOrderScript(PreOrderRecordsScript(), {"encode", "items"}, QJsonDocument(record).toJson()));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].PackageCode, "B");
    EXPECT_EQ(items[0].AuxText, "O-7");
    EXPECT_EQ(items[0].Options, (PreOrderOptions{{"portrait", {{"item-key", "12"}, {"pose", "2"}}}}));
    EXPECT_EQ(items[0].Copies, -3);
    EXPECT_EQ(items[0].Selections, (QList<PreOrderSelection>{{1, "L%1", 2}}));
    EXPECT_EQ(items[1].PackageCode, "Zoë");
    EXPECT_EQ(items[1].Copies, 0);

    QJsonObject version1 = record;
    // Only the high byte is the version, so 0x01FF is still version 1. The items then read with
    // empty aux text, no options and 1 copy, although the JSON still holds other values.
    version1["schema"] = 0x01FF;
    const PreOrderItemList old =
        readItems(RunOrderScript(PreOrderRecordsScript(), {"encode", "items"}, QJsonDocument(version1).toJson()));
    ASSERT_EQ(old.size(), 2);
    EXPECT_EQ(old[0].AuxText, "");
    EXPECT_TRUE(old[0].Options.empty());
    EXPECT_EQ(old[0].Copies, 1);
    EXPECT_EQ(old[0].Selections.size(), 1);
}

TEST(PreOrderItems, BadItemListRecords)
{
    try {
        // The schema is stored low byte first: "00 03" is 0x0300.
        readItems(Bytes("00 03 00 00 00 00"));
        FAIL() << "version 3 was read";
    } catch (const Archive::BadSchema &e) {
        // The whole message is compared, including the number in parentheses, so it is fixed text
        // that must not follow the reader's real position in its source.
        EXPECT_STREQ(e.what(), "Archive Exception [Bad schema]\npreorder(788): iostream stream error");
    }
    // The counts "FF FF FF 7F" are 2147483647, low byte first, with data for one element at most
    // behind them. The reader has to run into the end of the data and must not reserve room for
    // the claimed number beforehand.
    struct Case {
        const char *what;
        const char *hex;
    } cases[] = {
        {"false item count", "00 01 FF FF FF 7F 01 41 00 00 00 00"},
        {"false selection count", "00 01 01 00 00 00 01 41 FF FF FF 7F 01 00 00 00"},
        {"false string length", "00 02 01 00 00 00 01 41 FF FF FF FF FF FF 7F"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = Bytes(c.hex);
        ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
        // Starts with one item in the list, and the check after the failed read allows no more
        // than one, whether it is the old item or one read before the end.
        PreOrderItemList items{PreOrderItem()};
        EXPECT_THROW(ReadPreOrderItems(ar, items), Archive::EndOfFile);
        EXPECT_LE(items.size(), 1);
    }
}

} // namespace

namespace {

TEST(PreOrderItems, ConvertToOptions)
{
    // «B.3/P%12%2/C%1//A» in the list form.
    PreOrderItem b;
    b.PackageCode = "B";
    b.Copies = 3;
    b.AuxText = "O-1";
    b.Selections = {{1, "%12%2", 1}, {2, "%1", 1}};
    PreOrderItem a;
    a.PackageCode = "A";
    // The result keeps the order and number of the items. Key "%12%2" of type 1 becomes
    // item-key=12 and pose=2, and "%1" of type 2 becomes version=1.
    const PreOrderItemList converted = ConvertPreOrderItemsToOptions({b, a});
    ASSERT_EQ(converted.size(), 2);
    EXPECT_EQ(FormatPreOrderItem(converted[0]),
              "<composite>version=1</composite><portrait>item-key=12,pose=2</portrait>");
    EXPECT_EQ(converted[0].PackageCode, "B");
    EXPECT_EQ(converted[0].AuxText, "O-1");
    EXPECT_EQ(converted[0].Copies, 3);
    EXPECT_TRUE(converted[0].Selections.isEmpty());
    // An item without selections has nothing to convert and stays equal to the original.
    EXPECT_EQ(converted[1], a);

    // The pack layout fills an empty package code; options already there keep their values; the
    // selection's copies become the item's.
    PreOrderItem portrait;
    portrait.Options["portrait"]["pose"] = "9";
    // In "L7%12%2" part 0 becomes the package code, 12 fills the missing item-key, and the typed 2
    // gives way to the pose 9 already there. The group selection has an empty key and adds no tag,
    // and its 1 copy does not undo the 4 from the portrait.
    portrait.Selections = {{1, "L7%12%2", 4}, {3, "", 1}};
    const PreOrderItem p = ConvertPreOrderItemsToOptions({portrait})[0];
    EXPECT_EQ(p.PackageCode, "L7");
    EXPECT_EQ(p.Copies, 4);
    EXPECT_EQ(p.Options, (PreOrderOptions{{"portrait", {{"item-key", "12"}, {"pose", "9"}}}}));
}

} // namespace

// The display text of an options text: group values in turn, separated by "; ".
TEST(PreOrderItems, DescribeOptions)
{
    // The separator is written only when there is text before it: a filled tag and then an empty
    // one give "x; ", the other way round just "y". Reading stops at the first tag that is
    // unnamed, unclosed or closed by another name, keeping what came before. Only "&comma;" is
    // turned back, so "&amp;comma;" stays as written.
    const struct {
        const char *text;
        const char *shown;
    } cases[] = {
        {"", ""},
        {"no tags at all", ""},
        {"<portrait>item-key=12,pose=2</portrait>", "item-key=12,pose=2"},
        {"<portrait>pose=a&comma;b</portrait><group>version=3</group>", "pose=a,b; version=3"},
        {"lead <a>x</a> between <b>y</b> tail", "x; y"},
        {"<a>x</a><b>y</b><c>unclosed <d>z</d>", "x; y"},
        {"<a>x</a><b></b>", "x; "},
        {"<a></a><b>y</b>", "y"},
        {"<a>x</a><>y</>", "x"},
        {"<a>x</a><b", "x"},
        {"<a>x</b>", ""},
        {"<a>&amp;comma;</a>", "&amp;comma;"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DescribeOptions(CString(c.text)), c.shown);
    }
    // What FormatPreOrderItem writes reads back with the escaped commas shown plainly.
    EXPECT_EQ(DescribeOptions(FormatPreOrderItem(withOptions({{"composite", {{"subtype", "a,b"}}}}))), "subtype=a,b");
}
