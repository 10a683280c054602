// The family and family-set operations of the job file store: sets and homes kept as links, events in
// order, the modified flag, unknown ids, the responsible member, the families of a subject in a set,
// the id-text lookup, and what a save writes of families of no set.
#include "tests/filestore/gqvtest.h"

#include <algorithm>

namespace {

using namespace gqvtest;
using Names = std::vector<std::string>;

// Builds details with one value under "code", the field SetUp declares as SpecialUnique. The
// id-text lookups in these tests find families by this value.
CDetailsValues codeOf(const char *code)
{
    return CDetailsValues().With(CString("code"), Variant(CString(code)));
}

// Fills in id and name and leaves the key and the rest at their defaults. A record built here and
// passed to InsertFamily therefore arrives without a key, which the key test relies on.
FamilyRecord familyRecord(const char *id, const char *name)
{
    FamilyRecord family;
    family.id = CString(id);
    family.name = CString(name);
    return family;
}

// Builds the attributes stored for one family and member pair. Tests compare them whole with ==,
// so a changed sort order shows up as well as a changed mark.
CFamilyMemberAttribute attribute(const char *sortOrder, bool responsible)
{
    CFamilyMemberAttribute a;
    a.sortOrder = CString(sortOrder);
    a.responsible = responsible;
    return a;
}

// Gives each test a fresh job with two folders, three items, one set and one family. The family
// brown is in the set school, has the folder home as its home and code F1, and starts with no
// members and no folder membership. Tests that expect exact lists of families or sets count on
// nothing else being there.
class Families : public StoreTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store().CreateJob(path("families.gqv"), 0, {}, false));
        CDetailsFields fields;
        CDetailsField code;
        code.id = CString("code");
        code.name = CString("ID");
        // The field has to be declared before brown is added with codeOf("F1"), so that its value
        // belongs to a known details field from the start.
        code.special = SpecialUnique;
        fields.Add(code);
        store().SetFamilyDetailFields(fields);
        home = store().AddFolder(CString(), CString("Home"), CDetailsValues());
        other = store().AddFolder(CString(), CString("Other"), CDetailsValues());
        ann = store().AddItem(CString(), CString("Ann"), CDetailsValues());
        ben = store().AddItem(CString(), CString("Ben"), CDetailsValues());
        cid = store().AddItem(CString(), CString("Cid"), CDetailsValues());
        school = store().AddFamilySet(CString("School"));
        brown = store().AddFamily(school, home, CString("Brown"), codeOf("F1"));
        // Saving resets the modified flag after the additions above. Tests that expect
        // IsModified() to be false without saving first, such as the one for unknown ids, depend
        // on this.
        ASSERT_TRUE(store().SaveJob());
        // Drops the events raised while the job was being filled, so that a test sees just those
        // of its own calls.
        events.names.clear();
    }

    // Runs `call`, expecting CMyException E_INVALIDARG naming `source`.
    static void expectRefused(const std::function<void()> &call, const char *source)
    {
        try {
            call();
            // Reached when the call returns normally. An exception of another type passes through
            // this helper and ends the whole test, so later cases of a table would not run.
            ADD_FAILURE() << "no failure";
        } catch (const CMyException &e) {
            EXPECT_EQ(e.GetResult(), E_INVALIDARG);
            // Looks for the source anywhere in the message, so the surrounding wording may change
            // without breaking the tests. The full text is printed on a mismatch.
            EXPECT_NE(std::string(e.what()).find(source), std::string::npos) << e.what();
        }
    }

    // Ids rather than records: a test reads the current state through the store each time, and an
    // id stays usable as an argument after its family or set is deleted.
    CString home, other, ann, ben, cid, school, brown;
};

// Separates two relations between a family and a folder: the home, given when the family is added,
// and membership, which needs AddFamilyToFolder.
TEST_F(Families, AddingLinksTheSetAndTheHomeButNoMembership)
{
    // Ids made by the store have 22 characters. Inserted records keep the id they bring, which may
    // be much shorter, so code must not assume this length for every family.
    EXPECT_EQ(brown.GetLength(), 22);
    EXPECT_EQ(store().GetFamilyKey(brown).GetLength(), 8);
    EXPECT_EQ(store().GetFamilySet(brown), school);
    EXPECT_EQ(store().GetFamilyHomeFolder(brown), home);
    // GetFolderFamilies goes by the home link: brown is listed here although the next two checks
    // find it a member of no folder.
    EXPECT_EQ(store().GetFolderFamilies(home), IdList{brown});
    EXPECT_FALSE(store().IsFamilyInFolder(brown, home));
    EXPECT_TRUE(store().GetFamilyFolders(brown).isEmpty());
    const FamilyRecord record = store().GetFamily(brown);
    EXPECT_TRUE(record.label.IsEmpty());
    EXPECT_TRUE(record.tags.IsEmpty());
    EXPECT_FALSE(record.flag);

    const CFamilySet set = store().GetFamilySetRecord(school);
    EXPECT_EQ(school.GetLength(), 22);
    EXPECT_EQ(set.name, CString("School"));
    EXPECT_EQ(set.key.GetLength(), 8);
    EXPECT_TRUE(set.extra.IsEmpty());
    EXPECT_EQ(set.number, 0);
    EXPECT_EQ(store().FindFamilySetByKey(set.key), school);
    EXPECT_EQ(store().GetFamilySets(), IdList{school});

    // A family of no set and no home is listed under the empty set id and as without a home.
    const CString grey = store().AddFamily(CString(), CString(), CString("Grey"), CDetailsValues());
    EXPECT_EQ(events.names, (Names{"AddFamily:" + s(grey), "Family"}));
    EXPECT_EQ(store().GetFamiliesInSet(CString()), IdList{grey});
    EXPECT_EQ(store().GetFamiliesInSet(school), IdList{brown});
    EXPECT_EQ(store().GetFamilySet(grey), CString());
    // Being without a folder means having no home. The family brown is not listed, although it is
    // a member of no folder either.
    EXPECT_EQ(store().GetFamiliesWithoutFolder(), IdList{grey});
    EXPECT_EQ(store().GetFamilies(), (IdList{brown, grey}));
    EXPECT_TRUE(store().FamilyCheck(grey));
    EXPECT_TRUE(store().FamilyPairCheck(grey, ann));
}

// Runs one table of changes against a single store, and each case starts from the state the
// earlier ones left. Moving, removing or inserting a case can change what later ones should raise.
TEST_F(Families, ChangesRaiseTheirEventsInOrder)
{
    const std::string b = s(brown), h = s(home), o = s(other), set = s(school);
    // The events and the modified flag are stated separately because neither follows from the
    // other: a new set key marks the job as modified yet raises no event.
    struct Case {
        const char *what;
        std::function<void(CTheDocumentGQV &)> change;
        Names expected;
        bool modified;
    };
    // Several cases need the one before them. "Out of a folder" undoes "to a folder", "to its
    // current set" is a no-op because brown has just left school, and "equal detail value" stores
    // F3 a second time. The members come and go before the family is deleted, and set7 must exist
    // in the table's story before fam7 is put into it.
    const Case cases[] = {
        {"set renamed",
         [&](CTheDocumentGQV &st) { st.RenameFamilySet(school, CString("College")); },
         {"RenameFamilySet:" + set},
         true},
        {"set key", [&](CTheDocumentGQV &st) { st.SetFamilySetKey(school); }, {}, true},
        {"to a folder",
         [&](CTheDocumentGQV &st) { st.AddFamilyToFolder(brown, other); },
         {"FamilyAddFolder:" + b + ":" + o, "FamilyFolder:" + b + ":" + o, "Family", "Folder"},
         true},
        {"out of a folder",
         [&](CTheDocumentGQV &st) { st.RemoveFamilyFromFolder(brown, other); },
         {"FamilyRemoveFolder:" + b + ":" + o, "FamilyFolder:" + b + ":" + o, "Family", "Folder"},
         true},
        {"to folder \"\"", [&](CTheDocumentGQV &st) { st.AddFamilyToFolder(brown, CString()); }, {}, false},
        {"out of folder \"\"", [&](CTheDocumentGQV &st) { st.RemoveFamilyFromFolder(brown, CString()); }, {}, false},
        {"home",
         [&](CTheDocumentGQV &st) { st.SetFamilyHomeFolder(brown, other); },
         {"FamilyFolder:" + b + ":" + o},
         true},
        {"no home",
         [&](CTheDocumentGQV &st) { st.SetFamilyHomeFolder(brown, CString()); },
         {"FamilyFolder:" + b + ":"},
         true},
        {"to no set",
         [&](CTheDocumentGQV &st) { st.SetFamilySet(brown, CString()); },
         {"MoveFamily:" + b + ":" + set + ":", "Family"},
         true},
        {"to its current set", [&](CTheDocumentGQV &st) { st.SetFamilySet(brown, CString()); }, {}, false},
        {"name",
         [&](CTheDocumentGQV &st) { st.SetFamilyName(brown, CString("Browne")); },
         {"RenameFamily:" + b, "Family"},
         true},
        {"given key",
         [&](CTheDocumentGQV &st) { st.AssignFamilyKey(brown, CString("K")); },
         {"ChangeFamily:" + b, "Family"},
         true},
        {"new key", [&](CTheDocumentGQV &st) { st.SetFamilyKey(brown); }, {"ChangeFamily:" + b}, true},
        {"key ensured when it has one", [&](CTheDocumentGQV &st) { st.EnsureFamilyKey(brown); }, {}, false},
        {"label",
         [&](CTheDocumentGQV &st) { st.SetFamilyLabel(brown, CString("L")); },
         {"ChangeFamily:" + b, "Family"},
         true},
        {"details",
         [&](CTheDocumentGQV &st) { st.SetFamilyDetails(brown, codeOf("F2")); },
         {"ChangeFamily:" + b},
         true},
        {"detail value",
         [&](CTheDocumentGQV &st) { st.SetFamilyDetailValue(brown, CString("code"), Variant(CString("F3"))); },
         {"ChangeFamily:" + b},
         true},
        {"equal detail value",
         [&](CTheDocumentGQV &st) { st.SetFamilyDetailValue(brown, CString("code"), Variant(CString("F3"))); },
         {},
         false},
        {"tags",
         [&](CTheDocumentGQV &st) { st.SetFamilyTags(brown, TagSet{CString("a")}); },
         {"FamilyTags:" + b, "Family"},
         true},
        {"member added",
         [&](CTheDocumentGQV &st) { st.AddFamilyMember(brown, ann); },
         {"FamilyItems:" + b, "Family"},
         true},
        {"member attributes",
         [&](CTheDocumentGQV &st) { st.SetFamilyMemberOrder(brown, ann, attribute("1", true)); },
         {"FamilyItems:" + b, "Family"},
         true},
        {"member removed",
         [&](CTheDocumentGQV &st) { st.RemoveFamilyMember(brown, ann); },
         {"FamilyItems:" + b, "Family"},
         true},
        {"family deleted", [&](CTheDocumentGQV &st) { st.DeleteFamily(brown); }, {"RemoveFamily:" + b, "Family"}, true},
        {"set deleted", [&](CTheDocumentGQV &st) { st.DeleteFamilySet(school); }, {"RemoveFamilySet:" + set}, true},
        {"set inserted",
         [&](CTheDocumentGQV &st) {
             // Sets nothing but the id. The expected event AddFamilySet:set7 shows that an
             // inserted set keeps the id it brings instead of getting a new one.
             CFamilySet copied;
             copied.id = CString("set7");
             st.InsertFamilySet(copied);
         },
         {"AddFamilySet:set7"},
         true},
        {"family inserted",
         [&](CTheDocumentGQV &st) { st.InsertFamily(familyRecord("fam7", "Grey"), CString("set7"), home); },
         {"AddFamily:fam7", "Family"},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The modified flag stays set until a save, so without this every case after the first
        // change would look modified, and the no-op cases would fail.
        ASSERT_TRUE(store().SaveJob());
        // Cleared after the save and directly before the change, so the comparison covers the
        // events of this one change in their exact order.
        events.names.clear();
        c.change(store());
        EXPECT_EQ(events.names, c.expected);
        EXPECT_EQ(store().IsModified(), c.modified);
    }
    // The original family and set were deleted along the way, so just the two inserted records
    // remain. This confirms that the last cases took effect in the store and did not merely raise
    // events.
    EXPECT_EQ(store().GetFamilies(), IdList{CString("fam7")});
    EXPECT_EQ(store().GetFamilySets(), IdList{CString("set7")});
}

// Contrasts two kinds of call. Changes and record reads throw for an id that is not held, while
// link queries and finds return an empty answer.
TEST_F(Families, UnknownFamiliesAndSetsAreRefusedWithNothingChanged)
{
    const CString unknown("nobody");
    struct Case {
        const char *what;
        std::function<void(CTheDocumentGQV &)> call;
    };
    // Besides the unknown id, the table covers ids already held and the empty set id. In the two
    // "inserted again" cases the inner read succeeds, so the refusal comes from the insertion. The
    // empty id is refused when a set's name is asked for, although it is a valid argument for
    // GetFamiliesInSet.
    const Case cases[] = {
        {"delete", [&](CTheDocumentGQV &st) { st.DeleteFamily(unknown); }},
        {"set", [&](CTheDocumentGQV &st) { st.SetFamilySet(unknown, school); }},
        {"to a folder", [&](CTheDocumentGQV &st) { st.AddFamilyToFolder(unknown, home); }},
        {"out of a folder", [&](CTheDocumentGQV &st) { st.RemoveFamilyFromFolder(unknown, home); }},
        {"home", [&](CTheDocumentGQV &st) { st.SetFamilyHomeFolder(unknown, home); }},
        {"record", [&](CTheDocumentGQV &st) { st.GetFamily(unknown); }},
        {"name", [&](CTheDocumentGQV &st) { st.SetFamilyName(unknown, CString("x")); }},
        {"key", [&](CTheDocumentGQV &st) { st.SetFamilyKey(unknown); }},
        {"ensured key", [&](CTheDocumentGQV &st) { st.EnsureFamilyKey(unknown); }},
        {"label", [&](CTheDocumentGQV &st) { st.SetFamilyLabel(unknown, CString("x")); }},
        {"detail value",
         [&](CTheDocumentGQV &st) { st.SetFamilyDetailValue(unknown, CString("code"), Variant(CString("x"))); }},
        {"tags", [&](CTheDocumentGQV &st) { st.SetFamilyTags(unknown, TagSet{CString("x")}); }},
        {"member", [&](CTheDocumentGQV &st) { st.AddFamilyMember(unknown, ann); }},
        {"member attributes", [&](CTheDocumentGQV &st) { st.SetFamilyMemberOrder(unknown, ann, attribute("", true)); }},
        {"a held family id inserted again",
         [&](CTheDocumentGQV &st) { st.InsertFamily(st.GetFamily(brown), school, home); }},
        {"set deleted", [&](CTheDocumentGQV &st) { st.DeleteFamilySet(unknown); }},
        {"set renamed", [&](CTheDocumentGQV &st) { st.RenameFamilySet(unknown, CString("x")); }},
        {"set key", [&](CTheDocumentGQV &st) { st.SetFamilySetKey(unknown); }},
        {"set record", [&](CTheDocumentGQV &st) { st.GetFamilySetRecord(unknown); }},
        {"empty set id", [&](CTheDocumentGQV &st) { st.GetFamilySetName(CString()); }},
        {"a held set id inserted again",
         [&](CTheDocumentGQV &st) { st.InsertFamilySet(st.GetFamilySetRecord(school)); }},
    };
    // Read before the loop so that each case can be checked against it, including the renaming and
    // the repeated insertion of this set.
    const CString setName = store().GetFamilySetName(school);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expectRefused([&] { c.call(store()); }, "familieslist");
        // Checked after each case rather than once at the end, so a call that changes something
        // before it throws is reported under its own trace.
        EXPECT_TRUE(events.names.empty());
        EXPECT_FALSE(store().IsModified());
        EXPECT_EQ(store().GetFamilies(), IdList{brown});
        EXPECT_EQ(store().GetFamilySets(), IdList{school});
        EXPECT_EQ(store().GetFamilySetName(school), setName);
        EXPECT_EQ(store().GetFamilyName(brown), CString("Brown"));
    }

    // Link queries and finds answer nothing instead.
    EXPECT_FALSE(store().FamilyExists(unknown));
    // An unknown family gives the same empty id as a family of no set. A caller that must tell the
    // two apart has to ask FamilyExists.
    EXPECT_EQ(store().GetFamilySet(unknown), CString());
    EXPECT_EQ(store().GetFamilyHomeFolder(unknown), CString());
    EXPECT_FALSE(store().IsFamilyInFolder(unknown, home));
    EXPECT_TRUE(store().GetFamilyFolders(unknown).isEmpty());
    EXPECT_TRUE(store().GetFamilyMembers(unknown).isEmpty());
    EXPECT_TRUE(store().GetItemFamilies(unknown).isEmpty());
    EXPECT_TRUE(store().GetItemFamiliesInSet(unknown, school).isEmpty());
    EXPECT_TRUE(store().GetFamiliesInSet(unknown).isEmpty());
    EXPECT_TRUE(store().GetFolderFamilies(unknown).isEmpty());
    EXPECT_EQ(store().FindFamilyByKey(CString("none")), CString());
    EXPECT_EQ(store().FindFamilyByGID("none"), CString());
    EXPECT_TRUE(store().FindFamilyByLabel(CString("none")).isEmpty());
    EXPECT_TRUE(store().FindFamiliesByIdText(CString("none")).isEmpty());
    EXPECT_EQ(store().FindFamilySetByKey(CString("none")), CString());
    // Covers all the queries above at once: asking for something unknown must neither raise an
    // event nor mark the job as modified.
    EXPECT_TRUE(events.names.empty());
    EXPECT_FALSE(store().IsModified());
}

// The responsible mark is exclusive within a family, and SetFamilyMemberOrder keeps it so by also
// updating the attributes of other members.
TEST_F(Families, OneMemberAtATimeIsResponsible)
{
    for (const CString &member : {ann, ben, cid})
        store().AddFamilyMember(brown, member);
    // The mark is placed on ann first, so that two later calls can be told apart: one storing an
    // unmarked record for another member, which must not disturb ann, and one moving the mark to
    // ben.
    store().SetFamilyMemberOrder(brown, ann, attribute("2", true));
    store().SetFamilyMemberOrder(brown, ben, attribute("1", false));
    EXPECT_TRUE(store().GetFamilyMember(brown, ann).responsible);

    // Storing a record without the mark leaves the others as they are.
    store().SetFamilyMemberOrder(brown, cid, attribute("3", false));
    EXPECT_TRUE(store().GetFamilyMember(brown, ann) == attribute("2", true));

    // The mark on one member clears it on the others, keeping their sort order.
    store().SetFamilyMemberOrder(brown, ben, attribute("1", true));
    // Stored as "2" with the mark, ann now reads "2" without it. Losing the sort order here would
    // mean that the whole record was reset instead of the mark alone.
    EXPECT_TRUE(store().GetFamilyMember(brown, ann) == attribute("2", false));
    EXPECT_TRUE(store().GetFamilyMember(brown, ben) == attribute("1", true));
    EXPECT_TRUE(store().GetFamilyMember(brown, cid) == attribute("3", false));
    // Members are listed as they were added, not by sort order: the stored values 2, 1 and 3 would
    // put ben first.
    EXPECT_EQ(store().GetFamilyMembers(brown), (IdList{ann, ben, cid}));
    EXPECT_EQ(store().GetItemFamilies(ben), IdList{brown});
}

// Checks both the filter by set and the order of the result, which compares name and id as text.
TEST_F(Families, FamiliesOfASubjectInASetAreOrderedByNameAndIdOrdinally)
{
    struct Family {
        const char *id, *name;
        CString set;
    };
    // Ids 3 and 12 share the name Brown, so the id decides, and as text "12" comes before "3".
    // Aaron would head the list if the filter let families of no set through. Zed names a set for
    // which no record exists, and insertion accepts that.
    const Family families[] = {{"3", "Brown", school},
                               {"12", "Brown", school},
                               {"9", "Adams", school},
                               {"4", "Aaron", CString()},
                               {"5", "Zed", CString("other set")}};
    for (const Family &f : families) {
        store().InsertFamily(familyRecord(f.id, f.name), f.set, CString());
        store().AddFamilyMember(CString(f.id), ann);
    }
    // The fixture's brown is also called Brown and is in school, but its member is ben. It must
    // therefore be missing from ann's list and be the whole of ben's.
    store().AddFamilyMember(brown, ben);

    struct Case {
        const char *what;
        CString subject, set;
        IdList expected;
    };
    // Set ids are compared exactly: "Other Set" finds nothing although Zed is in "other set". This
    // differs from keys, labels and id texts, where case is ignored.
    const Case cases[] = {
        {"Brown12 before Brown3", ann, school, {CString("9"), CString("12"), CString("3")}},
        {"the empty set id is a set like any other", ann, CString(), {CString("4")}},
        {"a set of another text", ann, CString("Other Set"), {}},
        {"a subject of one family", ben, school, {brown}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(store().GetItemFamiliesInSet(c.subject, c.set), c.expected);
    }
}

// Follows home and membership through changes to each. Clearing the home keeps the membership, but
// leaving the folder that is the home clears both.
TEST_F(Families, LeavingTheHomeFolderClearsTheHome)
{
    store().AddFamilyToFolder(brown, home);
    store().AddFamilyToFolder(brown, other);
    EXPECT_EQ(store().GetFamilyFolders(brown), (IdList{home, other}));
    EXPECT_TRUE(store().IsFamilyInFolder(brown, other));
    // Leaving a folder that is not the home must not touch the home, as the next check shows.
    store().RemoveFamilyFromFolder(brown, other);
    EXPECT_EQ(store().GetFamilyHomeFolder(brown), home);
    store().SetFamilyHomeFolder(brown, CString());
    EXPECT_EQ(store().GetFamilyHomeFolder(brown), CString());
    EXPECT_EQ(store().GetFamilyFolders(brown), IdList{home});
    // The family is still a member of home here, yet it counts as without a folder because its
    // home link is empty.
    EXPECT_EQ(store().GetFamiliesWithoutFolder(), IdList{brown});
    // The home must be set again first. Otherwise it would already be empty, and the check after
    // the removal would prove nothing.
    store().SetFamilyHomeFolder(brown, home);
    store().RemoveFamilyFromFolder(brown, home);
    EXPECT_EQ(store().GetFamilyHomeFolder(brown), CString());
    EXPECT_TRUE(store().GetFolderFamilies(home).isEmpty());
    EXPECT_TRUE(store().GetFamilyFolders(brown).isEmpty());
}

// Deleting a set removes its record and not the links of its families. An id returned by
// GetFamilySet is therefore no proof that the set still exists, and reading the record of a
// deleted set is refused like any unknown id.
TEST_F(Families, DeletingASetLeavesItsFamiliesLinkedToIt)
{
    store().DeleteFamilySet(school);
    EXPECT_TRUE(store().GetFamilySets().isEmpty());
    EXPECT_EQ(store().GetFamiliesInSet(school), IdList{brown});
    EXPECT_EQ(store().GetFamilySet(brown), school);
}

// Gives brown a folder, a member and attributes before deleting it, so that there is a link of
// each kind that could be left behind.
TEST_F(Families, DeletingAFamilyDropsEveryLinkToItAndKeepsItsSubjects)
{
    store().AddFamilyToFolder(brown, other);
    store().AddFamilyMember(brown, ann);
    store().SetFamilyMemberOrder(brown, ann, attribute("1", true));
    // Copied before the deletion, since GetFamily refuses an id that is no longer held. The copy
    // carries the old id, which the insertion below reuses.
    const FamilyRecord record = store().GetFamily(brown);
    store().DeleteFamily(brown);
    EXPECT_FALSE(store().FamilyExists(brown));
    EXPECT_TRUE(store().GetFolderFamilies(home).isEmpty());
    EXPECT_TRUE(store().GetFamilyFolders(brown).isEmpty());
    EXPECT_FALSE(store().IsFamilyInFolder(brown, other));
    EXPECT_TRUE(store().GetFamiliesInSet(school).isEmpty());
    EXPECT_TRUE(store().GetItemFamilies(ann).isEmpty());
    EXPECT_TRUE(store().FindFamiliesByIdText(CString("F1")).isEmpty());
    EXPECT_TRUE(store().ItemExists(ann));

    // Inserted again under its id, the family starts without members, folders or attributes.
    store().InsertFamily(record, CString(), CString());
    EXPECT_TRUE(store().GetFamilyMembers(brown).isEmpty());
    EXPECT_TRUE(store().GetFamilyFolders(brown).isEmpty());
    // The attributes "1" with the mark were stored for this same pair of ids. If the deletion had
    // left them, they would reappear here instead of the defaults.
    EXPECT_TRUE(store().GetFamilyMember(brown, ann) == CFamilyMemberAttribute());
}

// The lookup must reflect added, edited, replaced and deleted details without a save or reload in
// between.
TEST_F(Families, IdTextLookupFollowsChangesAtOnce)
{
    EXPECT_EQ(store().FindFamiliesByIdText(CString("f1")), IdList{brown});
    const CString grey = store().AddFamily(CString(), CString(), CString("Grey"), codeOf("f9"));
    // Now grey holds "f9" and brown "F9", which count as the same text. The store accepts both
    // despite the field being SpecialUnique, so the lookup has to return a list. In it brown comes
    // first, although it took the text later.
    store().SetFamilyDetailValue(brown, CString("code"), Variant(CString("F9")));
    EXPECT_EQ(store().FindFamiliesByIdText(CString("F9")), (IdList{brown, grey}));
    EXPECT_TRUE(store().FindFamiliesByIdText(CString("F1")).isEmpty());
    // Replaces the details as a whole, where the call on brown above set a single value. Both
    // routes have to update the lookup.
    store().SetFamilyDetails(grey, codeOf("G1"));
    EXPECT_EQ(store().FindFamiliesByIdText(CString("g1")), IdList{grey});
    store().DeleteFamily(grey);
    EXPECT_TRUE(store().FindFamiliesByIdText(CString("g1")).isEmpty());
    // Deleting grey must leave brown's entry alone, even though the two shared this text a moment
    // ago.
    EXPECT_EQ(store().FindFamiliesByIdText(CString("f9")), IdList{brown});
}

// Covers the other ways to reach a family, each of which must follow a change of the value it
// searches by.
TEST_F(Families, KeysLabelsTagsAndGlobalIdsAreFound)
{
    const CString old = store().GetFamilyKey(brown);
    const CString renewed = store().SetFamilyKey(brown);
    // Lowered in a copy, because MakeLower changes the string it is called on. Finding the family
    // by this spelling shows that key lookup ignores case.
    CString lower = renewed;
    EXPECT_EQ(store().FindFamilyByKey(lower.MakeLower()), brown);
    // Replacing a key drops the old one from the lookup, so anything that stored it no longer
    // finds the family.
    EXPECT_EQ(store().FindFamilyByKey(old), CString());
    store().AssignFamilyKey(brown, CString("GIVEN"));
    EXPECT_EQ(store().FindFamilyByKey(CString("given")), brown);

    const CString setKey = store().GetFamilySetKey(school);
    const CString newSetKey = store().SetFamilySetKey(school);
    EXPECT_EQ(store().FindFamilySetByKey(newSetKey), school);
    EXPECT_EQ(store().FindFamilySetByKey(setKey), CString());

    store().SetFamilyLabel(brown, CString("Browns"));
    EXPECT_EQ(store().FindFamilyByLabel(CString("BROWNS")), IdList{brown});
    store().SetFamilyTags(brown, TagSet{CString("b"), CString("a")});
    // Tags are kept in the record as one string, sorted and joined by tabs: b and a become "a", a
    // tab, then "b". The order in which they were given is lost.
    EXPECT_EQ(store().GetFamily(brown).tags, CString(u"a\tb"));
    EXPECT_EQ(store().GetFamilyTags(brown), (TagSet{CString("a"), CString("b")}));

    // A family copied without a key is given a new one; one with a key keeps it.
    store().InsertFamily(familyRecord("12", "Keyless"), CString(), CString());
    FamilyRecord keyed = familyRecord("13", "Keyed");
    keyed.key = CString("K13");
    store().InsertFamily(keyed, CString(), CString());
    events.names.clear();
    // The key was already made on insertion, so this call returns it without a change and raises
    // no event.
    const CString made = store().EnsureFamilyKey(CString("12"));
    EXPECT_EQ(made.GetLength(), 8);
    EXPECT_NE(made, store().GetFamilyKey(brown));
    EXPECT_TRUE(events.names.empty()); // it had one
    EXPECT_EQ(store().FindFamilyByKey(made), CString("12"));
    EXPECT_EQ(store().GetFamilyKey(CString("13")), CString("K13"));

    // An id of the store's own 22-character form serves as the global id unchanged. The short id
    // "12" gets a 22-character digest instead, and FindFamilyByGID leads from that back to the
    // family.
    EXPECT_EQ(store().GetFamilyGID(brown), s(brown));
    const std::string digest = store().GetFamilyGID(CString("12"));
    EXPECT_EQ(digest.size(), 22u);
    EXPECT_EQ(store().FindFamilyByGID(digest), CString("12"));
    EXPECT_TRUE(store().GetFamilyDetailValue(brown, CString("code")) == Variant(CString("F1")));
    // A field that does not exist gives an empty value rather than an exception, unlike an unknown
    // family id.
    EXPECT_TRUE(store().GetFamilyDetailValue(brown, CString("none")).isEmpty());
}

// Writes a job with differing links, looks into the written data, then opens the copy in a second
// document and compares it with the store still in memory.
TEST_F(Families, SaveAndReopenKeepsFamiliesSetsAndMembers)
{
    const CString copy = path("families-copy.gqv");
    const CString grey = store().AddFamily(CString(), other, CString("Grey"), codeOf("G1"));
    const CString college = store().AddFamilySet(CString("College"));
    // The three families differ on purpose: brown has a set and a home, grey a home but no set,
    // and white a set but no home.
    const CString white = store().AddFamily(college, CString(), CString("White"), CDetailsValues());
    store().AddFamilyToFolder(brown, other);
    store().AddFamilyToFolder(grey, home);
    for (const CString &member : {cid, ann})
        store().AddFamilyMember(brown, member);
    store().AddFamilyMember(grey, ben);
    store().SetFamilyMemberOrder(brown, ann, attribute("first", true));
    store().SetFamilyMemberOrder(grey, ben, attribute("only", false));
    store().SetFamilyTags(grey, TagSet{CString("x"), CString("y")});
    store().SetFamilyLabel(white, CString("W"));
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().SaveCopyToFile(copy));

    // The family of no set is not written with the set links.
    const QJsonObject tree = DecodeDetails(copy.qstring());
    // Despite its name, this stream holds pairs of family and set. With brown and white present, a
    // size of 2 leaves no room for an entry for grey.
    const QJsonArray setLinks = tree["streams"]["@Families/@Links#Folders"]["pairs"].toArray();
    EXPECT_EQ(setLinks.size(), 2);
    EXPECT_TRUE(setLinks.contains(QJsonArray{brown.qstring(), school.qstring()}));
    EXPECT_TRUE(setLinks.contains(QJsonArray{white.qstring(), college.qstring()}));
    // Each row holds family, item, sort order and the responsible mark as a number, so ann's row
    // ends in "first" and 1.
    const QJsonArray members = tree["streams"]["@Families/@Subjects#Atts"]["members"].toArray();
    EXPECT_TRUE(members.contains(QJsonArray{brown.qstring(), ann.qstring(), "first", 1}));

    CTheDocument second(2);
    // The cast is unchecked, so it relies on this document's implementation being a
    // CTheDocumentGQV. The reference is used to the end of the test, and second must live as long.
    auto &reopened = static_cast<CTheDocumentGQV &>(*second.GetImplementation());
    ASSERT_TRUE(reopened.OpenJob(copy, 0));
    ExpectSameJob(store(), reopened);
    // Having no pair in the file is enough to bring grey back as a family of no set.
    EXPECT_EQ(reopened.GetFamiliesInSet(CString()), IdList{grey});
    EXPECT_EQ(reopened.GetFamilySet(grey), CString());
    // Stored member first, a family's members come back in the order of their ids.
    IdList inIdOrder = IdList{cid, ann};
    // The ids are made at run time, so the expected order cannot be written out. It is worked out
    // with IdLess, and cid, though added first, may come second.
    std::sort(inIdOrder.begin(), inIdOrder.end(), IdLess());
    EXPECT_EQ(reopened.GetFamilyMembers(brown), inIdOrder);
    EXPECT_TRUE(reopened.GetFamilyMember(brown, ann).responsible);
    EXPECT_EQ(reopened.GetItemFamiliesInSet(ann, school), IdList{brown});
    // The id-text lookup has to work right after opening, with case ignored as before: "g1" finds
    // the family saved with G1.
    EXPECT_EQ(reopened.FindFamiliesByIdText(CString("g1")), IdList{grey});
}

} // namespace
