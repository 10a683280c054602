// The image copy of a merge between two job files: pictures stored in the file and kept as files
// (listed by olefile, read back by PIL), matching, backgrounds and masks, matches, corrections, the
// questions about missing picture files, and the colour profiles.
#include "document/merge/jobmerge.h"
#include "tests/document/mergeimages/mergetest.h"

#include "foundation/errors/myexception.h"
#include "tests/filestore/images/imagefacetstest.h"
#include "tests/filestore/imagestest.h"

#include <QFile>
#include <QTest>

namespace {

using gqvtest::MakePicture;
using gqvtest::SavePng;
using mergetest::u8;

// The two image kinds that the store calls of these tests take. Colour profile calls take the same
// values, and a saved job file lists the pictures under @Images-Individual and @Images-Group.
constexpr int kIndividual = -2;
constexpr int kGroup = -1;

// What a merge that matches nothing passes: keys kept.
MergeData plainRun()
{
    // The leading 0 is the argument that turns matching off; the matching test passes 1 there.
    // With 0, an image whose id or key already exists in the target is still added as a new image.
    return MergeData(0, 0, 1, MergeData::kEverything);
}

// A job file store that logs the correction setters the copy calls, with their values, and whose
// images come out of an insert carrying `carriedRotation`.
class RecordingStore : public CTheDocumentGQV {
public:
    using CTheDocumentGQV::CTheDocumentGQV;

    CString InsertImage(int kind, int position, const ImageSource &source, UINT32 flags,
                        const ImageAdjustments &adjustments) override
    {
        // Both calls name the base class, so neither the insert nor the rotation it plants reaches
        // the log. Only what the copy itself calls afterwards is in `calls`.
        const CString id = CTheDocumentGQV::InsertImage(kind, position, source, flags, adjustments);
        if (carriedRotation)
            CTheDocumentGQV::SetImageRotation(id, carriedRotation);
        return id;
    }
    void SetImageCropScale(const CString &id, const CImageCropScale &crop, const CString &viewSet) override
    {
        // The name is logged before the call is forwarded, so `calls` also shows the order in
        // which the copy applies its corrections, while the store still ends up with real values
        // to compare.
        calls.push_back("CropScale");
        CTheDocumentGQV::SetImageCropScale(id, crop, viewSet);
    }
    void SetImageViewCrop(const CString &id, const CString &viewSet, const CImageCropScale &crop) override
    {
        calls.push_back("ViewCrop");
        CTheDocumentGQV::SetImageViewCrop(id, viewSet, crop);
    }
    void SetImageColourCorrection(const CString &id, const ColourCorrection &steps) override
    {
        calls.push_back("ColourCorrection");
        CTheDocumentGQV::SetImageColourCorrection(id, steps);
    }
    void SetImageChromaKey(const CString &id, const ChromaKeyParameters &key) override
    {
        calls.push_back("ChromaKey");
        CTheDocumentGQV::SetImageChromaKey(id, key);
    }
    void SetImageRotation(const CString &id, int change) override
    {
        // The argument is a change and not a final value, so it is logged with its number: an
        // image that carries 100 and must end at 450 has to show "Rotation 350".
        calls.push_back("Rotation " + std::to_string(change));
        CTheDocumentGQV::SetImageRotation(id, change);
    }
    void SetImageMarks(const CString &id, const CImageMarks &marks) override
    {
        calls.push_back("Marks");
        CTheDocumentGQV::SetImageMarks(id, marks);
    }

    // Grows over the whole life of the store; a test that runs several cases clears it before each
    // copy.
    std::vector<std::string> calls;
    // Rotation that each inserted image already has when the copy gets its id back; 0 leaves the
    // insert as the base class does it.
    int carriedRotation = 0;
};

// Answers each box through the test's function, which may press keys first.
class AnsweringPrompter : public uitest::ScriptedPrompter {
public:
    int MessageBox(QWidget *parent, const CString &text, const CString &caption, UINT flags) override
    {
        // The base class records the box and its answer is dropped. As the recording comes first,
        // `answer` already sees the current box counted: `boxes.size()` is 1 during the first
        // question.
        uitest::ScriptedPrompter::MessageBox(parent, text, caption, flags);
        return answer(text);
    }
    // Must be set before the first box appears, since calling an empty std::function throws
    // std::bad_function_call.
    std::function<int(const CString &)> answer;
};

// Works on the source and target of TwoJobs, either of which a test can swap for a document over
// another store kind. Swapping discards the document made in SetUp, so it has to happen before
// images are added to it.
class ImageCopy : public mergetest::TwoJobs {
protected:
    // GoogleTest calls this once before the first test of a suite. MissingFiles inherits it, so
    // the registration runs again for that suite.
    static void SetUpTestSuite() { RegisterImagingClasses(); }

    // An image of the source with its picture stored in the file.
    CString addStored(int kind = kIndividual, int width = 12, int height = 8)
    {
        return from().InsertImage(kind, -1, ImageSource(MakePicture(width, height).get()));
    }
    // An image of the source kept as a PNG file in the temporary folder.
    CString addKept(const char *name, int width = 10, int height = 6)
    {
        ImageSource image;
        // The image gets both the path of the written file and an equal picture in memory. The
        // path, together with the last argument 1 of the insert, is what sets it apart from
        // addStored; the first test checks that its copy is again kept as a file.
        image.imageFile = CString(SavePng(MakePicture(width, height).get(), dir.filePath(QString::fromUtf8(name))));
        image.picture = MakePicture(width, height);
        return from().InsertImage(kIndividual, -1, image, 1);
    }
    // The picture as a PNG file of the temporary folder.
    QString png(const char *name, const IBitmapPtr &picture)
    {
        return SavePng(picture.get(), dir.filePath(QString::fromUtf8(name)));
    }
    // PIL finds the two PNG files equal pixel for pixel.
    void expectSamePixels(const QString &a, const QString &b)
    {
        // The script's output is not needed: RunFileStoreScript adds a test failure itself when
        // the script exits with anything but 0.
        mergetest::RunFileStoreScript("picturecheck.py", {QStringLiteral("turns"), a, b, QStringLiteral("0"),
                                                          QStringLiteral("0"), QStringLiteral("0")});
    }
    // A source document over a second kind of store (kind 1), so the copy rebuilds each image from its
    // final picture as it does between stores of different kinds.
    void useSourceOfAnotherKind()
    {
        m_registeredOther = true;
        // RegisterStoreKind hands back the registration it replaces, which TearDown needs to put
        // things right again. The flag set just before tells it that there is something to
        // restore.
        m_otherKind = CTheDocument::RegisterStoreKind(
            1, {[](CTheDocument *owner) { return std::make_unique<CTheDocumentGQV>(owner); }, [] { return true; }});
        // Built only after the registration, because the document gets its store from the factory
        // registered for its kind. The source of SetUp is destroyed by this assignment, together
        // with the images a test may have added to it.
        source = std::make_unique<CTheDocument>(1);
        ASSERT_TRUE(source->CreateJob(path("other.gqv"), 0, {}, false));
    }
    // A target document over a RecordingStore.
    RecordingStore &useRecordingTarget()
    {
        m_registeredRecording = true;
        // Kind 2 is also the kind TwoJobs uses for its source. That source already has its store
        // and is not affected, but a document of kind 2 created from here until TearDown gets a
        // RecordingStore.
        m_jobFile = CTheDocument::RegisterStoreKind(
            2, {[](CTheDocument *owner) { return std::make_unique<RecordingStore>(owner); }, {}});
        document = std::make_unique<CTheDocument>(2);
        // EXPECT and not ASSERT, because a fatal GoogleTest assertion returns without a value and
        // cannot be used in a function that returns a reference.
        EXPECT_TRUE(document->CreateJob(path("recorded.gqv"), 0, {}, false));
        // The cast holds only because the document was created two lines earlier by the factory
        // that makes a RecordingStore.
        return static_cast<RecordingStore &>(target());
    }
    void TearDown() override
    {
        // The source goes first, while its store kind is still the one it was made with. The
        // registrations outlive the test, so without restoring them later tests would get this
        // test's stores.
        TwoJobs::TearDown();
        if (m_registeredOther)
            CTheDocument::RegisterStoreKind(1, m_otherKind);
        if (m_registeredRecording)
            CTheDocument::RegisterStoreKind(2, m_jobFile);
    }

private:
    // Without these flags TearDown would register a default-constructed StoreKind over a kind the
    // test never touched.
    bool m_registeredOther = false;
    bool m_registeredRecording = false;
    CTheDocument::StoreKind m_otherKind;
    CTheDocument::StoreKind m_jobFile;
};

// Copies in both directions with matching off, then checks the result three ways: through the
// store, in the saved job file and by comparing pixels.
TEST_F(ImageCopy, ImagesTravelBetweenJobFilesWithTheirPicturesBothWays)
{
    const CString stored = addStored(kIndividual, 16, 10);
    const CString kept = addKept("kept.png");
    const CString group = addStored(kGroup, 8, 12);
    // The target's own image takes number 1, which is why the copy of the first source image is
    // expected at number 2 below.
    const CString targetOwn = target().InsertImage(kIndividual, -1, ImageSource(MakePicture(6, 6).get()));

    MergeData forth = plainRun();
    CopyImagesFrom(*document, *source, forth);
    // One entry for each source image, two individual and one group. The target then holds 1 + 2 =
    // 3 individual images.
    ASSERT_EQ(forth.images.size(), 3u);
    EXPECT_EQ(target().GetImages(kIndividual).size(), 3);
    EXPECT_EQ(target().GetImages(kGroup).size(), 1);
    EXPECT_TRUE(target().IsImageKeptAsFile(forth.images[kept]));
    EXPECT_EQ(target().GetImageNumber(forth.images[stored]), 2);
    EXPECT_EQ(target().GetImageKey(forth.images[stored]), from().GetImageKey(stored));

    // And back: the target's own image reaches the source.
    MergeData back = plainRun();
    CopyImagesFrom(*source, *document, back);
    // The source had 2 individual images and receives all 3 of the target. Two of those are copies
    // of its own images, but with matching off they come back as new ones.
    EXPECT_EQ(from().GetImages(kIndividual).size(), 2 + 3);
    EXPECT_TRUE(from().ImageExists(back.images[targetOwn]));

    // The script reads the file on disk, so the job has to be saved before its contents can be
    // listed.
    ASSERT_TRUE(document->SaveJob());
    const QJsonObject images = mergetest::JobFile("images", path("target.gqv"));
    const QJsonObject individual = images["@Images-Individual"].toObject()["images"].toObject();
    const QJsonObject groupImages = images["@Images-Group"].toObject()["images"].toObject();
    // A stored picture is found in the file under its image id with a minus sign in front. The
    // image kept as a file is not looked up here.
    for (const CString &id : {forth.images[stored], targetOwn})
        EXPECT_TRUE(individual.contains("-" + id.qstring())) << u8(id);
    EXPECT_TRUE(groupImages.contains("-" + forth.images[group].qstring()));

    for (const CString &id : {stored, kept, group}) {
        SCOPED_TRACE(u8(id));
        // Both file names are used again in each pass, so the comparison has to run before the
        // next image is written.
        const QString expected = png("source.png", from().GetImageFullPicture(id));
        const QString copied = png("copied.png", target().GetImageFullPicture(forth.images[id]));
        expectSamePixels(expected, copied);
    }
}

TEST_F(ImageCopy, AnImageFoundByMatchingIsRecordedAndLeftAsItIs)
{
    // The twin in the target has the source image's key in both cases; `sameId` gives it the same
    // id as well.
    struct Case {
        const char *what;
        bool sameId;
    };
    for (const Case c : {Case{"the same id", true}, Case{"the same key", false}}) {
        SCOPED_TRACE(c.what);
        const CString image = addStored();
        from().SetImageRotation(image, 450);
        // The twin differs from the source image in size (4 by 4 against 12 by 8) and has no
        // rotation, so anything copied onto it could be noticed.
        ImageSource twin(MakePicture(4, 4).get());
        twin.key = from().GetImageKey(image);
        if (c.sameId)
            twin.id = image;
        const CString found = target().InsertImage(kIndividual, -1, twin);
        const int count = target().GetImageCount(kIndividual);

        // The leading 1 turns matching on. The copy must then only note the found image in
        // `data.images`: the count stays the same and the rotation stays 0 although the source
        // image has 450.
        MergeData data(1, 0, 1, MergeData::kEverything);
        CopyImagesFrom(*document, *source, data);
        EXPECT_EQ(data.images[image], found);
        EXPECT_EQ(target().GetImageCount(kIndividual), count);
        EXPECT_EQ(target().GetImageRotation(found), 0);
        // Removed so that the next pass copies a single image again and is not affected by this
        // one.
        from().DeleteImage(image);
    }
}

TEST_F(ImageCopy, AJobMergedTwiceWithoutMatchingGetsNewImageIds)
{
    const CString image = addStored();
    MergeData first = plainRun(), second = plainRun();
    CopyImagesFrom(*document, *source, first);
    CopyImagesFrom(*document, *source, second);
    // The first copy can keep the source id because it is still free in the target. The second run
    // finds it taken and must give its image another one.
    EXPECT_EQ(first.images[image], image);
    EXPECT_NE(second.images[image], image);
    const IdList ids = target().GetImages(kIndividual);
    EXPECT_EQ(ids.size(), 2);
    // Putting both ids in a set shows that they differ: equal ids would collapse to a size of 1.
    EXPECT_EQ(QSet<QString>({ids[0].qstring(), ids[1].qstring()}).size(), 2);
}

TEST_F(ImageCopy, ImagesSharingABackgroundAndAMaskGiveOneOfEach)
{
    // Both source images refer to the same background and the same mask. The second image must
    // reuse what the first one brought along, found through `data.backgrounds` and `data.masks`,
    // or the target would end up with two of each.
    const CString background = from().AddBackground(MakePicture(20, 20).get(), CString("BG1"));
    const CString mask = from().AddMask(MakePicture(12, 8).get(), CString("M1"));
    std::vector<CString> images;
    for (int i = 0; i < 2; ++i) {
        images.push_back(addStored());
        from().SetImageBackground(images.back(), background);
        from().SetImageBackgroundOn(images.back(), true);
        from().SetImageMask(images.back(), mask);
        from().SetImageMaskOn(images.back(), true);
    }
    MergeData data = plainRun();
    CopyImagesFrom(*document, *source, data);

    ASSERT_EQ(target().GetBackgrounds().size(), 1u);
    ASSERT_EQ(target().GetMasks().size(), 1);
    const CString newBackground = data.backgrounds[background];
    const CString newMask = data.masks[mask];
    EXPECT_EQ(target().GetBackgroundCode(newBackground), CString("BG1"));
    EXPECT_EQ(target().GetMaskCode(newMask), CString("M1"));
    for (const CString &image : images) {
        const CString copy = data.images[image];
        EXPECT_EQ(target().GetImageBackground(copy), newBackground);
        EXPECT_TRUE(target().IsImageBackgroundOn(copy));
        EXPECT_EQ(target().GetImageMask(copy), newMask);
        EXPECT_TRUE(target().IsImageMaskOn(copy));
    }
}

TEST_F(ImageCopy, IndividualImagesTakeTheirMatchesAndGroupImagesNone)
{
    const CString folder = from().AddFolder(CString(), CString("Class"), CDetailsValues());
    const CString subject = from().AddItem(folder, CString("Ann"), CDetailsValues());
    const CString targetFolder = target().AddFolder(CString(), CString("Class"), CDetailsValues());
    const CString targetSubject = target().AddItem(targetFolder, CString("Ann"), CDetailsValues());
    const CString portrait = addStored();
    const CString group = addStored(kGroup);
    const CString stray = addStored();
    // This subject is deliberately not entered in `data.items` below, so the match of `stray`
    // points to something the run cannot translate.
    const CString uncopied = from().AddItem(folder, CString("Not copied"), CDetailsValues());
    from().MatchImageToItem(from().GetImageNumber(stray), uncopied);
    from().MatchImageToItem(from().GetImageNumber(portrait), subject);
    from().SetImagePose(portrait, CString("Smile"));
    from().SetMatchLocked(from().GetImageMatchKey(portrait), true);
    // Taken from the target before the copy, as the baseline for the count at the end.
    const IdList groupMatchesBefore = target().GetMatches();

    MergeData data = plainRun();
    // CopyImagesFrom only reads these maps. In a whole merge the folder and subject steps fill
    // them first; here the test does it by hand.
    data.items[subject] = targetSubject;
    data.folders[folder] = targetFolder;
    CopyImagesFrom(*document, *source, data);

    const CString copy = data.images[portrait];
    ASSERT_TRUE(target().IsImageMatched(copy));
    const CString entry = target().GetImageMatchKey(copy);
    EXPECT_EQ(target().GetMatchItem(entry), targetSubject);
    EXPECT_TRUE(target().IsMatchLocked(entry));
    EXPECT_EQ(target().GetImagePose(copy), (PoseSet{CString("Smile")}));
    EXPECT_FALSE(target().IsImageMatched(data.images[group]));
    // A subject the run did not copy leaves the image's entry unmatched.
    ASSERT_TRUE(target().IsImageMatched(data.images[stray]));
    // The two questions differ: IsImageMatched asks whether the image has a match entry, IsMatched
    // whether that entry has a subject. The stray image has an entry without a subject.
    EXPECT_FALSE(target().IsMatched(target().GetImageMatchKey(data.images[stray])));
    // Two more entries: one for the portrait and one for the stray image. The group image adds
    // none.
    EXPECT_EQ(target().GetMatches().size(), groupMatchesBefore.size() + 2);
}

TEST_F(ImageCopy, CorrectionsAreCopiedOnlyWhenNotDefault)
{
    // The target has to record and the source has to be of another kind. Images are then rebuilt
    // from their final pictures, and the corrections arrive through the setters that
    // RecordingStore logs.
    RecordingStore &recording = useRecordingTarget();
    useSourceOfAnotherKind();
    const CString viewSet = from().AddImageViewSet(CString("Square"));
    // `set` changes the source image, `carried` is the rotation the new target image already has,
    // and `calls` is the exact list of setter calls expected, in order.
    struct Case {
        const char *what;
        std::function<void(const CString &)> set;
        int carried;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"all default", [](const CString &) {}, 0, {}},
        {"rotation 450 over 100 adds 350",
         [&](const CString &id) { from().SetImageRotation(id, 450); },
         100,
         {"Rotation 350"}},
        {"every correction",
         [&](const CString &id) {
             from().SetImageCropScale(id, MakeCropScale(0.1, 0, 1.2));
             from().SetImageViewCrop(id, viewSet, MakeCropScale(0, 0.2, 1));
             ColourCorrection colour;
             colour.Contrast = 5;
             from().SetImageColourCorrection(id, colour);
             from().SetImageMarks(id, CImageMarks{0.25, std::nullopt, std::nullopt});
         },
         0,
         {"CropScale", "ColourCorrection", "ViewCrop", "Marks"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const CString image = addStored();
        c.set(image);
        // Set before the copy because InsertImage reads it. Clearing the log next to it keeps the
        // calls of the previous case out of this comparison.
        recording.carriedRotation = c.carried;
        recording.calls.clear();
        MergeData data = plainRun();
        CopyImagesFrom(*document, *source, data);
        EXPECT_EQ(recording.calls, c.calls);
        const CString copy = data.images[image];
        // Checks the result and not just the call: in the second case 100 carried plus 350 added
        // gives the source's 450.
        EXPECT_EQ(target().GetImageRotation(copy), from().GetImageRotation(image));
        // The view set has its own id in the target, so the copy's crop is looked up through
        // `data.imageViewSets`.
        EXPECT_EQ(target().GetImageViewCrop(copy, data.imageViewSets[viewSet]).y,
                  from().GetImageViewCrop(image, viewSet).y);
        // With the image left in the source, the next case would copy it too and log its calls as
        // well.
        from().DeleteImage(image);
    }
}

// The image events a merge raises around its image copy, by name.
class ImageBracket : public EventSink {
public:
    int OnEvent(EventSource *, Event &e) override
    {
        // The first type that fits gives the name, and events of other types are passed over
        // without a trace. The lists compared below therefore hold only these six kinds.
        if (dynamic_cast<ImageMultipleBeginEvent *>(&e))
            names.push_back("ImageBegin");
        else if (dynamic_cast<MatchMultipleBeginEvent *>(&e))
            names.push_back("MatchBegin");
        else if (dynamic_cast<ImageImportStartEvent *>(&e))
            names.push_back("ImportStart");
        else if (auto *stop = dynamic_cast<ImageImportStopEvent *>(&e))
            names.push_back("ImportStop:" + std::to_string(stop->finished));
        else if (dynamic_cast<MatchMultipleEndEvent *>(&e))
            names.push_back("MatchEnd");
        else if (dynamic_cast<ImageMultipleEndEvent *>(&e))
            names.push_back("ImageEnd");
        return 0;
    }
    // Names in the order of arrival; the stop event also carries its `finished` value, so
    // "ImportStop:1" and "ImportStop:0" are told apart.
    std::vector<std::string> names;
};

TEST_F(ImageCopy, AMergedJobsGroupPageAndMatchNameTheCopiedImagesOnceMergedTwice)
{
    const CString folder = from().AddFolder(CString(), CString("Class 1"), CDetailsValues());
    const CString subject = from().AddItem(folder, CString("Ann"), CDetailsValues());
    const CString portrait = addStored();
    from().MatchImageToItem(from().GetImageNumber(portrait), subject);
    const CString group = addStored(kGroup);
    CGroupImages pageImages;
    // The group page names the image by its source id and the subject by its source key, so both
    // have to be translated for the checks below to hold.
    pageImages.Insert(0, {group, CString("Class"), CString()});
    CGroupNames rows;
    rows.AddRow(CString("Front"), 0);
    rows.AddPosition(
        0, CGroupNames::POSITION{CGroupNames::POSITION::TypeSubject, CString(), subject, CString(), CString()});
    const CString page =
        from().CreateGroupPage(folder, {CString("Class 1"), CString()}, CGroupVersions(), CGroupCopies(), pageImages);
    from().SetGroupPageRow(page, rows);
    ImageBracket bracket;
    document->Attach(&bracket);

    // The first run creates everything, the second has to find it all again. The same counts of 1
    // are therefore expected after both runs.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        MergeJobFrom(*document, *source, false, true, false, false);
        ASSERT_EQ(target().GetFolders().size(), 1);
        ASSERT_EQ(target().GetItems().size(), 1);
        const CString copiedSubject = target().GetItems()[0];
        ASSERT_EQ(target().GetImages(kIndividual).size(), 1);
        ASSERT_EQ(target().GetImages(kGroup).size(), 1);
        EXPECT_EQ(target().GetItemImages(copiedSubject), IdList{target().GetImages(kIndividual)[0]});
        const CString copiedPage = target().GetFolderGroupPage(target().GetFolders()[0]);
        const CGroupImages images = target().GetGroupPageImages(copiedPage);
        ASSERT_EQ(images.GetCount(), 1);
        EXPECT_EQ(images[0].ImageID, target().GetImages(kGroup)[0]);
        EXPECT_EQ(target().GetGroupPageNames(copiedPage).GetPosition(0, 0).SubjectKey, copiedSubject);
    }
    // The brackets nest: matches outside, images inside them, the import innermost. The second run
    // raises the full set again although it adds no image, which gives 12 names in total.
    const std::vector<std::string> once = {"MatchBegin",   "ImageBegin", "ImportStart",
                                           "ImportStop:1", "ImageEnd",   "MatchEnd"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(bracket.names, twice);
    // The sink is a local variable and the document outlives it, so it must be detached before the
    // test returns.
    document->Detach(&bracket);
}

TEST_F(ImageCopy, ANewJobFromAFileRaisesTheImageBracketsAsAMergeDoes)
{
    const CString folder = from().AddFolder(CString(), CString("Class 1"), CDetailsValues());
    const CString subject = from().AddItem(folder, CString("Ann"), CDetailsValues());
    from().MatchImageToItem(from().GetImageNumber(addStored()), subject);
    ASSERT_TRUE(source->SaveJob());
    // The new job is made from the file's path, so the source is first saved and then closed.
    ASSERT_TRUE(source->CloseJob());
    ImageBracket bracket;
    document->Attach(&bracket);
    ASSERT_TRUE(document->NewJobFromJobFile(path("source.gqv"), true));
    ASSERT_EQ(target().GetImages(kIndividual).size(), 1);
    EXPECT_EQ(bracket.names, (std::vector<std::string>{"MatchBegin", "ImageBegin", "ImportStart", "ImportStop:1",
                                                       "ImageEnd", "MatchEnd"}));
    document->Detach(&bracket);
}

TEST_F(ImageCopy, AChromaKeyIsCopiedWithoutAnUndoStep)
{
    const CString image = addStored();
    ChromaKeyParameters key = from().GetImageChromaKey(image);
    key.IsOn = 1;
    from().SetImageChromaKey(image, key);
    MergeData data = plainRun();
    CopyImagesFrom(*document, *source, data);
    // Ends a step that may still be open, so that CanUndo answers for everything the copy did.
    document->CloseUndoStep();
    EXPECT_FALSE(document->CanUndo());
    EXPECT_TRUE(target().GetImageChromaKey(data.images[image]).IsOn);
}

// Three images kept as files in a source of another kind, whose pictures the copy has to read from
// disk. They are copied in the order a, b, c, which the expected counts and box numbers rely on.
class MissingFiles : public ImageCopy {
protected:
    void SetUp() override
    {
        ImageCopy::SetUp();
        // Has to come before the images are added, since it replaces the source document.
        useSourceOfAnotherKind();
        for (const char *name : {"a.png", "b.png", "c.png"})
            images.push_back(addKept(name));
    }
    void removeFile(const char *name) { ASSERT_TRUE(QFile::remove(dir.filePath(QString::fromUtf8(name)))); }

    AnsweringPrompter answering;
    std::vector<CString> images;
};

TEST_F(MissingFiles, IgnoreWithShiftHeldSkipsTheRestWithoutAsking)
{
    removeFile("a.png");
    removeFile("c.png");
    QWidget focus;
    answering.answer = [&](const CString &) {
        // Shift goes down while the box is being answered, since the copy has to see it held
        // together with the Ignore answer.
        QTest::keyPress(&focus, Qt::Key_Shift, Qt::ShiftModifier);
        return IDIGNORE;
    };
    MergeData data = plainRun();
    CopyImagesFrom(*document, *source, data);
    // Released again so that the key does not stay down for the tests that follow.
    QTest::keyRelease(&focus, Qt::Key_Shift);

    // Only the missing a.png is asked about. The missing c.png is skipped in silence, while b.png
    // is still there and is copied as the first image of the target.
    ASSERT_EQ(answering.boxes.size(), 1u);
    EXPECT_EQ(answering.boxes[0].text, CString("Cannot find bitmap image file ") + from().GetImageFile(images[0]));
    EXPECT_EQ(answering.boxes[0].flags, MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION);
    EXPECT_FALSE(data.images.count(images[0]));
    EXPECT_FALSE(data.images.count(images[2]));
    ASSERT_EQ(target().GetImages(kIndividual).size(), 1);
    EXPECT_EQ(target().GetImageNumber(data.images[images[1]]), 1);
}

TEST_F(MissingFiles, IgnoreWithoutShiftAsksAgainAndRetryReadsTheFileAgain)
{
    removeFile("a.png");
    removeFile("b.png");
    answering.answer = [&](const CString &text) {
        // Box 1 asks about a.png and is ignored. Box 2 asks about b.png, which is written again
        // before Retry. Abort is the answer to any further box, so an unexpected question ends the
        // copy with an exception and does not loop.
        if (answering.boxes.size() == 1)
            return IDIGNORE;
        if (text.Find(u"b.png") >= 0 && answering.boxes.size() == 2) {
            SavePng(MakePicture(10, 6).get(), dir.filePath(QStringLiteral("b.png")));
            return IDRETRY;
        }
        return IDABORT;
    };
    MergeData data = plainRun();
    CopyImagesFrom(*document, *source, data);
    EXPECT_EQ(answering.boxes.size(), 2u);
    EXPECT_FALSE(data.images.count(images[0]));
    // b.png after the retry and c.png, which was never missing.
    EXPECT_EQ(target().GetImages(kIndividual).size(), 2);
}

TEST_F(MissingFiles, AbortEndsTheCopyAndKeepsTheImagesBefore)
{
    removeFile("b.png");
    answering.answer = [](const CString &) { return IDABORT; };
    MergeData data = plainRun();
    try {
        CopyImagesFrom(*document, *source, data);
        FAIL() << "the copy went on";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_ABORT);
    }
    // Only a.png comes before the missing file. `data` is filled as the copy goes along, so its
    // entry for that image is usable even though the copy ended with an exception.
    EXPECT_EQ(target().GetImages(kIndividual).size(), 1);
    EXPECT_TRUE(target().ImageExists(data.images[images[0]]));
}

TEST_F(ImageCopy, ColourProfilesCopyEmbeddedBytesAndIdentifiers)
{
    const QString srgb = QStringLiteral("/usr/share/color/icc/sRGB.icc");
    ASSERT_TRUE(source->SetColorProfile(CString(srgb), kIndividual));
    ASSERT_TRUE(source->SetColorSpaceKind(3, kGroup));
    _CopyColorProfiles(*document, *source);
    // This -2 is what the document answers for an embedded profile; that kIndividual has the same
    // value is a coincidence. The group images were given an identifier, and that number comes
    // back unchanged.
    EXPECT_EQ(document->GetColorProfile(kIndividual), -2);
    EXPECT_EQ(document->GetColorProfile(kGroup), 3);

    ASSERT_TRUE(document->SaveJob());
    const QJsonObject icm = mergetest::JobFile("sales", path("target.gqv"))["icm"].toObject();
    QFile profile(srgb);
    ASSERT_TRUE(profile.open(QIODevice::ReadOnly));
    // QByteArray::toHex writes lower-case digits, so the script has to give the profile in the
    // same form for the strings to be equal.
    EXPECT_EQ(icm["@Images-Individual/@ICM"].toObject()["profile"].toString().toLatin1(), profile.readAll().toHex());
}

} // namespace
