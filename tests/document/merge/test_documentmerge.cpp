// The copy of a whole job into a new job and its merge into the open job: the topics, the detail
// definitions, the job details and tags, the offer, the events and the modified flag.
#include "document/merge/jobmerge.h"
#include "mergetest.h"

#include "tests/filestore/imagestest.h"

#include <QJsonArray>

namespace mergetest {
namespace {

// One field of every record of a list of the decoded "@Details" tree ("@Folders/@List", "folders",
// "name"), sorted.
std::vector<std::string> Listed(const QJsonObject &details, const char *stream, const char *list, const char *field)
{
    // Sorting makes the comparison independent of the order in which the records were saved. A
    // stream or list that is not there gives an empty result, as Qt's JSON accessors answer with
    // empty objects and arrays.
    std::vector<std::string> names;
    const QJsonObject decoded = details["streams"].toObject()[QString::fromLatin1(stream)].toObject();
    for (const QJsonValue &record : decoded[QString::fromLatin1(list)].toArray())
        names.push_back(record.toObject()[QString::fromLatin1(field)].toString().toStdString());
    std::sort(names.begin(), names.end());
    return names;
}

// The ids stored by buildSource belong to the source, but the tests also use them to look into the
// target. That works because ids travel unchanged between job files.
class WholeJob : public MergeTest {
protected:
    static void SetUpTestSuite() { RegisterImagingClasses(); }

    // A source job of two folders (Sub inside School), two subjects and a family, with a detail
    // field on every level, keys and a customer.
    void buildSource()
    {
        // The order matters: field definitions come first because values are stored under their
        // ids, folders before the subjects they hold, and the family before its members. Sub, Bob
        // and the customer leave gaps on purpose: Sub and Bob get no assigned key, and Bob has no
        // Room value.
        createSource();
        CTheDocument &s = *source;
        gradeField = addField(s, kFolderLevel, "Grade");
        roomField = addField(s, kItemLevel, "Room");
        const CString town = addField(s, kFamilyLevel, "Town");
        const CString season = addField(s, kJobLevel, "Season");
        school = addFolder(s, CString(), "School", values(gradeField, CString("all")));
        sub = addFolder(s, school, "Sub", values(gradeField, CString("5")));
        s.AssignFolderKey(school, CString("FOLDKEY1"));
        ann = addItem(s, sub, "Ann", values(roomField, CString("12")));
        bob = addItem(s, school, "Bob");
        s.AssignItemKey(ann, CString("ITEMKEY1"));
        // Bob's home stays School. Sub is a second folder for him, which the copy must bring over
        // separately from the home.
        s.AddItemToFolder(bob, sub);
        family = addFamily(s, CString(), sub, "Smith", values(town, CString("Leeds")));
        s.AssignFamilyKey(family, CString("FAMKEY01"));
        s.AddFamilyMember(family, ann);
        s.AddFamilyMember(family, bob);
        s.SetJobDetails(values(season, CString("Spring")));
        CCustomer customer;
        customer.CustomerKey = CString("CUST1");
        customer.Lastname = CString("Miller");
        s.AddCustomer(customer);
    }
    // A value of the target's field of that name.
    CString valueOf(const Variant &value) { return text(value); }
    CString targetField(const Level &level, const char *name)
    {
        // The definition's id is asked from the target by name, so the checks do not depend on it
        // being equal to the source's id.
        return ((*document).*level.get)()->LookupKey(CString(name)).id;
    }

    CString gradeField, roomField, school, sub, ann, bob, family;
};

TEST_F(WholeJob, CopyIntoANewJobKeepsEveryObjectValueAndKey)
{
    buildSource();
    // The fixture's target was created without a key from the source. It is replaced by a job that
    // gets the source's key as FileKey at creation, which the first check after the copy finds
    // unchanged.
    ASSERT_TRUE(document->CloseJob());
    JobParameters params;
    params[CString("FileKey")] = Variant(source->GetJobKey());
    ASSERT_TRUE(document->CreateJob(path("new.gqv"), 0, params, false));
    copy(false);

    EXPECT_EQ(document->GetJobKey(), source->GetJobKey());
    ASSERT_EQ(target().GetFolders().size(), 2);
    ASSERT_EQ(target().GetItems().size(), 2);
    ASSERT_EQ(target().GetFamilies().size(), 1);
    // Job-file ids travel unchanged into a new job file.
    EXPECT_EQ(target().GetFolderParent(sub), school);
    EXPECT_EQ(target().GetFolderKey(school), CString("FOLDKEY1"));
    EXPECT_EQ(valueOf(target().GetFolderDetailValue(sub, targetField(kFolderLevel, "Grade"))), CString("5"));
    EXPECT_EQ(target().GetItemKey(ann), CString("ITEMKEY1"));
    EXPECT_EQ(target().GetItemHomeFolder(ann), sub);
    EXPECT_EQ(valueOf(target().GetItemDetailValue(ann, targetField(kItemLevel, "Room"))), CString("12"));
    EXPECT_TRUE(target().GetItemFolders(bob, sub));
    EXPECT_EQ(target().GetFamilyKey(family), CString("FAMKEY01"));
    EXPECT_EQ(target().GetFamilyMembers(family).size(), 2);
    EXPECT_EQ(target().GetFamilyHomeFolder(family), sub);
    EXPECT_EQ(valueOf(target().GetFamilyDetailValue(family, targetField(kFamilyLevel, "Town"))), CString("Leeds"));
    EXPECT_EQ(valueOf(document->GetJobDetails().Get(targetField(kJobLevel, "Season"))), CString("Spring"));
    EXPECT_FALSE(document->FindCustomerByKey(CString("CUST1")).IsEmpty());

    // From here on the file is checked, not the document in memory, so a value that was copied but
    // never saved would show up.
    ASSERT_TRUE(document->SaveJob());
    const QJsonObject saved = DecodeDetails(document->GetJobPath());
    using Texts = std::vector<std::string>;
    EXPECT_EQ(Listed(saved, "@Folders/@List", "folders", "name"), (Texts{"School", "Sub"}));
    // Sub has no key, and the empty text sorts before FOLDKEY1.
    EXPECT_EQ(Listed(saved, "@Folders/@List", "folders", "key"), (Texts{"", "FOLDKEY1"}));
    EXPECT_EQ(Listed(saved, "@Subjects/@List", "items", "label"), (Texts{"Ann", "Bob"}));
    // The test never assigned Bob's key, so it is read from the source. Its place relative to
    // ITEMKEY1 is not known beforehand, hence the sort.
    Texts itemKeys{u8(source->GetItemKey(bob)), "ITEMKEY1"};
    std::sort(itemKeys.begin(), itemKeys.end());
    EXPECT_EQ(Listed(saved, "@Subjects/@List", "items", "key"), itemKeys);
    EXPECT_EQ(Listed(saved, "@Families/@List", "families", "key"), (Texts{"FAMKEY01"}));
}

TEST_F(WholeJob, CopyWithNewKeysLeavesTheKeysToTheTarget)
{
    buildSource();
    copy(true);
    // The objects are still found under the source's ids: new keys do not mean new ids. The label
    // check shows that the subject did arrive, so the differing keys are not those of an absent
    // record.
    EXPECT_NE(target().GetFolderKey(school), CString("FOLDKEY1"));
    EXPECT_NE(target().GetItemKey(ann), CString("ITEMKEY1"));
    EXPECT_NE(target().GetFamilyKey(family), CString("FAMKEY01"));
    EXPECT_EQ(target().GetItemLabel(ann), CString("Ann"));
    EXPECT_NE(document->GetJobKey(), source->GetJobKey());
}

TEST_F(WholeJob, MergeIntoACopyOfItselfCreatesNothing)
{
    buildSource();
    targetFromSourceCopy();
    // Calls MergeDocument with its own MergeData, since the merge() helper gives no access to the
    // maps that are examined afterwards.
    MergeData data(1, 0, 0, MergeData::kEverything);
    MergeDocument(*document, *source, data);

    EXPECT_EQ(target().GetFolders().size(), 2);
    EXPECT_EQ(target().GetItems().size(), 2);
    EXPECT_EQ(target().GetFamilies().size(), 1);
    EXPECT_EQ(document->GetImplementation()->GetCustomers().size(), 1);
    EXPECT_TRUE(data.newFolders.empty());
    EXPECT_TRUE(data.newFamilies.empty());
    // Each map leads from a source object to the id it got in the target. The target is a copy of
    // the source, so every object must have been matched with itself.
    for (const auto *map : {&data.folders, &data.items, &data.families})
        for (const auto &[from, to] : *map)
            EXPECT_EQ(from.id(), to);
    // Without this the loop above would also pass over empty maps.
    EXPECT_EQ(data.items.size(), 2u);
    EXPECT_EQ(target().GetFamilyMembers(family).size(), 2);
}

TEST_F(WholeJob, EventsComeInTheirOrder)
{
    buildSource();
    // Attached to the target only, and only now, so the building of the source does not appear in
    // the log.
    EventLog log(document.get());
    merge();
    // All definitions are announced before the first folder, and each group of objects is enclosed
    // by its own begin and end within the merge's. The two AddFolder entries are School and Sub.
    // Nothing shows between ItemBegin and ItemEnd because EventLog has no name for a single added
    // subject.
    EXPECT_EQ(log.names, (std::vector<std::string>{"MergeBegin", "FolderFields", "ItemFields", "FamilyFields", "Fields",
                                                   "FolderBegin", "AddFolder", "AddFolder", "FolderEnd", "ItemBegin",
                                                   "ItemEnd", "FamilyBegin", "FamilyEnd", "MergeEnd"}));
}

TEST_F(WholeJob, AFailingStepStillEndsItsBracketAndTheMerge)
{
    buildSource();
    // The tag gives the copy something further to store for School after adding it, and that call
    // meets the deleted folder.
    source->SetFolderTags(school, TagSet{CString("choir")});
    // Deleting each new folder as it arrives makes the copy's next store call on it fail.
    struct Saboteur : EventLog {
        using EventLog::EventLog;
        // Handles the event while the merge is still inside the step that added the folder, then
        // passes it on, so the log stays complete.
        int OnEvent(EventSource *s, Event &e) override
        {
            if (auto *added = dynamic_cast<AddFolderEvent *>(&e))
                GetDocument()->GetImplementation()->DeleteFolder(added->id);
            return EventLog::OnEvent(s, e);
        }
    } log(document.get());
    EXPECT_THROW(merge(), CMyException);
    ASSERT_GE(log.names.size(), 3u);
    // The exception passes through two open brackets, and both must be closed from the inside out:
    // FolderEnd, then MergeEnd. What lies between the first entry and these two is left open.
    EXPECT_EQ(log.names.front(), "MergeBegin");
    EXPECT_EQ(log.names[log.names.size() - 2], "FolderEnd");
    EXPECT_EQ(log.names.back(), "MergeEnd");
}

TEST_F(WholeJob, AMergeThatOnlyAddsDefinitionsLeavesTheJobModified)
{
    createSource();
    addField(*source, kItemLevel, "Room");
    // Saving clears the modified flag, and the check after it confirms this, so a flag set at the
    // end can only stem from the merge.
    ASSERT_TRUE(document->SaveJob());
    ASSERT_FALSE(document->IsModified());
    merge();
    EXPECT_TRUE(document->GetItemDetailFields()->ContainsKey(CString("Room")));
    EXPECT_TRUE(document->IsModified());
}

TEST_F(WholeJob, AMergeThatOnlyBringsTheOfferAndProductsLeavesTheJobModified)
{
    createSource();
    COffer offer;
    // Present marks that the job has an offer at all. TheOfferComesOnlyWhenAskedFor reads the same
    // flag to see that none arrived.
    offer.Present = true;
    offer.Code = CString("SPRING");
    source->SaveOffer(offer);
    COfferProduct product;
    product.Code = CString("P1");
    source->SaveProduct({product});
    // The save comes after the source is filled and right before the merge, so that the target has
    // no pending changes of its own when the offer and the product arrive.
    ASSERT_TRUE(document->SaveJob());
    merge();
    EXPECT_EQ(document->GetOffer().Code, CString("SPRING"));
    ASSERT_EQ(document->GetProducts().size(), 1);
    EXPECT_TRUE(document->IsModified());
}

TEST_F(WholeJob, TheOfferComesOnlyWhenAskedFor)
{
    createSource();
    COffer offer;
    offer.Present = true;
    offer.Code = CString("SPRING");
    source->SaveOffer(offer);
    // Differs from the merge() helper only in the third of the four flags, which merge() sets to
    // true. With it false no offer comes over.
    MergeJobFrom(*document, *source, false, false, false, false);
    EXPECT_FALSE(document->GetOffer().Present);
    // The scope is a set of bits. First everything but the offer's bit is asked for, then that bit
    // alone. All three steps share one target, so the step that brings the offer has to be the
    // last.
    copy(false, MergeData::kEverything & ~MergeData::kOffer);
    EXPECT_FALSE(document->GetOffer().Present);
    copy(false, MergeData::kOffer);
    EXPECT_EQ(document->GetOffer().Code, CString("SPRING"));
}

TEST_F(WholeJob, CopyBringsPackagesAndOnlyTheStructureWhenScopeIsEmpty)
{
    buildSource();
    CPackages packages;
    packages.AddPackage(CString("A"), CString("Album"), COleCurrency());
    source->SetPackages(packages);
    ASSERT_TRUE(document->SaveJob());
    // A scope of 0 clears every optional part, yet the packages and the two subjects still come
    // over and mark the job as modified.
    copy(false, 0);
    EXPECT_TRUE(document->GetPackages().HasPackage(CString("A")));
    EXPECT_EQ(target().GetItems().size(), 2);
    EXPECT_TRUE(document->IsModified());
}

// Job details by the details mode, job tags by the tag rules, as a table.
TEST_F(WholeJob, JobDetailsAndTagsFollowTheDetailsMode)
{
    // targetValue and targetTags describe the target before the merge, value and tags after it.
    // The source always has Spring and the tag s. Mode 3 shows the two rules side by side: the
    // single value is overwritten, Winter to Spring, while the tags are united to s and t.
    const struct {
        int mode;
        const char *targetValue;
        TagSet targetTags;
        const char *value;
        TagSet tags;
    } cases[] = {
        {0, "", {}, "", {}},                                     // an empty job takes the source's values, not its tags
        {0, "Winter", {CString("t")}, "Winter", {CString("t")}}, // nothing changes
        {1, "Winter", {CString("t")}, "Spring", {CString("s")}}, // replaced
        {2, "", {}, "Spring", {CString("s")}},                   // blanks filled, tags into a job without
        {2, "Winter", {CString("t")}, "Winter", {CString("t")}},
        {3, "Winter", {CString("t")}, "Spring", {CString("s"), CString("t")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " over '" << c.targetValue << "'");
        // Both jobs are created anew in each round, so no value, tag or definition carries over
        // from the row before.
        createSource("details-source.gqv");
        const CString season = addField(*source, kJobLevel, "Season");
        source->SetJobDetails(values(season, CString("Spring")));
        source->SetJobTags({CString("s")});
        ASSERT_TRUE(document->CloseJob());
        ASSERT_TRUE(document->CreateJob(path("details-target.gqv"), 0, {}, false));
        // The target spells the name differently from the source's Season. The merged value is
        // later read under the target's own id, so the two definitions must be matched regardless
        // of case.
        const CString own = addField(*document, kJobLevel, "SEASON");
        document->SetJobDetails(*c.targetValue ? values(own, CString(c.targetValue)) : CDetailsValues());
        document->SetJobTags(c.targetTags);
        // Changes the options shared by the whole process; the fixture's TearDown restores them
        // after the last row.
        MergeOptions::Current().detailsMode = c.mode;
        merge();
        // The first row has "" in its value column, but mode 0 over a target without a value takes
        // the source's, so the expectation becomes Spring. For all other rows the column counts as
        // written.
        const CString expected = c.mode == 0 && !*c.targetValue ? CString("Spring") : CString(c.value);
        EXPECT_EQ(text(document->GetJobDetails().Get(own)), expected);
        EXPECT_EQ(document->GetJobTags(), c.tags);
        source.reset();
    }
}

TEST_F(WholeJob, AGraphicValueBringsItsGraphicAlong)
{
    createSource();
    const CString logoField = addField(*source, kItemLevel, "Logo", DetailGraphic);
    // The field's value is only the id of a graphic kept in the store. Copying the value alone
    // would leave the target pointing at a graphic it does not have.
    const CString logo = source->GetImplementation()->AddGraphic(
        CGraphicValue(gqvtest::MakePicture(20, 10).get(), CGraphicValue::Key{}));
    const CString ann = addItem(*source, CString(), "Ann", values(logoField, logo));
    // No graphic has this id in the source. The copy must still go through and bring Bob himself.
    const CString missing = addItem(*source, CString(), "Bob", values(logoField, CString("NOSUCHGRAPHIC")));
    copy(false);
    const CString field = document->GetItemDetailFields()->LookupKey(CString("Logo")).id;
    // The graphic's id is taken from the copied value and not assumed to equal logo. The checks
    // after it need a graphic with real content under that id.
    const CString copied = text(target().GetItemDetailValue(ann, field));
    ASSERT_FALSE(copied.IsEmpty());
    EXPECT_TRUE(target().GetGraphics().contains(copied));
    EXPECT_NE(target().GetGraphic(copied, true).value.GetKind(), CGraphicValue::None);
    // A graphic the source cannot give leaves the field unset.
    EXPECT_EQ(target().GetItemDetailValue(missing, field).vt, VT_EMPTY);
}

} // namespace
} // namespace mergetest
