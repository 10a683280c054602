// The numbering of the job file store's images: inserting, storing at a number, deleting one or
// several, duplicating, importing, and the events each raises, with and without kept numbers.
#include "tests/filestore/imagestest.h"

#include "document/importexport/importplacement.h"
#include "teststore.h"

namespace {

using namespace gqvtest;
using Names = std::vector<std::string>;

// The images import's placement values, as a test sets them: no follow switch and no position to
// start with, the values before put back at the end.
class ImportState {
public:
    // The current values are copied into m_previous before the body overwrites them; the
    // destructor needs that copy to undo whatever a test or the store set.
    ImportState() : m_previous(GetImportPlacement()) { GetImportPlacement() = {ImportPlacement::ToEnd, false, -1}; }
    ~ImportState() { GetImportPlacement() = m_previous; }
    // A copy would put the previous values back a second time, at the end of its own life, so
    // copying is ruled out.
    ImportState(const ImportState &) = delete;
    ImportState &operator=(const ImportState &) = delete;

    // These are references into the shared placement object, not copies. What a test assigns is
    // what the store reads, and a position the store lowers shows up here at once.
    bool &follow = GetImportPlacement().ImportFollowImages;
    int &position = GetImportPlacement().ImportInsertIndex;

private:
    ImportPlacement m_previous;
};

class ImageNumbers : public ImagesTest {
protected:
    // The table test also calls this directly for every new job, so it must refill the three ids
    // and drop the events that adding raised. The import member is not reset here; it is set once,
    // when the fixture is built.
    void SetUp() override
    {
        a = add("A");
        b = add("B");
        c = add("C");
        imageEvents.names.clear();
    }
    CString a, b, c;
    ImportState import;
};

TEST_F(ImageNumbers, EachOperationNumbersTheImagesAndRaisesItsEvents)
{
    // Numbers are written as label:number and events in the exact order raised. An image the test
    // gave no label shows as "new".
    struct Case {
        const char *what;
        bool keepNumbers;
        std::function<void()> run;
        Names numbers;
        Names events;
    };
    // The lambdas capture this and read b when they run, so they use the ids SetUp assigned for
    // the row's own job. Indexes count from 0 and numbers from 1: InsertImage at 0 gives number 1
    // and UpdateImage at 2 replaces C:3, while StoreImageAt takes a number, so 2 replaces B:2.
    // Inserting raises no Changed event for the images it moves up; deleting raises one for those
    // it moves down.
    const Case cases[] = {
        {"insert at 0",
         false,
         [this] { store().InsertImage(-2, 0, ImageSource(MakePicture(4, 4).get())); },
         {"new:1", "A:2", "B:3", "C:4"},
         {"Added:new:1"}},
        {"insert at the end",
         false,
         [this] { store().InsertImage(-2, -1, ImageSource()); },
         {"A:1", "B:2", "C:3", "new:4"},
         {"Added:new:4"}},
        {"delete the second",
         false,
         [this] { store().DeleteImage(b); },
         {"A:1", "C:2"},
         {"Removing:B:2", "Removed:B:2", "Changed:C:2"}},
        {"delete the second, numbers kept",
         true,
         [this] { store().DeleteImage(b); },
         {"A:1", "C:3"},
         {"Removing:B:2", "Removed:B:2"}},
        {"delete two",
         false,
         [this] {
             // C is still reported as number 3 after A has gone, because renumbering waits until
             // both are removed. B then changes once, from 2 to 1.
             store().DeleteImages({a, c});
         },
         {"B:1"},
         {"Removing:A:1", "Removed:A:1", "Removing:C:3", "Removed:C:3", "Changed:B:1"}},
        {"store at a free number",
         false,
         [this] { store().StoreImageAt(-2, 9, ImageSource(MakePicture(4, 4).get()), 0, {}); },
         {"A:1", "B:2", "C:3", "new:9"},
         {"Added:new:9"}},
        {"store at a held number",
         false,
         [this] { store().StoreImageAt(-2, 2, ImageSource(MakePicture(4, 4).get()), 0, {}); },
         {"A:1", "B:2", "C:3"},
         {"Replaced:B:2"}},
        {"update by index",
         false,
         [this] { store().UpdateImage(-2, 2, ImageSource(MakePicture(4, 4).get()), 0, {}); },
         {"A:1", "B:2", "C:3"},
         {"Replaced:C:3"}},
        {"duplicate the second",
         false,
         [this] { store().DuplicateImage(b, false); },
         {"A:1", "B:2", "new:3", "C:4"},
         {"ImportStart", "Added:new:3", "SetCropScale:new", "SetColourCorrection:new", "SetChromaKey:new",
          "SetRotation:new", "ImportStop:1"}},
    };
    int round = 0;
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        // Each row starts from a new job holding A, B, C numbered 1, 2, 3.
        if (round++ > 0) {
            // The first row uses the fixture's job. Later rows close the current one and create a
            // file of their own; round is already raised here, so the second row gets
            // numbers2.gqv.
            ASSERT_TRUE(store().CloseJob());
            ASSERT_TRUE(store().CreateJob(path(("numbers" + std::to_string(round) + ".gqv").c_str()), 0, {}, false));
            SetUp();
        }
        // Set for every row, so that a row does not depend on the flag left by the one before.
        logging().keepNumbers = row.keepNumbers;
        row.run();
        EXPECT_EQ(numbers(), row.numbers);
        EXPECT_EQ(imageEvents.names, row.events);
        EXPECT_TRUE(store().IsModified());
    }
}

TEST_F(ImageNumbers, GroupImagesAreRenumberedWhateverTheFlag)
{
    logging().keepNumbers = true;
    const CString g1 = add("G1", -1);
    add("G2", -1);
    // With the flag on, list -2 would keep its gap, as the table shows. List -1 closes it all the
    // same: G2 moves from 2 to 1 and is announced.
    store().DeleteImage(g1);
    EXPECT_EQ(numbers(-1), (Names{"G2:1"}));
    EXPECT_EQ(imageEvents.names.back(), "Changed:G2:1");
}

TEST_F(ImageNumbers, DuplicatesWithKeptNumbersGoAfterTheLast)
{
    logging().keepNumbers = true;
    store().DeleteImage(b);
    // After B is deleted the numbers are 1 and 3, and this adds 7. The duplicate of A must then
    // get 7 + 1 = 8, neither the free 2 nor the place behind A.
    const CString seven = store().StoreImageAt(-2, 7, ImageSource(MakePicture(4, 4).get()), 0, {});
    imageEvents.labels[seven] = "G";
    imageEvents.names.clear();
    store().DuplicateImage(a, false);
    EXPECT_EQ(numbers(), (Names{"A:1", "C:3", "G:7", "new:8"}));
    // Event 0 is ImportStart, so the added image is looked for at 1.
    EXPECT_EQ(imageEvents.names[1], "Added:new:8");
}

TEST_F(ImageNumbers, DuplicatingCopiesMaskBackgroundAndDetailsThroughTheSetters)
{
    // The flags are written straight into the record, which raises no event, so the list below
    // holds only what duplicating raises.
    store().GetImagesList(-2).GetImage(b).flags |= CImageRecord::FlagMaskOn | CImageRecord::FlagBackgroundOn;
    const CString copy = store().DuplicateImage(b, true);
    // Six events are new against the duplicate row of the table: details, extras, and a value
    // followed by its switch for both mask and background. The copy is filled between ImportStart
    // and ImportStop.
    EXPECT_EQ(imageEvents.names,
              (Names{"ImportStart", "Added:new:3", "SetDetails:new", "SetExtras:new", "SetCropScale:new",
                     "SetColourCorrection:new", "SetChromaKey:new", "SetRotation:new", "SetMask=M1:new",
                     "SetMaskOn:new", "SetBackground=B1:new", "SetBackgroundOn:new", "ImportStop:1"}));
    EXPECT_EQ(store().GetImagesList(-2).GetImage(copy).flags & 0x0008, 0x0008u);
}

TEST_F(ImageNumbers, AnImageWithoutPictureIsNotDuplicated)
{
    const CString none = add("N", -2, false);
    imageEvents.names.clear();
    // The refusal is an empty id, not an exception, and it comes before ImportStart. The four
    // images left are A, B, C and N.
    EXPECT_EQ(store().DuplicateImage(none, false), CString());
    EXPECT_TRUE(imageEvents.names.empty());
    EXPECT_EQ(numbers().size(), 4u);
}

TEST_F(ImageNumbers, DeletingBeforeTheImportPositionLowersIt)
{
    import.position = 2; // the next import goes after B
    // C sits at index 2, which is not before position 2, so the position stays. A at index 0 is
    // before it and lowers it to 1, which is again the place just after B.
    store().DeleteImage(c);
    EXPECT_EQ(import.position, 2);
    store().DeleteImage(a);
    EXPECT_EQ(import.position, 1);
    logging().keepNumbers = true;
    store().DeleteImage(b);
    EXPECT_EQ(import.position, 1); // kept numbers: nothing moved
}

TEST_F(ImageNumbers, DeletingSeveralLowersThePositionByThoseBeforeIt)
{
    add("D");
    import.position = 3;
    // Position 3 lies between C and D. Both deleted images are before it, so it drops by two to 1,
    // still between B and D.
    store().DeleteImages({a, c});
    EXPECT_EQ(import.position, 1);
    EXPECT_EQ(numbers(), (Names{"B:1", "D:2"}));
}

TEST_F(ImageNumbers, AddedImagesCarryTheFollowSwitch)
{
    import.follow = true;
    // The switch is read from the shared placement and appears as a suffix of the event. Other
    // tests see no suffix because ImportState starts with it off.
    store().InsertImage(-2, 1, ImageSource());
    EXPECT_EQ(imageEvents.names, Names{"Added:new:2:follow"});
}

TEST_F(ImageNumbers, AnUnknownIdStopsDeletingWithoutRenumbering)
{
    // The ids are handled in turn: A is gone before the unknown id throws, and C is not reached.
    // Nothing is rolled back and the renumbering at the end is skipped, so B and C keep 2 and 3.
    EXPECT_THROW(store().DeleteImages({a, CString("nosuchimage"), c}), CMyException);
    EXPECT_EQ(numbers(), (Names{"B:2", "C:3"}));
    EXPECT_EQ(imageEvents.names, (Names{"Removing:A:1", "Removed:A:1"}));
}

TEST_F(ImageNumbers, ImportingFromAnotherJobFileCopiesTheImageWithItsPictures)
{
    ASSERT_TRUE(store().SaveJob());
    CTheDocument other(2);
    ASSERT_TRUE(other.CreateJob(path("other.gqv"), 0, {}, false));
    const CString x = other.InsertImage(-2, -1, ImageSource(MakePicture(40, 30).get()));
    imageEvents.labels[x] = "X";
    // Noted before the import, because the copy keeps the image's id but must get a different key
    // in this job.
    const CString oldKey = static_cast<CTheDocumentGQV &>(*other.GetImplementation()).GetImagesList(-2).GetImage(x).key;

    // Index 1 puts X at number 2 and moves B and C up. The id returned equals the source's id,
    // which is why the label set above also fits the copy.
    EXPECT_EQ(store().ImportImage(1, other.GetImplementation().data(), x, true), x);
    EXPECT_EQ(numbers(), (Names{"A:1", "X:2", "B:3", "C:4"}));
    EXPECT_EQ(imageEvents.names, Names{"Added:X:2"});
    EXPECT_NE(store().GetImagesList(-2).GetImage(x).key, oldKey);
    LONG width = 0;
    ASSERT_EQ(store().LoadImagePicture(x, true)->GetWidth(&width), S_OK);
    EXPECT_EQ(width, 40);

    // An id this job holds already is refused, in the list of the copy or another, and nothing of
    // the job changes.
    const CString own = store().InsertImage(-1, -1, ImageSource(MakePicture(60, 50).get()));
    // The other job gets an image with the id of one held here in list -1. Its picture is 20 wide
    // against 60, so an overwritten picture would show in the width.
    ImageSource sameId(MakePicture(20, 10).get());
    sameId.id = own;
    ASSERT_EQ(other.InsertImage(-2, -1, sameId), own);
    imageEvents.names.clear();
    const struct {
        const char *what;
        CString id;
        LONG width;
    } refused[] = {{"an id of the same list", x, 40}, {"an id of another list", own, 60}};
    for (const auto &r : refused) {
        SCOPED_TRACE(r.what);
        // Both imports must throw whichever list holds the id, and the picture already here must
        // still load at its old width.
        EXPECT_THROW(store().ImportImage(-1, other.GetImplementation().data(), r.id, false), CMyException);
        ASSERT_EQ(store().LoadImagePicture(r.id, true)->GetWidth(&width), S_OK);
        EXPECT_EQ(width, r.width);
    }
    EXPECT_EQ(numbers(), (Names{"A:1", "X:2", "B:3", "C:4"}));
    EXPECT_TRUE(imageEvents.names.empty());
}

// A database job's store as the copies see it: one individual image with a picture and a turn.
class ForeignStore : public TestStoreBase {
public:
    // These overrides give the copy its inputs: the kind of image, a picture of 200 x 100 and one
    // quarter turn. The rest comes from TestStoreBase.
    int GetImageType(const CString &) override { return kIndividualImages; }
    IBitmapPtr GetImageFullPicture(const CString &) override { return MakePicture(200, 100); }
    ImageAdjustments GetImageAdjustments(const CString &) override
    {
        ImageAdjustments adjustments;
        adjustments.Orientation = 1;
        return adjustments;
    }
};

TEST_F(ImageNumbers, FromAStoreOfAnotherKindOnlyADraftIsCopiedAndNothingImported)
{
    ForeignStore foreign;
    // Importing from a store that is not a job file gives an empty id and no event.
    // CopyImageFromStore below does accept such a store.
    EXPECT_EQ(store().ImportImage(-1, &foreign, CString("F1"), false), CString());
    EXPECT_TRUE(imageEvents.names.empty());

    // Saving clears the modified flag the three added images left, so the later check shows that
    // the copy itself does not set it.
    ASSERT_TRUE(store().SaveJob());
    CImageRecord record;
    record.id = CString("F1");
    record.number = 5;
    record.flags = 0x8000;
    record.file = CString("/shoot/F1.JPG");
    imageEvents.labels[record.id] = "F";
    // The caller's record decides id and number: F becomes 5 and the gap at 4 stays.
    EXPECT_EQ(store().CopyImageFromStore(&foreign, record), CString("F1"));
    EXPECT_EQ(numbers(), (Names{"A:1", "B:2", "C:3", "F:5"}));
    EXPECT_EQ(imageEvents.names, Names{"Added:F:5"});
    EXPECT_FALSE(store().IsModified()); // the caller's to say
    ASSERT_TRUE(store().SaveJob());

    // The tool reads the saved file on its own, so the job must be saved first for the copy to be
    // found there.
    const QJsonObject images =
        QJsonDocument::fromJson(RunJobFileTool({QStringLiteral("images"), path("images.gqv").qstring()})).object();
    const QJsonObject streams = images["@Images-Individual"]["images"]["-F1"].toObject();
    // The whole key list is compared, so a stored full picture beside the draft would fail here.
    EXPECT_EQ(streams.keys(), QStringList{"@Bitmap-Draft"});
    // The saved list holds the copy too.
    EXPECT_EQ(images["@Images-Individual"]["list"]["count"].toInt(), 4);
    // Reduced to the draft budget (141 x 70), then turned a quarter.
    LONG width = 0, height = 0;
    const IBitmapPtr draft = store().LoadImagePicture(CString("F1"), false);
    draft->GetWidth(&width);
    draft->GetHeight(&height);
    // The turn swaps the sides, so 141 x 70 must be read back as 70 x 141.
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(LONG(70), LONG(141)));
}

TEST_F(ImageNumbers, FromAnotherJobFileTheRecordComesAsItIsWithItsStorage)
{
    CTheDocument other(2);
    ASSERT_TRUE(other.CreateJob(path("other.gqv"), 0, {}, false));
    const CString x = other.InsertImage(-2, -1, ImageSource(MakePicture(40, 30).get()));
    // The record is held by value, so giving it number 7 leaves the other job's image as it was.
    CImageRecord record = static_cast<CTheDocumentGQV &>(*other.GetImplementation()).GetImagesList(-2).GetImage(x);
    record.number = 7;
    imageEvents.labels[x] = "X";
    EXPECT_EQ(store().CopyImageFromStore(other.GetImplementation().data(), record), x);
    EXPECT_EQ(numbers(), (Names{"A:1", "B:2", "C:3", "X:7"}));
    LONG width = 0;
    // Between job files the full picture comes along and loads at 40 wide, where a store of
    // another kind yields a draft only.
    ASSERT_EQ(store().LoadImagePicture(x, true)->GetWidth(&width), S_OK);
    EXPECT_EQ(width, 40);

    // Saved and opened again, the job holds the copy with its number and picture.
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().CloseJob());
    ASSERT_TRUE(store().OpenJob(path("images.gqv"), 0));
    // Labels are looked up by id, so finding X:7 after reopening shows that the id was saved as
    // well as the number.
    EXPECT_EQ(numbers(), (Names{"A:1", "B:2", "C:3", "X:7"}));
    ASSERT_EQ(store().LoadImagePicture(x, true)->GetWidth(&width), S_OK);
    EXPECT_EQ(width, 40);
}

} // namespace
