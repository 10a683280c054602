/*
 * Tests the binary records of print queue entries. The base record exists in versions 1 to 8; the
 * Python encoder writes each of them and the C++ reader has to fill what an old version lacks with
 * defaults or with values passed by the caller. The page list adds an extension to each entry for
 * the fields that the base record does not hold, and it is read back both in C++ and in Python.
 * The helpers feed one sample entry through all of this, so a changed sample value also changes
 * what the tests expect.
 */
#include "model/packs/queueentry.h"

#include "model/packs/queuelist.h"
#include "tests/model/packs/packstesting.h"
#include "tests/model/packs/sheettesting.h"
#include "tests/model/recordtesting.h"

#include <QJsonArray>

namespace {

QJsonArray objectJson(const CObjectID &o)
{
    return {int(o.type), o.id.qstring()};
}

// The stored fields of an entry for the encoder, with the kind as stored.
QJsonObject entryJson(const CQueueEntry &e, LONG storedKind)
{
    // The kind is taken from the argument and not from e.kind, because old records may store a
    // number that the reader turns into another kind. Fields that only the extension carries, such
    // as queueKey or texts, are left out.
    return {{"key", e.key.qstring()},
            {"storedKind", int(storedKind)},
            {"object", objectJson(e.object)},
            {"pose", e.pose.qstring()},
            {"owner", objectJson(e.owner)},
            {"objectsType", int(e.objectsType)},
            {"objects", IdsJson(e.objects)},
            {"sheetDesigns", DesignsJson(e.sheetDesigns)},
            {"sheetIndex", int(e.sheetIndex)},
            {"sheetCount", int(e.sheetCount)},
            {"layout", e.layout.qstring()},
            {"item", e.item.qstring()},
            {"copies", int(e.copies)},
            {"status", int(e.status)},
            {"compositePage", e.compositePage.qstring()},
            {"groupPage", e.groupPage.qstring()},
            {"subject", objectJson(e.subject)},
            {"dpi", int(e.dpi)},
            {"email", e.email.qstring()},
            {"view", e.view.qstring()}};
}

// Fills the fields of the base record with values that differ from the defaults, so a field the
// reader skips is noticed. The extension fields keep their defaults until a test sets them.
CQueueEntry sampleEntry(LONG kind)
{
    CQueueEntry e;
    e.key = u"17";
    e.kind = kind;
    e.object = {2, u"S1"};
    e.pose = u"pose \u00e9";
    e.owner = {5, u"T9"};
    e.objectsType = 6;
    e.objects = {u"i1", u"i2", u"S1"};
    e.sheetDesigns = SampleSheet(1).Designs;
    e.sheetIndex = 2;
    e.sheetCount = 4;
    e.layout = u"L";
    e.item = u"P";
    e.copies = 3;
    e.status = CQueueEntry::StatusPrinted;
    e.compositePage = u"C";
    e.groupPage = u"G";
    e.subject = {2, u"S7"};
    e.dpi = 300;
    e.email = u"a@b";
    e.view = u"front";
    return e;
}

// Encodes the entry in Python at the wanted version and reads it in C++. oldType is the object
// type handed to the reader for records that store only the object's id, and low becomes the low
// byte of the schema word.
CQueueEntry readEncoded(int version, const CQueueEntry &source, LONG storedKind, DWORD oldType = 2, int low = 0)
{
    CQueueEntry e;
    ReadScriptHex(
        RunPacksScript("entry", {{"version", version}, {"low", low}, {"entry", entryJson(source, storedKind)}}),
        [&](Archive &ar) { ReadQueueEntry(ar, e, oldType); });
    return e;
}

} // namespace

TEST(QueueEntry, EveryVersionFromThePythonEncoder)
{
    // Kind 3 is chosen because it makes the base record carry the sheet block, so designs, index
    // and count can be checked in every version.
    const CQueueEntry source = sampleEntry(3);
    for (int version = 1; version <= 8; ++version) {
        SCOPED_TRACE(version);
        // The type passed in is 6 while the sample object has type 2, so the result shows where
        // the type came from: version 5 gives (6, S1), version 6 gives (2, S1).
        const CQueueEntry e = readEncoded(version, source, 3, 6);
        EXPECT_EQ(e.key, source.key);
        EXPECT_EQ(e.kind, 3);
        EXPECT_EQ(e.object, version >= 6 ? source.object : CObjectID(6, u"S1"));
        EXPECT_EQ(e.pose, version >= 2 ? source.pose : CString());
        // Versions 1 and 2 have no owner, versions 3 to 5 store only its id and the reader adds
        // type 3, and from version 6 the type is stored too. The sample's own owner type is 5, so
        // the two cases cannot be confused.
        const CObjectID owner = version >= 6 ? source.owner : version >= 3 ? CObjectID(3, u"T9") : CObjectID();
        EXPECT_EQ(e.owner, owner);
        EXPECT_EQ(e.objectsType, version >= 4 ? 6 : 0);
        EXPECT_EQ(e.objects, version >= 4 ? source.objects : std::vector<CString>());
        EXPECT_TRUE(e.sheetDesigns == source.sheetDesigns);
        EXPECT_EQ(e.sheetIndex, 2);
        EXPECT_EQ(e.sheetCount, 4);
        EXPECT_EQ(e.layout, source.layout);
        EXPECT_EQ(e.item, source.item);
        EXPECT_EQ(e.copies, 3);
        EXPECT_EQ(e.status, source.status);
        // Version 7 brought the page keys, the subject, the dpi and the email together; the view
        // followed in version 8.
        EXPECT_EQ(e.compositePage, version >= 7 ? source.compositePage : CString());
        EXPECT_EQ(e.groupPage, version >= 7 ? source.groupPage : CString());
        EXPECT_EQ(e.subject, version >= 7 ? source.subject : CObjectID());
        EXPECT_EQ(e.dpi, version >= 7 ? 300 : 0);
        EXPECT_EQ(e.email, version >= 7 ? source.email : CString());
        EXPECT_EQ(e.view, version >= 8 ? source.view : CString());
    }
}

// Before version 6 the stored kinds 0 and 1 are both read as -1, while other kinds such as 4 pass
// unchanged. From version 6 on, the same numbers are kept as they are.
TEST(QueueEntry, KindsOfOldAndNewRecords)
{
    struct Case {
        const char *what;
        int version;
        LONG stored;
        LONG kind;
    } cases[] = {
        {"version 5, stored 1", 5, 1, -1}, {"version 5, stored 0", 5, 0, -1}, {"version 5, stored 4", 5, 4, 4},
        {"version 6, stored 1", 6, 1, 1},  {"version 6, stored 0", 6, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const CQueueEntry e = readEncoded(c.version, sampleEntry(c.stored), c.stored, 2);
        EXPECT_EQ(e.kind, c.kind);
        // The sample has index 2, so the -1 seen here is the entry's default.
        EXPECT_EQ(e.sheetIndex, -1); // only a stored kind 3 carries the sheet block
        if (c.version == 5) {
            EXPECT_EQ(e.object.type, 2u); // the archive's object type
            EXPECT_EQ(e.owner, CObjectID(3, u"T9"));
            EXPECT_EQ(e.objectsType, 6);
        }
    }
    // The low byte of the schema word does not count.
    EXPECT_EQ(readEncoded(8, sampleEntry(1), 1, 2, 0x01).view, CString(u"front"));
}

TEST(QueueEntry, ReaderFailures)
{
    // ReadQueueEntry takes a third argument, the old object type, so small lambdas fit it to the
    // form that ReadHex calls. In 05 09 the high byte 9 lies above the newest version, and 00 00
    // gives version 0, below the first.
    CQueueEntry e;
    EXPECT_THROW(ReadHex("05 09", e, [](Archive &ar, CQueueEntry &x) { ReadQueueEntry(ar, x, 0); }),
                 Archive::BadSchema);
    EXPECT_THROW(ReadHex("00 00", e, [](Archive &ar, CQueueEntry &x) { ReadQueueEntry(ar, x, 0); }),
                 Archive::BadSchema);
    // Version 4 with a huge objects count: ends at the data's end.
    EXPECT_THROW(ReadHex("00 04 00 01 01 4B 02 00 00 00 00 01 00 00 00 FF FF FF FF 00 01 01 41", e,
                         [](Archive &ar, CQueueEntry &x) { ReadQueueEntry(ar, x, 0); }),
                 Archive::EndOfFile);
    // A copies block of version 2.
    QByteArray bytes =
        QByteArray::fromHex(RunPacksScript("entry", {{"version", 1}, {"entry", entryJson(sampleEntry(2), 2)}})["hex"]
                                .toString()
                                .toLatin1());
    const int copies = bytes.indexOf(QByteArray::fromHex("0001014c")) - 2; // schema word before the layout id
    // If the byte pattern is not found, indexOf gives -1 and copies becomes -3, so the test stops
    // here before it writes outside the array.
    ASSERT_GT(copies, 0);
    // The schema word is little-endian, so its second byte is the version; the block now claims
    // version 2 while the entry around it remains version 1.
    bytes[copies + 1] = 2;
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    CQueueEntry bad;
    EXPECT_THROW(ReadQueueEntry(ar, bad, 0), Archive::BadSchema);
}

TEST(QueueEntry, PageListKeepsEveryFieldAndPythonReadsIt)
{
    // The first entry has kind -1 and every extension field set, the second has kind 3, so the
    // sheet block is tested on both of its paths: in the extension and in the base record.
    CQueueList queue;
    CQueueEntry full = sampleEntry(-1);
    full.queueKey = u"Q";
    full.number = 17;
    full.customer = u"C1";
    full.outputKind = 2;
    full.size1 = -1;
    full.size2 = -1;
    full.productCode = u"pc";
    full.productDescription = u"desc \u00e9";
    full.packageCode = u"pk";
    full.packageName = u"name";
    full.featuredSubject = u"fs";
    full.image = u"img";
    full.background = u"bg";
    full.version = u"v2";
    full.source = 3;
    // The time has a date although its status is null; both parts have to come back, so the writer
    // may not drop the date of a null time.
    full.time = 45000.25;
    full.timeStatus = CQueueEntry::TimeNull;
    full.orderKey = u"o";
    full.orderItemKey = u"oi";
    full.orderCustomer = u"oc";
    full.deliveryCode = u"dc";
    full.objectIds = {u"2", u"10"};
    full.preOrderSet = u"pre";
    full.printer = u"printer";
    full.printerFamily = u"family";
    full.texts = {{u"Greeting", u"Hello \u00e9"}, {u"empty", CString()}};
    queue.AddEntry(full);
    CQueueEntry sheet = sampleEntry(3);
    // sampleEntry uses the key 17 for every entry, so the second one needs its own key to be found
    // by GetEntry.
    sheet.key = u"18";
    queue.AddEntry(sheet);

    ArchiveMemory ar(4000);
    WriteQueuePageList(ar, queue);
    ar.Seek(0, STREAM_SEEK_SET);
    CQueueList back;
    ReadQueuePageList(ar, back);
    // Unread bytes at the end would mean that writer and reader disagree about the layout, even if
    // the fields seemed right.
    EXPECT_EQ(ar.GetPosition(), ar.GetSize());
    const CQueueEntry &e = back.GetEntry(u"17");
    EXPECT_EQ(e.queueKey, full.queueKey);
    EXPECT_EQ(e.number, 17);
    EXPECT_EQ(e.outputKind, 2);
    EXPECT_EQ(e.size2, -1);
    EXPECT_EQ(e.productDescription, full.productDescription);
    EXPECT_EQ(e.version, full.version);
    EXPECT_EQ(e.time, full.time);
    EXPECT_EQ(e.timeStatus, CQueueEntry::TimeNull);
    EXPECT_EQ(e.objectIds, full.objectIds);
    EXPECT_EQ(e.printerFamily, full.printerFamily);
    EXPECT_TRUE(e.sheetDesigns == full.sheetDesigns); // carried by the extension for other kinds
    EXPECT_EQ(e.sheetIndex, 2);
    EXPECT_EQ(e.view, full.view);
    EXPECT_EQ(back.GetEntry(u"18").sheetCount, 4);
    EXPECT_EQ(e.texts, full.texts);
    EXPECT_EQ(e.texts.at(u"GREETING"), CString(u"Hello \u00e9")); // names without regard to case
    // The texts of entry 17 must not carry over to the next entry that is read.
    EXPECT_TRUE(back.GetEntry(u"18").texts.empty());

    // The script decodes bytes written from the original queue, not from the one read back, so an
    // error made alike by the C++ writer and reader still shows.
    const QJsonArray decoded =
        RunPacksScript("pagelist", {{"hex", WrittenHex([&](Archive &a) { WriteQueuePageList(a, queue); })}})["entries"]
            .toArray();
    ASSERT_EQ(decoded.size(), 2);
    const QJsonObject first = decoded[0].toObject();
    EXPECT_EQ(first["kind"].toInt(), -1);
    EXPECT_EQ(first["object"].toArray(), objectJson(full.object));
    EXPECT_EQ(first["objects"].toArray(), IdsJson(full.objects));
    EXPECT_EQ(first["email"].toString(), "a@b");
    EXPECT_EQ(first["view"].toString(), "front");
    EXPECT_EQ(first["productDescription"].toString(), full.productDescription.qstring());
    EXPECT_EQ(first["time"].toDouble(), 45000.25);
    EXPECT_EQ(first["objectIds"].toArray(), (QJsonArray{"2", "10"}));
    EXPECT_EQ(first["sheetDesigns"].toObject(), DesignsJson(full.sheetDesigns));
    EXPECT_EQ(decoded[1].toObject()["sheetDesigns"].toObject(), DesignsJson(sheet.sheetDesigns));
    EXPECT_EQ(first["texts"].toObject(), (QJsonObject{{"Greeting", "Hello \u00e9"}, {"empty", ""}}));
}

// Builds an older record by cutting down a new one, which works only while the texts are the last
// part of the extension.
TEST(QueueEntry, AnExtensionOfTheFirstVersionHasNoTexts)
{
    CQueueEntry entry = sampleEntry(-1);
    entry.texts = {{u"a", u"b"}};
    ArchiveMemory ar(2000);
    WriteQueueEntryExtension(ar, entry);
    QByteArray bytes(reinterpret_cast<const char *>(ar.GetData()), int(ar.GetSize()));
    // The test stops when the writer moves to another version, since the cut below would no longer
    // give a valid old record.
    ASSERT_EQ(bytes.left(2), QByteArray::fromHex("0002"));
    // The same record as version 1 wrote it: schema 0x0100 and no texts after the sheet block
    // (count 1, name "a", text "b": 4 + 2 + 2 bytes).
    bytes[1] = 0x01;
    bytes.chop(8);
    ArchiveMemory old(reinterpret_cast<BYTE *>(bytes.data()), ULONG(bytes.size()));
    CQueueEntry back;
    // The kind is not part of the extension but decides whether a sheet block is in it, so it has
    // to be set before the read.
    back.kind = entry.kind;
    // An old text is put in first, so the empty result proves that the reader clears the texts
    // even when the record has none.
    back.texts = {{u"stale", u"x"}};
    ReadQueueEntryExtension(old, back);
    EXPECT_TRUE(back.texts.empty());
    EXPECT_EQ(old.GetPosition(), old.GetSize());
}
