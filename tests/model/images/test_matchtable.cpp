/*
 * Checks CMatchTable, whose entries can be walked in the order of the table, by number, or by
 * object. The number and object orders are indexes beside the entries: number 0 and an empty
 * object id are left out of them, and edits have to keep them in step. Small tests pin down single
 * rules on a fixed table, while the random ones apply the same edits to a plain vector and compare
 * after every step. The remaining tests write tables to an archive, decode or damage the bytes,
 * and read them back.
 */
#include "model/images/matchtable.h"
#include "foundation/errors/myexception.h"
#include "tests/foundation/archivetesting.h"
#include "tests/model/failuretesting.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <random>

namespace {

using ENTRY = CMatchTable::ENTRY;

// Fields not given here, such as the flags and texts, keep the defaults of ENTRY; tests that need
// them set them afterwards.
ENTRY entry(const CString &id, LONG number, LONG type = CMatchTable::ObjectNone, const CString &object = {})
{
    ENTRY e;
    e.id = id;
    e.imageNumber = number;
    e.objectType = type;
    e.objectId = object;
    return e;
}

// The ids met walking from `it` forwards (or backwards) to the end of its order.
std::vector<CString> walk(const CMatchTable &table, CMatchTable::Iterator it, bool forwards = true)
{
    std::vector<CString> ids;
    // An iterator turns invalid when it steps past either end, which ends the loop. A failed
    // search therefore gives an empty vector. `it` is a copy, so the caller's iterator does not
    // move.
    for (; it.valid; forwards ? table.Next(it) : table.Prev(it))
        ids.push_back(table.Current(it));
    return ids;
}

// A table of every kind of entry.
void fill(CMatchTable &table)
{
    // The adding order differs from both index orders on purpose. By number the entries are m4,
    // m1, m2, m5, m6, without m3; by object they are m6, m2, m5, m1, m3, without m4. Changing an
    // entry here changes the expected lists of several tests.
    table.Add(entry("m1", 11, CMatchTable::ObjectSubject, "S2"));
    table.Add(entry("m2", 12, CMatchTable::ObjectSubject, "S1"));
    table.Add(entry("m3", 0, CMatchTable::ObjectFamily, "F1"));
    ENTRY text = entry("m4", 10, CMatchTable::ObjectText);
    text.text = u"Gr\u00FC\u00DFe";
    table.Add(text);
    table.Add(entry("m5", 13, CMatchTable::ObjectSubject, "S1"));
    table.Add(entry("m6", 14, CMatchTable::ObjectFolder, "D1"));
}

} // namespace

TEST(MatchTable, IteratorsOfEachOrder)
{
    CMatchTable table;
    fill(table);
    EXPECT_EQ(walk(table, table.Begin()), (std::vector<CString>{"m1", "m2", "m3", "m4", "m5", "m6"}));
    // Object order: by type, then by id; an object's entries in adding order; walking passes on.
    EXPECT_EQ(walk(table, table.FindByObject(CMatchTable::ObjectSubject, "S1")),
              (std::vector<CString>{"m2", "m5", "m1", "m3"}));
    EXPECT_EQ(walk(table, table.FindByObject(CMatchTable::ObjectFolder, "D1")),
              (std::vector<CString>{"m6", "m2", "m5", "m1", "m3"}));
    EXPECT_FALSE(table.FindByObject(CMatchTable::ObjectSubject, "S9").valid);
    // The text entry m4 has no object id, so it is not in the object index and cannot be found by
    // its type with an empty id.
    EXPECT_FALSE(table.FindByObject(CMatchTable::ObjectText, "").valid);
    // Number order, backwards from 12.
    EXPECT_EQ(walk(table, table.FindByNumber(12), false), (std::vector<CString>{"m2", "m1", "m4"}));
    // Zero means no number: m3 has it, yet it cannot be found by it.
    EXPECT_FALSE(table.FindByNumber(0).valid);
    // The lower bound is an entry-order iterator.
    CMatchTable::Iterator bound = table.LowerBoundByNumber(12);
    EXPECT_EQ(bound.kind, CMatchTable::EntryOrder);
    // Only the starting point comes from the numbers. The walk then follows the table, so m3 with
    // number 0 and m4 with number 10 appear although both are below 12.
    EXPECT_EQ(walk(table, bound), (std::vector<CString>{"m2", "m3", "m4", "m5", "m6"}));
    // The highest number in the table is 14, so nothing lies at or above 15.
    EXPECT_FALSE(table.LowerBoundByNumber(15).valid);
    EXPECT_EQ(table.Current(table.Find("m5")), "m5");
    EXPECT_FALSE(table.Find("m9").valid);
    EXPECT_EQ(walk(table, table.Find("m2"), false), (std::vector<CString>{"m2", "m1"}));
}

TEST(MatchTable, IteratorEquality)
{
    CMatchTable table;
    fill(table);
    CMatchTable::Iterator it = table.Begin();
    // Six steps from m1 lead past m6, the last entry.
    for (int i = 0; i < 6; ++i)
        table.Next(it);
    EXPECT_TRUE(it == table.End());
    CMatchTable::Iterator before = table.Begin();
    table.Prev(before);
    // Stepping back from the first entry gives the same end state as stepping past the last one,
    // so an ended iterator does not tell on which side it left.
    EXPECT_TRUE(before == table.End());
    // Kinds differ, the entry is the same.
    EXPECT_TRUE(table.Find("m5") == table.FindByNumber(13));
    EXPECT_TRUE(table.FindByObject(CMatchTable::ObjectFamily, "F1") == table.Find("m3"));
    EXPECT_FALSE(table.Find("m5") == table.FindByNumber(12));
    EXPECT_FALSE(table.Find("m5") == table.End());
}

TEST(MatchTable, InsertBeforeAndFailures)
{
    CMatchTable table;
    fill(table);
    // The iterator comes from the number order, but the new entry is placed in table order,
    // directly before m5, whatever its own number is.
    table.InsertBefore(table.FindByNumber(13), entry("n1", 20));
    table.InsertBefore(table.Begin(), entry("n2", 0));
    EXPECT_EQ(walk(table, table.Begin()), (std::vector<CString>{"n2", "m1", "m2", "m3", "m4", "n1", "m5", "m6"}));
    EXPECT_EQ(table.CurrentEntry(table.FindByNumber(20)).id, "n1");

    // An edit aimed at an ended iterator or an unknown id fails with E_INVALIDARG; in particular,
    // inserting before End does not append. Reading through an ended iterator gives E_HANDLE, and
    // an iterator of an unknown kind E_UNEXPECTED.
    EXPECT_EQ(failureOf([&] { table.InsertBefore(table.End(), entry("n3", 0)); }), E_INVALIDARG);
    EXPECT_EQ(failureOf([&] { table.Update(table.End(), entry("n3", 0)); }), E_INVALIDARG);
    EXPECT_EQ(failureOf([&] { table.Update("n3", entry("n3", 0)); }), E_INVALIDARG);
    EXPECT_EQ(failureOf([&] { table.Remove("n3"); }), E_INVALIDARG);
    EXPECT_EQ(failureOf([&] { table.GetEntry("n3"); }), E_INVALIDARG);
    EXPECT_EQ(failureOf([&] { table.Current(table.End()); }), E_HANDLE);
    EXPECT_EQ(failureOf([&] { table.CurrentEntry(table.FindByNumber(99)); }), E_HANDLE);
    CMatchTable::Iterator odd = table.Begin();
    // The iterator still stands on an entry, so the kind alone causes the failures below.
    odd.kind = 7;
    EXPECT_EQ(failureOf([&] { table.Current(odd); }), E_UNEXPECTED);
    EXPECT_EQ(failureOf([&] { table.Next(odd); }), E_UNEXPECTED);
    EXPECT_EQ(failureOf([&] { table.Prev(odd); }), E_UNEXPECTED);
    // Six entries from fill and two insertions: the failed calls added and removed nothing.
    EXPECT_EQ(table.GetCount(), 8);
    EXPECT_FALSE(table.Contains("n3"));
}

TEST(MatchTable, DuplicateNumbersKeepTheFirst)
{
    CMatchTable table;
    table.Add(entry("a", 5));
    table.Add(entry("b", 5));
    EXPECT_EQ(table.Current(table.FindByNumber(5)), "a");
    // "b" never held the number 5 in the index, so removing it must leave the index entry of "a"
    // alone.
    table.Remove("b");
    EXPECT_EQ(table.Current(table.FindByNumber(5)), "a");
    table.Add(entry("c", 5));
    table.Remove("a");
    // The number is free now: the entry that lost it is not entered again.
    EXPECT_FALSE(table.FindByNumber(5).valid);
    EXPECT_EQ(walk(table, table.Begin()), (std::vector<CString>{"c"}));
}

TEST(MatchTable, UpdateReindexesWhatChanged)
{
    CMatchTable table;
    table.Add(entry("a", 0));
    table.Add(entry("b", 3, CMatchTable::ObjectSubject, "S1"));

    // Object id from empty to a subject enters the object index.
    table.Update("a", entry("a", 0, CMatchTable::ObjectSubject, "S2"));
    EXPECT_EQ(table.Current(table.FindByObject(CMatchTable::ObjectSubject, "S2")), "a");

    // A change of the type alone keeps the entry under the type it had.
    table.Update("a", entry("a", 0, CMatchTable::ObjectFamily, "S2"));
    EXPECT_EQ(table.Current(table.FindByObject(CMatchTable::ObjectSubject, "S2")), "a");
    EXPECT_FALSE(table.FindByObject(CMatchTable::ObjectFamily, "S2").valid);
    EXPECT_EQ(table.GetEntry("a").objectType, CMatchTable::ObjectFamily);

    // Id, number and object all change, through an iterator of another kind.
    ENTRY changed = entry("z", 8, CMatchTable::ObjectFolder, "D1");
    changed.flags = CMatchTable::FlagPrimary | CMatchTable::FlagLocked;
    changed.furtherText = "more";
    // The iterator is looked up by the old number, which this same call takes out of the index.
    // The checks below ask for the old and the new key in each index.
    table.Update(table.FindByNumber(3), changed);
    EXPECT_FALSE(table.Contains("b"));
    EXPECT_EQ(table.GetEntry("z"), changed);
    EXPECT_FALSE(table.FindByNumber(3).valid);
    EXPECT_EQ(table.Current(table.FindByNumber(8)), "z");
    EXPECT_FALSE(table.FindByObject(CMatchTable::ObjectSubject, "S1").valid);
    EXPECT_EQ(table.Current(table.FindByObject(CMatchTable::ObjectFolder, "D1")), "z");
    EXPECT_EQ(walk(table, table.Begin()), (std::vector<CString>{"a", "z"}));

    // Removing the entry whose type changed takes it out of the object index too.
    table.Remove("a");
    // The entry is now a family but is still indexed as a subject. Removal has to look under the
    // type it was entered with, or the index would keep an entry that no longer exists.
    EXPECT_FALSE(table.FindByObject(CMatchTable::ObjectSubject, "S2").valid);
    EXPECT_EQ(walk(table, table.FindByObject(CMatchTable::ObjectFolder, "D1")), (std::vector<CString>{"z"}));
    EXPECT_TRUE(table.IsChanged());
}

// Random adds, insertions, removals and updates against a recount of the object index: an object's
// entries are those entered under its type and an equal id, in the order they were entered, and
// FindByObject stands on the first of them.
TEST(MatchTable, ObjectEntriesAfterRandomEditsEqualARecount)
{
    // Close spellings on purpose: a leading zero, and letters that differ only in case. Whether
    // two of them name the same object is left to IdLess. The empty id stands for an entry without
    // an object.
    const std::vector<CString> objects{"7", "07", "S1", "s1", "12", ""};
    const std::vector<LONG> types{CMatchTable::ObjectSubject, CMatchTable::ObjectFolder, CMatchTable::ObjectFamily};
    // The type here is the one the entry was indexed under, which can differ from its present
    // objectType after an update of the type alone.
    struct Indexed {
        LONG type;
        CString object, id;
    };
    std::vector<Indexed> indexed; // in the order of entering the object index
    std::vector<CString> live;
    // A fixed seed repeats the same edits on each run of a build, so the step named in a failure
    // can be reached again.
    std::mt19937 random(104);
    CMatchTable table;
    // IdLess only orders ids, so two ids count as equal when neither comes before the other.
    const auto equal = [](const CString &x, const CString &y) { return !IdLess()(x, y) && !IdLess()(y, x); };
    const auto forget = [&](const CString &id) {
        indexed.erase(std::remove_if(indexed.begin(), indexed.end(), [&](const Indexed &i) { return i.id == id; }),
                      indexed.end());
    };
    for (int step = 0; step < 3000; ++step) {
        // The step number makes each id unique, and number 0 keeps these entries out of the number
        // index.
        const ENTRY made = entry(CString(QString("e%1").arg(step)), 0, types[random() % types.size()], objects[random() % objects.size()]);
        const bool some = !live.empty();
        const CString chosen = some ? live[random() % live.size()] : CString();
        // An empty table can only be added to. Otherwise, out of five draws two add, one removes
        // and two update, so the table gains about one entry in five steps and ends with some 600.
        switch (some ? random() % 5 : 0) {
        case 0:
        case 1:
            if (some && step % 2)
                table.InsertBefore(table.Find(chosen), made);
            else
                table.Add(made);
            live.push_back(made.id);
            if (!made.objectId.IsEmpty())
                indexed.push_back({made.objectType, made.objectId, made.id});
            // Appended even after InsertBefore: the place in the table does not matter to the
            // object index, only the time of entering it.
            break;
        case 2:
            table.Remove(chosen);
            live.erase(std::find(live.begin(), live.end(), chosen));
            forget(chosen);
            break;
        default: {
            // Same id; a new object re-enters the index, a new type alone keeps the entry where it is.
            ENTRY changed = made;
            changed.id = chosen;
            // The old object id has to be read before Update replaces it, so the model is brought
            // up to date first.
            const ENTRY &old = table.GetEntry(chosen);
            // Compares the ids themselves and not by IdLess, so a mere change of spelling also
            // moves the entry to the end of its object's entries.
            if (old.objectId != changed.objectId) {
                forget(chosen);
                if (!changed.objectId.IsEmpty())
                    indexed.push_back({changed.objectType, changed.objectId, chosen});
            }
            table.Update(chosen, changed);
            break;
        }
        }
        // Three types with six object ids make 18 questions after each step, including those whose
        // answer is empty.
        for (const LONG type : types)
            for (const CString &object : objects) {
                std::vector<CString> expected;
                for (const Indexed &i : indexed)
                    if (i.type == type && equal(i.object, object) && !object.IsEmpty())
                        expected.push_back(i.id);
                // The first mismatch ends the test, since the table and the model would only drift
                // further apart afterwards.
                ASSERT_EQ(table.GetObjectEntries(type, object), expected) << "step " << step;
                const CMatchTable::Iterator first = table.FindByObject(type, object);
                ASSERT_EQ(first.valid, !expected.empty()) << "step " << step;
                if (first.valid) {
                    ASSERT_EQ(table.Current(first), expected.front()) << "step " << step;
                }
            }
    }
}

// Random adds, insertions, removals and updates that change ids, against the live entries: an id is
// found, in any spelling IdLess takes as equal, exactly while an entry bears it. Many ids share a
// few hash slots, so removals move entries within the index.
TEST(MatchTable, IdsAfterRandomEditsEqualTheLiveEntries)
{
    // Spellings of numbers with a leading zero or blank, a number too large for 32 bits (2 to the
    // power of 32), the empty id, and letters differing in case or outside ASCII. With the 200 ids
    // added below, the pool has 209.
    std::vector<CString> pool{"7", "07", " 7", "8", "4294967296", "", "a", "A", "e\u00E9"};
    for (int i = 0; i < 200; ++i)
        pool.push_back(CString(QString("k%1").arg(i)));
    const auto equal = [](const CString &x, const CString &y) { return !IdLess()(x, y) && !IdLess()(y, x); };
    std::vector<CString> live; // ids of the entries, no two equal
    // Searches by equal and not by ==, so it finds the live id even when it is spelled
    // differently. The iterator must be used before `live` changes.
    const auto liveOne = [&](const CString &id) {
        return std::find_if(live.begin(), live.end(), [&](const CString &l) { return equal(l, id); });
    };
    std::mt19937 random(82);
    CMatchTable table;
    for (int step = 0; step < 4000; ++step) {
        const CString fresh = pool[random() % pool.size()];
        const bool freeId = liveOne(fresh) == live.end();
        const CString chosen = live.empty() ? CString() : live[random() % live.size()];
        switch (live.empty() ? 0 : random() % 4) {
        case 0:
        case 1:
            // Skipping an id that equals a live one keeps the rule that no two entries have equal
            // ids, on which the single answer of liveOne rests.
            if (!freeId)
                break;
            if (!live.empty() && step % 2)
                table.InsertBefore(table.Find(chosen), entry(fresh, step));
            else
                table.Add(entry(fresh, step));
            live.push_back(fresh);
            break;
        case 2:
            table.Remove(chosen);
            live.erase(std::find(live.begin(), live.end(), chosen));
            break;
        default:
            // An id in use is refused unless it is the entry's own. An equal id in another
            // spelling is allowed, and the entry then bears the new spelling.
            if (!freeId && !equal(fresh, chosen))
                break;
            table.Update(chosen, entry(fresh, step));
            *std::find(live.begin(), live.end(), chosen) = fresh;
            break;
        }
        ASSERT_EQ(table.GetCount(), int(live.size())) << "step " << step;
        // The whole pool is asked after each step: absent ids must be missed, and ids whose index
        // slot moved during a removal must still be found.
        for (const CString &id : pool) {
            const auto bearer = liveOne(id);
            ASSERT_EQ(table.Contains(id), bearer != live.end()) << id.qstring().toStdString() << " step " << step;
            const CMatchTable::Iterator found = table.Find(id);
            ASSERT_EQ(found.valid, bearer != live.end()) << id.qstring().toStdString() << " step " << step;
            if (found.valid) {
                // Find may be given another spelling, but Current answers with the one the entry
                // bears.
                ASSERT_EQ(table.Current(found), *bearer) << "step " << step;
            }
        }
    }
}

TEST(MatchTable, ClearUnlocks)
{
    CMatchTable table;
    fill(table);
    table.SetLocked(true);
    // The lock does not keep Clear from emptying the table; it is lifted along with the entries.
    table.Clear();
    EXPECT_FALSE(table.IsLocked());
    EXPECT_TRUE(table.IsChanged());
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_FALSE(table.Begin().valid);
    EXPECT_FALSE(table.FindByNumber(11).valid);
    EXPECT_FALSE(table.FindByObject(CMatchTable::ObjectSubject, "S1").valid);
}

// Entries added in a row index their numbers as entries added one by one do, however the numbers
// come: the first entered with a number keeps it, entries indexed before included.
TEST(MatchTable, AddAllIndexesNumbersAsAddingOneByOne)
{
    // Covers no entries, rising and falling numbers, repeats mixed with zeros, one number
    // throughout, and negative numbers. In the fourth case 2 belongs to n3 and not to n6, while 4
    // stays with before4, entered earlier.
    const std::vector<std::vector<LONG>> cases{
        {},
        {1, 2, 3, 4},
        {9, 7, 5, 3, 1},
        {4, 0, 4, 2, 0, 9, 2, 1},
        {5, 5, 5},
        {-3, 8, -3, 2},
    };
    for (const std::vector<LONG> &numbers : cases) {
        std::vector<ENTRY> entries;
        for (const LONG number : numbers)
            entries.push_back(entry(CString(QString("n%1").arg(entries.size())), number));
        CMatchTable one, all;
        for (CMatchTable *table : {&one, &all}) {
            // The number 4 is taken before the row is added, so two of the cases meet a number
            // already in the index.
            table->Add(entry("before4", 4));
            table->Add(entry("before6", 6));
        }
        for (const ENTRY &e : entries)
            one.Add(e);
        all.AddAll(entries);
        const std::string name = QString::number(entries.size()).toStdString() + " entries";
        EXPECT_EQ(walk(all, all.Begin()), walk(one, one.Begin())) << name;
        // The numbers used run from -3 to 9, so this range also asks for one below and one above
        // them.
        for (LONG number = -4; number <= 10; ++number) {
            const CMatchTable::Iterator a = all.FindByNumber(number), o = one.FindByNumber(number);
            ASSERT_EQ(a.valid, o.valid) << name << ", number " << number;
            if (o.valid) {
                // Walking both ways from each hit compares the neighbours in the number order as
                // well as the entry found.
                EXPECT_EQ(walk(all, a), walk(one, o)) << name << ", number " << number;
                EXPECT_EQ(walk(all, a, false), walk(one, o, false)) << name << ", number " << number;
            }
            EXPECT_EQ(walk(all, all.LowerBoundByNumber(number)), walk(one, one.LowerBoundByNumber(number)))
                << name << ", number " << number;
        }
    }
}

TEST(MatchTable, WriteThenReadEqualsTheOriginal)
{
    CMatchTable table;
    fill(table);
    ENTRY primary = entry("m7", 15, CMatchTable::ObjectFamily, "F2");
    // The flags are compared whole after reading, so the bare 0x40 must come back along with the
    // named ones.
    primary.flags = CMatchTable::FlagPrimary | CMatchTable::FlagLocked | 0x40;
    primary.furtherText = "pose 2";
    table.Add(primary);
    table.Add(entry("m8|x", 0));
    table.SetLocked(true);

    ArchiveMemory ar(4000);
    WriteMatchTable(ar, table);
    ar.Seek(0, STREAM_SEEK_SET);
    CMatchTable read;
    // An entry that is not in the archive: the equal counts below show that reading replaces the
    // contents and does not add to them.
    read.Add(entry("stale", 1));
    ReadMatchTable(ar, read);
    // The reader has to stop exactly where the writer did, or whatever follows a table in the same
    // archive would be read from the wrong place.
    EXPECT_EQ(ar.GetPosition(), ar.GetSize());

    EXPECT_TRUE(read.IsLocked());
    EXPECT_TRUE(read.IsChanged());
    // Stops the test on a difference, because the loop below watches only `a` and relies on `b`
    // lasting as long.
    ASSERT_EQ(read.GetCount(), table.GetCount());
    for (auto a = table.Begin(), b = read.Begin(); a.valid; table.Next(a), read.Next(b))
        EXPECT_EQ(read.CurrentEntry(b), table.CurrentEntry(a)) << table.Current(a).toUtf8();
    // The archive holds only the entries, so these walks check that reading built the object and
    // number indexes anew.
    EXPECT_EQ(walk(read, read.FindByObject(CMatchTable::ObjectSubject, "S1")),
              walk(table, table.FindByObject(CMatchTable::ObjectSubject, "S1")));
    EXPECT_EQ(walk(read, read.FindByNumber(10)), walk(table, table.FindByNumber(10)));
}

TEST(MatchTable, StoredFormByTheIndependentDecoder)
{
    CMatchTable table;
    ENTRY subject = entry("1", 7, CMatchTable::ObjectSubject, "S1");
    subject.flags = CMatchTable::FlagPrimary;
    subject.imageId = "not stored";
    table.Add(subject);
    // A text entry is stored without its object id, so this value must be absent from the bytes
    // and empty after reading.
    ENTRY text = entry("2", 8, CMatchTable::ObjectText, "ignored");
    text.text = "free";
    text.furtherText = "f";
    table.Add(text);

    ArchiveMemory ar(4000);
    WriteMatchTable(ar, table);
    // The two entries differ in form: the subject has an id after its object type, the text entry
    // goes straight on to its text. The three leading values are the version, the lock and the
    // entry count.
    const QJsonArray decoded = DecodeWithPython(
        ar, {"schema", "byte", "dword",                                                           // table
             "schema", "id",   "int32", "schema", "int32", "id",     "string", "dword", "string", // entry 1
             "schema", "id",   "int32", "schema", "int32", "string", "dword",  "string"});        // entry 2
    EXPECT_EQ(QJsonDocument(decoded).toJson(QJsonDocument::Compact).toStdString(),
              R"([256,0,2,256,"1",7,256,2,"S1",{"form":"8bit","text":""},32768,{"form":"8bit","text":""},)"
              R"(256,"2",8,256,3,{"form":"8bit","text":"free"},0,{"form":"8bit","text":"f"}])");

    // An entry without a stored object id reads back without one.
    ar.Seek(0, STREAM_SEEK_SET);
    CMatchTable read;
    ReadMatchTable(ar, read);
    EXPECT_TRUE(read.GetEntry("2").objectId.IsEmpty());
    // imageId was set on this entry before writing, but it is not part of the stored form.
    EXPECT_TRUE(read.GetEntry("1").imageId.IsEmpty());
}

TEST(MatchTable, ReadFailuresKeepTheEntriesRead)
{
    CMatchTable table;
    table.Add(entry("a", 1, CMatchTable::ObjectSubject, "S"));
    table.Add(entry("b", 2));
    ArchiveMemory ar(4000);
    WriteMatchTable(ar, table);
    // A copy of the stored bytes, from which each case makes its own damaged version.
    const QByteArray bytes(reinterpret_cast<const char *>(ar.GetData()), int(ar.GetSize()));

    struct Case {
        const char *what;
        int at; // byte changed, or -1
        char value;
        int length;     // bytes kept
        bool badSchema; // else EndOfFile
        // The table header takes 7 bytes: version 2, lock 1, count 4. The first entry's version is
        // at 7 and 8, its id at 9 to 12, its number at 13 to 16, and the object's version at 17
        // and 18. Five bytes end inside the count.
        int entriesLeft;
    } cases[] = {
        {"table version", 1, 2, int(bytes.size()), true, 0},
        {"entry version", 8, 2, int(bytes.size()), true, 0},
        {"object version", 18, 0, int(bytes.size()), true, 0},
        {"short second entry", -1, 0, int(bytes.size()) - 1, false, 1},
        {"short count", -1, 0, 5, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray changed = bytes.left(c.length);
        if (c.at >= 0)
            changed[c.at] = c.value;
        ArchiveMemory in(changed.data(), ULONG(changed.size()));
        CMatchTable read;
        if (c.badSchema)
            EXPECT_THROW(ReadMatchTable(in, read), Archive::BadSchema);
        else
            EXPECT_THROW(ReadMatchTable(in, read), Archive::EndOfFile);
        // Only entries read in full remain. Damage in the first entry leaves none, while a last
        // byte missing from the second leaves the first.
        EXPECT_EQ(read.GetCount(), c.entriesLeft);
    }
}
