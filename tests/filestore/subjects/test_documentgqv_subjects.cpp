// The subject operations of the job file store: membership and home folder kept apart, relationships,
// events in order, the modified flag, unknown ids, and the derived name key and id-text lookup.
#include "tests/filestore/gqvtest.h"

namespace {

using namespace gqvtest;
using Names = std::vector<std::string>;

// The type is left as CDetailsField sets it, as these tests only care about the id, the name and
// the special role.
CDetailsField fieldWith(const char *id, const char *name, int special)
{
    CDetailsField field;
    field.id = CString(id);
    field.name = CString(name);
    field.special = special;
    return field;
}

// Starts each test with two folders, Home and Other, and the subject Ann, who is a member of Home
// and has it as her home folder. The job is saved and the event list is empty, so a test sees only
// what its own calls do.
class Subjects : public StoreTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store().CreateJob(path("subjects.gqv"), 0, {}, false));
        CDetailsFields fields;
        fields.Add(fieldWith("last", "Lastname", SpecialLastName));
        fields.Add(fieldWith("first", "Firstname", SpecialFirstName));
        fields.Add(fieldWith("code", "ID", SpecialUnique));
        store().SetItemDetailFields(fields);
        home = store().AddFolder(CString(), CString("Home"), CDetailsValues());
        other = store().AddFolder(CString(), CString("Other"), CDetailsValues());
        // Ann is only a label here. The fields for last and first name have no value, so tests of
        // the name key start from empty parts.
        ann = store().AddItem(home, CString("Ann"), CDetailsValues().With(CString("code"), Variant(CString("ABC"))));
        ASSERT_TRUE(store().SaveJob());
        // Cleared last, because creating the folders and the subject and saving the job come
        // before it and their events are not part of any test.
        events.names.clear();
    }

    CString home, other, ann;
};

TEST_F(Subjects, AddingWithAHomeMakesTheSubjectAMemberThere)
{
    EXPECT_EQ(ann.GetLength(), 22);
    EXPECT_EQ(store().GetItemKey(ann).GetLength(), 8);
    EXPECT_EQ(store().GetItemHomeFolder(ann), home);
    EXPECT_TRUE(store().GetItemFolders(ann, home));
    EXPECT_EQ(store().GetFolderItems(home), IdList{ann});
    EXPECT_EQ(store().GetHomeFolderItems(home), IdList{ann});

    // An empty folder id puts the subject in no folder: it has no memberships, is listed among
    // those without a folder, and the events name no folder either.
    const CString ben = store().AddItemFlagged(CString(), true);
    EXPECT_EQ(events.names, (Names{"AddItem:" + s(ben), "Item"}));
    EXPECT_TRUE(store().GetItemFlag(ben));
    EXPECT_TRUE(store().GetItemMemberFolders(ben).isEmpty());
    EXPECT_EQ(store().GetItemsWithoutFolder(), IdList{ben});
    EXPECT_EQ(store().GetItems(), (IdList{ann, ben}));
}

TEST_F(Subjects, MembershipAndHomeFolderAreKeptApart)
{
    // Joining a second folder leaves the home folder as it was, and so does leaving that second
    // folder again.
    store().AddItemToFolder(ann, other);
    EXPECT_EQ(store().GetItemMemberFolders(ann), (IdList{home, other}));
    store().RemoveItemFromFolder(ann, other);
    EXPECT_EQ(store().GetItemHomeFolder(ann), home);
    store().AddItemToFolder(ann, other);
    // Clearing the home folder does not end the membership in it: Ann stays in both folders.
    store().SetItemHomeFolder(ann, CString());
    EXPECT_EQ(store().GetItemHomeFolder(ann), CString());
    EXPECT_EQ(store().GetItemMemberFolders(ann), (IdList{home, other}));
    // The one place where the two touch: leaving the folder that is the home also clears the home.
    // No other folder takes its place, although Ann is still a member of Home.
    store().SetItemHomeFolder(ann, other);
    store().RemoveItemFromFolder(ann, other);
    EXPECT_EQ(store().GetItemHomeFolder(ann), CString());
    EXPECT_EQ(store().GetItemMemberFolders(ann), IdList{home});
}

TEST_F(Subjects, ChangesRaiseTheirEventsInOrder)
{
    // The ids are made anew in each run, so the expected event texts are put together from them
    // here.
    const std::string a = s(ann), h = s(home), o = s(other);
    struct Case {
        const char *what;
        std::function<void(CTheDocumentGQV &)> change;
        Names expected;
        bool modified;
    };
    // The steps run on one subject in this order. "equal detail value" repeats the "Q" of the step
    // before it and must raise nothing, and the delete comes last because the others need Ann.
    // Clearing relationships raises its events and marks the job modified even though the step
    // before already removed the only one, and its events end in an empty folder id.
    const Case cases[] = {
        {"to a folder",
         [&](CTheDocumentGQV &st) { st.AddItemToFolder(ann, other); },
         {"ItemAddFolder:" + a + ":" + o, "ItemFolder:" + a + ":" + o, "Item", "Folder"},
         true},
        {"out of a folder",
         [&](CTheDocumentGQV &st) { st.RemoveItemFromFolder(ann, other); },
         {"ItemRemoveFolder:" + a + ":" + o, "ItemFolder:" + a + ":" + o, "Item", "Folder"},
         true},
        {"to folder \"\"", [&](CTheDocumentGQV &st) { st.AddItemToFolder(ann, CString()); }, {}, false},
        {"out of folder \"\"", [&](CTheDocumentGQV &st) { st.RemoveItemFromFolder(ann, CString()); }, {}, false},
        {"related",
         [&](CTheDocumentGQV &st) { st.SetItemRelatedFolder(ann, other); },
         {"ItemAddRelationship:" + a + ":" + o, "ItemRelationship:" + a + ":" + o, "Item", "Folder"},
         true},
        {"relationship text",
         [&](CTheDocumentGQV &st) { st.SetItemFolderRelationship(ann, other, CString("teacher")); },
         {"ItemSetRelationship:" + a + ":" + o, "ItemRelationship:" + a + ":" + o, "Item", "Folder"},
         true},
        {"relationship removed",
         [&](CTheDocumentGQV &st) { st.RemoveItemRelationship(ann, other); },
         {"ItemRemoveRelationship:" + a + ":" + o, "ItemFolder:" + a + ":" + o, "Item", "Folder"},
         true},
        {"relationships cleared",
         [&](CTheDocumentGQV &st) { st.ClearItemRelationships(ann); },
         {"ItemRemoveRelationship:" + a + ":", "ItemFolder:" + a + ":", "Item", "Folder"},
         true},
        {"home", [&](CTheDocumentGQV &st) { st.SetItemHomeFolder(ann, other); }, {"ItemFolder:" + a + ":" + o}, true},
        {"flag", [&](CTheDocumentGQV &st) { st.SetItemFlag(ann, true); }, {"ChangeItem:" + a, "Item"}, true},
        {"new key", [&](CTheDocumentGQV &st) { st.SetItemKey(ann); }, {"ChangeItem:" + a}, true},
        {"given key",
         [&](CTheDocumentGQV &st) { st.AssignItemKey(ann, CString("K")); },
         {"ChangeItem:" + a, "Item"},
         true},
        {"label", [&](CTheDocumentGQV &st) { st.SetItemLabel(ann, CString("L")); }, {"ChangeItem:" + a, "Item"}, true},
        {"details",
         [&](CTheDocumentGQV &st) { st.SetItemDetails(ann, CDetailsValues()); },
         {"ChangeItem:" + a, "Item"},
         true},
        {"detail value",
         [&](CTheDocumentGQV &st) { st.SetItemDetailValue(ann, CString("code"), Variant(CString("Q"))); },
         {"ChangeItem:" + a, "Item"},
         true},
        {"equal detail value",
         [&](CTheDocumentGQV &st) { st.SetItemDetailValue(ann, CString("code"), Variant(CString("Q"))); },
         {},
         false},
        {"heights",
         [](CTheDocumentGQV &st) {
             st.SetHeightIndicators(HeightIndicators{u'A', CString("100"), u'K', CString("150")});
         },
         {"HeightSettingsChange"},
         true},
        {"delete", [&](CTheDocumentGQV &st) { st.DeleteItem(ann); }, {"RemoveItem:" + a, "Item", "Folder"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Saving takes the modified flag back to false, so the check below speaks of this step
        // alone. The events are cleared after the save so that none it may raise are counted.
        ASSERT_TRUE(store().SaveJob());
        events.names.clear();
        c.change(store());
        // The whole list is compared, so a missing event, an extra one or a different order all
        // fail the step.
        EXPECT_EQ(events.names, c.expected);
        EXPECT_EQ(store().IsModified(), c.modified);
    }
    EXPECT_FALSE(store().ItemExists(ann));
    // The height settings belong to the job and not to a subject, so they are still there after
    // the delete that followed them.
    EXPECT_EQ(store().GetHeightIndicators().height2, CString("150"));
}

TEST_F(Subjects, UnknownSubjectsAreRefusedWithNothingChanged)
{
    const CString unknown("nobody");
    // Each call must raise E_INVALIDARG. The last one is the reverse of the others: it inserts a
    // record whose id is already in the job, and that is refused in the same way.
    const std::function<void(CTheDocumentGQV &)> calls[] = {
        [&](CTheDocumentGQV &st) { st.AddItemToFolder(unknown, home); },
        [&](CTheDocumentGQV &st) { st.RemoveItemFromFolder(unknown, home); },
        [&](CTheDocumentGQV &st) { st.SetItemRelatedFolder(unknown, home); },
        [&](CTheDocumentGQV &st) { st.SetItemHomeFolder(unknown, home); },
        [&](CTheDocumentGQV &st) { st.SetItemFlag(unknown, true); },
        [&](CTheDocumentGQV &st) { st.SetItemLabel(unknown, CString("x")); },
        [&](CTheDocumentGQV &st) { st.SetItemDetailValue(unknown, CString("code"), Variant(CString("x"))); },
        [&](CTheDocumentGQV &st) { st.DeleteItem(unknown); },
        [&](CTheDocumentGQV &st) { st.GetItem(unknown); },
        [&](CTheDocumentGQV &st) { st.InsertItem(st.GetItem(ann), CString()); },
    };
    for (size_t i = 0; i < std::size(calls); ++i) {
        SCOPED_TRACE(i);
        try {
            calls[i](store());
            // Reached only when the call returns. An exception of another type is not caught here
            // and makes the test fail through the test framework.
            ADD_FAILURE() << "no failure";
        } catch (const CMyException &e) {
            EXPECT_EQ(e.GetResult(), E_INVALIDARG);
        }
        // Checked after each call and not once at the end, so a call that changed something before
        // it raised is found under its own index.
        EXPECT_TRUE(events.names.empty());
        EXPECT_FALSE(store().IsModified());
        EXPECT_EQ(store().GetItems(), IdList{ann});
        EXPECT_EQ(store().GetFolderItems(home), IdList{ann});
    }
    // These questions do not raise for something unknown, as GetItem does above. They answer
    // false, an empty id or an empty list.
    EXPECT_FALSE(store().GetItemFlag(unknown));
    EXPECT_EQ(store().FindItemByKey(CString("none")), CString());
    EXPECT_TRUE(store().GetItemJob(CString("none")).isEmpty());
    EXPECT_TRUE(store().GetItemRelationships(unknown).isEmpty());
}

TEST_F(Subjects, RelationshipsWithAndWithoutText)
{
    store().SetItemRelatedFolder(ann, other);
    EXPECT_TRUE(store().HasItemFolderRelationship(ann, other));
    // A relationship may exist without a text, so the empty text does not say whether there is
    // one. HasItemFolderRelationship is the call that tells.
    EXPECT_EQ(store().GetItemFolderRelationship(ann, other), CString());
    store().SetItemFolderRelationship(ann, other, CString("teacher"));
    // Relating the two again must not wipe the text "teacher" that the existing relationship
    // carries.
    store().SetItemRelatedFolder(ann, other);
    EXPECT_EQ(store().GetItemFolderRelationship(ann, other), CString("teacher"));
    EXPECT_EQ(store().GetFolderRelationships(other), IdList{ann});
    EXPECT_EQ(store().GetItemRelatedFolders(ann), IdList{other});
    // Ann is a member of Home, but membership is not a relationship, so no text is found and Home
    // is not among her related folders above.
    EXPECT_EQ(store().GetItemFolderRelationship(ann, home), CString());
    store().ClearItemRelationships(ann);
    EXPECT_FALSE(store().HasItemFolderRelationship(ann, other));
}

TEST_F(Subjects, NameKeyDropsSpacesDotsAndDashesAndFollowsDetailChanges)
{
    store().SetItemDetailValue(ann, CString("last"), Variant(CString("St. John")));
    store().SetItemDetailValue(ann, CString("first"), Variant(CString("Mary-Ann")));
    // Each part ends with a tab, the last name first: "St. John" loses its dot and space and
    // "Mary-Ann" its dash.
    EXPECT_EQ(store().GetItemNameKey(ann), CString(u"StJohn\tMaryAnn\t"));
    // Writing the value that is already there is no change, so the key made above is still held.
    // HasNameKey only looks for a held key and does not make one, so it has to be asked before
    // GetItemNameKey.
    store().SetItemDetailValue(ann, CString("first"), Variant(CString("Mary-Ann")));
    EXPECT_TRUE(store().Structure().indexes.HasNameKey(ann));
    store().SetItemDetailValue(ann, CString("first"), Variant(CString("Jo")));
    EXPECT_EQ(store().GetItemNameKey(ann), CString(u"StJohn\tJo\t"));
}

TEST_F(Subjects, NameKeyOutlivesChangesOfOtherFieldsUntilTheFieldsChange)
{
    store().SetItemDetailValue(ann, CString("first"), Variant(CString("Jo")));
    // The missing last name still leaves its tab, so a first name can never be read as a last
    // name.
    EXPECT_EQ(store().GetItemNameKey(ann), CString(u"\tJo\t"));
    // The code field has no part in the name yet, so the key is kept although a value of the
    // subject changed.
    store().SetItemDetailValue(ann, CString("code"), Variant(CString("Max")));
    EXPECT_TRUE(store().Structure().indexes.HasNameKey(ann));

    // The code field becomes the first name's field: its value is the name from now on.
    CDetailsFields fields;
    fields.Add(fieldWith("last", "Lastname", SpecialLastName));
    fields.Add(fieldWith("first", "Other", 0));
    fields.Add(fieldWith("code", "ID", SpecialFirstName));
    // No value of Ann changes here, only the roles of the fields. The held key "\tJo\t" must go
    // all the same, since the first name is now the "Max" stored under code.
    store().SetItemDetailFields(fields);
    EXPECT_EQ(store().GetItemNameKey(ann), CString(u"\tMax\t"));
    store().SetItemDetailValue(ann, CString("code"), Variant(CString("Al")));
    EXPECT_EQ(store().GetItemNameKey(ann), CString(u"\tAl\t"));
    // The field with the id first has lost its role, so changing it keeps the key. What counts is
    // the role in the current fields, not the id.
    store().SetItemDetailValue(ann, CString("first"), Variant(CString("Zed")));
    EXPECT_TRUE(store().Structure().indexes.HasNameKey(ann));
    EXPECT_EQ(store().GetItemNameKey(ann), CString(u"\tAl\t"));
}

TEST_F(Subjects, IdTextLookupFollowsChangesAtOnce)
{
    // Case plays no part in the lookup: "abc" finds Ann, whose code is "ABC".
    EXPECT_EQ(store().GetItemJob(CString("abc")), IdList{ann});
    const CString ben =
        store().AddItem(CString(), CString("Ben"), CDetailsValues().With(CString("code"), Variant(CString("abc"))));
    // Two subjects may share an id text, and the lookup gives both. Having asked before Ben was
    // added, the test also shows that the earlier answer is not used again.
    EXPECT_EQ(store().GetItemJob(CString("ABC")), (IdList{ann, ben}));
    store().SetItemDetailValue(ann, CString("code"), Variant(CString("XYZ")));
    // A changed code has to be found under the new text and no longer under the old one, while Ben
    // keeps his place under "abc".
    EXPECT_EQ(store().GetItemJob(CString("xyz")), IdList{ann});
    EXPECT_EQ(store().GetItemJob(CString("abc")), IdList{ben});
    store().DeleteItem(ben);
    EXPECT_TRUE(store().GetItemJob(CString("abc")).isEmpty());
}

TEST_F(Subjects, KeysAndLabelsAreFound)
{
    // The old key is noted before it is replaced, as it must find nothing afterwards. SetItemKey
    // hands back the new key.
    const CString old = store().GetItemKey(ann);
    const CString renewed = store().SetItemKey(ann);
    EXPECT_EQ(store().FindItemByKey(renewed), ann);
    EXPECT_EQ(store().FindItemByKey(old), CString());
    EXPECT_EQ(store().FindItemByLabel(CString("ANN")), IdList{ann});
    EXPECT_EQ(store().FindItemByGID(store().GetItemGID(ann)), ann);
}

TEST_F(Subjects, SaveAndReopenKeepsSubjectsAndTheirLinks)
{
    const CString copy = path("subjects-copy.gqv");
    store().AddItemToFolder(ann, other);
    store().SetItemFolderRelationship(ann, other, CString("teacher"));
    // A second subject with a flag and a folder but without details gives the comparison more than
    // Ann's links to look at.
    store().AddItemFlagged(other, true);
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().SaveCopyToFile(copy));
    // A document of its own reads the copy, so everything compared comes from the file and not
    // from what the first store holds.
    CTheDocument second(2);
    auto &reopened = static_cast<CTheDocumentGQV &>(*second.GetImplementation());
    ASSERT_TRUE(reopened.OpenJob(copy, 0));
    ExpectSameJob(store(), reopened);
    EXPECT_EQ(reopened.GetItemFolderRelationship(ann, other), CString("teacher"));
    // The lookup by id text works in the opened job without any change having been made to it.
    EXPECT_EQ(reopened.GetItemJob(CString("abc")), IdList{ann});
}

// The members are Ann and Cid in Home, Ben and Cid in Other, and Dan in neither. Cid being in both
// is what makes taking out a folder differ from simply not choosing it.
TEST_F(Subjects, SelectionAddsFoldersAndSubjectsThenTakesOutTheExcluded)
{
    const CString ben = store().AddItem(other, CString("Ben"), CDetailsValues());
    const CString cid = store().AddItem(home, CString("Cid"), CDetailsValues());
    store().AddItemToFolder(cid, other);
    const CString dan = store().AddItem(CString(), CString("Dan"), CDetailsValues());
    const CString nobody("nobody");
    struct Case {
        const char *what;
        IdList includedFolders, excludedFolders, includedSubjects, excludedSubjects;
        CIdSet expected;
    };
    // An empty folder id stands for every subject, Dan without a folder included. Taking Other out
    // of that leaves Ann and Dan, since Ben and Cid are members there. In the last case Home gives
    // Ann and Cid, Dan is added by name, and then Dan and Cid are taken out, which leaves Ann.
    const Case cases[] = {
        {"every subject but one", {CString()}, {}, {}, {ann}, {ben, cid, dan}},
        {"a folder's members", {home}, {}, {}, {}, {ann, cid}},
        {"an unknown folder adds nothing", {nobody}, {}, {}, {}, {}},
        {"existing subjects only", {}, {}, {dan, nobody}, {}, {dan}},
        {"a folder's members taken out", {CString()}, {other}, {}, {}, {ann, dan}},
        {"exclusion wins over inclusion", {home}, {}, {dan}, {dan, cid}, {ann}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ItemSelection selection =
            store().SelectItems(c.includedFolders, c.excludedFolders, c.includedSubjects, c.excludedSubjects);
        EXPECT_EQ(selection.selected, c.expected);
        // No subject of a job without images has one.
        EXPECT_EQ(selection.withoutImage, c.expected);
    }
}

} // namespace

// The details asked right after whether a subject exists are those of the subject the id names then:
// after a delete, after the subject is put back with other values, for another spelling of the id.
TEST_F(Subjects, DetailsAskedAfterExistenceAreTheSubjectsOwn)
{
    // Gives a std::string, so that comparing with the plain text of a step compares the characters
    // and not two pointers.
    const auto code = [&](const CString &id) {
        return Variant(store().GetItemDetails(id).Get(CString("code"))).toText().qstring().toStdString();
    };
    // Takes the record by value, so Ann's own record stays as it was for the next use. The key is
    // emptied so that the new subject does not carry Ann's key.
    const auto withCode = [&](ItemRecord record, const char *id, const char *value) {
        record.id = CString(id);
        record.key = CString();
        record.values = CDetailsValues().With(CString("code"), Variant(CString(value)));
        return record;
    };
    // Fetched while Ann still exists, because a later step deletes her and puts her back from this
    // record.
    const ItemRecord annRecord = store().GetItem(ann);
    store().InsertItem(withCode(annRecord, "7", "SEVEN"), home);

    // The steps follow each other: "put back with another value" begins with Ann deleted by the
    // step before, so its first question is answered false. The ids "7", "07" and "007" all name
    // one subject.
    struct Step {
        const char *what;
        std::function<void()> between; // after ItemExists(asked), before GetItemDetails(got)
        CString asked, got;
        bool exists;
        const char *code; // null: GetItemDetails raises E_INVALIDARG
    } steps[] = {
        {"the same id", [] {}, ann, ann, true, "ABC"},
        {"another subject", [] {}, ann, CString("7"), true, "SEVEN"},
        {"another spelling", [] {}, CString("07"), CString("7"), true, "SEVEN"},
        {"asked in another spelling", [] {}, CString("7"), CString("07"), true, "SEVEN"},
        {"an unknown id", [] {}, CString("8"), CString("8"), false, nullptr},
        {"deleted", [&] { store().DeleteItem(ann); }, ann, ann, true, nullptr},
        {"put back with another value", [&] { store().InsertItem(withCode(annRecord, s(ann).c_str(), "NEW"), home); },
         ann, ann, false, "NEW"},
        {"deleted and put back in another spelling",
         [&] {
             // The subject is deleted as "7" and comes back as "007", while both questions use
             // "7". The details must be the new "OH-SEVEN" and not the "SEVEN" of the one deleted.
             store().DeleteItem(CString("7"));
             store().InsertItem(withCode(annRecord, "007", "OH-SEVEN"), home);
         },
         CString("7"), CString("7"), true, "OH-SEVEN"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        // Must come before the change. Whatever the store keeps from this question may not show in
        // the details asked for after it.
        EXPECT_EQ(store().ItemExists(step.asked), step.exists);
        step.between();
        if (!step.code) {
            try {
                store().GetItemDetails(step.got);
                ADD_FAILURE() << "no failure";
            } catch (const CMyException &e) {
                EXPECT_EQ(e.GetResult(), E_INVALIDARG);
            }
            continue;
        }
        EXPECT_EQ(code(step.got), step.code);
    }
}
