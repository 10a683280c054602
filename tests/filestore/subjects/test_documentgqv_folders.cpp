// The folder operations of the job file store: events in order, the modified flag, ids, keys, GIDs,
// tree moves (cycles refused) and the delete cascade.
#include "tests/filestore/gqvtest.h"

namespace {

using namespace gqvtest;
using Names = std::vector<std::string>;

// Starts each test from a saved job with the chain A > B > C, an empty event list and a clear
// modified flag, so that what a test sees comes from its own calls.
class Folders : public StoreTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store().CreateJob(path("folders.gqv"), 0, {}, false));
        // An empty parent id puts the folder at the root. Each id returned is the parent for the
        // next call, so the order of these three lines matters.
        a = store().AddFolder(CString(), CString("A"), CDetailsValues());
        b = store().AddFolder(a, CString("B"), CDetailsValues());
        c = store().AddFolder(b, CString("C"), CDetailsValues());
        // Saved before the events are cleared, so neither the additions nor the save show up in a
        // test.
        ASSERT_TRUE(store().SaveJob());
        events.names.clear();
    }

    // Ids, not names: a is at the root, b in a and c in b.
    CString a, b, c;
};

TEST_F(Folders, AddFolderMakesARootOrChildFolderWithAFreshId)
{
    // Ids made by the store have 22 characters, a length the GID test below relies on.
    EXPECT_EQ(a.GetLength(), 22);
    EXPECT_NE(a, b);
    const CString d =
        store().AddFolder(CString(), CString("D"), CDetailsValues().With(CString("f"), Variant(int32_t(1))));
    EXPECT_EQ(events.names, (Names{"AddFolder:" + s(d), "Folder"}));
    EXPECT_TRUE(store().IsModified());
    // Only the roots, in the order they were added. B and C are reached through their parents.
    EXPECT_EQ(store().GetTopLevelFolders(), (IdList{a, d}));
    EXPECT_EQ(store().GetChildFolders(a), IdList{b});
    EXPECT_EQ(store().GetFolders(), (IdList{a, b, c, d}));
    const FolderRecord record = store().GetFolderRecord(d);
    EXPECT_EQ(record.name, CString("D"));
    // Neither a key nor a GID is made when the folder is added; both stay empty in the record
    // until asked for.
    EXPECT_TRUE(record.key.IsEmpty());
    EXPECT_TRUE(record.gid.empty());
    EXPECT_EQ(Variant(store().GetFolderDetailValue(d, CString("f"))), Variant(int32_t(1)));
    // A field without a value reads as an empty Variant and does not throw.
    EXPECT_TRUE(store().GetFolderDetailValue(d, CString("none")).isEmpty());
}

TEST_F(Folders, ChangesRaiseTheirEventsInOrderAndMarkTheJobModified)
{
    struct Case {
        const char *what;
        std::function<void(CTheDocumentGQV &)> change;
        std::function<Names()> expected;
        bool modified;
    };
    // The rows run in order on one tree and lean on each other. "move" puts c under a, so "move to
    // its parent" asks for the same again and expects no event. "equal detail value" likewise
    // repeats the "x" set by "detail value". Reordering them changes the expected results.
    const Case cases[] = {
        {"rename", [&](CTheDocumentGQV &st) { st.SetFolderName(b, CString("Bee")); },
         [&] {
             return Names{"RenameFolder:" + s(b), "Folder"};
         },
         true},
        {"assign key", [&](CTheDocumentGQV &st) { st.AssignFolderKey(b, CString("KEY")); },
         [&] {
             // Giving a key from outside raises ChangeFolder and the summary, while the "new key"
             // row, where the store makes the key, raises only FolderChanged.
             return Names{"ChangeFolder:" + s(b), "Folder"};
         },
         true},
        {"details", [&](CTheDocumentGQV &st) { st.SetFolderDetails(b, CDetailsValues()); },
         [&] { return Names{"FolderChanged:" + s(b)}; }, true},
        {"detail value", [&](CTheDocumentGQV &st) { st.SetFolderDetailValue(b, CString("f"), Variant(CString("x"))); },
         [&] { return Names{"FolderChanged:" + s(b)}; }, true},
        {"tags", [&](CTheDocumentGQV &st) { st.SetFolderTags(b, TagSet{CString("t")}); },
         [&] {
             return Names{"FolderTags:" + s(b), "Folder"};
         },
         true},
        {"exclude online", [&](CTheDocumentGQV &st) { st.SetFolderExcludeOnline(b, 1); },
         [&] {
             return Names{"FolderChanged:" + s(b), "Folder"};
         },
         true},
        {"new key", [&](CTheDocumentGQV &st) { st.SetFolderKey(b); }, [&] { return Names{"FolderChanged:" + s(b)}; },
         true},
        {"move", [&](CTheDocumentGQV &st) { st.SetFolderParent(c, a); },
         [&] {
             // The event carries the folder, its old parent and its new one: c goes from b to a.
             return Names{"MoveFolder:" + s(c) + ":" + s(b) + ":" + s(a), "Folder"};
         },
         true},
        {"move to the root", [&](CTheDocumentGQV &st) { st.SetFolderParent(b, CString()); },
         [&] {
             // The root is an empty parent id, so the text ends with a bare colon.
             return Names{"MoveFolder:" + s(b) + ":" + s(a) + ":", "Folder"};
         },
         true},
        {"move to its parent", [&](CTheDocumentGQV &st) { st.SetFolderParent(c, a); }, [] { return Names{}; }, false},
        {"equal detail value",
         [&](CTheDocumentGQV &st) { st.SetFolderDetailValue(b, CString("f"), Variant(CString("x"))); },
         [] { return Names{}; }, false},
        {"delete", [&](CTheDocumentGQV &st) { st.DeleteFolder(c); },
         [&] {
             // By now c is a leaf under a, so its removal is the only one reported.
             return Names{"RemoveFolder:" + s(c), "Folder"};
         },
         true},
    };
    for (const Case &cs : cases) {
        SCOPED_TRACE(cs.what);
        events.names.clear();
        // Resets the modified flag for this row. The events are cleared once more after it, so any
        // the save raises are not counted.
        ASSERT_TRUE(store().SaveJob());
        events.names.clear();
        cs.change(store());
        EXPECT_EQ(events.names, cs.expected());
        EXPECT_EQ(store().IsModified(), cs.modified);
    }
}

// Each refused call has to throw CMyException with E_INVALIDARG and leave no trace. The checks
// after the catch run for every row, so a call that changes something before it fails is caught
// too.
TEST_F(Folders, UnknownIdsAndCyclesAreRefusedWithNothingChanged)
{
    const CString unknown("nope");
    struct Case {
        const char *what;
        std::function<void(CTheDocumentGQV &)> call;
    };
    const Case cases[] = {
        {"rename", [&](CTheDocumentGQV &st) { st.SetFolderName(unknown, CString("x")); }},
        {"delete", [&](CTheDocumentGQV &st) { st.DeleteFolder(unknown); }},
        {"key", [&](CTheDocumentGQV &st) { st.EnsureFolderKey(unknown); }},
        {"new key", [&](CTheDocumentGQV &st) { st.SetFolderKey(unknown); }},
        {"tags", [&](CTheDocumentGQV &st) { st.SetFolderTags(unknown, TagSet()); }},
        {"detail value",
         [&](CTheDocumentGQV &st) { st.SetFolderDetailValue(unknown, CString("f"), Variant(int32_t(1))); }},
        {"record", [&](CTheDocumentGQV &st) { st.GetFolderRecord(unknown); }},
        {"move unknown", [&](CTheDocumentGQV &st) { st.SetFolderParent(unknown, a); }},
        {"move under unknown", [&](CTheDocumentGQV &st) { st.SetFolderParent(c, unknown); }},
        {"own parent", [&](CTheDocumentGQV &st) { st.SetFolderParent(a, a); }},
        {"under its child", [&](CTheDocumentGQV &st) { st.SetFolderParent(a, b); }},
        {"under its grandchild", [&](CTheDocumentGQV &st) { st.SetFolderParent(a, c); }},
        {"insert a held id", [&](CTheDocumentGQV &st) { st.InsertFolder(st.GetFolderRecord(b), CString()); }},
    };
    for (const Case &cs : cases) {
        SCOPED_TRACE(cs.what);
        try {
            cs.call(store());
            // Reached only when the call returned normally, which would mean a bad id or a cycle
            // was accepted.
            ADD_FAILURE() << "no failure";
        } catch (const CMyException &e) {
            EXPECT_EQ(e.GetResult(), E_INVALIDARG);
        }
        EXPECT_TRUE(events.names.empty());
        EXPECT_FALSE(store().IsModified());
        // The same three folders in the same order: neither the failed delete nor the insert of an
        // id already held may alter the list.
        EXPECT_EQ(store().GetFolders(), (IdList{a, b, c}));
        // a and c are the known folders that the refused moves try to shift, so their parents are
        // the ones checked.
        EXPECT_EQ(store().GetFolderParent(a), CString());
        EXPECT_EQ(store().GetFolderParent(c), b);
    }
    // Plain lookups are milder than the calls above: an unknown id, key or GID gives an empty
    // result and no exception.
    EXPECT_EQ(store().GetFolderParent(unknown), CString());
    EXPECT_TRUE(store().GetChildFolders(unknown).isEmpty());
    EXPECT_EQ(store().FindFolderByKey(CString("none")), CString());
    EXPECT_EQ(store().FindFolderByGID("none"), CString());
}

// Asks without moving, so the tree is the same for each row. It is stricter than SetFolderParent
// about a move to the present parent: here the answer is false, there the call quietly does
// nothing. An unknown folder also gives false instead of an exception.
TEST_F(Folders, CanSetFolderParentRefusesItselfItsSubtreeAndItsParent)
{
    struct Case {
        const char *what;
        CString folder, parent;
        bool can;
    } const cases[] = {{"itself", a, a, false},
                       {"its child", a, b, false},
                       {"its grandchild", a, c, false},
                       {"its parent", c, b, false},
                       {"the root", b, CString(), true},
                       {"higher up", c, a, true},
                       {"root to root", a, CString(), false},
                       {"unknown", CString("x"), a, false}};
    for (const Case &cs : cases) {
        SCOPED_TRACE(cs.what);
        EXPECT_EQ(store().CanSetFolderParent(cs.folder, cs.parent), cs.can);
    }
    // The inner folder comes first, and the test reaches through levels: c is inside a by way of
    // b.
    EXPECT_TRUE(store().IsFolderInside(c, a));
    EXPECT_FALSE(store().IsFolderInside(a, c));
    // A folder is not inside itself, yet it cannot be its own parent either, as the "itself" row
    // shows. This check alone would not refuse that move.
    EXPECT_FALSE(store().IsFolderInside(a, a));
}

TEST_F(Folders, DeletedFolderChildrenHaveNoParentUntilTheJobIsReopened)
{
    // Read while the job is open, because the path is needed after CloseJob to open it again.
    const CString file = store().GetJobPath();
    store().DeleteFolder(b);
    EXPECT_FALSE(store().FolderExists(b));
    // Deleting b does not take its child along: c stays in the job and reports no parent.
    EXPECT_TRUE(store().FolderExists(c));
    EXPECT_EQ(store().GetFolderParent(c), CString());
    // Until the job is reopened c is in neither place: it has no parent, but the list of roots
    // does not name it.
    EXPECT_EQ(store().GetTopLevelFolders(), IdList{a});
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().CloseJob());
    ASSERT_TRUE(store().OpenJob(file, 0));
    // Loading puts a folder without a parent among the roots, so c appears here for the first
    // time.
    EXPECT_EQ(store().GetTopLevelFolders(), (IdList{a, c}));
}

TEST_F(Folders, GidIsTheIdOrItsDigestAndIsFoundAtOnce)
{
    FolderRecord shortId;
    // InsertFolder takes the id from the record, which is how a folder gets an id shorter than the
    // store's own.
    shortId.id = CString("7");
    store().InsertFolder(shortId, a);
    // An id of 22 characters serves as the GID itself. The one-character "7" gets a digest
    // instead, which has 22 characters too.
    EXPECT_EQ(store().GetFolderGID(a), a.toUtf8());
    const std::string gid = store().GetFolderGID(CString("7"));
    EXPECT_EQ(gid.size(), 22u);
    EXPECT_NE(gid, "7");
    // Asking again gives the same GID, and the lookup below finds the folder by it with no save or
    // reopening in between.
    EXPECT_EQ(store().GetFolderGID(CString("7")), gid);
    EXPECT_EQ(store().FindFolderByGID(gid), CString("7"));
    EXPECT_EQ(store().FindFolderByGID(a.toUtf8()), a);
}

TEST_F(Folders, KeysAreMadeOnDemandAndFoundWithoutCase)
{
    // The first request makes an 8-character key and reports the change. The second returns the
    // same key and raises nothing.
    const CString key = store().EnsureFolderKey(b);
    EXPECT_EQ(key.GetLength(), 8);
    EXPECT_EQ(events.names, Names{"FolderChanged:" + s(b)});
    events.names.clear();
    EXPECT_EQ(store().EnsureFolderKey(b), key);
    EXPECT_TRUE(events.names.empty());
    // A copy, because MakeLower changes the string in place and the original key is compared again
    // below.
    CString lower = key;
    EXPECT_EQ(store().FindFolderByKey(lower.MakeLower()), b);

    const CString renewed = store().SetFolderKey(b);
    EXPECT_NE(renewed, key);
    EXPECT_EQ(store().GetFolderKey(b), renewed);
    EXPECT_EQ(store().FindFolderByKey(renewed), b);
    // Renewing the key ends the old one: only the new key leads to b.
    EXPECT_EQ(store().FindFolderByKey(key), CString());
    store().AssignFolderKey(c, CString("Given"));
    EXPECT_EQ(store().FindFolderByKey(CString("GIVEN")), c);
}

TEST_F(Folders, TagsAreJoinedByTabsAndAnEmptySetStoresNothing)
{
    // Given as zeta, alpha but stored as alpha, tab, zeta: the set sorts its entries, so the order
    // they are given in does not reach the record.
    store().SetFolderTags(b, TagSet{CString("zeta"), CString("alpha")});
    EXPECT_EQ(store().GetFolderRecord(b).tags, CString(u"alpha\tzeta"));
    EXPECT_EQ(store().GetFolderTags(b), (TagSet{CString("alpha"), CString("zeta")}));
    store().SetFolderTags(b, TagSet());
    // An empty set leaves an empty string, which reads back as no tags and not as one empty tag.
    EXPECT_EQ(store().GetFolderRecord(b).tags, CString());
    EXPECT_TRUE(store().GetFolderTags(b).empty());
}

// The exclude-online flags live in "@Details/@Folders/@ExcludeOnline", which older readers never
// open: with flags set every other stream of "@Details" is written as without them (read by the
// python reader), the flags come back after reopening, and a job without the stream reads 0.
TEST_F(Folders, ExcludeOnlineFlagsComeBackFromAStreamOfTheirOwn)
{
    const CString file = store().GetJobPath();
    // Taken from the file SetUp saved, before any flag is set, as the baseline for the comparison
    // below.
    const QJsonObject without = DecodeDetails(file.qstring())["streams"].toObject();
    ASSERT_TRUE(without.contains("@Folders/@List"));
    EXPECT_FALSE(without.contains("@Folders/@ExcludeOnline"));
    store().SetFolderExcludeOnline(b, 3);
    // The highest of the 32 bits is set, so a signed conversion on the way to the file or back
    // would show.
    store().SetFolderExcludeOnline(c, 0x80000001u);
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().CloseJob());

    QJsonObject with = DecodeDetails(file.qstring())["streams"].toObject();
    // take() also removes the stream from the object, so what is left can be compared whole with
    // the baseline.
    const QJsonObject flags = with.take("@Folders/@ExcludeOnline").toObject();
    EXPECT_EQ(with, without);
    EXPECT_EQ(flags["store"].toInt(), 0x0100);
    // 0x80000001 is 2147483649, more than a signed int holds, so the expected number is written as
    // a double.
    EXPECT_EQ(flags["flags"].toObject(), (QJsonObject{{s(b).c_str(), 3}, {s(c).c_str(), 2147483649.0}}));
    EXPECT_EQ(flags["left"].toInt(), 0);

    ASSERT_TRUE(store().OpenJob(file, 0));
    EXPECT_EQ(store().GetFolderExcludeOnline(a), 0u);
    EXPECT_EQ(store().GetFolderExcludeOnline(b), 3u);
    EXPECT_EQ(store().GetFolderExcludeOnline(c), 0x80000001u);
    ASSERT_TRUE(store().CloseJob());

    // As a program that keeps no flags leaves the file.
    const CString older = path("older.gqv");
    // The null value leaves the stream out of the copy. The source file keeps its flags, 3 for b
    // among them, and is used again below.
    Rebuild(older, file, QJsonObject{{"@Details/@Folders/@ExcludeOnline", QJsonValue()}});
    ASSERT_TRUE(store().OpenJob(older, 0));
    for (const CString &folder : {a, b, c})
        EXPECT_EQ(store().GetFolderExcludeOnline(folder), 0u);
    ASSERT_TRUE(store().CloseJob());

    // Flags cleared are cleared in the file too.
    ASSERT_TRUE(store().OpenJob(file, 0));
    // The file still holds both flags at this point, so the zeros read after the next reopening
    // show that the save replaced them.
    store().SetFolderExcludeOnline(b, 0);
    store().SetFolderExcludeOnline(c, 0);
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().CloseJob());
    ASSERT_TRUE(store().OpenJob(file, 0));
    for (const CString &folder : {a, b, c})
        EXPECT_EQ(store().GetFolderExcludeOnline(folder), 0u);
}

// Deleting a folder removes the links to it but not the subjects linked: "s1" loses both its home
// and its membership in "f1" and stays in the job.
TEST_F(Folders, DeletingAHomeFolderKeepsItsSubjectsWithoutAHome)
{
    // Subjects come from a file: their own operations are another topic's.
    const CString file = path("homes.gqv");
    QJsonObject streams{{"@Header", HeaderStream()}};
    const QJsonArray noTags{QJsonArray{0, ""}, QJsonArray{0, ""}, QJsonArray{0, ""}, QJsonArray{0, ""}};
    streams["@Details/@Attributes"] = QJsonArray{
        V("schema", 0x0100),       V("fields", QJsonArray()), V("fields", QJsonArray()), V("fields", QJsonArray()),
        V("fields", QJsonArray()), V("tags", noTags),         V("tags", noTags)};
    streams["@Details/@Folders/@List"] =
        QJsonArray{V("schema", 0x0100), V("folders", QJsonArray{QJsonObject{{"id", "f1"}, {"name", "Hall"}}})};
    // The two link streams name their ends in opposite order: the home link is subject then
    // folder, the membership link folder then subject.
    streams["@Details/@Folders/@Links#SubjectsHome"] =
        QJsonArray{V("schema", 0x0100), V("links", QJsonArray{QJsonArray{"s1", "f1"}})};
    streams["@Details/@Folders/@Links#Subjects"] =
        QJsonArray{V("schema", 0x0100), V("links", QJsonArray{QJsonArray{"f1", "s1"}})};
    streams["@Details/@Subjects/@List"] =
        QJsonArray{V("schema", 0x0100), V("items", QJsonArray{QJsonObject{{"id", "s1"}, {"label", "Ann"}}})};
    // The job from SetUp is still open and has to be closed before the file built here is opened.
    ASSERT_TRUE(store().CloseJob());
    Build(file.qstring(), streams);
    ASSERT_TRUE(store().OpenJob(file, 0));
    // Shows that the home link was really loaded. Without this check, a link that was never read
    // would pass for one removed by the delete.
    ASSERT_EQ(store().Structure().itemHomes.Get(CString("s1")), CString("f1"));
    store().DeleteFolder(CString("f1"));
    EXPECT_FALSE(store().Structure().itemHomes.Contains(CString("s1")));
    // Looked up from the subject's side, where no folder may remain.
    EXPECT_TRUE(store().Structure().itemFolders.GetA(CString("s1")).empty());
    EXPECT_TRUE(store().Structure().items.Contains(CString("s1")));
}

} // namespace
