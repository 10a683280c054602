// The match table of the job file store: matching by image number (placeholders, inserts, appends),
// matching by entry with and without insert-on-match, the four shifts against their Can-tests with
// locked entries, primary flags unique per target, clearing and removal, the advisory table lock,
// and the failures of unknown entries and wrong target types. Events are checked in order.
#include "tests/filestore/gqvtest.h"

namespace {

using namespace gqvtest;
using Names = std::vector<std::string>;

// The match events, entry ids shown as the fixture's labels ("new" for an id it has not labelled).
class MatchEventNames : public EventSink {
public:
    // Events that match none of the casts leave no trace in names, so a test compares match events
    // only and other store events cannot upset the expected order.
    int OnEvent(EventSource *, Event &e) override
    {
        // An added event carries the new entry and the one it was put before. "Added:new:e2" is an
        // insert in front of e2, while "Added:new:" has an empty nextKey and means an append.
        if (auto *added = dynamic_cast<MatchAddedEvent *>(&e))
            names.push_back("Added:" + label(added->key) + ":" + label(added->nextKey));
        else if (auto *changed = dynamic_cast<MatchChangedEvent *>(&e))
            names.push_back("Changed:" + label(changed->key));
        else if (auto *removed = dynamic_cast<MatchRemovedEvent *>(&e))
            names.push_back("Removed:" + label(removed->key));
        else if (auto *with = dynamic_cast<MatchedWithEvent *>(&e))
            names.push_back("MatchedWith:" + label(with->key));
        else if (auto *unmatching = dynamic_cast<UnmatchingWithEvent *>(&e))
            names.push_back("UnmatchingWith:" + label(unmatching->key));
        else if (dynamic_cast<MatchMovingEvent *>(&e))
            names.push_back("Moving");
        else if (dynamic_cast<MatchMovedEvent *>(&e))
            names.push_back("Moved");
        else if (dynamic_cast<MatchTableLockEvent *>(&e))
            names.push_back("TableLock");
        return 0;
    }
    // Looks up with find and not operator[], so asking for an unlabelled id does not add it to
    // labels. An empty id stays "" and is thereby told apart from an entry the fixture does not
    // know.
    std::string label(const CString &id) const
    {
        if (id.IsEmpty())
            return "";
        const auto it = labels.find(id);
        return it == labels.end() ? "new" : it->second;
    }

    // Filled by build as it makes the rows. Entry ids come from the store and cannot be written
    // into the expected lists, so those lists use labels instead.
    std::map<CString, std::string> labels;
    Names names;
};

// One entry to set up: an image number (kept, or used for the entry's place and then detached), a
// target ("S" or "T" subjects, "F" a family, "D" a folder, "m" the text "misc", "" none) and flags.
struct Row {
    LONG number;
    const char *target = "";
    // The defaults let a row stop early: {5, "S"} has its image and is neither locked nor primary.
    // With false, the entry ends up with number -1, so {7, "", false} shows as "#-1 -".
    bool image = true;
    bool locked = false;
    bool primary = false;
};

// Sets up a table through the store's own calls, then lets a test act on it and compare two views:
// matchEvents.names for what was raised and in which order, table() for the state left behind.
class MatchTable : public StoreTest {
protected:
    // The table does not look its targets up: ids suffice.
    void SetUp() override
    {
        targets = {{"S", CString("subject-ann")},
                   {"T", CString("subject-ben")},
                   {"D", CString("folder-hall")},
                   {"F", CString("family-brown")}};
        // The reverse map lets table() print the short target name for the id that the store
        // returns.
        for (const auto &[name, id] : targets)
            targetNames[id] = name;
        // The sink is attached once and stays attached across the jobs a test creates, which is
        // why build has to empty it after its own calls.
        document->Attach(&matchEvents);
    }
    // The option is reached through GetOptions() and not through the fixture's store, so it is put
    // back here. TearDown runs even when the test body stopped at a failed assertion, so later
    // tests still start with the option off.
    void TearDown() override { GetOptions().InsertOnMatch = false; }

    // Makes a new job (the case's own file) with the entries e1, e2 ... in this order (the rows'
    // numbers ascending), saves it and forgets the events. Images are detached once every entry has
    // its place, so that no later row takes an earlier one's place.
    void build(const std::vector<Row> &rows)
    {
        // Tests with a list of cases call build once per case, and the job of the case before is
        // then still open.
        if (store().IsOpen()) {
            ASSERT_TRUE(store().CloseJob());
        }
        ASSERT_TRUE(store().CreateJob(path(("match" + std::to_string(++m_jobs) + ".gqv").c_str()), 0, {}, false));
        matchEvents.labels.clear();
        std::vector<CString> entries;
        for (const Row &row : rows) {
            // A number without an entry gets a new one without target. As the numbers ascend, that
            // entry goes to the end and back() is the one just made. With rows 5, 9, 7 the third
            // would be inserted before 9, and back() would label the wrong entry.
            store().UnmatchImage(row.number);
            entries.push_back(store().GetMatches().back());
            // The size is read after the push, so the first row is e1.
            matchEvents.labels[entries.back()] = "e" + std::to_string(entries.size());
            match(entries.back(), row.target);
        }
        // Flags are set in row order. A later primary row with the same id as target takes the
        // mark from an earlier one, so ask for it once per such target.
        for (size_t i = 0; i < rows.size(); ++i) {
            if (!rows[i].image)
                store().RemoveMatchImage(entries[i]);
            store().SetMatchLocked(entries[i], rows[i].locked);
            store().SetMatchPrimary(entries[i], rows[i].primary);
        }
        // Saving resets the modified state, so IsModified() in a test answers for the call under
        // test alone. The names are cleared last because the calls above raise events too.
        ASSERT_TRUE(store().SaveJob());
        matchEvents.names.clear();
    }

    // Matches by entry, not by image number, so the entry keeps its number and place. "S" and "T"
    // take the last branch, and "" leaves the entry without target.
    void match(const CString &entry, const std::string &target)
    {
        if (target == "m")
            store().MatchToMiscellaneous(entry, CString("misc"));
        else if (target == "D")
            store().MatchToFolder(entry, targets[target]);
        else if (target == "F")
            store().MatchToFamily(entry, targets[target]);
        else if (!target.empty())
            store().MatchToItem(entry, targets[target]);
    }

    // The reverse of label(). An unknown label gives the empty id, which the store does not treat
    // as an unknown entry: MatchToItem appends for it and ShiftRunBack starts from the end. A
    // mistyped label therefore acts on the end of the table.
    CString id(const char *label) const
    {
        for (const auto &[entry, name] : matchEvents.labels)
            if (name == label)
                return entry;
        return CString();
    }

    // Each entry in table order: "label #number target", then " L" locked and " P" primary.
    Names table()
    {
        Names out;
        for (const CString &entry : store().GetMatches()) {
            // An entry that answers to none of the four kinds prints "-". Text targets print their
            // text after "m:", since they have no id to look up.
            std::string target = store().IsMatchedToMiscellaneous(entry)
                                     ? "m:" + store().GetMatchMiscellaneous(entry).toUtf8()
                                 : store().IsMatchedToItem(entry)   ? targetNames[store().GetMatchItem(entry)]
                                 : store().IsMatchedToFamily(entry) ? targetNames[store().GetMatchFamily(entry)]
                                 : store().IsMatchedToFolder(entry) ? targetNames[store().GetMatchFolder(entry)]
                                                                    : "-";
            // A locked, primary entry of image 5 matched to S reads "e1 #5 S L P". Entries the
            // tested call made read "new", and an entry without image has number -1.
            out.push_back(matchEvents.label(entry) + " #" + std::to_string(store().GetMatchImageNumber(entry)) + " " +
                          target + (store().IsMatchLocked(entry) ? " L" : "") +
                          (store().IsMatchFlagged(entry) ? " P" : ""));
        }
        return out;
    }

    // Runs `call`, expecting CMyException with the code and the source named.
    static void expectFailure(const std::function<void()> &call, HRESULT hr, const char *source)
    {
        // Only CMyException is caught. Another exception type passes through and is reported by
        // the test framework, and a call that returns normally fails at ADD_FAILURE.
        try {
            call();
            ADD_FAILURE() << "no failure";
        } catch (const CMyException &e) {
            EXPECT_EQ(e.GetResult(), hr);
            // The source is looked for as part of the message, so the rest of the text may change
            // without breaking the tests.
            EXPECT_NE(std::string(e.what()).find(source), std::string::npos) << e.what();
        }
    }

    std::map<std::string, CString> targets;
    std::map<CString, std::string> targetNames;
    MatchEventNames matchEvents;

private:
    // Counts up for each build, giving match1.gqv, match2.gqv and so on, so that no two jobs of a
    // test share a file.
    int m_jobs = 0;
};

TEST_F(MatchTable, MatchingByNumberReusesPlaceholdersAndKeepsNumberOrder)
{
    struct Case {
        const char *what;
        std::vector<Row> rows;
        std::function<void(CTheDocumentImpl &)> call;
        Names events;
        Names table;
    };
    // A placeholder's row number only fixes its place; when the call runs it has number -1. In the
    // first case the table is 5, -1, 9: number 7 belongs before 9, the entry there is a
    // placeholder, and so e2 changes and nothing is added. In the second, 12 belongs at the end,
    // where e2 and e3 both wait; e2 is taken and e3 stays as it was.
    const Case cases[] = {
        {"a placeholder between two numbers is reused",
         {{5, "S"}, {7, "", false}, {9, "T"}},
         [this](CTheDocumentImpl &s) { s.MatchImageToItem(7, targets["S"]); },
         {"Changed:e2"},
         {"e1 #5 S", "e2 #7 S", "e3 #9 T"}},
        {"placeholders before the end are used up from the first of them",
         {{5, "S"}, {6, "", false}, {7, "", false}},
         [this](CTheDocumentImpl &s) { s.MatchImageToFamily(12, targets["F"]); },
         {"Changed:e2"},
         {"e1 #5 S", "e2 #12 F", "e3 #-1 -"}},
        {"a number beyond every entry is appended",
         {{5, "S"}, {9, "T"}},
         [this](CTheDocumentImpl &s) { s.MatchImageToItem(12, targets["T"]); },
         {"Added:new:"},
         {"e1 #5 S", "e2 #9 T", "new #12 T"}},
        {"a number between two entries is inserted before the next",
         {{5, "S"}, {9, "T"}},
         [](CTheDocumentImpl &s) { s.MatchImageToMiscellaneous(7, CString("row 2")); },
         {"Added:new:e2"},
         {"e1 #5 S", "new #7 m:row 2", "e2 #9 T"}},
        {"the entry of the number takes the target and is unlocked",
         {{5, "S", true, true, true}},
         [this](CTheDocumentImpl &s) { s.MatchImageToFolder(5, targets["D"]); },
         {"Changed:e1"},
         {"e1 #5 D P"}},
        {"unmatching a number without entry makes one without target",
         {{5, "S"}},
         [](CTheDocumentImpl &s) { s.UnmatchImage(3); },
         {"Added:new:e1"},
         {"new #3 -", "e1 #5 S"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        build(c.rows);
        c.call(store());
        EXPECT_EQ(matchEvents.names, c.events);
        EXPECT_EQ(table(), c.table);
        // Holds for the whole list, as each call changes or adds an entry.
        EXPECT_TRUE(store().IsModified());
    }
}

TEST_F(MatchTable, MatchingAnEntryReplacesItsTargetOrShiftsOnWithInsertOnMatch)
{
    build({{5, "S"}, {6, "T"}, {7, ""}});
    // With the option off just the named entry changes, and MatchedWith follows Changed.
    store().MatchToFamily(id("e3"), targets["F"]);
    EXPECT_EQ(matchEvents.names, (Names{"Changed:e3", "MatchedWith:e3"}));
    // The old target S is overwritten and lost, while e2 keeps T.
    store().MatchToFamily(id("e1"), targets["F"]);
    EXPECT_EQ(table(), (Names{"e1 #5 F", "e2 #6 T", "e3 #7 F"}));

    GetOptions().InsertOnMatch = true;
    matchEvents.names.clear();
    // The targets before are F, T, F. D goes into e1 and each old target moves one entry down: F
    // to e2, T to e3. The last F has no entry left and gets an appended one without image. The
    // moves are framed by Moving and Moved, and no MatchedWith is raised.
    store().MatchToFolder(id("e1"), targets["D"]);
    EXPECT_EQ(matchEvents.names, (Names{"Moving", "Changed:e1", "Changed:e2", "Changed:e3", "Added:new:", "Moved"}));
    EXPECT_EQ(table(), (Names{"e1 #5 D", "e2 #6 F", "e3 #7 T", "new #-1 F"}));

    // "" appends an entry without image, whatever the option.
    matchEvents.names.clear();
    store().MatchToItem(CString(), targets["S"]);
    // The option is still on here, yet nothing moves.
    EXPECT_EQ(matchEvents.names, (Names{"Added:new:", "MatchedWith:new"}));
    // Two entries now read "new", so the appended one is picked by its place.
    EXPECT_EQ(table().back(), "new #-1 S");
}

TEST_F(MatchTable, ShiftsCarryAGapUpToLockedEntriesAndAgreeWithTheirTests)
{
    using Shift = bool (CTheDocumentImpl::*)(const CString &);
    struct Case {
        const char *what;
        std::vector<Row> rows;
        // Each case pairs a shift with its Can-test as member pointers, so one loop can hold all
        // four pairs to the same answer.
        Shift can, shift;
        const char *entry; // "" the end
        bool shifted;
        Names events;
        Names table;
    };
    const Names none;
    // Shifting on opens a gap at the entry and carries targets down until something takes the last
    // one. In the first case e2 becomes empty, T goes to e3, and F meets the locked e4, so a new
    // entry before e4 takes it. An unmatched entry on the way ends the shift without an addition.
    // Shifting back from an entry moves the targets before it, so from e3 the gap opens at e2. The
    // run forms first find the start or end of a stretch of matched entries.
    const Case cases[] = {
        {"on: a run up to a locked entry gains an entry before it",
         {{5, "S"}, {6, "T"}, {7, "F"}, {8, "D", true, true}},
         &CTheDocumentImpl::CanShiftMatchesOn,
         &CTheDocumentImpl::ShiftMatchesOn,
         "e2",
         true,
         {"Moving", "Changed:e2", "Changed:e3", "Added:new:e4", "Moved"},
         {"e1 #5 S", "e2 #6 -", "e3 #7 T", "new #-1 F", "e4 #8 D L"}},
        {"on: an entry without target takes the last target",
         {{5, "S"}, {6, "T"}, {7, ""}},
         &CTheDocumentImpl::CanShiftMatchesOn,
         &CTheDocumentImpl::ShiftMatchesOn,
         "e1",
         true,
         {"Moving", "Changed:e1", "Changed:e2", "Changed:e3", "Moved"},
         {"e1 #5 -", "e2 #6 S", "e3 #7 T"}},
        {"on: past the last entry one is appended",
         {{5, "S"}, {6, "T"}},
         &CTheDocumentImpl::CanShiftMatchesOn,
         &CTheDocumentImpl::ShiftMatchesOn,
         "e1",
         true,
         {"Moving", "Changed:e1", "Changed:e2", "Added:new:", "Moved"},
         {"e1 #5 -", "e2 #6 S", "new #-1 T"}},
        {"on: a locked entry is refused",
         {{5, "S", true, true}, {6, ""}},
         &CTheDocumentImpl::CanShiftMatchesOn,
         &CTheDocumentImpl::ShiftMatchesOn,
         "e1",
         false,
         none,
         {"e1 #5 S L", "e2 #6 -"}},
        {"on: the end is refused",
         {{5, "S"}},
         &CTheDocumentImpl::CanShiftMatchesOn,
         &CTheDocumentImpl::ShiftMatchesOn,
         "",
         false,
         none,
         {"e1 #5 S"}},
        {"run on: starts at the first matched entry of the run",
         {{5, ""}, {6, "S"}, {7, "T"}, {8, ""}},
         &CTheDocumentImpl::CanShiftRunOn,
         &CTheDocumentImpl::ShiftRunOn,
         "e3",
         true,
         {"Moving", "Changed:e2", "Changed:e3", "Changed:e4", "Moved"},
         {"e1 #5 -", "e2 #6 -", "e3 #7 S", "e4 #8 T"}},
        {"run on: the run starts after a locked entry",
         {{5, "S", true, true}, {6, "T"}, {7, ""}},
         &CTheDocumentImpl::CanShiftRunOn,
         &CTheDocumentImpl::ShiftRunOn,
         "e2",
         true,
         {"Moving", "Changed:e2", "Changed:e3", "Moved"},
         {"e1 #5 S L", "e2 #6 -", "e3 #7 T"}},
        {"back: an entry without target before takes the target",
         {{5, ""}, {6, "S"}, {7, "T"}},
         &CTheDocumentImpl::CanShiftMatchesBack,
         &CTheDocumentImpl::ShiftMatchesBack,
         "e3",
         true,
         {"Moving", "Changed:e2", "Changed:e1", "Moved"},
         {"e1 #5 S", "e2 #6 -", "e3 #7 T"}},
        {"back: past the first entry one is inserted at the start",
         {{5, "S"}, {6, "T"}, {7, "F"}},
         &CTheDocumentImpl::CanShiftMatchesBack,
         &CTheDocumentImpl::ShiftMatchesBack,
         "e3",
         true,
         {"Moving", "Changed:e2", "Changed:e1", "Added:new:e1", "Moved"},
         {"new #-1 S", "e1 #5 T", "e2 #6 -", "e3 #7 F"}},
        {"back: a locked entry gains one after it",
         {{5, "S", true, true}, {6, "T"}, {7, "F"}},
         &CTheDocumentImpl::CanShiftMatchesBack,
         &CTheDocumentImpl::ShiftMatchesBack,
         "e3",
         true,
         {"Moving", "Changed:e2", "Added:new:e2", "Moved"},
         {"e1 #5 S L", "new #-1 T", "e2 #6 -", "e3 #7 F"}},
        {"back: from the first entry is refused",
         {{5, "S"}, {6, "T"}},
         &CTheDocumentImpl::CanShiftMatchesBack,
         &CTheDocumentImpl::ShiftMatchesBack,
         "e1",
         false,
         none,
         {"e1 #5 S", "e2 #6 T"}},
        {"back: a locked entry before is refused",
         {{5, "S", true, true}, {6, "T"}},
         &CTheDocumentImpl::CanShiftMatchesBack,
         &CTheDocumentImpl::ShiftMatchesBack,
         "e2",
         false,
         none,
         {"e1 #5 S L", "e2 #6 T"}},
        {"run back: the run that starts at the entry moves back",
         {{5, ""}, {6, "S"}, {7, "T"}, {8, ""}},
         &CTheDocumentImpl::CanShiftRunBack,
         &CTheDocumentImpl::ShiftRunBack,
         "e2",
         true,
         {"Moving", "Changed:e3", "Changed:e2", "Changed:e1", "Moved"},
         {"e1 #5 S", "e2 #6 T", "e3 #7 -", "e4 #8 -"}},
        {"run back: from the end moves the last run",
         {{5, ""}, {6, "S"}, {7, "T"}},
         &CTheDocumentImpl::CanShiftRunBack,
         &CTheDocumentImpl::ShiftRunBack,
         "",
         true,
         {"Moving", "Changed:e3", "Changed:e2", "Changed:e1", "Moved"},
         {"e1 #5 S", "e2 #6 T", "e3 #7 -"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        build(c.rows);
        // The empty label becomes the empty id, which the shifts take as the end of the table.
        const CString entry = *c.entry ? id(c.entry) : CString();
        // The Can-test runs first, on the untouched table, and has to raise nothing; the check of
        // the names must stay between the two calls. The parentheses are needed because a call
        // binds tighter than the member pointer operator.
        EXPECT_EQ((store().*c.can)(entry), c.shifted);
        EXPECT_TRUE(matchEvents.names.empty());
        EXPECT_EQ((store().*c.shift)(entry), c.shifted);
        EXPECT_EQ(matchEvents.names, c.events);
        EXPECT_EQ(table(), c.table);
        // A refused shift must leave the job unmodified, not just the table unchanged.
        EXPECT_EQ(store().IsModified(), c.shifted);
    }
}

TEST_F(MatchTable, OneEntryOfATargetIsPrimary)
{
    build({{5, "S", true, false, true}, {6, "S"}, {7, "T", true, false, true}, {8, "m", true, false, true}, {9, "m"}});
    // The old holder e1 loses its mark before e2 gains it. The mark of e3 stays, as it belongs to
    // another target.
    store().SetMatchPrimary(id("e2"), true);
    EXPECT_EQ(matchEvents.names, (Names{"Changed:e1", "Changed:e2"}));
    matchEvents.names.clear();
    // Setting a mark that is already there raises no event.
    store().SetMatchPrimary(id("e2"), true);
    EXPECT_TRUE(matchEvents.names.empty());
    // A text target has no id: its entries are not its target's others.
    store().SetMatchPrimary(id("e5"), true);
    EXPECT_EQ(matchEvents.names, (Names{"Changed:e5"}));
    EXPECT_EQ(table(), (Names{"e1 #5 S", "e2 #6 S P", "e3 #7 T P", "e4 #8 m:misc P", "e5 #9 m:misc P"}));
}

TEST_F(MatchTable, ClearingAndRemovingKeepWhatTheyShould)
{
    // The rows cover the combinations: e1 and e5 have image and target, e2 a target only, e3 an
    // image only, e4 neither.
    build({{5, "S", true, true, true}, {6, "T", false}, {7, ""}, {8, "", false}, {9, "D"}});
    // Clearing takes the lock and the primary mark along with the target, even on a locked entry,
    // and leaves the image number.
    store().ClearMatch(id("e1"));
    // e2 has no image to lose, yet Changed is still raised. Its target stays, so there is no
    // UnmatchingWith.
    store().RemoveMatchImage(id("e2"));
    EXPECT_EQ(matchEvents.names, (Names{"UnmatchingWith:e1", "Changed:e1", "Changed:e2"}));
    EXPECT_EQ(table(), (Names{"e1 #5 -", "e2 #-1 T", "e3 #7 -", "e4 #-1 -", "e5 #9 D"}));

    matchEvents.names.clear();
    // An entry that still has its image does not count as empty, even without a target.
    EXPECT_FALSE(store().RemoveMatchIfEmpty(id("e3")));
    EXPECT_TRUE(matchEvents.names.empty());
    // Only e4 lacks both image and target. Its removal shows in the event; the result is false all
    // the same.
    EXPECT_FALSE(store().RemoveEmptyMatches());
    EXPECT_EQ(matchEvents.names, (Names{"Removed:e4"}));

    matchEvents.names.clear();
    store().ClearAllMatches();
    // Both events are raised for e3 as well, which had no target to clear. For each entry
    // UnmatchingWith comes before Changed.
    EXPECT_EQ(matchEvents.names, (Names{"UnmatchingWith:e1", "Changed:e1", "UnmatchingWith:e2", "Changed:e2",
                                        "UnmatchingWith:e3", "Changed:e3", "UnmatchingWith:e5", "Changed:e5"}));
    EXPECT_EQ(table(), (Names{"e1 #5 -", "e2 #-1 -", "e3 #7 -", "e5 #9 -"}));
    // After the clearing e2 has neither target nor image, so the call that refused e3 now removes
    // it and returns true.
    EXPECT_TRUE(store().RemoveMatchIfEmpty(id("e2")));
    EXPECT_EQ(matchEvents.names.back(), "Removed:e2");
}

TEST_F(MatchTable, TheTableLockIsAdvisoryAndRaisesOnlyWhenItChanges)
{
    build({{5, "S"}});
    // A new job starts unlocked, so this changes nothing and must neither raise an event nor mark
    // the job modified.
    store().SetMatchTableLocked(false);
    EXPECT_TRUE(matchEvents.names.empty());
    EXPECT_FALSE(store().IsModified());
    store().SetMatchTableLocked(true);
    EXPECT_EQ(matchEvents.names, (Names{"TableLock"}));
    EXPECT_TRUE(store().IsMatchTableLocked());
    EXPECT_TRUE(store().IsModified());
    // A locked table still takes new entries through the store; the flag does not block the call.
    store().MatchImageToItem(6, targets["T"]);
    EXPECT_EQ(table(), (Names{"e1 #5 S", "new #6 T"}));
}

TEST_F(MatchTable, EntryQueriesAndTheirFailures)
{
    build({{5, "S"}, {6, "m", false}, {7, ""}});
    EXPECT_TRUE(store().MatchHasImage(id("e1")));
    EXPECT_FALSE(store().MatchHasImage(id("e2")));
    EXPECT_EQ(store().GetMatchImageNumber(id("e2")), -1);
    EXPECT_TRUE(store().IsMatched(id("e2")));
    EXPECT_FALSE(store().IsMatched(id("e3")));
    // This query answers false for an unknown entry, whereas IsMatchLocked below fails for one.
    EXPECT_FALSE(store().IsMatched(CString("nobody")));
    // No individual image 5 in this job.
    EXPECT_EQ(store().GetMatchImage(id("e1")), CString());

    // Sets the entry's text beside its target: the item is still S afterwards, and Changed comes
    // without MatchedWith.
    store().SetMatchMiscellaneous(id("e1"), CString("note"));
    EXPECT_EQ(matchEvents.names, (Names{"Changed:e1"}));
    EXPECT_EQ(store().GetMatchMiscellaneous(id("e1")), CString("note"));
    EXPECT_EQ(store().GetMatchItem(id("e1")), targets["S"]);

    // The entries exist here but have the wrong kind of target: an item asked for as a folder, a
    // text as a family, and no target at all as an item. Such failures carry E_FAIL and a
    // different source than the unknown ids below.
    expectFailure([&] { store().GetMatchFolder(id("e1")); }, E_FAIL, "documentmatchgqv");
    expectFailure([&] { store().GetMatchFamily(id("e2")); }, E_FAIL, "documentmatchgqv");
    expectFailure([&] { store().GetMatchItem(id("e3")); }, E_FAIL, "documentmatchgqv");
    matchEvents.names.clear();
    // The lambdas capture by reference and run at once inside the loop, so nothing they refer to
    // can go out of scope first.
    for (const auto &call : std::vector<std::function<void()>>{
             [&] { store().IsMatchLocked(CString("nobody")); },
             [&] { store().SetMatchPrimary(CString("nobody"), true); },
             [&] { store().ClearMatch(CString("nobody")); },
             [&] { store().MatchToItem(CString("nobody"), targets["S"]); },
             [&] { store().ShiftMatchesOn(CString("nobody")); },
             [&] { store().CanShiftRunBack(CString("nobody")); },
         })
        expectFailure(call, E_INVALIDARG, "matchtable");
    // Checked after the whole loop: the calls have to fail on the unknown id before raising any
    // match event, Moving included.
    EXPECT_TRUE(matchEvents.names.empty());
}

} // namespace
