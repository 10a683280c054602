/*
 * Checks JobList with a small Record whose Traits name its indexes, its walking orders and its
 * stored fields. The rule tests run tables of steps: Apply carries each Step out on a fresh list,
 * and Answer turns a look-up into text to compare with the ids in Expect. The other tests take up
 * iterators, error codes, the stored bytes, reads that fail part way and ids that are equal. Where
 * a list is read back from an archive it was just written to, the archive must first be set to its
 * start.
 */
#include "model/joblist.h"
#include "tests/foundation/archivetesting.h"
#include "tests/model/idstesting.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The tests fill records with braces, by position, so a change in the order of these fields
// changes what each such list means.
struct Record {
    CString id;
    CString name;
    CString label;
    CString key;
    // A byte string, stored with WriteStringA and looked up with regard to case: "g" and "G" are
    // two different ids.
    std::string globalId;
    bool flag = false;
    CString note; // stored from version 2 on
};

// JobList takes everything particular to Record from here. A field without an entry in Indexes,
// such as note, can be set but not searched. The types in Orders also fix the numbers given to
// Begin: 0 walks by id, 1 by name, the first entry, and 2 by label, the second.
struct Traits {
    // This name turns up in the text of the exceptions and in the report of equal ids.
    static constexpr const char *SourceFile = "testlist.cpp";
    using Indexes = std::tuple<NameIndex<&Record::name>, LabelIndex<&Record::label>, KeyIndex<&Record::key>,
                               GlobalIdIndex<&Record::globalId>, FlagSet<&Record::flag>>;
    using Orders = std::tuple<NameIndex<&Record::name>, LabelIndex<&Record::label>>;

    static bool KnowsVersion(int version) { return version == 1 || version == 2; }
    // The version is in the high byte: 0x0200 >> 8 is 2. A record without a note stays at version
    // 1, so the word depends on the record's content and can differ within one list.
    static WORD WriteSchema(const Record &r) { return r.note.IsEmpty() ? 0x0100 : 0x0200; }
    // The id is not read here; the list has dealt with it before the fields. The calls must stay
    // in the order of WriteFields, since nothing in the stored bytes tells one field from the
    // next.
    static void ReadFields(Archive &ar, Record &r, WORD schema)
    {
        ar.ReadString(r.name);
        ar.ReadString(r.label);
        ar.ReadString(r.key);
        ar.ReadStringA(r.globalId);
        ar.ReadByte(r.flag);
        // A version 1 record has no bytes for a note, so reading one here would eat into the
        // record that follows.
        if (schema >> 8 >= 2)
            ar.ReadString(r.note);
    }
    // The schema is the word WriteSchema chose for this record, and a note is written under the
    // same condition that ReadFields reads it.
    static void WriteFields(Archive &ar, const Record &r, WORD schema)
    {
        ar.WriteString(r.name);
        ar.WriteString(r.label);
        ar.WriteString(r.key);
        ar.WriteStringA(r.globalId);
        ar.WriteByte(r.flag);
        if (schema >> 8 >= 2)
            ar.WriteString(r.note);
    }
};

using TestList = JobList<Record, Traits>;

// One step of a scenario: add a record, remove an id or set one field.
struct Step {
    enum Kind { Add, Remove, SetName, SetLabel, SetKey, SetGlobalId, SetFlag } kind;
    Record record; // Add: the record; others: the id, and the new value in the field that is set
};

// The note is left empty, so records made by this helper are stored as version 1.
Step Add(const char *id, const char *name, const char *label, const char *key, const char *gid = "", bool flag = false)
{
    return {Step::Add, {id, name, label, key, gid, flag, ""}};
}
Step Remove(const char *id)
{
    return {Step::Remove, {id, "", "", "", "", false, ""}};
}
Step SetLabel(const char *id, const char *label)
{
    return {Step::SetLabel, {id, "", label, "", "", false, ""}};
}
Step SetKey(const char *id, const char *key)
{
    return {Step::SetKey, {id, "", "", key, "", false, ""}};
}
Step SetName(const char *id, const char *name)
{
    return {Step::SetName, {id, name, "", "", "", false, ""}};
}
Step SetGlobalId(const char *id, const char *gid)
{
    return {Step::SetGlobalId, {id, "", "", "", gid, false, ""}};
}
Step SetFlag(const char *id, bool flag)
{
    return {Step::SetFlag, {id, "", "", "", "", flag, ""}};
}

// Set takes the field as a template argument, which has to be known at compile time, so each kind
// of step needs a case of its own.
void Apply(TestList &list, const Step &step)
{
    const Record &r = step.record;
    switch (step.kind) {
    case Step::Add:
        list.Add(r);
        break;
    case Step::Remove:
        list.Remove(r.id);
        break;
    case Step::SetName:
        list.Set<&Record::name>(r.id, r.name);
        break;
    case Step::SetLabel:
        list.Set<&Record::label>(r.id, r.label);
        break;
    case Step::SetKey:
        list.Set<&Record::key>(r.id, r.key);
        break;
    case Step::SetGlobalId:
        list.Set<&Record::globalId>(r.id, r.globalId);
        break;
    case Step::SetFlag:
        list.Set<&Record::flag>(r.id, r.flag);
        break;
    }
}

// What a look-up answers after the steps: ids joined with commas.
struct Expect {
    // Key and GlobalId give one id at most, Label and Name give all that match, and Flagged and
    // Ids do not use the text.
    enum Query { Key, Label, Name, GlobalId, Flagged, Ids } query;
    const char *text;
    const char *ids;
};

// Find answers an empty id when nothing matches, so a miss comes out as "", the same text as an
// empty list of ids.
std::string Answer(const TestList &list, const Expect &e)
{
    switch (e.query) {
    case Expect::Key:
        return list.Find<&Record::key>(e.text).qstring().toStdString();
    case Expect::Label:
        return Joined(list.FindAll<&Record::label>(e.text));
    case Expect::Name:
        return Joined(list.FindAll<&Record::name>(e.text));
    case Expect::GlobalId:
        return list.Find<&Record::globalId>(e.text).qstring().toStdString();
    case Expect::Flagged:
        return Joined(list.IdsIn<&Record::flag>());
    case Expect::Ids:
        return Joined(list.Ids());
    }
    // Each enumerator returns above; this is for a value outside the enum.
    return {};
}

} // namespace

// Keys and global ids have one holder each: the first record to bring a value keeps it, and a
// later one is shadowed. Shadowing is not undone by itself: with "Ab" in record 1 and "AB" in
// record 2, removing 1 leaves "ab" finding nothing although 2 is still in the list. Setting a new,
// unused key does enter record 2. Names and labels instead list all the records that share them.
TEST(JobList, ShadowingAndRemovalRules)
{
    struct Case {
        const char *what;
        std::vector<Step> steps;
        // Ids within one label or name come in adding order, so "3,1" is right there, while
        // Flagged and Ids follow IdLess: numbers by value, then text, as in "9,10,A".
        std::vector<Expect> expect;
    } cases[] = {
        {"keys differing in case: the first keeps the entry",
         {Add("1", "", "", "Ab"), Add("2", "", "", "AB")},
         {{Expect::Key, "ab", "1"}, {Expect::Key, "AB", "1"}, {Expect::Key, "Ab", "1"}}},
        {"removing the shadowed record leaves the first's key",
         {Add("1", "", "", "Ab"), Add("2", "", "", "AB"), Remove("2")},
         {{Expect::Key, "ab", "1"}}},
        {"removing the first leaves the shadowed record unindexed",
         {Add("1", "", "", "Ab"), Add("2", "", "", "AB"), Remove("1")},
         {{Expect::Key, "ab", ""}}},
        {"an empty key or label is not indexed",
         {Add("1", "", "", "")},
         {{Expect::Key, "", ""}, {Expect::Label, "", ""}}},
        {"labels: every record, without regard to case, in label order",
         {Add("3", "", "x", ""), Add("1", "", "X", ""), Add("2", "", "y", "")},
         {{Expect::Label, "x", "3,1"}, {Expect::Label, "Y", "2"}, {Expect::Label, "z", ""}}},
        {"removing a label record takes out its own entry only",
         {Add("3", "", "x", ""), Add("1", "", "X", ""), Remove("3")},
         {{Expect::Label, "x", "1"}}},
        {"names: every record, also empty, case-sensitive",
         {Add("1", "", "", ""), Add("2", "a", "", ""), Add("3", "A", "", ""), Add("4", "", "", "")},
         {{Expect::Name, "", "1,4"}, {Expect::Name, "a", "2"}, {Expect::Name, "A", "3"}}},
        {"global ids: the first keeps the entry, byte order",
         {Add("1", "", "", "", "g"), Add("2", "", "", "", "g"), Add("3", "", "", "", "G")},
         {{Expect::GlobalId, "g", "1"}, {Expect::GlobalId, "G", "3"}, {Expect::GlobalId, "", ""}}},
        {"removing the second holder of a global id keeps the first's entry",
         {Add("1", "", "", "", "g"), Add("2", "", "", "", "g"), Remove("2")},
         {{Expect::GlobalId, "g", "1"}}},
        {"setting a key re-indexes it",
         {Add("1", "", "", "a"), SetKey("1", "b")},
         {{Expect::Key, "a", ""}, {Expect::Key, "b", "1"}}},
        {"setting an empty key takes the entry out",
         {Add("1", "", "", "a"), SetKey("1", "")},
         {{Expect::Key, "a", ""}}},
        {"setting a key that another record holds leaves that record's entry",
         {Add("1", "", "", "a"), Add("2", "", "", "b"), SetKey("2", "A")},
         {{Expect::Key, "a", "1"}, {Expect::Key, "b", ""}}},
        {"setting a shadowed record's key enters it",
         {Add("1", "", "", "a"), Add("2", "", "", "A"), SetKey("2", "c")},
         {{Expect::Key, "a", "1"}, {Expect::Key, "c", "2"}}},
        {"setting a label moves the record between labels",
         {Add("1", "", "x", ""), Add("2", "", "x", ""), SetLabel("1", "y"), SetLabel("2", "")},
         {{Expect::Label, "x", ""}, {Expect::Label, "y", "1"}}},
        {"setting a name re-indexes it",
         {Add("1", "a", "", ""), SetName("1", "b")},
         {{Expect::Name, "a", ""}, {Expect::Name, "b", "1"}}},
        {"setting a global id re-indexes it",
         {Add("1", "", "", "", "g"), SetGlobalId("1", "h")},
         {{Expect::GlobalId, "g", ""}, {Expect::GlobalId, "h", "1"}}},
        {"the flag set follows the flag, in id order",
         {Add("10", "", "", "", "", true), Add("9", "", "", ""), Add("2", "", "", "", "", true), SetFlag("9", true),
          SetFlag("2", false)},
         {{Expect::Flagged, "", "9,10"}}},
        {"removing a flagged record takes it out of the flag set",
         {Add("1", "", "", "", "", true), Remove("1")},
         {{Expect::Flagged, "", ""}}},
        {"ids in IdLess order",
         {Add("A", "", "", ""), Add("10", "", "", ""), Add("9", "", "", "")},
         {{Expect::Ids, "", "9,10,A"}}},
        {"equal ids: the first keeps the id entry, the second's key is indexed",
         {Add("7", "", "", "k7"), Add("07", "", "", "k07")},
         {{Expect::Ids, "", "7"}, {Expect::Key, "k07", "07"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new list for each row, so no row can lean on the entries of another.
        TestList list;
        for (const Step &step : c.steps)
            Apply(list, step);
        for (const Expect &e : c.expect)
            EXPECT_EQ(Answer(list, e), e.ids) << "query text \"" << e.text << "\"";
        // Holds for each row because each begins with an Add.
        EXPECT_TRUE(list.IsChanged());
    }
}

// A list read from its stored form answers as the list that was written: the cases of records only
// added, written and read back.
TEST(JobList, ReadListsKeepTheIndexRules)
{
    const struct {
        const char *what;
        std::vector<Step> steps;
        // Adding orders such as 3, 1, 10 differ from the id order, so a read that sorted the
        // records of one label by id would be noticed.
        std::vector<Expect> expect;
    } cases[] = {
        {"keys differing in case: the first keeps the entry",
         {Add("1", "", "", "Ab"), Add("2", "", "", "AB"), Add("3", "", "", "ab")},
         {{Expect::Key, "ab", "1"}, {Expect::Key, "AB", "1"}}},
        {"equal labels in adding order, without regard to case",
         {Add("3", "", "x", ""), Add("1", "", "X", ""), Add("2", "", "y", ""), Add("10", "", "x", ""),
          Add("4", "", "", "")},
         {{Expect::Label, "x", "3,1,10"}, {Expect::Label, "Y", "2"}, {Expect::Label, "", ""}}},
        {"names: every record, also empty, case-sensitive, in adding order",
         {Add("9", "", "", ""), Add("2", "a", "", ""), Add("3", "A", "", ""), Add("1", "", "", ""),
          Add("5", "a", "", "")},
         {{Expect::Name, "", "9,1"}, {Expect::Name, "a", "2,5"}, {Expect::Name, "A", "3"}}},
        {"global ids: the first keeps the entry",
         {Add("1", "", "", "", "g"), Add("2", "", "", "", "g"), Add("3", "", "", "", "G")},
         {{Expect::GlobalId, "g", "1"}, {Expect::GlobalId, "G", "3"}}},
        {"the flag set in id order",
         {Add("10", "", "", "", "", true), Add("9", "", "", ""), Add("2", "", "", "", "", true),
          Add("A", "", "", "", "", true)},
         {{Expect::Flagged, "", "2,10,A"}}},
        {"equal ids: the first keeps the id entry, the second's key is indexed",
         {Add("7", "", "", "k7"), Add("07", "", "", "k07")},
         {{Expect::Ids, "", "7"}, {Expect::Key, "k07", "07"}, {Expect::Key, "k7", "7"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TestList written;
        for (const Step &step : c.steps)
            Apply(written, step);
        ArchiveMemory stored(4000);
        written.Write(stored);
        stored.Seek(0, STREAM_SEEK_SET);
        TestList read;
        // This record shares its label, key, global id and flag with the rows, so if Read left any
        // of it behind, "old" would turn up in the answers, for instance as the holder of "ab".
        read.Add({"old", "", "x", "Ab", "g", true, ""});
        read.Read(stored);
        for (const Expect &e : c.expect)
            EXPECT_EQ(Answer(read, e), e.ids) << "query text \"" << e.text << "\"";
        // Walking the label order gives the records of each label in adding order.
        std::vector<CString> walked, expected;
        // Kind 2 is the label order, which passes over records without a label.
        for (auto it = read.Begin(2); it.valid; read.Next(it))
            walked.push_back(read.Current(it));
        for (auto it = written.Begin(2); it.valid; written.Next(it))
            expected.push_back(written.Current(it));
        EXPECT_EQ(Joined(walked), Joined(expected));
    }
}

// A read that fails part way leaves the records read before it in every index.
TEST(JobList, RecordsKeptFromAFailedReadAreIndexed)
{
    TestList written;
    written.Add({"2", "name", "label", "key", "gid", true, ""});
    // It has the same label as the first record, which the look-up of "LABEL" below relies on.
    written.Add({"1", "other", "label", "", "", false, ""});
    ArchiveMemory stored(4000);
    written.Write(stored);
    const QByteArray whole = Hex(stored).c_str();
    // Six characters of the hex text are two bytes with their spaces. They are the empty global id
    // and the flag of record "1", so its id, name, label and key are still there to be read.
    QByteArray bytes = Bytes(whole.left(whole.size() - 6).constData()); // the last record cut short
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    TestList read;
    EXPECT_THROW(read.Read(ar), Archive::EndOfFile);
    // The half-read record is dropped whole, although its name and label had already arrived.
    ASSERT_EQ(read.GetCount(), 1);
    // Just "2": the unfinished record "1" bears this label too and must not have reached the
    // index.
    EXPECT_EQ(Joined(read.FindAll<&Record::label>("LABEL")), "2");
    EXPECT_EQ(Joined(read.FindAll<&Record::name>("name")), "2");
    EXPECT_EQ(read.Find<&Record::key>("KEY"), "2");
    EXPECT_EQ(read.Find<&Record::globalId>("gid"), "2");
    EXPECT_EQ(Joined(read.IdsIn<&Record::flag>()), "2");
}

TEST(JobList, AbsentIdsRaiseInvalidArgNamingTheList)
{
    TestList list;
    list.Add({"1", "n", "l", "k", "g", true, ""});
    // "01x" is no number, so it is compared as text and does not meet "1". Setting the note goes
    // through no index, yet the id must be found all the same.
    const std::vector<std::function<void()>> calls = {
        [&] { list.Get("2"); },
        [&] { list.Remove("2"); },
        [&] { list.Set<&Record::key>("2", "x"); },
        [&] { list.Set<&Record::note>("01x", "x"); },
    };
    for (const auto &call : calls) {
        SCOPED_TRACE(testing::Message() << "row " << (&call - &calls[0]));
        try {
            call();
            // Reached when the call returned normally, which would otherwise pass unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const CMyException &e) {
            EXPECT_EQ(e.GetResult(), E_INVALIDARG);
            EXPECT_NE(std::string(e.what()).find("testlist.cpp("), std::string::npos) << e.what();
        }
    }
    // The failed calls must leave the list as it was, with record "1" and its key in place.
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.Find<&Record::key>("k"), "1");
}

TEST(JobList, ChangedFlag)
{
    TestList list;
    EXPECT_FALSE(list.IsChanged());
    // Look-ups and iterators leave the flag alone, whether or not they find something.
    list.Contains("1");
    list.Begin(0);
    EXPECT_FALSE(list.IsChanged());
    // Clear marks the list as changed even though it had nothing to remove.
    list.Clear();
    EXPECT_TRUE(list.IsChanged());
}

TEST(JobList, IteratorsWalkTheOrders)
{
    TestList list;
    list.Add({"1", "b", "", "", "", false, ""});
    list.Add({"2", "a", "Y", "", "", false, ""});
    list.Add({"3", "c", "x", "", "", false, ""});
    // Current may be asked only while valid is true, so the loop tests it before each use.
    const auto walk = [&](int kind) {
        std::vector<CString> ids;
        for (auto it = list.Begin(kind); it.valid; list.Next(it))
            ids.push_back(list.Current(it));
        return Joined(ids);
    };
    EXPECT_EQ(walk(0), "1,2,3");
    EXPECT_EQ(walk(1), "2,1,3");
    // "x" comes before "Y" because case does not count; by character codes "Y" would be first.
    EXPECT_EQ(walk(2), "3,2"); // only records with a label

    auto it = list.Begin(0);
    list.Next(it);
    list.Next(it);
    // The third step leaves the last of the three records, and the iterator turns invalid.
    list.Next(it);
    EXPECT_FALSE(it.valid);
    list.Next(it); // stays past the end
    EXPECT_FALSE(it.valid);
}

TEST(JobList, IteratorFailures)
{
    TestList empty;
    // Turns a call into its result code, S_OK when nothing was thrown, so the failures below can
    // be compared in one line each.
    const auto code = [](const std::function<void()> &call) {
        try {
            call();
        } catch (const CMyException &e) {
            return e.GetResult();
        }
        return S_OK;
    };
    auto it = empty.Begin(0);
    EXPECT_FALSE(it.valid);
    // An empty list gives an iterator that is invalid from the start, and asking it for a record
    // raises an error instead of answering an empty id.
    EXPECT_EQ(code([&] { empty.Current(it); }), E_HANDLE);
    auto labelled = empty.Begin(2);
    EXPECT_FALSE(labelled.valid);
    EXPECT_EQ(code([&] { empty.Current(labelled); }), E_HANDLE);
    // Kinds run from 0 to 2, the id order and the two entries of Orders, so 3 and -1 lie just
    // outside.
    EXPECT_EQ(code([&] { empty.Begin(3); }), E_INVALIDARG);
    EXPECT_EQ(code([&] { empty.Begin(-1); }), E_INVALIDARG);
    // Next looks at the kind although the iterator is already past the end, where a good kind
    // would make it do nothing.
    it.kind = 7;
    EXPECT_EQ(code([&] { empty.Next(it); }), E_INVALIDARG);

    TestList list;
    list.Add({"1", "", "", "", "", false, ""});
    // This iterator is still valid, so Current gets as far as the kind and answers E_UNEXPECTED,
    // unlike the E_HANDLE of an ended one and the E_INVALIDARG of Next.
    auto forged = list.Begin(0);
    forged.kind = 5;
    EXPECT_EQ(code([&] { list.Current(forged); }), E_UNEXPECTED);
}

TEST(JobList, EmptyListStoredForm)
{
    TestList list;
    // A version word of 0x0100, low byte first, then the count in four bytes.
    EXPECT_EQ(Written([&](Archive &ar) { list.Write(ar); }), "00 01 00 00 00 00");
    QByteArray bytes = Bytes("00 01 00 00 00 00");
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    list.Read(ar);
    EXPECT_EQ(list.GetCount(), 0);
    // Reading counts as a change even when nothing was stored.
    EXPECT_TRUE(list.IsChanged());
}

TEST(JobList, EachRecordTakesTheLowestVersionThatHoldsIt)
{
    TestList list;
    // No note, so this record gets the word 0x0100, while the note of the next one asks for
    // 0x0200.
    list.Add({"1", "n", "", "K", "", true, ""});
    list.Add({"2", "", "", "", "g", false, "note"});
    // Strings are a length byte and their characters, so "n" is 01 6E and an empty one is a single
    // 00. An id has a further 00 01 in front of its text. The list's own word stays at version 1
    // although it holds a version 2 record.
    const std::string expected = "00 01 02 00 00 00"                  // schema, count
                                 " 00 01 00 01 01 31"                 // version 1, id "1"
                                 " 01 6E 00 01 4B 00 01"              // name, label, key, global id, flag
                                 " 00 02 00 01 01 32"                 // version 2, id "2"
                                 " 00 00 00 01 67 00 04 6E 6F 74 65"; // ..., global id "g", flag, note
    EXPECT_EQ(Written([&](Archive &ar) { list.Write(ar); }), expected);

    QByteArray bytes = Bytes(expected);
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    TestList read;
    read.Read(ar);
    EXPECT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.Get("2").note, "note");
    EXPECT_EQ(read.Find<&Record::key>("k"), "1");
    EXPECT_EQ(Joined(read.IdsIn<&Record::flag>()), "1");
    // Writing again chooses the versions anew from the records and must come to the same bytes.
    EXPECT_EQ(Written([&](Archive &out) { read.Write(out); }), expected);
}

TEST(JobList, ReadFailuresKeepTheRecordsReadBefore)
{
    struct Case {
        const char *what;
        const char *hex;
        bool badSchema;
        // -1 stands for a read refused before the list was touched, which leaves the record "old"
        // in place. With 0 or more the old content is gone, and this many stored records were read
        // whole before the failure.
        int kept;
    } cases[] = {
        {"list version 2", "00 02 00 00 00 00", true, -1},
        {"short count", "00 01 01 00", false, 0},
        {"unknown record version", "00 01 02 00 00 00 00 01 00 01 01 31 00 00 00 00 00 00 03", true, 1},
        {"short record", "00 01 02 00 00 00 00 01 00 01 01 31 00 00 00 00 00 00 01 00 01", false, 1},
    };
    // The rows show when the old content goes: an unknown list version keeps it, but a count cut
    // off after two of its four bytes finds the list already empty. In the last two rows the count
    // says 2 and record "1" is complete, so one record stays.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestList list;
        list.Add({"old", "", "", "", "", false, ""});
        QByteArray bytes = Bytes(c.hex);
        ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
        if (c.badSchema)
            EXPECT_THROW(list.Read(ar), Archive::BadSchema);
        else
            EXPECT_THROW(list.Read(ar), Archive::EndOfFile);
        EXPECT_EQ(list.GetCount(), c.kept < 0 ? 1 : c.kept);
    }
}

TEST(JobList, EqualIdsOnReadAreReportedAndKept)
{
    TestList list;
    list.Add({"7", "seven", "", "", "", false, ""});
    // "07" is the same number as "7", so the list holds two records under one id.
    list.Add({"07", "oh-seven", "", "", "", false, ""});
    ArchiveMemory stored(4000);
    list.Write(stored);
    stored.Seek(0, STREAM_SEEK_SET);

    TestList read;
    DuplicateIdsReport report;
    // The report is passed by pointer and can be left out, as the other reads in these tests do.
    read.Read(stored, &report);
    ASSERT_EQ(report.Lists().size(), 1u);
    // Only the later record is named, in its own spelling; the first one holds the id rightfully.
    EXPECT_EQ(Joined(report.Lists()[0].ids), "07");
    EXPECT_EQ(report.Text(), "More than one record bears the same id in testlist.cpp: \"07\"");
    EXPECT_EQ(read.GetCount(), 2);
    // The id entry belongs to the first record, so even the exact spelling of the second leads to
    // "seven". The second is reached through its name below.
    EXPECT_EQ(read.Get("07").name, "seven");
    EXPECT_EQ(Joined(read.FindAll<&Record::name>("oh-seven")), "07");
    // Both records go back to the archive, byte for byte, so a list with equal ids loses nothing
    // by being read and saved.
    EXPECT_EQ(Written([&](Archive &out) { read.Write(out); }), Hex(stored));
}

// Get right after Contains takes the record Contains found when the id is the same text; whatever
// comes between must not leave it answering with a record that is gone or another id's.
TEST(JobList, GetAfterContainsAnswersAsALookUp)
{
    const auto named = [](const char *id, const char *name) { return Record{id, name, "", "", "", false, ""}; };
    struct Case {
        const char *what;
        std::function<void(TestList &list)> between; // after Contains(asked), before Get(got)
        const char *asked;
        const char *got;
        // The name tells records apart where the id cannot, as when "1" is removed and added again
        // as "new one".
        const char *name; // the name Get answers; null: Get raises E_INVALIDARG
    } cases[] = {
        {"the same id", [](TestList &) {}, "1", "1", "one"},
        {"another spelling of the id", [](TestList &) {}, "7", "07", "seven"},
        {"asked in another spelling", [](TestList &) {}, "07", "7", "seven"},
        {"another id", [](TestList &) {}, "1", "7", "seven"},
        {"an absent id", [](TestList &) {}, "2", "2", nullptr},
        {"removed", [](TestList &list) { list.Remove("1"); }, "1", "1", nullptr},
        {"removed and added again",
         [&](TestList &list) {
             list.Remove("1");
             // The new record has the same id text as the one Contains found, so comparing ids
             // alone could not show that the remembered record is gone.
             list.Add(named("1", "new one"));
         },
         "1", "1", "new one"},
        {"another spelling removed and added again",
         [&](TestList &list) {
             list.Remove("7");
             list.Add(named("07", "oh-seven"));
         },
         "7", "07", "oh-seven"},
        {"cleared", [](TestList &list) { list.Clear(); }, "1", "1", nullptr},
        {"cleared and added again",
         [&](TestList &list) {
             list.Clear();
             list.Add(named("1", "new one"));
         },
         "1", "1", "new one"},
        {"another record added", [&](TestList &list) { list.Add(named("2", "two")); }, "1", "1", "one"},
        {"a field set", [](TestList &list) { list.Set<&Record::name>("1", "renamed"); }, "1", "1", "renamed"},
        {"moved away",
         [&](TestList &list) {
             // The record found by Contains now belongs to taken, which is destroyed when this
             // step ends. Get must therefore forget it and find the record added below. The list
             // that was moved from has to be usable as an empty one.
             TestList taken(std::move(list));
             list.Add(named("1", "new one"));
             EXPECT_EQ(taken.Get("1").name.qstring().toStdString(), "one");
         },
         "1", "1", "new one"},
        {"moved away by assignment",
         [&](TestList &list) {
             TestList taken;
             // The same for assignment, which is a separate operation and has to drop the
             // remembered record too.
             taken = std::move(list);
             list.Add(named("1", "new one"));
             EXPECT_EQ(taken.Get("1").name.qstring().toStdString(), "one");
         },
         "1", "1", "new one"},
        {"a Get between", [](TestList &list) { EXPECT_EQ(list.Get("7").name.qstring().toStdString(), "seven"); }, "1",
         "1", "one"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestList list;
        list.Add(named("1", "one"));
        list.Add(named("7", "seven"));
        // Called for its effect on the Get that follows; nothing may be put between the two but
        // the step of the row.
        list.Contains(c.asked);
        c.between(list);
        if (!c.name) {
            EXPECT_THROW(list.Get(c.got), CMyException);
            continue;
        }
        const Record &record = list.Get(c.got);
        EXPECT_EQ(record.name.qstring().toStdString(), c.name);
        // The first Get has come in between, so this one no longer follows Contains directly, and
        // both must lead to the same object, not just to equal names.
        EXPECT_EQ(&record, &list.Get(c.got)) << "a look-up finds the same record";
    }
}
