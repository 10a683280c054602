// The family-set and family copies of a merge: sets by key or name, families by GID or key, new
// families with members and folders, matched families by the details mode.
#include "document/merge/jobmerge.h"
#include "mergetest.h"

namespace mergetest {
namespace {

// Fixture with a target `document` and a `source` to copy from. An id may change on the way, so
// the tests follow a set, family, folder or subject through the maps of MergeData, which the copy
// functions fill from source id to target id.
class FamilyCopy : public MergeTest {
protected:
    void SetUp() override
    {
        MergeTest::SetUp();
        createSource();
    }
    // The subjects and folders copied first, as the merge does.
    void copyStructure(MergeData &data)
    {
        // Folders go first because the home folder of a new subject is looked up in
        // `data.folders`, and one that is not mapped there gives the root. The family copy relies
        // on both `data.folders` and `data.items`, so this helper has to run before it.
        CopyFoldersFrom(*document, *source, data);
        CopyItemsFrom(*document, *source, data);
    }
};

TEST_F(FamilyCopy, SetsMatchByKeyElseByNameElseAreMade)
{
    // Four source sets, one for each outcome: "Autumn" is to match by key, "Spring" by a name that
    // differs from the target's "SPRING" only in case, "Summer" matches nothing, and the last one
    // has no name.
    const CString byKey = source->GetImplementation()->AddFamilySet(CString("Autumn"));
    const CString byName = source->GetImplementation()->AddFamilySet(CString("Spring"));
    const CString fresh = source->GetImplementation()->AddFamilySet(CString("Summer"));
    const CString unnamed = source->GetImplementation()->AddFamilySet(CString());
    const CString ownSpring = target().AddFamilySet(CString("SPRING"));
    // The key of the source's first set, held by a target set of another name.
    const CFamilySet keyed = source->GetImplementation()->GetFamilySetRecord(byKey);
    // The copied record keeps the source's key but gets another id and another name, so a match
    // with "Autumn" can come from the key alone.
    CFamilySet withKey = keyed;
    withKey.id = CString("OWNKEYED");
    withKey.name = CString("Renamed");
    ASSERT_EQ(target().InsertFamilySet(withKey), CString("OWNKEYED"));

    // The first argument, 1, turns matching on; the second, 0, lets the source's keys be used. The
    // second run below changes only the latter.
    MergeData data(1, 0, 0, MergeData::kEverything);
    CopyFamilySetsFrom(*document, *source, data);
    EXPECT_EQ(data.familySets.at(byKey), CString("OWNKEYED"));
    EXPECT_EQ(data.familySets.at(byName), ownSpring);
    EXPECT_EQ(target().GetFamilySetName(data.familySets.at(fresh)), CString("Summer"));
    // The unnamed set is added under its source id, so the map leads from that id to itself.
    EXPECT_EQ(data.familySets.at(unnamed), unnamed);
    // The target's own "SPRING" and "Renamed", plus the added "Summer" and the unnamed set.
    EXPECT_EQ(target().GetFamilySets().size(), 4);

    // With new keys the sets match by name only, and a new set carries no source key.
    MergeData renewing(1, 1, 0, MergeData::kEverything);
    // This run meets what the first one left in the target. "Summer" is now found by its name and
    // maps to the set made above, not to a second copy.
    CopyFamilySetsFrom(*document, *source, renewing);
    EXPECT_EQ(renewing.familySets.at(byName), ownSpring);
    EXPECT_EQ(renewing.familySets.at(fresh), data.familySets.at(fresh));
    // In the target the counterpart of "Autumn" is called "Renamed". With the key out of play no
    // name fits, so a new set is made.
    EXPECT_NE(renewing.familySets.at(byKey), CString("OWNKEYED"));
    EXPECT_NE(target().GetFamilySetRecord(renewing.familySets.at(byKey)).key, keyed.key);
    // An unnamed set matches nothing without its key: a new set, under an id of its own.
    EXPECT_NE(renewing.familySets.at(unnamed), unnamed);
    // Four sets from the first run, plus a new "Autumn" and a new unnamed one; "Spring" and
    // "Summer" add nothing.
    EXPECT_EQ(target().GetFamilySets().size(), 6);
}

TEST_F(FamilyCopy, ANewFamilyComesWithSetFoldersTagsMembersAndTheirOrder)
{
    const CString set = source->GetImplementation()->AddFamilySet(CString("Spring"));
    const CString home = addFolder(*source, CString(), "Home");
    const CString other = addFolder(*source, CString(), "Other");
    const CString ann = addItem(*source, home, "Ann"), bob = addItem(*source, home, "Bob");
    const CString family = addFamily(*source, set, home, "Smith");
    source->AddFamilyToFolder(family, other);
    source->SetFamilyTags(family, {CString("vip")});
    source->AddFamilyMember(family, ann);
    source->AddFamilyMember(family, bob);
    // Bob joins second but gets sort order "1" and is the responsible one. The last check compares
    // this whole attribute, so it shows that the order data travels and not just the membership.
    CFamilyMemberAttribute first;
    first.sortOrder = CString("1");
    first.responsible = true;
    source->SetFamilyMemberOrder(family, bob, first);
    MergeData data(0, 0, 0, MergeData::kEverything);
    copyStructure(data);
    // Sets have to be copied before families: the new family's set is translated by
    // `data.familySets`, just as its folders and members are by the maps that copyStructure()
    // filled.
    CopyFamilySetsFrom(*document, *source, data);
    CopyFamiliesFrom(*document, *source, data);

    const CString copied = data.families.at(family);
    // `newFamilies` holds target ids, while `data.families` is keyed by source ids.
    EXPECT_TRUE(data.newFamilies.count(copied));
    EXPECT_EQ(target().GetFamilySet(copied), data.familySets.at(set));
    EXPECT_EQ(target().GetFamilyHomeFolder(copied), data.folders.at(home));
    EXPECT_TRUE(target().IsFamilyInFolder(copied, data.folders.at(other)));
    EXPECT_EQ(target().GetFamilyTags(copied), TagSet{CString("vip")});
    EXPECT_EQ(target().GetFamilyMembers(copied).size(), 2);
    EXPECT_EQ(target().GetFamilyMember(copied, data.items.at(bob)), first);
}

TEST_F(FamilyCopy, AFamilyIsFoundByKeyAcrossStoreKinds)
{
    ForeignDocument foreign;
    // A record gives key, name and GID in that order. "17" shares its key with the target family
    // "Smith" but not its name, and has no GID; "18" has neither key nor GID and shares just the
    // name "Brown".
    foreign.store().families = {{CString("17"), {CString("FAMKEY01"), CString("Jones"), std::string()}},
                                {CString("18"), {CString(), CString("Brown"), std::string()}}};
    const CString own = addFamily(*document, CString(), CString(), "Smith");
    target().AssignFamilyKey(own, CString("FAMKEY01"));
    const CString brown = addFamily(*document, CString(), CString(), "Brown");
    MergeData data(1, 0, 0, MergeData::kEverything);
    CopyFamiliesFrom(*document, *foreign.document, data);
    EXPECT_EQ(data.families.at(CString("17")), own);
    // Without GID or key a family of the same name is another household.
    EXPECT_NE(data.families.at(CString("18")), brown);
    // "Smith" is matched, so the target ends with its own two families and one new "Brown".
    EXPECT_EQ(target().GetFamilies().size(), 3);
}

TEST_F(FamilyCopy, AFamilyIsFoundByGidAcrossStoreKinds)
{
    const CString own = addFamily(*document, CString(), CString(), "Smith");
    ForeignDocument foreign;
    // The key is empty and the name differs, which leaves the GID as the one thing both families
    // share.
    foreign.store().families = {{CString("17"), {CString(), CString("Other name"), target().GetFamilyGID(own)}}};
    MergeData data(1, 0, 0, MergeData::kEverything);
    CopyFamiliesFrom(*document, *foreign.document, data);
    EXPECT_EQ(data.families.at(CString("17")), own);
}

// Members of a matched family by the details mode: none removed, added only by modes 0/2 into an
// empty family and always by 3.
TEST_F(FamilyCopy, AMatchedFamilysMembersFollowTheDetailsMode)
{
    // The source family has one member, Ann, and the target family has Cid or nobody. With Cid
    // there, modes 1 and 3 give 2 (Cid and Ann), while modes 0 and 2 stay at 1. Without him, modes
    // 0 and 2 take Ann, which again gives 1.
    const struct {
        int mode;
        bool targetHasMember;
        int members;
    } cases[] = {{0, true, 1}, {0, false, 1}, {1, true, 2}, {2, true, 1}, {2, false, 1}, {3, true, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.targetHasMember ? " with" : " without")
                                        << " member");
        const CString ann = addItem(*source, CString(), "Ann");
        source->AssignItemKey(ann, CString("ANNKEY01"));
        const CString family = addFamily(*source, CString(), CString(), "Smith");
        source->AssignFamilyKey(family, CString("FAMKEY01"));
        source->AddFamilyMember(family, ann);
        const CString own = addFamily(*document, CString(), CString(), "Smith family");
        target().AssignFamilyKey(own, CString("FAMKEY01"));
        if (c.targetHasMember)
            target().AddFamilyMember(own, addItem(*document, CString(), "Cid"));
        // The details mode is not part of MergeData but of the shared options object, so it is set
        // before the copy runs.
        MergeOptions::Current().detailsMode = c.mode;
        MergeData data(1, 0, 0, MergeData::kEverything);
        copyStructure(data);
        // The rest of the round makes sense only if the family was matched by its key, as the
        // names differ; otherwise `own` would simply be untouched.
        ASSERT_EQ(CopyFamily(*document, *source, family, data), own);
        EXPECT_EQ(target().GetFamilyMembers(own).size(), c.members);
        // All rounds use the same two documents and the same keys. A family or subject left over
        // would be a second holder of its key in the next round and could be matched instead of
        // the new one.
        for (const CString &id : target().GetFamilies())
            target().DeleteFamily(id);
        for (const CString &id : target().GetItems())
            target().DeleteItem(id);
        source->DeleteFamily(family);
        source->DeleteItem(ann);
    }
}

TEST_F(FamilyCopy, AMatchedFamilyTakesDetailsLabelAndUnitesTags)
{
    // The two "Town" fields belong to different documents and may have different ids; what ties
    // them together is the name.
    const CString town = addField(*source, kFamilyLevel, "Town");
    const CString ownTown = addField(*document, kFamilyLevel, "Town");
    const CString family = addFamily(*source, CString(), CString(), "Smith", values(town, CString("Leeds")));
    source->SetFamilyLabel(family, CString("The Smiths"));
    source->SetFamilyTags(family, {CString("a")});
    source->AssignFamilyKey(family, CString("FAMKEY01"));
    const CString own = addFamily(*document, CString(), CString(), "Smith");
    target().AssignFamilyKey(own, CString("FAMKEY01"));
    target().SetFamilyTags(own, {CString("b")});
    MergeOptions::Current().detailsMode = 2;
    MergeData data(1, 0, 0, MergeData::kEverything);
    // Entered by hand here, from source field id to field name. Without the entry the copy would
    // have no translation for the value "Leeds".
    data.familyFields[town] = CString("Town");
    CopyFamiliesFrom(*document, *source, data);
    EXPECT_EQ(data.families.at(family), own);
    // Mode 2 keeps what the target has and fills what it lacks. The target family has no town, so
    // it takes "Leeds".
    EXPECT_EQ(text(target().GetFamilyDetailValue(own, ownTown)), CString("Leeds"));
    EXPECT_EQ(target().GetFamilyLabel(own), CString("The Smiths"));
    // Tags do not follow that rule: the target's "b" stays and the source's "a" joins it.
    EXPECT_EQ(target().GetFamilyTags(own), (TagSet{CString("a"), CString("b")}));
}

} // namespace
} // namespace mergetest
