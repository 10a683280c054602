#include "model/images/imageslist.h"
#include "model/joblist.h"
#include "model/objectgid.h"
#include "foundation/errors/myexception.h"
#include "tests/foundation/archivetesting.h"
#include "tests/model/failuretesting.h"

#include <gtest/gtest.h>
#include <memory>
#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

CImageRecord image(const CString &id, LONG number, const CString &file = {}, DWORD flags = 0)
{
    CImageRecord r;
    r.id = id;
    r.number = number;
    r.file = file;
    r.flags = flags;
    return r;
}

std::vector<CString> groupIds(const CImagesList &list, LONG group)
{
    std::vector<CString> ids;
    for (int i = 0; i < list.GetCount(group); ++i)
        ids.push_back(list.GetAt(i, group).id);
    return ids;
}

} // namespace

TEST(ImagesList, GroupsStayInNumberOrder)
{
    CImagesList list;
    EXPECT_FALSE(list.IsChanged());
    list.Add(image("a", 5), 0);
    list.Add(image("b", 3), 0);
    EXPECT_EQ(groupIds(list, 0), (std::vector<CString>{"b", "a"}));
    list.Add(image("c", 5), 0);
    list.Add(image("d", 9), 0);
    list.Add(image("x", 1), 7);
    EXPECT_EQ(groupIds(list, 0), (std::vector<CString>{"b", "c", "a", "d"}));
    EXPECT_EQ(groupIds(list, 7), (std::vector<CString>{"x"}));
    EXPECT_TRUE(list.IsChanged());
    // A number already held keeps its first record.
    EXPECT_EQ(list.GetByNumber(5, 0).id, "a");
    EXPECT_TRUE(list.ContainsNumber(1, 7));
    EXPECT_FALSE(list.ContainsNumber(1, 0));
    EXPECT_EQ(list.GetImage("x").group, 7);
    EXPECT_EQ(list.GetCount(3), 0);
}

TEST(ImagesList, Removing)
{
    CImagesList list;
    for (const auto &[id, number] : {std::pair<const char *, LONG>{"a", 1}, {"b", 2}, {"c", 2}, {"d", 3}, {"e", 4}})
        list.Add(image(id, number, CString(id) + ".jpg"), 0);
    list.Remove("d");
    EXPECT_FALSE(list.Contains("d"));
    EXPECT_FALSE(list.ContainsNumber(3, 0));
    EXPECT_TRUE(list.FindByName("d.jpg", 0).empty());
    // The first record with the number: c went before b.
    list.RemoveImage(image("?", 2), 0);
    EXPECT_EQ(groupIds(list, 0), (std::vector<CString>{"a", "b", "e"}));
    list.RemoveImage(image("?", 77), 0);
    list.RemoveAt(0, 0);
    EXPECT_EQ(groupIds(list, 0), (std::vector<CString>{"b", "e"}));
    list.Replace(1, image("f", 0), 0);
    EXPECT_EQ(groupIds(list, 0), (std::vector<CString>{"f", "b"}));
    EXPECT_EQ(list.GetByNumber(2, 0).id, "b");
    list.Clear();
    EXPECT_EQ(list.GetCount(0), 0);
    EXPECT_FALSE(list.Contains("b"));
}

// Records may share a number; the earliest added answers for it. Removing that one leaves the
// number to the earliest added of the others, and only removing the last frees it.
TEST(ImagesList, ANumberSharedByRecordsOutlivesTheOneThatAnsweredForIt)
{
    const struct {
        std::vector<const char *> removed; // in order
        const char *answers;               // "" when the number is free
    } cases[] = {
        {{"x"}, "y"}, {{"y"}, "x"}, {{"z"}, "x"}, {{"x", "y"}, "z"}, {{"y", "x"}, "z"}, {{"x", "z", "y"}, ""},
    };
    for (const auto &c : cases) {
        CImagesList list;
        list.Add(image("w", 4), 0);
        for (const char *id : {"x", "y", "z"})
            list.Add(image(id, 5), 0);
        list.Add(image("v", 6), 0);
        CString trace;
        for (const char *id : c.removed) {
            list.Remove(id);
            trace += CString(id) + CString(u" ");
        }
        SCOPED_TRACE(trace.qstring().toStdString());
        ASSERT_EQ(list.ContainsNumber(5, 0), *c.answers != '\0');
        if (*c.answers) {
            EXPECT_EQ(list.GetByNumber(5, 0).id, c.answers);
        }
        EXPECT_EQ(list.GetByNumber(4, 0).id, "w");
        EXPECT_EQ(list.GetByNumber(6, 0).id, "v");
    }
}

// The number look-ups answer alike whether they were first made before the changes or only after.
TEST(ImagesList, NumbersAnswerAlikeLookedUpBeforeOrAfterChanges)
{
    const struct {
        std::vector<const char *> changes; // "-x" removes x, "+u5" adds u as 5, ">3" shifts from index 3
        const char *answers;               // who answers for 4, 5, 6 and 7, "." for nobody
    } cases[] = {
        {{"-x"}, "wyv."}, {{"-x", "+u5"}, "wyv."}, {{"-x", "-y", "-z", "+u5"}, "wuv."},
        {{">3"}, "wyxv"}, {{"-y", ">1"}, "w.xv"},  {{">0", "+u4"}, "uwxv"},
    };
    for (const auto &c : cases) {
        for (const bool lookFirst : {false, true}) {
            CImagesList list;
            list.Add(image("w", 4), 0);
            for (const char *id : {"x", "y", "z"})
                list.Add(image(id, 5), 0);
            list.Add(image("v", 6), 0);
            if (lookFirst)
                ASSERT_EQ(list.GetByNumber(5, 0).id, "x");
            CString trace(lookFirst ? "looked up first:" : "looked up after:");
            for (const char *change : c.changes) {
                trace += CString(u" ") + CString(change);
                const CString id = QString(QLatin1Char(change[1]));
                if (change[0] == '-')
                    list.Remove(id);
                else if (change[0] == '+')
                    list.Add(image(id, change[2] - '0'), 0);
                else
                    list.ShiftNumbersFrom(change[1] - '0', 0);
            }
            SCOPED_TRACE(trace.qstring().toStdString());
            std::string answers;
            for (LONG number = 4; number <= 7; ++number)
                answers += list.ContainsNumber(number, 0) ? list.GetByNumber(number, 0).id.toUtf8() : ".";
            EXPECT_EQ(answers, c.answers);
        }
    }
}

TEST(ImagesList, Failures)
{
    CImagesList list;
    list.Add(image("a", 1), 0);
    const CImagesList &constList = list;
    EXPECT_EQ(failureOf([&] { list.Remove("b"); }), E_INVALIDARG);
    EXPECT_EQ(failureOf([&] { list.GetImage("b"); }), E_INVALIDARG);
    EXPECT_EQ(failureOf([&] { constList.GetImage("b"); }), E_INVALIDARG);
    EXPECT_EQ(failureOf([&] { list.GetByNumber(2, 0); }), E_INVALIDARG);
    EXPECT_EQ(failureOf([&] { list.GetByNumber(1, 1); }), E_INVALIDARG);
    EXPECT_EQ(failureOf([&] { list.GetByKey("k"); }), E_INVALIDARG);
    EXPECT_EQ(failureOf([&] { list.GetByGid("g"); }), E_INVALIDARG);
    for (const auto &[index, group] : {std::pair<int, LONG>{1, 0}, {-1, 0}, {0, 1}}) {
        try {
            list.GetAt(index, group);
            ADD_FAILURE() << index << '/' << group;
        } catch (const std::out_of_range &e) {
            EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
        }
        EXPECT_THROW(list.RemoveAt(index, group), std::out_of_range);
    }
    EXPECT_EQ(list.GetCount(0), 1);
}

TEST(ImagesList, FindByNameFallsBackToTheTitle)
{
    CImagesList list;
    list.Add(image("p1", 1, "C:\\Shoot\\IMG_0001.JPG", CImageRecord::FlagFullPath), 0);
    list.Add(image("p2", 2, "/media/card/img_0001.tif", CImageRecord::FlagFullPath), 0);
    list.Add(image("n3", 3, "img_0001.jpg"), 0);
    list.Add(image("n4", 4, "dir/IMG_0002.jpg"), 0);
    list.Add(image("g5", 5, "img_0001.jpg"), 1);
    list.Add(image("u6", 6, u"/x/\u00C4rger.Tif", CImageRecord::FlagFullPath), 0);

    EXPECT_EQ(list.FindByName("img_0001.jpg", 0), (std::vector<CString>{"p1", "n3"}));
    // No file name matches: the titles do; a file name without the full-path flag is its own title.
    EXPECT_EQ(list.FindByName("Img_0001", 0), (std::vector<CString>{"p1", "p2"}));
    EXPECT_EQ(list.FindByName("DIR/img_0002.JPG", 0), (std::vector<CString>{"n4"}));
    EXPECT_TRUE(list.FindByName("IMG_0002", 0).empty());
    EXPECT_EQ(list.FindByName("img_0001.jpg", 1), (std::vector<CString>{"g5"}));
    EXPECT_TRUE(list.FindByName("img_0001.jpg", 2).empty());
    EXPECT_EQ(list.FindByName(u"\u00E4RGER.tif", 0), (std::vector<CString>{"u6"}));
    EXPECT_EQ(list.FindByName(u"\u00E4rger", 0), (std::vector<CString>{"u6"}));
}

TEST(ImagesList, KeysAndGlobalIds)
{
    CImagesList list;
    CImageRecord first = image("1", 1);
    first.key = "Key";
    CImageRecord second = image("abcdefghijklmnopqrstuv", 2);
    second.key = "key";
    CImageRecord third = image("3", 3);
    third.key = "Key";
    list.Add(first, 0);
    list.Add(second, 0);
    list.Add(third, 0);

    EXPECT_EQ(list.GetByKey("Key").id, "1");
    EXPECT_EQ(list.GetByKey("key").id, "abcdefghijklmnopqrstuv");
    EXPECT_FALSE(list.ContainsKey("KEY"));
    // A 22-character id is its own global id; any other is the key form of its MD5 digest.
    EXPECT_EQ(list.GetByGid("abcdefghijklmnopqrstuv").id, "abcdefghijklmnopqrstuv");
    EXPECT_EQ(list.GetImage("1").gid, "xMpCOKC5I4INzFCab3WEmw");
    EXPECT_EQ(list.GetByGid("xMpCOKC5I4INzFCab3WEmw").id, "1");

    // Removing the record that lost the key to the first leaves the first in the index.
    list.Remove("3");
    EXPECT_EQ(list.GetByKey("Key").id, "1");
    list.Remove("1");
    EXPECT_FALSE(list.ContainsKey("Key"));
    EXPECT_FALSE(list.ContainsGid("xMpCOKC5I4INzFCab3WEmw"));
}

TEST(ImagesList, RecordsChangedInPlaceLeaveNoStaleIndex)
{
    CImagesList list;
    CImageRecord r = image("1", 4, "a.jpg");
    r.key = "old";
    list.Add(r, 0);
    list.Add(image("2", 5), 0);
    CImageRecord &held = list.GetImage("1");
    held.key = "new";
    held.number = 9;
    held.file = "b.jpg";
    held.id = "9";
    // The indexes keep the values the record was added with...
    EXPECT_EQ(list.GetByKey("old").key, "new");
    EXPECT_EQ(list.FindByName("a.jpg", 0), (std::vector<CString>{"1"}));
    // ...and removing it takes every one of them out.
    list.Remove("1");
    EXPECT_FALSE(list.ContainsKey("old"));
    EXPECT_FALSE(list.ContainsNumber(4, 0));
    EXPECT_TRUE(list.FindByName("a.jpg", 0).empty());
    EXPECT_EQ(groupIds(list, 0), (std::vector<CString>{"2"}));
}

TEST(ImagesList, CopiesShareUntilOneChanges)
{
    CImagesList original;
    CImageRecord r = image("1", 1, "a.jpg");
    r.key = "K";
    original.Add(r, 0);
    original.Add(image("2", 2, "b.jpg"), 0);

    CImagesList copy = original;
    copy.GetImage("1").rotation = 90;
    copy.Remove("2");
    copy.Add(image("3", 0, "c.jpg"), 0);

    EXPECT_EQ(original.GetImage("1").rotation, 0);
    EXPECT_EQ(groupIds(original, 0), (std::vector<CString>{"1", "2"}));
    EXPECT_FALSE(original.Contains("3"));
    EXPECT_EQ(groupIds(copy, 0), (std::vector<CString>{"3", "1"}));
    // Each list's indexes name its own records.
    EXPECT_EQ(copy.GetByKey("K").rotation, 90);
    EXPECT_EQ(original.GetByKey("K").rotation, 0);
    EXPECT_EQ(&copy.GetByNumber(1, 0), &copy.GetImage("1"));

    // Reading through a const list never copies.
    const CImagesList shared = original;
    EXPECT_EQ(&shared.GetImage("2"), &static_cast<const CImagesList &>(original).GetImage("2"));
    original.GetAt(0, 0).flags = 4;
    EXPECT_EQ(shared.GetImage("1").flags, 0u);
}

// The name, key and gid look-ups are made at their first use: records added, removed or copied
// before and after that use are found the same, and a list read from several threads builds them once.
// Finding a record reads the data in place: a copy that shares it finds the same record, and ids of
// equal value find the same record as every other id look-up.
TEST(ImagesList, FindReadsSharedDataInPlace)
{
    CImagesList original;
    original.Add(image("7", 1), 0);
    original.Add(image("b", 2), 3);
    const CImagesList shared = original;
    ASSERT_NE(shared.Find("07"), nullptr);
    EXPECT_EQ(shared.Find("07"), &static_cast<const CImagesList &>(original).GetImage("7"));
    EXPECT_EQ(shared.Find("b")->group, 3);
    EXPECT_EQ(shared.Find("c"), nullptr);
    EXPECT_EQ(shared.Find(""), nullptr);
    // Once the original takes data of its own, each finds its own record.
    original.GetImage("b").rotation = 90;
    EXPECT_EQ(original.Find("b")->rotation, 90);
    EXPECT_EQ(shared.Find("b")->rotation, 0);
    original.Remove("7");
    EXPECT_EQ(original.Find("7"), nullptr);
    EXPECT_NE(shared.Find("7"), nullptr);
}

TEST(ImagesList, LookUpsMadeLateFindWhatEarlyOnesWould)
{
    for (const bool lookFirst : {false, true}) {
        SCOPED_TRACE(lookFirst ? "looked up before the changes" : "first looked up after them");
        CImagesList list;
        CImageRecord a = image("1", 1, "/shoot/A.jpg", CImageRecord::FlagFullPath);
        a.key = "KA";
        list.Add(a, 0);
        list.Add(image("2", 2, "b.jpg"), 0);
        if (lookFirst)
            EXPECT_EQ(list.FindByName("a", 0), (std::vector<CString>{"1"}));
        const CImagesList before = list;
        list.Remove("1");
        CImageRecord c = image("3", 3, "a.jpg");
        c.key = "KC";
        list.Add(c, 0);

        EXPECT_EQ(list.FindByName("A.JPG", 0), (std::vector<CString>{"3"}));
        EXPECT_FALSE(list.ContainsKey("KA"));
        EXPECT_EQ(list.GetByKey("KC").id, "3");
        EXPECT_EQ(list.GetByGid(list.GetImage("2").gid).id, "2");
        EXPECT_EQ(before.FindByName("a", 0), (std::vector<CString>{"1"}));
        EXPECT_EQ(before.GetByKey("KA").id, "1");
    }

    CImagesList big;
    for (int i = 1; i <= 2000; ++i)
        big.Add(image(CString(QString::number(i)), i, CString(QString("f%1.jpg").arg(i))), 0);
    const CImagesList shared = big;
    std::vector<std::thread> readers;
    std::atomic<int> found{0};
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&shared, &found, t] {
            for (int i = 1 + t; i <= 2000; i += 4)
                found += int(shared.FindByName(CString(QString("F%1.JPG").arg(i)), 0).size());
        });
    for (std::thread &reader : readers)
        reader.join();
    EXPECT_EQ(found.load(), 2000);
}

// The global-id index of a copy looks at the copy's records: it still finds them once the original
// list and its records are gone and their memory serves other records.
TEST(ImagesList, ACopyFindsGlobalIdsOfItsOwnRecords)
{
    auto original = std::make_unique<CImagesList>();
    for (int i = 1; i <= 20; ++i)
        original->Add(image(CString(QString::number(i)), i, "a.jpg"), 0);
    CImagesList copy = *original;
    copy.GetImage("1").rotation = 90; // the copy takes data of its own
    original.reset();
    CImagesList other;
    for (int i = 101; i <= 120; ++i)
        other.Add(image(CString(QString::number(i)), i, "b.jpg"), 0);
    for (int i = 1; i <= 20; ++i) {
        const std::string gid = MakeObjectGid(CString(QString::number(i)));
        ASSERT_TRUE(copy.ContainsGid(gid)) << i;
        EXPECT_EQ(copy.GetByGid(gid).id, CString(QString::number(i)));
    }
}

TEST(ImagesList, ShiftingNumbersMakesRoomAndLeavesACopyAlone)
{
    CImagesList list;
    for (const auto &[id, number] : {std::pair<const char *, LONG>{"a", 1}, {"b", 2}, {"c", 4}})
        list.Add(image(id, number), 0);
    list.Add(image("x", 2), 7);
    const CImagesList before = list;

    list.ShiftNumbersFrom(1, 0);
    EXPECT_EQ(groupIds(list, 0), (std::vector<CString>{"a", "b", "c"}));
    EXPECT_EQ(list.GetImage("b").number, 3);
    EXPECT_EQ(list.GetByNumber(5, 0).id, "c");
    EXPECT_EQ(list.GetByNumber(3, 0).id, "b");
    EXPECT_FALSE(list.ContainsNumber(2, 0));
    EXPECT_FALSE(list.ContainsNumber(4, 0));
    EXPECT_EQ(list.GetByNumber(2, 7).id, "x");
    // The room taken holds the next record added.
    list.Add(image("n", 2), 0);
    EXPECT_EQ(groupIds(list, 0), (std::vector<CString>{"a", "n", "b", "c"}));
    EXPECT_EQ(before.GetImage("b").number, 2);
    EXPECT_EQ(before.GetByNumber(4, 0).id, "c");

    // Past the end nothing moves.
    CImagesList same = before;
    same.ShiftNumbersFrom(3, 0);
    EXPECT_EQ(same.GetImage("c").number, 4);
}

// Shifting numbers from a record that shares its number with records before it leaves that number to
// the earliest added of those; shifting them all frees it.
TEST(ImagesList, AShiftLeavesASharedNumberToTheRecordsNotShifted)
{
    const struct {
        const char *what;
        int from;                  // index shifted from
        const char *fives, *sixes; // who answers for 5 and 6 ("" for nobody)
    } cases[] = {
        {"the earliest added shifted", 3, "y", "x"},
        {"two of three shifted", 2, "z", "x"},
        {"all shifted", 1, "", "x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CImagesList list;
        list.Add(image("w", 4), 0);
        for (const char *id : {"x", "y", "z"}) // a later record of a number goes before the earlier
            list.Add(image(id, 5), 0);
        ASSERT_EQ(groupIds(list, 0), (std::vector<CString>{"w", "z", "y", "x"}));
        list.ShiftNumbersFrom(c.from, 0);
        ASSERT_EQ(list.ContainsNumber(5, 0), *c.fives != '\0');
        if (*c.fives) {
            EXPECT_EQ(list.GetByNumber(5, 0).id, c.fives);
        }
        EXPECT_EQ(list.GetByNumber(6, 0).id, c.sixes);
        EXPECT_EQ(list.GetByNumber(4, 0).id, "w");
    }
}

TEST(ImagesList, StoredListReadsBack)
{
    CImagesList list;
    for (LONG n = 1; n <= 3; ++n) {
        CImageRecord r = image(CString("id") + CString(QString::number(n)), n, "f.jpg");
        r.extraText = "x";
        list.Add(r, 2);
    }
    list.Add(image("other", 1), 0);
    ArchiveMemory ar(4000);
    WriteImagesList(ar, list, true, 2);
    EXPECT_EQ(Hex(ar).substr(0, 41), "00 01 00 00 00 00 00 00 00 00 03 00 00 00");
    ar.Seek(0, STREAM_SEEK_SET);

    CImagesList read;
    read.Add(image("stale", 1), 0);
    ReadImagesList(ar, read, true, 5);
    EXPECT_TRUE(read.IsChanged());
    EXPECT_FALSE(read.Contains("stale"));
    EXPECT_EQ(groupIds(read, 5), (std::vector<CString>{"id1", "id2", "id3"}));
    EXPECT_EQ(read.GetImage("id2").extraText, "x");
    EXPECT_EQ(read.GetImage("id2").group, 5);
}

TEST(ImagesList, RecordsOfEqualIdsAreKeptAndReported)
{
    const struct {
        const char *what;
        std::vector<const char *> ids;
        const char *report; // "" for none
    } cases[] = {
        {"distinct ids", {"1", "2", "3"}, ""},
        {"\"7\" and \"07\"", {"7", "07", "8"}, "More than one record bears the same id in imageslist.cpp: \"07\""},
        {"one id three times",
         {"5", "005", "05"},
         "More than one record bears the same id in imageslist.cpp: \"005\", \"05\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Written one by one: the list itself keeps one record per id.
        ArchiveMemory ar(4000);
        ar.WriteSchema(0x0100);
        ar.WriteDword(DWORD(0));
        ar.WriteDword(DWORD(0));
        ar.WriteDword(DWORD(c.ids.size()));
        LONG number = 0;
        for (const char *id : c.ids)
            WriteImageRecord(ar, image(CString(id), ++number), false);
        ar.Seek(0, STREAM_SEEK_SET);
        CImagesList read;
        DuplicateIdsReport report;
        ReadImagesList(ar, read, false, 0, &report);
        EXPECT_EQ(read.GetCount(0), int(c.ids.size())); // every record kept
        EXPECT_EQ(report.Text().qstring().toStdString(), c.report);
    }
}

TEST(ImagesList, ShortListKeepsTheRecordsRead)
{
    CImagesList list;
    list.Add(image("a", 1), 0);
    ArchiveMemory ar(4000);
    WriteImagesList(ar, list, false, 0);
    QByteArray bytes(reinterpret_cast<const char *>(ar.GetData()), int(ar.GetSize()));
    bytes[10] = 2; // the count says two records

    ArchiveMemory in(bytes.data(), ULONG(bytes.size()));
    CImagesList read;
    EXPECT_THROW(ReadImagesList(in, read, false, 0), Archive::EndOfFile);
    EXPECT_EQ(groupIds(read, 0), (std::vector<CString>{"a"}));

    bytes[1] = 2;
    ArchiveMemory bad(bytes.data(), ULONG(bytes.size()));
    EXPECT_THROW(ReadImagesList(bad, read, false, 0), Archive::BadSchema);
}

// The global-id look-up finds a record under the global id it had when added: the one handed with it,
// or else the one of the id it was added with, however the record changes in place before the first
// look-up.
TEST(ImagesList, GlobalIdsAreThoseOfTheRecordAsAdded)
{
    CImagesList list;
    CImageRecord given = image("1", 1);
    given.gid = "given";
    list.Add(given, 0);
    list.Add(image("2", 2), 0);
    EXPECT_EQ(list.GetImage("2").gid, MakeObjectGid("2"));
    for (const CString &id : {CString("1"), CString("2")}) {
        CImageRecord &held = list.GetImage(id);
        held.id = "changed" + id.qstring();
        held.gid = "changed";
    }

    EXPECT_EQ(list.GetByGid("given").number, 1);
    EXPECT_FALSE(list.ContainsGid(MakeObjectGid("1")));
    EXPECT_EQ(list.GetByGid(MakeObjectGid("2")).number, 2);
    EXPECT_FALSE(list.ContainsGid("changed"));
    EXPECT_FALSE(list.ContainsGid(MakeObjectGid("changed2")));
}
