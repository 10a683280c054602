/*
 * Checks that a LUTList survives being written, read, damaged, searched, released and kept in the
 * profile. Lists are built in memory and written to an ArchiveMemory, and the bytes are then
 * decoded by Python, read back, or altered at computed offsets before reading. Two kinds of damage
 * are told apart: a bad table inside a sound frame costs that entry alone, while a bad frame ends
 * the list with the entries before it. Tables are compared by their values, except where a test is
 * about sharing one table object.
 */
#include "model/images/lutlist.h"

#include "imaging/include/hvz/testing.h"
#include "model/objectid.h"
#include "platform/settings/profile.h"
#include "tests/foundation/archivetesting.h"
#include "tests/model/images/luttesting.h"
#include "tests/platform/settingsfixture.h"

#include <QJsonArray>
#include <QtEndian>

namespace {

class LutList : public LutEntryTest {};

// Takes the ids in list order, so one comparison covers the count, the order and the identity of
// the entries.
std::vector<CString> idsOf(const LUTList &list)
{
    std::vector<CString> ids;
    for (const LUTEntry &entry : list.Entries())
        ids.push_back(entry.Id);
    return ids;
}

LUTList readList(QByteArray bytes)
{
    // An exception from ReadLUTList passes through to the caller, so this helper suits only input
    // whose damage the reader absorbs.
    LUTList list;
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    ReadLUTList(ar, list);
    return list;
}

// A class id in the Windows GUID byte order, as hex.
QByteArray classHex(const GUID &clsid)
{
    QByteArray out(16, '\0');
    // The first three GUID fields are numbers and are written low byte first; Data4 is a plain
    // byte array and is copied in order. The offsets 0, 4, 6 and 8 fill the 16 bytes without gaps.
    qToLittleEndian<quint32>(clsid.Data1, out.data());
    qToLittleEndian<quint16>(clsid.Data2, out.data() + 4);
    qToLittleEndian<quint16>(clsid.Data3, out.data() + 6);
    std::copy(clsid.Data4, clsid.Data4 + 8, out.data() + 8);
    return out.toHex();
}

TEST_F(LutList, StoredFormReadByTheIndependentDecoder)
{
    ArchiveMemory empty(4000);
    WriteLUTList(empty, LUTList());
    // Two bytes of version and four of entry count: the version 0x0100 is the 256 decoded below,
    // and the count is zero.
    EXPECT_EQ(empty.GetSize(), 6u);
    EXPECT_EQ(DecodeWithPython(empty, {"lutlist"}),
              QJsonDocument::fromJson(R"([{"schema": 256, "entries": []}])").array());

    LUTList list;
    list.Add(entryWithTable(u"first", u"Warm"));
    // An entry without a table is still stored, with a data length of zero, so it keeps its place
    // between the others.
    LUTEntry bare;
    bare.Id = u"second";
    bare.Name = u"No table";
    list.Add(bare);
    list.Add(entryWithTable(u"third", u"Warm")); // names may repeat
    ArchiveMemory ar(4000);
    WriteLUTList(ar, list);
    const QJsonArray decoded = DecodeWithPython(ar, {"lutlist"});
    ASSERT_EQ(decoded.size(), 1);
    const QJsonArray entries = decoded[0]["entries"].toArray();
    ASSERT_EQ(entries.size(), 3);
    const char *ids[] = {"first", "second", "third"};
    const char *names[] = {"Warm", "No table", "Warm"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i]["id"].toString(), ids[i]);
        EXPECT_EQ(entries[i]["name"].toString(), names[i]);
    }
    EXPECT_EQ(entries[1]["length"].toInt(), 0);
    for (int i : {0, 2}) {
        // The data holds the 16 byte class id and then the table's record. In hex those 16 bytes
        // are 32 digits, which is why the record is taken from position 32.
        EXPECT_GT(entries[i]["length"].toInt(), 1024);
        // The table's record after its class id, read by the table's own reference reader.
        const QJsonObject record = recordOf(entries[i]["data"].toString().mid(32));
        EXPECT_EQ(record["kind"].toInt(), LUT_KIND_INPUT);
    }

    // Writing leaves the archive at its end, so it has to go back to the start before the same
    // bytes can be read.
    ar.Seek(0, STREAM_SEEK_SET);
    LUTList back;
    back.Add(bare); // reading empties the list first
    ReadLUTList(ar, back);
    EXPECT_EQ(idsOf(back), idsOf(list));
    EXPECT_EQ(back.GetAt(1).Name, CString(u"No table"));
    EXPECT_FALSE(back.GetAt(1).IsSet());
    EXPECT_EQ(tableOf(back.GetAt(2)), tableOf(list.GetAt(2)));
}

TEST_F(LutList, APythonMadeListWithADamagedMiddleTableReadsTheFirstAndThird)
{
    // Three framed entries made by python: good tables from the reference writer around one whose
    // first curve claims 33 points.
    const QString script = QStringLiteral(
        "import runpy, struct, sys\n"
        "ref = runpy.run_path('" TEST_SOURCE_DIR "/../imaging/lut_reference.py')\n"
        "clsid = bytes.fromhex(sys.stdin.read().strip())\n"
        "ident = [(0, 0), (255, 255)]\n"
        "def table(curves):\n"
        "    return clsid + ref['write'](1, curves, [ref['fritsch_carlson'](c) for c in curves])\n"
        "def text(s):\n"
        "    return bytes([len(s)]) + s.encode('cp1252')\n"
        "def entry(id, name, data):\n"
        "    return struct.pack('<H', 0x0100) + text(id) + text(name) + b'*' + struct.pack('<I', len(data)) + data\n"
        "damaged = clsid + b'HVZL' + struct.pack('<HBBB', 1, 1, 1, 33) + bytes(2000)\n"
        "out = struct.pack('<HI', 0x0100, 3)\n"
        "out += entry('a', 'One', table([[(0, 0), (128, 60), (255, 255)], ident, ident, ident]))\n"
        "out += entry('b', 'Two', damaged)\n"
        "out += entry('c', 'Three', table([ident, [(0, 40), (255, 255)], ident, ident]))\n"
        "sys.stdout.write(out.hex())\n");
    // The class id goes in through stdin and the finished list comes back through stdout, both as
    // hex, so binary bytes never pass through a text stream.
    const QByteArray made = QByteArray::fromHex(RunPython(script, classHex(CLSID_Lut)));
    ASSERT_FALSE(made.isEmpty());
    const LUTList list = readList(made);
    // The stored count is 3 but two entries come back. The length in front of the damaged data
    // still tells where the third entry begins, so reading goes on there.
    EXPECT_EQ(idsOf(list), (std::vector<CString>{u"a", u"c"}));
    EXPECT_EQ(list.GetAt(1).Name, CString(u"Three"));
    const TableValue third = tableOf(list.GetAt(1));
    // Four columns of 256 bytes. The second curve, which begins at (0, 40), fills the column from
    // index 256; the first is the identity curve and begins with 0.
    ASSERT_EQ(third.bytes.size(), 1024u);
    EXPECT_EQ(third.bytes[256], 40); // the red column starts at 40
    EXPECT_EQ(third.bytes[0], 0);
}

TEST_F(LutList, ABrokenFrameEndsTheListWithWhatWasRead)
{
    LUTList three;
    for (const char16_t *id : {u"one", u"two", u"three"}) {
        LUTEntry entry;
        entry.Id = id;
        entry.Name = u"n";
        three.Add(entry);
    }
    ArchiveMemory ar(4000);
    WriteLUTList(ar, three);
    const QByteArray whole = bytesOf(ar);
    // Each entry without a table: bare id (2 + 1 + length), name (2), marker, count (4).
    const int second = 6 + 2 + 1 + 3 + 2 + 1 + 4;
    const int markerOfSecond = second + 2 + 1 + 3 + 2;
    // Guards the arithmetic above: if the layout changes, the test stops here and does not go on
    // to damage some other byte.
    ASSERT_EQ(whole.at(markerOfSecond), '*');

    QByteArray badMarker = whole;
    badMarker[markerOfSecond] = '+';
    QByteArray badId = whole;
    // The id version is stored low byte first, so changing its second byte turns 0x0100 into
    // 0x0200.
    badId[second + 1] = 2;
    struct Case {
        const char *what;
        QByteArray bytes;
        std::vector<CString> ids;
    } cases[] = {
        {"marker of the second", badMarker, {u"one"}},
        {"id version of the second", badId, {u"one"}},
        {"cut inside the third", whole.left(whole.size() - 3), {u"one", u"two"}},
        {"a count above the entries", whole, {u"one", u"two", u"three"}},
    };
    // Byte 2 is the low byte of the count, which becomes 9 for three entries. Running out of data
    // while reading entries is no error, so all three are kept.
    cases[3].bytes[2] = 9;
    for (const Case &c : cases)
        EXPECT_EQ(idsOf(readList(c.bytes)), c.ids) << c.what;

    // A list of another version, or with its count cut, raises; the first leaves the list as it was.
    LUTList kept = three;
    QByteArray version2 = whole;
    version2[1] = 2;
    ArchiveMemory v2(version2.data(), ULONG(version2.size()));
    EXPECT_THROW(ReadLUTList(v2, kept), Archive::BadSchema);
    EXPECT_EQ(kept.GetCount(), 3u);
    // Four bytes hold the version and only half of the count. Unlike an entry cut short, this
    // raises.
    QByteArray cut = whole.left(4);
    ArchiveMemory shortCount(cut.data(), ULONG(cut.size()));
    EXPECT_THROW(ReadLUTList(shortCount, kept), Archive::EndOfFile);
}

TEST_F(LutList, FindAnswersACopyOfTheFirstEntryWithTheId)
{
    LUTList list;
    list.Add(entryWithTable(u"Key", u"first"));
    list.Add(entryWithTable(u"Key", u"second"));
    LUTEntry found = list.Find(u"Key");
    EXPECT_EQ(found.Name, CString(u"first"));
    EXPECT_EQ(found.Lut, list.GetAt(0).Lut); // the table object is shared, the entry copied
    found.Name = u"changed";
    EXPECT_EQ(list.GetAt(0).Name, CString(u"first"));
    // Ids are case-sensitive, and an unknown id is answered with an empty entry, not with a
    // failure.
    const LUTEntry none = list.Find(u"key");
    EXPECT_FALSE(none.IsSet());
    EXPECT_TRUE(none.Id.IsEmpty());
}

TEST_F(LutList, ReleaseAllEmptiesEveryListAliveAndLeavesNoTableObject)
{
    // The baseline keeps the counts below independent of table objects that were alive before this
    // test.
    const long before = imaging::testing::LiveObjects();
    {
        LUTList first;
        first.Add(entryWithTable(u"a", u"A"));
        auto second = std::make_unique<LUTList>();
        second->Add(entryWithTable(u"b", u"B"));
        LUTList copy = *second;
        // Three lists but two tables: copying a list shares its table objects. After `second` is
        // gone, `copy` alone keeps the table "B" alive, so the release has to reach copies too.
        EXPECT_EQ(imaging::testing::LiveObjects(), before + 2);
        second.reset(); // a list that has gone is no longer reached
        ReleaseAllLUTLists();
        EXPECT_EQ(imaging::testing::LiveObjects(), before);
        EXPECT_TRUE(first.IsEmpty());
        EXPECT_TRUE(copy.IsEmpty());
        first.Add(entryWithTable(u"c", u"C")); // still usable
        EXPECT_EQ(first.GetCount(), 1u);
    }
    EXPECT_EQ(imaging::testing::LiveObjects(), before);
}

class LutListSettings : public SettingsTest {
protected:
    // The fixture derives from SettingsTest, so GoogleTest would not run the suite set-up of
    // LutEntryTest by itself. The table helpers used below come from that class.
    static void SetUpTestSuite() { LutEntryTest::SetUpTestSuite(); }
};

TEST_F(LutListSettings, TheProfileValueIsTheStoredListInBase64)
{
    LUTList list;
    list.Add(LutEntryTest::entryWithTable(u"Abc", u"Cool"));
    LUTEntry bare;
    bare.Id = u"Def";
    list.Add(bare);
    list.SaveToProfile(u"ImportFromDisk");
    ArchiveMemory ar(4000);
    WriteLUTList(ar, list);
    // The script opens the settings file named by its first argument, and %1 is replaced by the
    // hex of the list as WriteLUTList stores it, so both routes must give the same bytes.
    EXPECT_TRUE(runPython(QStringLiteral(R"(
import base64, json, sys
doc = json.load(open(sys.argv[1]))
app = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']['keys']
value = app['LUTs']['values']['ImportFromDisk']
assert value['type'] == 'REG_BINARY', value
assert base64.b64decode(value['data']).hex() == '%1', value
)")
                              .arg(hexOf(ar))));

    LUTList back;
    back.LoadFromProfile(u"ImportFromDisk");
    EXPECT_EQ(idsOf(back), (std::vector<CString>{u"Abc", u"Def"}));
    EXPECT_EQ(LutEntryTest::tableOf(back.GetAt(0)), LutEntryTest::tableOf(list.GetAt(0)));

    // No value: the list stays as it is. A damaged value: what was read is kept, nothing raised.
    back.LoadFromProfile(u"Print");
    EXPECT_EQ(back.GetCount(), 2u);
    QByteArray bytes = bytesOf(ar);
    // The last byte belongs to the data length of "Def", so that entry is incomplete while "Abc"
    // before it is whole.
    bytes.chop(1);
    WriteProfileBinary(u"LUTs", u"Print", reinterpret_cast<const BYTE *>(bytes.constData()), UINT(bytes.size()));
    back.LoadFromProfile(u"Print");
    EXPECT_EQ(idsOf(back), (std::vector<CString>{u"Abc"}));
}

} // namespace
