// The subject copy of a merge: matching by GID, key and id text, new subjects, matched subjects.
#include "document/merge/jobmerge.h"
#include "mergetest.h"

namespace mergetest {
namespace {

// Fixture for copying single subjects with CopyItem() or all with CopyItemsFrom(). Both enter the
// result in `data.items`, from source id to target id. Folders are translated by `data.folders`,
// which has to be filled beforehand.
class ItemCopy : public MergeTest {
protected:
    void SetUp() override
    {
        MergeTest::SetUp();
        createSource();
        // The id field is looked up by its role in each document, since its field id need not be
        // the same in both.
        idField = source->GetItemDetailFields()->LookupNumber(SpecialUnique).id;
        ownIdField = document->GetItemDetailFields()->LookupNumber(SpecialUnique).id;
    }
    // A MergeData with matching on and the id field mapped to its name. The id text of a source
    // subject can be compared with the target's only through this entry. Each call starts with
    // empty id maps, so no earlier result is reused.
    MergeData matching()
    {
        MergeData data(1, 0, 0, MergeData::kEverything);
        data.itemFields[idField] = source->GetItemDetailFields()->Lookup(idField).name;
        return data;
    }

    // The first belongs to `source`, the second to `document`; they are not interchangeable.
    CString idField, ownIdField;
};

TEST_F(ItemCopy, MatchingFindsByKeyOrAnIdTextHeldByExactlyOneSubject)
{
    // In each case the source subject has the id text "S-1". What varies is whether the keys agree
    // and how many target subjects hold that text too.
    const struct {
        const char *what;
        const char *key; // of the source subject; the target's twin gets it too
        bool twinById;   // the target's twin has the source's id text
        int holders;     // target subjects holding the source's id text
        bool found;
    } cases[] = {
        {"by key", "KEY00001", false, 0, true},
        {"by an id text held once", "", true, 1, true},
        {"an id text held twice matches nothing", "", true, 2, false},
        {"nothing in common", "", false, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const CString subject = addItem(*source, CString(), "Ann", values(idField, CString("S-1")));
        source->AssignItemKey(subject, CString(c.key));
        const CString twin = addItem(*document, CString(), "Ann (old)");
        // Without a key in the table the source's key is empty and the twin gets "OTHERKEY", so
        // the keys cannot match and the id text decides.
        target().AssignItemKey(twin, CString(*c.key ? c.key : "OTHERKEY"));
        // The first holder is the twin itself, and further ones are extra subjects. With 2 holders
        // the twin and one "Other" both have "S-1", which makes the text ambiguous.
        for (int i = 0; i < c.holders; ++i)
            target().SetItemDetailValue(i == 0 ? twin : addItem(*document, CString(), "Other"), ownIdField,
                                        Variant(CString("S-1")));
        const int before = target().GetItems().size();
        MergeData data = matching();
        const CString got = CopyItem(*document, *source, subject, data);
        // Compares two truth values, so one line covers both outcomes: the twin must be returned
        // where a match is expected and must not be where none is.
        EXPECT_EQ(got == twin, c.found);
        // A match adds nothing, a miss adds one subject. With two holders the target goes from 2
        // to 3.
        EXPECT_EQ(target().GetItems().size(), before + (c.found ? 0 : 1));
        // The holders of "S-1" are counted over the whole target, so subjects left from this round
        // would spoil the next one.
        for (const CString &id : target().GetItems())
            target().DeleteItem(id);
        source->DeleteItem(subject);
    }
}

TEST_F(ItemCopy, InACopyOfTheSourceEachSubjectIsItselfWhateverItsKey)
{
    const CString subject = addItem(*source, CString(), "Ann");
    // Has to follow addItem(), so that the target is a copy that already contains the subject.
    // Changing its key afterwards rules out a match by key.
    targetFromSourceCopy();
    target().AssignItemKey(subject, CString("CHANGED1"));
    MergeData data = matching();
    EXPECT_EQ(CopyItem(*document, *source, subject, data), subject);
    EXPECT_EQ(target().GetItems().size(), 1);
}

TEST_F(ItemCopy, ANewSubjectFollowsTheFolderTranslation)
{
    const CString home = addFolder(*source, CString(), "Home");
    const CString member = addFolder(*source, CString(), "Member");
    const CString related = addFolder(*source, CString(), "Related");
    const CString uncopied = addFolder(*source, CString(), "Not copied");
    const CString subject = addItem(*source, home, "Ann");
    const CString homeless = addItem(*source, uncopied, "Bob");
    // With the home folder these are three separate ties to folders, and each holds a source
    // folder id that must be translated.
    source->AddItemToFolder(subject, member);
    source->SetItemFolderRelationship(subject, related, CString("sister"));
    source->AssignItemKey(subject, CString("KEEPKEY1"));
    // Matching is off and new keys are on, which is why the copy must not carry "KEEPKEY1".
    MergeData data(0, 1, 0, MergeData::kEverything);
    // The folder "Not copied" is left out on purpose, so Bob's home folder has no entry in
    // `data.folders`.
    for (const CString &folder : {home, member, related})
        CopyFolder(*document, *source, folder, data);

    const CString copied = CopyItem(*document, *source, subject, data);
    EXPECT_EQ(target().GetItemHomeFolder(copied), data.folders.at(home));
    EXPECT_TRUE(target().GetItemFolders(copied, data.folders.at(member)));
    EXPECT_EQ(target().GetItemFolderRelationship(copied, data.folders.at(related)), CString("sister"));
    EXPECT_NE(target().GetItemKey(copied), CString("KEEPKEY1"));
    // A home folder the folder copy did not map gives the root.
    EXPECT_TRUE(target().GetItemHomeFolder(CopyItem(*document, *source, homeless, data)).IsEmpty());
    EXPECT_EQ(data.items.size(), 2u);
}

TEST_F(ItemCopy, AnIdTheSourceDoesNotHoldBecomesAnEmptySubjectUnderTheRoot)
{
    MergeData data = matching();
    // The source has no such subject to read from, yet the copy returns an existing target
    // subject, so a reference to the id does not end in nothing.
    const CString made = CopyItem(*document, *source, CString("GHOST"), data);
    EXPECT_TRUE(target().ItemExists(made));
    EXPECT_TRUE(target().GetItemHomeFolder(made).IsEmpty());
    EXPECT_TRUE(target().GetItemLabel(made).IsEmpty());
}

// A matched subject's label and home folder by the details mode.
TEST_F(ItemCopy, AMatchedSubjectTakesLabelAndHomeFolderByTheDetailsMode)
{
    // The label is taken from the source by modes 1 and 3, while 0 and 2 keep the "Old" that is
    // there. For the home folder, 0 and 2 give a homeless target the source's; 1 takes the
    // source's even if that is the root; 3 takes it too, but keeps the target's own when the
    // source is at the root.
    const struct {
        int mode;
        bool targetHasHome;
        bool sourceAtRoot;
        const char *label; // the target's label afterwards (target "Old", source "New")
        const char *home;  // "own", "translated" or "root"
    } cases[] = {
        {0, true, false, "Old", "own"}, {0, false, false, "Old", "translated"}, {1, true, false, "New", "translated"},
        {1, true, true, "New", "root"}, {2, false, true, "Old", "root"},        {2, false, false, "Old", "translated"},
        {3, true, true, "New", "own"},  {3, true, false, "New", "translated"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.targetHasHome ? " with" : " without")
                                        << " home, source " << (c.sourceAtRoot ? "at the root" : "in a folder"));
        const CString sourceFolder = addFolder(*source, CString(), "Class");
        const CString subject = addItem(*source, c.sourceAtRoot ? CString() : sourceFolder, "New");
        source->AssignItemKey(subject, CString("SAMEKEY1"));
        const CString own = addFolder(*document, CString(), "Own");
        const CString twin = addItem(*document, c.targetHasHome ? own : CString(), "Old");
        target().AssignItemKey(twin, CString("SAMEKEY1"));
        MergeOptions::Current().detailsMode = c.mode;
        MergeData data = matching();
        // The folder is copied before the subject, because CopyItem() finds the translated home
        // folder in `data.folders`. It is also copied where the source subject is at the root, so
        // `translated` has a value in each case.
        const CString translated = CopyFolder(*document, *source, sourceFolder, data);
        ASSERT_EQ(CopyItem(*document, *source, subject, data), twin);
        EXPECT_EQ(target().GetItemLabel(twin), CString(c.label));
        const std::string home = c.home;
        // Folder ids differ from round to round, so the table names the expected folder and it is
        // resolved here; an empty id stands for the root.
        const CString expected = home == "own"    ? (c.targetHasHome ? own : CString())
                                 : home == "root" ? CString()
                                                  : translated;
        EXPECT_EQ(target().GetItemHomeFolder(twin), expected);
        // The next round uses "SAMEKEY1" and the same folder names again, so both documents are
        // emptied first.
        for (const CString &id : target().GetItems())
            target().DeleteItem(id);
        for (const CString &id : target().GetFolders())
            target().DeleteFolder(id);
        source->DeleteItem(subject);
        source->DeleteFolder(sourceFolder);
    }
}

TEST_F(ItemCopy, MatchedSubjectsKeepTheirKeysWhileNewOnesGetNewKeys)
{
    const CString known = addItem(*source, CString(), "Known");
    const CString fresh = addItem(*source, CString(), "Fresh");
    source->AssignItemKey(known, CString("KNOWNKEY"));
    source->AssignItemKey(fresh, CString("FRESHKEY"));
    const CString twin = addItem(*document, CString(), "Known");
    target().AssignItemKey(twin, CString("KNOWNKEY"));
    // Matching and new keys are both on. Unlike family sets, subjects are still matched by key
    // then, and the renewal concerns only the subjects that are added.
    MergeData data(1, 1, 0, MergeData::kEverything);
    CopyItemsFrom(*document, *source, data);
    EXPECT_EQ(data.items.at(known), twin);
    EXPECT_EQ(target().GetItemKey(twin), CString("KNOWNKEY"));
    EXPECT_NE(target().GetItemKey(data.items.at(fresh)), CString("FRESHKEY"));
}

TEST_F(ItemCopy, AMatchedSubjectTakesAPendingRetouchOnlyWithOrdersInScope)
{
    const CString subject = addItem(*source, CString(), "Ann");
    // The target is copied before the flag is set, so it starts without a pending retouch. Both
    // documents know the subject by the same id, which lets one CObjectID of type 2 serve for
    // both.
    targetFromSourceCopy();
    source->SetRetouchPending(CObjectID(2, subject), true);
    // The scope has images but not orders, and that is not enough to carry the flag over.
    MergeData without(1, 0, 0, MergeData::kImages);
    CopyItem(*document, *source, subject, without);
    EXPECT_FALSE(target().IsRetouchPending(CObjectID(2, subject)));
    // A second MergeData, so that the subject is not already in the map from the first copy.
    MergeData with(1, 0, 0, MergeData::kOrders);
    CopyItem(*document, *source, subject, with);
    EXPECT_TRUE(target().IsRetouchPending(CObjectID(2, subject)));
}

} // namespace
} // namespace mergetest
