// What the match table answers about subjects, families and folders: their main image by the
// primary-image-first flag both ways, image counts with the primary and missing-image marks, all
// images in number order, clearing primary marks; the entry of an image; poses moved between the
// images of a target; the primary image; and the subjects without image of a selection.
#include "tests/filestore/gqvtest.h"

#include "imaging/include/hvz/imaging.h"

namespace {

using namespace gqvtest;
using Names = std::vector<std::string>;

// The events of match entries, "Changed:<image number of the entry>".
class ChangedEntries : public EventSink {
public:
    // The sink binds to the fixture's pointer itself, not to its value at construction. That
    // pointer is still null when the fixture builds the sink and gets its store later in makeJob,
    // so a copy of the pointer would stay null.
    explicit ChangedEntries(CTheDocumentImpl *&store) : m_store(store) {}
    int OnEvent(EventSource *, Event &e) override
    {
        // The image number is read from the store while the event is being handled. The remaining
        // match events become "other", so an unexpected kind makes an exact comparison of the list
        // fail instead of passing unseen.
        if (auto *changed = dynamic_cast<MatchChangedEvent *>(&e))
            names.push_back("Changed:" + std::to_string(m_store->GetMatchImageNumber(changed->key)));
        else if (dynamic_cast<MatchEvent *>(&e))
            names.push_back("other");
        return 0;
    }
    Names names;

private:
    CTheDocumentImpl *&m_store;
};

// One entry of a target: an image number (0: an entry without image) and its primary mark.
struct Place {
    LONG number;
    // The default lets a table write {9} for an unmarked entry and {4, true} for a marked one.
    bool primary = false;
};

// Fixture whose tests call makeJob first and then matchPlaces, which needs the ids that makeJob
// stores in the members. Neither empties the event list, so a test clears changed.names just
// before the step it watches.
class MatchQueries : public StoreTest {
protected:
    static void SetUpTestSuite() { RegisterImagingClasses(); }
    void SetUp() override { document->Attach(&changed); }

    // A new job (flag as given) with twelve individual images and two group images, a subject S, a
    // family F and a folder D.
    void makeJob(bool primaryFirst)
    {
        // The table tests call makeJob repeatedly on one document, and the job of the previous
        // round is still open then.
        if (store().IsOpen()) {
            ASSERT_TRUE(store().CloseJob());
        }
        JobParameters params;
        params[CString("PrimaryIsFirst")] = Variant(LONG(primaryFirst ? 1 : 0));
        // The counter gives each job of a test its own file: queries1.gqv, queries2.gqv and so on,
        // up to queries24.gqv for eight cases with three target kinds.
        ASSERT_TRUE(store().CreateJob(path(("queries" + std::to_string(++m_jobs) + ".gqv").c_str()), 0, params, false));
        ASSERT_EQ(store().GetPrimaryIsFirst(), primaryFirst);
        current = &store();
        // The empty id at index 0 makes images[n] the image of number n; assign also drops the ids
        // of the job before.
        images.assign(1, CString());
        for (int i = 1; i <= 12; ++i)
            images.push_back(store().InsertImage(kIndividualImages, -1, ImageSource()));
        // A braced list is evaluated from left to right, so groupImages[0] is the group image
        // inserted first.
        groupImages = {store().InsertImage(-1, -1, ImageSource()), store().InsertImage(-1, -1, ImageSource())};
        subject = store().AddItem(CString(), CString("Ann"), CDetailsValues());
        family = store().AddFamily(CString(), CString(), CString("Brown"), CDetailsValues());
        folder = store().AddFolder(CString(), CString("Hall"), CDetailsValues());
    }

    // Gives the target of the kind (2 subject, 4 family, 1 folder) one entry per place, in order.
    void matchPlaces(LONG kind, const std::vector<Place> &places)
    {
        // A kind other than 2 and 4 means the folder, here and in the two choices below.
        const CString target = kind == 2 ? subject : kind == 4 ? family : folder;
        for (const Place &place : places) {
            // An entry without image is made by passing an empty image id. The other branch passes
            // the bare number, so a place may also name a number that no image of the job has,
            // such as 40.
            if (place.number == 0)
                kind == 2   ? store().MatchToItem(CString(), target)
                : kind == 4 ? store().MatchToFamily(CString(), target)
                            : store().MatchToFolder(CString(), target);
            else
                kind == 2   ? store().MatchImageToItem(place.number, target)
                : kind == 4 ? store().MatchImageToFamily(place.number, target)
                            : store().MatchImageToFolder(place.number, target);
            // A new entry goes to the end of the table, so back() is the one just made. The mark
            // must be set before the next place is matched: in {{3}, {5, true}, {0}} it falls on
            // image 5 because the entry for 0 does not exist yet.
            if (place.primary)
                store().SetMatchPrimary(store().GetMatches().back(), true);
        }
    }

    // The number of an individual image of this job; 0 for "".
    LONG numberOf(const CString &image) const
    {
        // Starting at 1 keeps the empty id at index 0 from being found. An id that is not in the
        // list, such as that of a group image, gives 0 as well.
        for (size_t n = 1; n < images.size(); ++n)
            if (images[n] == image)
                return LONG(n);
        return 0;
    }

    // Null until the first makeJob; the sink dereferences it, so no match entry may change before
    // that.
    CTheDocumentImpl *current = nullptr;
    ChangedEntries changed{current};
    std::vector<CString> images; // by number; [0] unused
    std::vector<CString> groupImages;
    CString subject, family, folder;

private:
    int m_jobs = 0;
};

TEST_F(MatchQueries, MainImageAndImageInfoOfEveryTargetKind)
{
    struct Case {
        const char *what;
        std::vector<Place> places;
        bool primaryFirst;
        LONG main; // 0: none
        ImageSummary info;
    };
    // The summaries (count, primary found, image missing) fit a walk from the last entry back to
    // the primary one, whatever the flag. In {3}, {5, primary}, {0}, {7} it meets 7, then the
    // entry without image, then 5 and stops: count 2, both marks true, and 3 is not reached. In
    // {4, primary}, {9}, {12} it passes all three, so the count is 3. The main image has no
    // fallback: {4}, {0} with the flag clear takes the last entry and gives none, although 4 has
    // an image.
    const Case cases[] = {
        {"the primary entry wins with the flag set", {{4, true}, {9}, {12}}, true, 4, {3, true, false}},
        {"the primary entry wins with the flag clear", {{4, true}, {9}, {12}}, false, 4, {3, true, false}},
        {"without primary: the first entry with the flag set", {{4}, {9}}, true, 4, {2, false, false}},
        {"without primary: the last entry with the flag clear", {{4}, {9}}, false, 9, {2, false, false}},
        {"an entry without image: no image", {{0}}, true, 0, {0, false, true}},
        {"the last entry without image gives none", {{4}, {0}}, false, 0, {1, false, true}},
        {"the count stops at the primary entry", {{3}, {5, true}, {0}, {7}}, false, 5, {2, true, true}},
        {"no entries", {}, true, 0, {0, false, false}},
    };
    for (const Case &c : cases) {
        for (LONG kind : {2, 4, 1}) {
            SCOPED_TRACE(std::string(c.what) + ", target kind " + std::to_string(kind));
            // A new job for each kind keeps the entries of the kinds tried before out of the
            // table.
            makeJob(c.primaryFirst);
            matchPlaces(kind, c.places);
            const CString image = kind == 2   ? store().GetItemImage(subject)
                                  : kind == 4 ? store().GetFamilyImage(family)
                                              : store().GetFolderImage(folder);
            EXPECT_EQ(numberOf(image), c.main);
            // Checked beside the number because numberOf also gives 0 for an id it does not know;
            // a wrong, non-empty id would otherwise pass as "none".
            EXPECT_EQ(image.IsEmpty(), c.main == 0);
            const ImageSummary info = kind == 2   ? store().GetItemImageInfo(subject)
                                      : kind == 4 ? store().GetFamilyImageInfo(family)
                                                  : store().GetFolderImageInfo(folder);
            EXPECT_EQ(info.count, c.info.count);
            EXPECT_EQ(info.primaryFound, c.info.primaryFound);
            EXPECT_EQ(info.missingImage, c.info.missingImage);
            const bool hasImage = kind == 2   ? store().ItemHasImages(subject)
                                  : kind == 4 ? store().HasFamilyImage(family)
                                              : store().HasFolderImages(folder);
            EXPECT_EQ(hasImage, c.info.count > 0);
            const bool hasMatches = kind == 2   ? store().ItemHasMatches(subject)
                                    : kind == 4 ? store().FamilyHasMatches(family)
                                                : store().FolderHasMatches(folder);
            // Having entries and having images differ for {{0}}: the target has one entry, so this
            // is true, while the count of 0 makes the image query above false.
            EXPECT_EQ(hasMatches, !c.places.empty());
        }
    }
}

// The main image comes from the target's own entries only, among entries the object index keeps
// beside them: an id equal to the target's only as ids compare ("07" beside "7") and the ids just
// before and after it, each with a primary entry.
TEST_F(MatchQueries, TheMainImageComesFromTheTargetsOwnEntriesOnly)
{
    // Without a primary the flag chooses between the first own entry (2) and the last (8). With
    // one, both columns hold the same number, since the mark decides before the flag does.
    const struct {
        std::vector<LONG> primaries; // of the target's own images 2, 4 and 8 (a target keeps one)
        LONG withFlagSet, withFlagClear;
    } cases[] = {{{}, 2, 8}, {{4}, 4, 4}, {{2}, 2, 2}, {{8}, 8, 8}};
    for (const auto &c : cases)
        for (const bool primaryFirst : {true, false}) {
            SCOPED_TRACE(std::to_string(c.primaries.size()) + " primaries, flag " + std::to_string(primaryFirst));
            makeJob(primaryFirst);
            // Subject ids that are numbers, which the index orders by value.
            const CString target(u"7"), padded(u"07"), before(u"6"), after(u"8");
            // The foreign entries stand before and between the target's own. A look-up that took
            // "07" for "7", or that ran past the target's entries in the index, could answer with
            // 1, 3, 5 or 6, none of which a case expects.
            const std::vector<std::pair<LONG, CString>> entries = {
                {1, padded}, {2, target}, {3, before}, {4, target}, {5, after}, {6, padded}, {8, target}};
            for (const auto &[image, id] : entries) {
                store().MatchImageToItem(image, id);
                const bool own = id == target;
                // Foreign entries are always marked, so that they would win if they were
                // considered; an own entry is marked only when the case lists its number.
                if (!own || std::find(c.primaries.begin(), c.primaries.end(), image) != c.primaries.end())
                    store().SetMatchPrimary(store().GetMatches().back(), true);
            }
            EXPECT_EQ(numberOf(store().GetItemImage(target)), primaryFirst ? c.withFlagSet : c.withFlagClear);
        }
}

TEST_F(MatchQueries, AllImagesComeInNumberOrderAndOnlyFromTheTarget)
{
    makeJob(true);
    // The places are out of number order on purpose: the list must come back as 4, 9, 12, without
    // the entry that has no image.
    matchPlaces(2, {{9}, {4}, {0}, {12}, {40}});
    matchPlaces(4, {{5}});
    store().MatchImageToItem(7, CString(u"Ann-of-another-case"));
    // Number 40 names no image of the job: it has no id to list.
    EXPECT_EQ(store().GetItemImages(subject), (IdList{images[4], images[9], images[12]}));
    EXPECT_EQ(store().GetFamilyImages(family), IdList{images[5]});
    EXPECT_TRUE(store().GetFolderImages(folder).isEmpty());
    // The entries are counted with the two that the image list leaves out, 0 and 40: five entries,
    // three images.
    EXPECT_EQ(store().GetItemMatches(subject).size(), 5);
    EXPECT_TRUE(store().GetItemMatches(CString("nobody")).isEmpty());
}

TEST_F(MatchQueries, ClearingPrimaryMarksRaisesOnlyForMarkedEntries)
{
    makeJob(true);
    matchPlaces(1, {{2}, {3}});
    matchPlaces(2, {{4, true}, {5}});
    // Saving resets the modified state, so the IsModified checks below tell about the clearing
    // alone.
    ASSERT_TRUE(store().SaveJob());
    changed.names.clear();
    // The folder's two entries carry no mark, so the call must neither raise an event nor make the
    // job count as changed.
    store().ClearFolderPrimaryImages(folder);
    EXPECT_TRUE(changed.names.empty());
    EXPECT_FALSE(store().IsModified());
    store().ClearItemPrimaryImages(subject);
    // Image 5 had no mark to lose, hence no event for it.
    EXPECT_EQ(changed.names, Names{"Changed:4"});
    EXPECT_TRUE(store().IsModified());
    EXPECT_FALSE(store().GetItemImageInfo(subject).primaryFound);
}

TEST_F(MatchQueries, AnImageHasTheEntryOfItsNumberAndOnlyIndividualImagesHaveOne)
{
    makeJob(true);
    matchPlaces(2, {{1}, {2}});
    EXPECT_TRUE(store().IsImageMatched(images[1]));
    // Entries stand in the order of matching, so index 1 is the entry of image 2.
    EXPECT_EQ(store().GetImageMatchKey(images[2]), store().GetMatches()[1]);
    EXPECT_FALSE(store().IsImageMatched(images[3]));
    EXPECT_EQ(store().GetImageMatchKey(images[3]), CString());
    EXPECT_FALSE(store().IsImageMatched(CString("nobody")));
    // Group image 1 is not individual image 1: it has no entry, and its poses are its own.
    EXPECT_FALSE(store().IsImageMatched(groupImages[0]));
    // Both calls would hit the entry of individual image 1 if the store looked entries up by
    // number without regard to the kind.
    store().SetImagePose(groupImages[0], CString("Smile"));
    store().MakeImagePrimary(groupImages[0]);
    EXPECT_TRUE(store().GetImagePose(images[1]).empty());
    EXPECT_FALSE(store().IsMatchFlagged(store().GetMatches()[0]));
}

TEST_F(MatchQueries, APoseBelongsToOneImageOfATarget)
{
    makeJob(true);
    matchPlaces(2, {{1}, {2}, {3}});
    matchPlaces(4, {{4}});
    store().MatchImageToMiscellaneous(5, CString("row 1"));
    // Saved here so that IsModified after the steps can only come from the poses.
    ASSERT_TRUE(store().SaveJob());
    struct Step {
        const char *what;
        LONG image;
        const char *pose;
        Names events;
    };
    // The steps share one job and build on each other. After the second, image 1 holds "Smile" and
    // "Serious". The third takes "Smile" from image 1 and gives "smile" to image 2, so both
    // entries change, the loser first. The fourth finds the pose already on image 2 and changes
    // nothing, not even its spelling.
    const Step steps[] = {
        {"a pose is added", 1, "Smile", {"Changed:1"}},
        {"another pose joins it", 1, "Serious", {"Changed:1"}},
        {"the pose moves within the subject, found without case", 2, "smile", {"Changed:1", "Changed:2"}},
        {"the image that holds it keeps it", 2, "SMILE", {}},
        {"a family's image holds its own", 4, "Smile", {"Changed:4"}},
        {"a text target takes no pose", 5, "Smile", {}},
        {"an image without entry takes no pose", 6, "Smile", {}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        changed.names.clear();
        store().SetImagePose(images[size_t(step.image)], CString(step.pose));
        EXPECT_EQ(changed.names, step.events);
    }
    EXPECT_EQ(store().GetImagePose(images[1]), PoseSet{CString("Serious")});
    EXPECT_EQ(store().GetImagePose(images[2]), PoseSet{CString("smile")});
    EXPECT_TRUE(store().GetImagePose(images[6]).empty());
    // The poses of a target kind are gathered over its images: "Serious" from image 1 and "smile"
    // from image 2. The family's "Smile" is listed apart, since a pose is unique within one target
    // and not across the job.
    EXPECT_EQ(store().GetSubjectPoses(), (PoseSet{CString("Serious"), CString("smile")}));
    EXPECT_EQ(store().GetFamilyPoses(), PoseSet{CString("Smile")});
    EXPECT_TRUE(store().GetFolderPoses().empty());
    EXPECT_TRUE(store().IsModified());

    changed.names.clear();
    store().ClearImagePoses(images[1]);
    store().ClearImagePoses(images[6]);
    // Image 1 still had "Serious" to lose; image 6 has no entry, so clearing it raises nothing.
    EXPECT_EQ(changed.names, Names{"Changed:1"});
    EXPECT_EQ(store().GetSubjectPoses(), PoseSet{CString("smile")});
}

TEST_F(MatchQueries, MakingAnImagePrimaryClearsTheOthersOfItsTarget)
{
    makeJob(true);
    matchPlaces(2, {{1, true}, {2}, {3}});
    matchPlaces(4, {{4, true}});
    store().MatchImageToMiscellaneous(5, CString("row 1"));
    changed.names.clear();
    store().MakeImagePrimary(images[3]);
    // The old primary loses its mark before the new one gets it. Image 2 was not marked and raises
    // nothing.
    EXPECT_EQ(changed.names, (Names{"Changed:1", "Changed:3"}));
    EXPECT_EQ(store().GetItemImage(subject), images[3]);
    // The family's primary is untouched, because the clearing stays within the subject's entries.
    EXPECT_EQ(store().GetFamilyImage(family), images[4]);
    changed.names.clear();
    // Image 5 is matched to a text and image 6 to nothing; neither has a target with a main image,
    // so no mark is set.
    store().MakeImagePrimary(images[5]);
    store().MakeImagePrimary(images[6]);
    EXPECT_TRUE(changed.names.empty());
}

TEST_F(MatchQueries, SelectedSubjectsWithoutImage)
{
    makeJob(true);
    const CString ben = store().AddItem(folder, CString("Ben"), CDetailsValues());
    const CString cid = store().AddItem(folder, CString("Cid"), CDetailsValues());
    store().AddItemToFolder(subject, folder);
    // The subject gets an entry without image and one with image 3; a single image is enough to
    // keep it out of withoutImage.
    matchPlaces(2, {{0}, {3}});
    // Ben has an entry without image and Cid has no entry, so the first case covers both ways of
    // lacking an image.
    store().MatchToItem(CString(), ben);
    struct Case {
        const char *what;
        IdList includedFolders, includedSubjects, excludedSubjects;
        CIdSet selected, withoutImage;
    };
    const Case cases[] = {
        {"a folder: the subject with a matched image is left out", {folder}, {}, {}, {subject, ben, cid}, {ben, cid}},
        {"named subjects", {}, {subject, ben}, {}, {subject, ben}, {ben}},
        {"an excluded subject is in neither", {CString()}, {}, {cid}, {subject, ben}, {ben}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ItemSelection selection =
            store().SelectItems(c.includedFolders, {}, c.includedSubjects, c.excludedSubjects);
        EXPECT_EQ(selection.selected, c.selected);
        EXPECT_EQ(selection.withoutImage, c.withoutImage);
    }
}

} // namespace
