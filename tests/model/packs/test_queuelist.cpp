/*
 * Fills a CQueueList through AddEntry and checks that its key and object indexes stay in step with
 * the entry order while entries are updated, removed or copied. Hand-written bytes then go through
 * ReadQueueList, which takes the queue key and the object type either as arguments or from a
 * QueueArchive, because the old records used here do not hold them. The last test does the same
 * for CQueues, with a script as a second decoder for the written bytes.
 */
#include "model/packs/queuelist.h"

#include "foundation/files/bytestreams.h"
#include "foundation/errors/myexception.h"
#include "model/packs/queues.h"
#include "tests/model/packs/packstesting.h"
#include "tests/model/recordtesting.h"

#include <QJsonArray>

namespace {

// The default objectsType of 6 matches image1, so entry(k, s, {u"i1"}) links to image1. Pass 2 to
// make the texts in objects name subjects.
CQueueEntry entry(const CString &key, const CObjectID &object, std::vector<CString> objects = {}, LONG objectsType = 6)
{
    CQueueEntry e;
    e.key = key;
    e.object = object;
    e.objects = std::move(objects);
    e.objectsType = objectsType;
    return e;
}

const CObjectID subject1{2, u"S1"};
const CObjectID subject2{2, u"S2"};
const CObjectID image1{6, u"i1"};

} // namespace

TEST(QueueList, KeyIndexOrderAndLookups)
{
    CQueueList queue;
    // Added in neither numeric nor text order, so that queue order and index order cannot be
    // confused.
    for (const char16_t *key : {u"A", u"10", u"9"})
        queue.AddEntry(entry(key, subject1));
    EXPECT_EQ(queue.GetEntries(), (std::vector<CString>{u"A", u"10", u"9"})); // queue order
    std::vector<CString> indexed;
    // Walks the key index itself: numbers sort by value and come before other text, so 9, 10, A. A
    // plain text compare would put 10 before 9.
    for (const auto &[key, pos] : queue.Detach().byKey)
        indexed.push_back(key);
    EXPECT_EQ(indexed, (std::vector<CString>{u"9", u"10", u"A"}));
    // An unknown key is an error for all three calls; UpdateEntry does not add the missing entry.
    EXPECT_THROW(queue.GetEntry(u"11"), CMyException);
    EXPECT_THROW(queue.UpdateEntry(u"11", CQueueEntry()), CMyException);
    EXPECT_THROW(queue.RemoveEntry(u"11"), CMyException);
}

TEST(QueueList, ObjectIndex)
{
    CQueueList queue;
    // Linked twice under its own subject: once as object, once through objects of the same type.
    queue.AddEntry(entry(u"1", subject1, {u"S1"}, 2));
    queue.AddEntry(entry(u"2", subject2, {u"i1"}));
    // An entry with a default object is still indexed under that object, which is why
    // HasObject(CObjectID()) holds below.
    queue.AddEntry(entry(u"3", CObjectID(), {u"i1"}));
    // The result has one key per link, not per entry: type 2 with "S1" from objects equals
    // subject1, so "1" comes twice.
    EXPECT_EQ(queue.GetEntryKeysOf(subject1), (std::vector<CString>{u"1", u"1"}));
    EXPECT_EQ(queue.GetEntryKeysOf(image1), (std::vector<CString>{u"2", u"3"}));
    const std::vector<CObjectID> objects = queue.GetObjects();
    // Each object comes once however many links it has, the default one first and type 2 before
    // type 6.
    EXPECT_EQ(objects, (std::vector<CObjectID>{CObjectID(), subject1, subject2, image1}));
    EXPECT_TRUE(queue.HasObject(CObjectID()));
    // GetObjectAt joins objectsType with the text at the index: 6 and "i1" give image1. The entry
    // has one text, so index 1 throws.
    EXPECT_EQ(queue.GetEntry(u"2").GetObjectAt(0), image1);
    EXPECT_THROW(queue.GetEntry(u"2").GetObjectAt(1), std::out_of_range);

    // Removing an object that nothing links to does nothing, unlike RemoveEntry with an unknown
    // key.
    queue.RemoveObject(CObjectID(1, u"none"));
    EXPECT_EQ(queue.GetCount(), 3);
    // This drops whole entries, not just links: 2 and 3 both go, and subject2 leaves the index
    // because only entry 2 held it.
    queue.RemoveObject(image1);
    EXPECT_EQ(queue.GetEntries(), std::vector<CString>{u"1"});
    EXPECT_FALSE(queue.HasObject(subject2));
    queue.RemoveEntry(u"1");
    EXPECT_TRUE(queue.GetObjects().empty());
}

TEST(QueueList, UpdateEntryMovesOnlyTheChangedLinks)
{
    CQueueList queue;
    queue.AddEntry(entry(u"1", subject1, {u"i1", u"i2"}));
    queue.AddEntry(entry(u"2", subject1, {u"i1"}));
    // Only copies differs, so no link may move: the key lists must come out the same, with 1 still
    // ahead of 2.
    CQueueEntry same = queue.GetEntry(u"1");
    same.copies = 5;
    queue.UpdateEntry(u"1", same);
    EXPECT_EQ(queue.GetEntry(u"1").copies, 5);
    EXPECT_EQ(queue.GetEntryKeysOf(subject1), (std::vector<CString>{u"1", u"2"}));
    EXPECT_EQ(queue.GetEntryKeysOf(image1), (std::vector<CString>{u"1", u"2"}));

    // Trades subject1 for subject2 and i1 for i3 but keeps i2. The old objects must lose key 1 and
    // keep key 2, and i2 must end with exactly one link.
    queue.UpdateEntry(u"1", entry(u"1", subject2, {u"i3", u"i2"}));
    EXPECT_EQ(queue.GetEntryKeysOf(subject1), std::vector<CString>{u"2"});
    EXPECT_EQ(queue.GetEntryKeysOf(subject2), std::vector<CString>{u"1"});
    EXPECT_EQ(queue.GetEntryKeysOf(image1), std::vector<CString>{u"2"});
    EXPECT_EQ(queue.GetEntryKeysOf(CObjectID(6, u"i3")), std::vector<CString>{u"1"});
    EXPECT_EQ(queue.GetEntryKeysOf(CObjectID(6, u"i2")), std::vector<CString>{u"1"});
}

TEST(QueueList, CopiesAreIndependent)
{
    CQueueList first;
    first.AddEntry(entry(u"1", subject1));
    first.AddEntry(entry(u"2", subject2));
    CQueueList second = first;
    // Entries are edited as a copy and handed back through UpdateEntry, which gives the list the
    // chance to move the object links.
    CQueueEntry changed = second.GetEntry(u"1");
    changed.copies = 9;
    second.UpdateEntry(u"1", changed);
    second.RemoveEntry(u"2");
    second.AddEntry(entry(u"3", subject1));
    EXPECT_EQ(first.GetEntry(u"1").copies, 0);
    EXPECT_EQ(first.GetEntries(), (std::vector<CString>{u"1", u"2"}));
    EXPECT_EQ(first.GetEntryKeysOf(subject1), std::vector<CString>{u"1"});
    EXPECT_EQ(second.GetEntry(u"1").copies, 9);
    EXPECT_EQ(second.GetEntryKeysOf(subject1), (std::vector<CString>{u"1", u"3"}));
    // The copy's indexes point at its own entries.
    EXPECT_EQ(&second.GetEntry(u"1"), &second.GetEntryRecords().front());
}

TEST(QueueList, StoredQueue)
{
    CQueueList queue;
    queue.AddEntry(entry(u"old", subject1));
    // FD FF FF FF is a count of -3. It reads as an empty queue, and the entry that was there
    // before is gone.
    ReadHex("00 01 FD FF FF FF", queue, [](Archive &ar, CQueueList &q) { ReadQueueList(ar, q, u"Q", 2); });
    EXPECT_EQ(queue.GetCount(), 0);
    EXPECT_THROW(ReadHex("00 02", queue, [](Archive &ar, CQueueList &q) { ReadQueueList(ar, q, u"Q", 2); }),
                 Archive::BadSchema);
    // One version-1 entry: key "K", stored kind 0, object "S", copies block; the queue key and the object
    // type come from the caller. The second, announced entry is missing.
    const std::string one = "00 01 00 01 01 4B 00 00 00 00 00 01 01 53 00 01 00 01 00 00 01 00 00 01 00 00 00 00 "
                            "02 00 00 00 01 00 00 00";
    // The count says 2 but the bytes end after one entry. The error reaches the caller, yet the
    // entry already read stays in the queue and can be looked up.
    EXPECT_THROW(
        ReadHex("00 01 02 00 00 00 " + one, queue, [](Archive &ar, CQueueList &q) { ReadQueueList(ar, q, u"Q", 2); }),
        Archive::EndOfFile);
    ASSERT_EQ(queue.GetCount(), 1);
    const CQueueEntry &e = queue.GetEntry(u"K");
    EXPECT_EQ(e.queueKey, CString(u"Q"));
    EXPECT_EQ(e.object, CObjectID(2, u"S"));
    // The stored kind 0 reads as -1, as does the stored kind 1 of the version-5 entry in the next
    // test.
    EXPECT_EQ(e.kind, -1);
    EXPECT_EQ(e.copies, 2);
    EXPECT_EQ(e.status, 1u);
}

TEST(QueueList, QueueArchiveGivesQueueKeyAndOldObjectType)
{
    // A version-5 entry of stored kind 1 in a queue of "#Packs+": its object is an image.
    QByteArray bytes = QByteArray::fromHex("0001"
                                           "01000000"
                                           "0005"
                                           "0001014b"
                                           "01000000"
                                           "00010149"
                                           "00"
                                           "00"
                                           "00000000"
                                           "0001"
                                           "000100"
                                           "000100"
                                           "000100000000"
                                           "01000000"
                                           "00000000");
    auto stream = MakeCom<CBytes_IStream>(&bytes);
    // The archive carries the queue key and the object type, so ReadQueueList is called without
    // them.
    QueueArchive ar(stream.get(), u"Q+", 6);
    CQueueList queue;
    ReadQueueList(ar, queue);
    ASSERT_EQ(queue.GetCount(), 1);
    const CQueueEntry &e = queue.GetEntry(u"K");
    EXPECT_EQ(e.queueKey, CString(u"Q+"));
    // The record holds only the text "I"; no byte in it is 6, so the type comes from the archive.
    EXPECT_EQ(e.object, CObjectID(6, u"I"));
    EXPECT_EQ(e.kind, -1);
    EXPECT_EQ(e.objectsType, 6);
    // Entries read from a stream are indexed just like those passed to AddEntry.
    EXPECT_EQ(queue.GetEntryKeysOf(CObjectID(6, u"I")), std::vector<CString>{u"K"});
}

TEST(Queues, SetAndStoredForm)
{
    CQueues queues;
    queues.AddQueue(u"10", u"Main \u00e9", u"set1");
    queues.AddQueue(u"9", u"Second", u"");
    // A repeated key is accepted and counted. GetQueue(u"9") still finds the first one, "Second".
    queues.AddQueue(u"9", u"Repeated", u"x");
    EXPECT_EQ(queues.GetCount(), 3);
    EXPECT_EQ(queues.GetName(2), CString(u"9"));
    EXPECT_THROW(queues.GetName(3), std::out_of_range);
    EXPECT_EQ(queues.GetQueue(u"9").description, CString(u"Second"));
    EXPECT_THROW(queues.GetQueue(u"8"), CMyException);
    CQueues copy = queues;
    copy.AddQueue(u"8", u"", u"");
    EXPECT_EQ(queues.GetCount(), 3);

    // The script decodes the bytes on its own, so a mistake shared by WriteQueues and ReadQueues
    // would still show. The order and the repeated key must survive.
    const QJsonArray decoded =
        RunPacksScript("queues", {{"hex", WrittenHex([&](Archive &ar) { WriteQueues(ar, queues); })}})["queues"]
            .toArray();
    EXPECT_EQ(decoded, (QJsonArray{QJsonArray{"10", "Main \u00e9", "set1"}, QJsonArray{"9", "Second", ""},
                                   QJsonArray{"9", "Repeated", "x"}}));
    ArchiveMemory ar(4000);
    WriteQueues(ar, queues);
    // Writing leaves the position behind the data, so go back to the start before reading.
    ar.Seek(0, STREAM_SEEK_SET);
    CQueues back;
    // ReadQueues replaces what the set held: the count afterwards is 3, not 4.
    back.AddQueue(u"gone", u"", u"");
    ReadQueues(ar, back);
    EXPECT_EQ(back.GetCount(), 3);
    EXPECT_EQ(back.GetQueue(u"10").packSetKey, CString(u"set1"));
    // The list's own schema and its count of 1 are fine here; the schema word of the first queue,
    // 00 02, is refused.
    EXPECT_THROW(ReadHex("00 01 01 00 00 00 00 02", back, ReadQueues), Archive::BadSchema);
    // A count of 2147483647 with no data behind it ends in EndOfFile.
    EXPECT_THROW(ReadHex("00 01 FF FF FF 7F", back, ReadQueues), Archive::EndOfFile);
}
