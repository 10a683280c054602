// The simple facets of images in the job file store: status flags raising only on change, GIDs
// against Python's hashlib and base64, keys and files with the look-ups following them, view sets
// by name without case, mask and background keys, details; every facet surviving a save and reopen,
// with "@ImageViews" read back by olefile and the Python decoder.
#include "tests/filestore/images/imagefacetstest.h"

#include "model/details/detailsvalues.h"

namespace {

using namespace gqvtest;

using Names = std::vector<std::string>;

class ImageFields : public ImageFacetsTest {};

TEST_F(ImageFields, FlagSettersRaiseOnlyOnChange)
{
    const CString a = add("A");
    struct Case {
        const char *what;
        std::function<void()> set;
        std::function<bool()> get;
        const char *event;
    } cases[] = {
        {"off", [&] { store().SetImageOff(a, true); }, [&] { return store().IsImageOff(a); }, "Status:A:1"},
        {"tagged", [&] { store().SetImageTagged(a, true); }, [&] { return store().IsImageTagged(a); }, "Status:A:1"},
        {"in lab", [&] { store().SetImageInLab(a, true); }, [&] { return store().IsImageInLab(a); }, "Status:A:1"},
        {"preference 2", [&] { store().SetImagePreference2(a); }, [&] { return store().IsImagePreference2(a); },
         "Status:A:1"},
        {"mask on", [&] { store().SetImageMaskOn(a, true); }, [&] { return store().IsImageMaskOn(a); }, "Changed:A:1"},
        {"background on", [&] { store().SetImageBackgroundOn(a, true); },
         [&] { return store().IsImageBackgroundOn(a); }, "Changed:A:1"},
    };
    // All rows use one image and leave their flag set, so the check for false at the start of a
    // row also shows that no earlier setter touched this flag.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        settle();
        EXPECT_FALSE(c.get());
        c.set();
        EXPECT_TRUE(c.get());
        EXPECT_EQ(facetEvents.names, (Names{c.event}));
        EXPECT_TRUE(store().IsModified());
        // Clears the events and the modified flag, so that the repeated call is judged alone:
        // setting a flag to the value it has must not make the job ask to be saved.
        settle();
        c.set();
        EXPECT_TRUE(facetEvents.names.empty());
        EXPECT_FALSE(store().IsModified());
    }
    settle();
    store().SetImageOff(a, false);
    EXPECT_FALSE(store().IsImageOff(a));
    EXPECT_EQ(facetEvents.names, (Names{"Status:A:1"}));
}

// The four preferences are the values of one two-bit field, so setting one replaces the other.
TEST_F(ImageFields, EachPreferenceTestsOneValue)
{
    const CString a = add("A");
    store().SetImagePreference2(a);
    EXPECT_FALSE(store().IsImagePreference0(a));
    EXPECT_FALSE(store().IsImagePreference1(a));
    EXPECT_TRUE(store().IsImagePreference2(a));
    EXPECT_FALSE(store().IsImagePreference3(a));
    store().SetImagePreference1(a);
    EXPECT_TRUE(store().IsImagePreference1(a));
    EXPECT_FALSE(store().IsImagePreference2(a));
    store().SetImagePreference0(a);
    EXPECT_TRUE(store().IsImagePreference0(a));
    // Preference 0 is both bits of 0x30 clear, not a bit of its own.
    EXPECT_EQ(store().GetImageRecord(a).flags & 0x30u, 0u);
}

TEST_F(ImageFields, UnknownIdsFailWithNothingChanged)
{
    add("A");
    settle();
    const CString nobody("nobody");
    // These setters raise before they touch anything, which the empty event list and the clear
    // modified flag below confirm.
    expectUnknownId([&] { store().SetImageOff(nobody, true); });
    expectUnknownId([&] { store().SetImageKey(nobody); });
    expectUnknownId([&] { store().EnsureImageKey(nobody); });
    expectUnknownId([&] { store().SetImageMask(nobody, CString("M")); });
    expectUnknownId([&] { store().SetImageDetails(nobody, CDetailsValues()); });
    EXPECT_TRUE(facetEvents.names.empty());
    EXPECT_FALSE(store().IsModified());
    // Not every call raises for an unknown id: SetImageFile answers false, and these readers
    // answer 0, an empty text or false. Callers of these have to test the answer instead of
    // catching an error.
    EXPECT_FALSE(store().SetImageFile(nobody, CString("x.jpg"), std::nullopt));
    EXPECT_EQ(store().GetImageNumber(nobody), 0);
    EXPECT_EQ(store().GetImageMask(nobody), CString());
    EXPECT_FALSE(store().ImageExists(nobody));
    EXPECT_FALSE(store().IsModified());
}

TEST_F(ImageFields, GidsAreHashlibDigestsOfOtherIds)
{
    // The last id has 22 characters, the length of a GID, and is its own GID; the shorter and the
    // longer ones are hashed.
    const char *ids[] = {"1", "IMG_0001", "a-much-longer-identifier-of-an-image", "ABCDEFGHIJKLMNOPQRSTUV"};
    QStringList idTexts;
    std::vector<std::string> gids;
    for (const char *text : ids) {
        ImageSource source;
        source.id = CString(text);
        const CString id = add(text, 12, 8, source);
        gids.push_back(store().GetImageGID(id));
        // A second call has to give the same text, since the GID depends on the id alone.
        EXPECT_EQ(store().GetImageGID(id), gids.back());
        EXPECT_EQ(store().FindImageByGID(gids.back()), id);
        idTexts << QString::fromUtf8(text);
    }
    EXPECT_EQ(gids.back(), "ABCDEFGHIJKLMNOPQRSTUV");
    QProcess python;
    // The expected values are worked out outside the program: the MD5 of the id's Latin-1 bytes in
    // URL-safe base64. Its 16 bytes make 24 characters, two of them padding, which leaves 22 once
    // the padding is cut.
    python.start(
        QStringLiteral("/usr/bin/python3"),
        QStringList{
            QStringLiteral("-c"),
            QString::fromLatin1("import base64, hashlib, sys\n"
                                "for i in sys.argv[1:]:\n"
                                "    print(i if len(i) == 22 else base64.urlsafe_b64encode("
                                "hashlib.md5(i.encode('latin-1')).digest()).decode().rstrip('=').replace('/', '-'))")} +
            idTexts);
    ASSERT_TRUE(python.waitForFinished(60000));
    const QStringList expected = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Guards the loop below, which indexes both lists together; a failed script would give too few
    // lines.
    ASSERT_EQ(expected.size(), int(gids.size()));
    for (size_t i = 0; i < gids.size(); ++i)
        EXPECT_EQ(gids[i], expected[int(i)].toStdString()) << ids[i];
    EXPECT_EQ(store().FindImageByGID("nothing"), CString());
}

TEST_F(ImageFields, NewKeysReplaceTheOldInTheLookUp)
{
    const CString a = add("A");
    const CString original = store().GetImageKey(a);
    settle();
    // EnsureImageKey makes a key only where there is none, so here it answers the present one and
    // raises nothing, whereas SetImageKey makes a new key at each call.
    EXPECT_EQ(store().EnsureImageKey(a), original);
    EXPECT_TRUE(facetEvents.names.empty());

    const CString first = store().SetImageKey(a);
    const CString second = store().SetImageKey(a);
    EXPECT_NE(first, second);
    EXPECT_NE(first, original);
    EXPECT_EQ(store().FindImageByKey(second), a);
    // The look-up forgets a replaced key at once; a stale entry would still lead to the image by a
    // key it no longer has.
    EXPECT_EQ(store().FindImageByKey(first), CString());
    EXPECT_EQ(store().FindImageByKey(original), CString());
    EXPECT_EQ(facetEvents.names, (Names{"Changed:A:1", "Changed:A:1"}));
    EXPECT_TRUE(store().IsModified());
}

TEST_F(ImageFields, ANewFileIsFoundByItsNameWithoutAnEvent)
{
    ImageSource files;
    files.imageFile = CString("IMG_0001.JPG");
    files.maskFile = CString("old-mask.png");
    const CString a = add("A", 12, 8, files);
    settle();
    // No mask argument (nullopt) leaves the mask's name as it is; the empty text passed further
    // down removes it.
    EXPECT_TRUE(store().SetImageFile(a, CString("IMG_0777.JPG"), std::nullopt));
    // The look-up by name ignores case and follows the change: the new name is found and the old
    // one no longer is.
    EXPECT_EQ(store().FindImageByFilename(CString("img_0777.jpg"), kIndividualImages), IdList{a});
    EXPECT_TRUE(store().FindImageByFilename(CString("IMG_0001.JPG"), kIndividualImages).isEmpty());
    EXPECT_EQ(store().GetImageFileNames(a, false).mask, CString("old-mask"));
    EXPECT_TRUE(store().SetImageFile(a, CString("IMG_0778.JPG"), CString("")));
    EXPECT_EQ(store().GetImageFileNames(a, false).mask, CString());
    // A changed file name marks the job as modified but raises no event, so a view that shows
    // names is not told by the store.
    EXPECT_TRUE(facetEvents.names.empty());
    EXPECT_TRUE(store().IsModified());
}

TEST_F(ImageFields, NumbersAndListsAnswerByKind)
{
    const CString a = add("A"), b = add("B");
    // Goes to the other list, whose numbers start at 1 again: this image is number 1 there
    // although A is number 1 of the individual ones. A number therefore means something only
    // together with its kind.
    const CString g = store().InsertImage(-1, -1, ImageSource(MakePicture(4, 4).get()));
    EXPECT_EQ(store().GetImageCount(kIndividualImages), 2);
    EXPECT_EQ(store().GetImageCount(-1), 1);
    EXPECT_EQ(store().GetImages(kIndividualImages), (IdList{a, b}));
    EXPECT_EQ(store().FindImageByNumber(2, kIndividualImages), b);
    EXPECT_EQ(store().FindImageByNumber(3, kIndividualImages), CString());
    EXPECT_TRUE(store().ImageNumberExists(1, -1));
    EXPECT_FALSE(store().ImageNumberExists(2, -1));
    EXPECT_EQ(store().GetImageNumber(g), 1);
    // The draft size given to CreateJob by the fixture.
    EXPECT_EQ(store().GetImageDraftSize(-1), 30000u);
    EXPECT_FALSE(store().ImageHasTransparency(a));
    EXPECT_EQ(store().GetImageRetouchCount(a), 0);
}

TEST_F(ImageFields, ViewSetsAreNamedWithoutCase)
{
    settle();
    const CString web = store().AddImageViewSet(CString("Web"));
    // The same name in another case replaces the set under a new id, so the map still has one
    // entry and the first id no longer names a set.
    const CString again = store().AddImageViewSet(CString("WEB"));
    EXPECT_NE(web, again);
    EXPECT_EQ(store().GetImageViewSets().size(), 1u);
    // The map itself compares names without case, so "web" finds the set added as "WEB".
    EXPECT_EQ(store().GetImageViewSets().at(CString("web")), again);
    EXPECT_EQ(facetEvents.names, (Names{"Views", "Views"}));

    settle();
    // A rename keeps the id, so crops stored under it still belong to the set. Unlike an add,
    // neither a rename nor a delete raises an event.
    store().RenameImageViewSet(again, CString("Print"));
    EXPECT_EQ(store().GetImageViewSets(), (ImageViewSets{{CString("Print"), again}}));
    EXPECT_TRUE(facetEvents.names.empty());
    EXPECT_TRUE(store().IsModified());

    settle();
    // An unknown set is passed over quietly and must not mark the job as modified.
    store().DeleteImageViewSet(CString("no such set"));
    EXPECT_FALSE(store().IsModified());
    store().DeleteImageViewSet(again);
    EXPECT_TRUE(store().GetImageViewSets().empty());
    EXPECT_TRUE(facetEvents.names.empty());
    // The map is saved with the job: a close must not drop the deletion without asking.
    EXPECT_TRUE(store().IsModified());
}

TEST_F(ImageFields, MaskAndBackgroundKeysArePerImage)
{
    const CString a = add("A"), b = add("B");
    settle();
    store().SetImageMask(a, CString("M1"));
    // Setting the same mask again raises a second event, as the list below expects; only the flag
    // setters and the single detail value compare first.
    store().SetImageMask(a, CString("M1"));
    store().SetImageBackground(b, CString("B7"));
    EXPECT_EQ(store().GetImageMask(a), CString("M1"));
    EXPECT_EQ(store().GetImageMask(b), CString());
    EXPECT_EQ(store().GetImageBackground(b), CString("B7"));
    store().RemoveImageMask(a);
    store().RemoveImageBackground(b);
    EXPECT_EQ(store().GetImageMask(a), CString());
    EXPECT_EQ(store().GetImageBackground(b), CString());
    EXPECT_EQ(facetEvents.names, (Names{"Changed:A:1", "Changed:A:1", "Changed:B:2", "Changed:A:1", "Changed:B:2"}));
    EXPECT_TRUE(store().IsModified());

    store().SetImageMask(b, CString("M2"));
    store().DeleteImage(b);
    // Asking for the mask of a deleted image answers an empty key instead of raising, as for an
    // unknown id.
    EXPECT_EQ(store().GetImageMask(b), CString());
}

TEST_F(ImageFields, AnEqualDetailValueChangesNothing)
{
    const CString a = add("A");
    const CString field("F1");
    store().SetImageDetailValue(a, field, Variant(CString("red")));
    settle();
    // A single value is compared with the stored one, and an equal one is dropped without an event
    // or a modified flag.
    store().SetImageDetailValue(a, field, Variant(CString("red")));
    EXPECT_TRUE(facetEvents.names.empty());
    EXPECT_FALSE(store().IsModified());
    store().SetImageDetailValue(a, field, Variant(CString("blue")));
    EXPECT_EQ(store().GetImageDetailValue(a, field), Variant(CString("blue")));
    const CDetailsValues values = store().GetImageDetails(a);
    settle();
    // The whole set of details is taken without that comparison: writing back the values just read
    // raises the event and marks the job as modified.
    store().SetImageDetails(a, values);
    EXPECT_EQ(facetEvents.names, (Names{"Changed:A:1"}));
    EXPECT_TRUE(store().IsModified());
}

TEST_F(ImageFields, ADuplicateTakesTheCorrectionsThroughTheirSetters)
{
    const CString a = add("A");
    CImageCropScale crop;
    crop.x = 0.5;
    crop.scale = 2;
    store().SetImageCropScale(a, crop, CString());
    // Six different steps, so that two components swapped on the way to the copy would show.
    store().SetImageColourCorrection(a, ColourCorrection{1, 2, 3, 4, 5, 6});
    ChromaKeyParameters key;
    key.IsOn = 1;
    key.KeyColour = 1;
    store().SetImageChromaKey(a, key);
    store().SetImageRotation(a, 120);
    store().SetImageMask(a, CString("M1"));
    store().SetImageMaskOn(a, true);
    store().SetImageDetailValue(a, CString("F1"), Variant(CString("x")));
    settle();

    const CString copy = store().DuplicateImage(a, true);
    ASSERT_FALSE(copy.IsEmpty());
    // Only the copy counts as a duplicate; the image it was made from does not change its
    // standing.
    EXPECT_TRUE(store().IsImageDuplicate(copy));
    EXPECT_FALSE(store().IsImageDuplicate(a));
    EXPECT_EQ(store().GetImageViewCrop(copy, CString()).x, 0.5);
    EXPECT_TRUE(store().GetImageColourCorrection(copy) == (ColourCorrection{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(store().GetImageChromaKey(copy).KeyColour, 1);
    EXPECT_EQ(store().GetImageRotation(copy), 120);
    EXPECT_EQ(store().GetImageMask(copy), CString("M1"));
    EXPECT_TRUE(store().IsImageMaskOn(copy));
    EXPECT_EQ(store().GetImageDetailValue(copy, CString("F1")), Variant(CString("x")));
}

TEST_F(ImageFields, EveryFacetSurvivesSaveAndReopen)
{
    const CString a = add("A"), b = add("B");
    const CString view = store().AddImageViewSet(CString("Album"));
    CImageCropScale crop;
    crop.y = -0.25;
    crop.scale = 1.5;
    store().SetImageCropScale(a, crop, CString());
    // The same crop object is used again: B's view gets y -0.25 and scale 1.5 from above, with x
    // 0.1 added.
    crop.x = 0.1;
    // Sets the view's difference directly. B has no crop of its own, so the combined crop read
    // after the reopen has x 0 + 0.1.
    store().SetImageViewCrop(b, view, crop);
    store().SetImageColourCorrection(a, ColourCorrection{-3, 0, 7, 10, -2, 15});
    ChromaKeyParameters key;
    key.Method = ChromaKeyParameters::ProfileKey;
    key.IsOn = 1;
    key.Profile = "HVZK1;alg=0;key=0,255,0";
    key.Garbage.push_back({1, 10, 20, 30, 40});
    store().SetImageChromaKey(b, key);
    // Added to B's rotation of 0, so -125 is also the stored angle.
    store().SetImageRotation(b, -125);
    CImageMarks marks;
    marks.feet = 0.9;
    store().SetImageMarks(a, marks);
    store().SetImageTagged(b, true);
    store().SetImagePreference3(a);
    store().SetImageDetailValue(b, CString("F1"), Variant(LONG(42)));
    store().SetImageKey(a);
    store().SetImageFile(b, CString("IMG_9.JPG"), CString("IMG_9-mask.png"));
    store().SetImageOrientation(a, 1);
    ASSERT_TRUE(store().SaveJob());
    const CString copy = path("copy.gqv");
    // The copy lets the first job stay open, so that both can be compared side by side.
    ASSERT_TRUE(store().SaveCopyToFile(copy));

    // A second document reads the file from scratch, with nothing left over from the first store's
    // memory or caches.
    CTheDocument reopened(2);
    CTheDocumentImpl &other = *reopened.GetImplementation();
    ASSERT_TRUE(other.OpenJob(copy, 0));
    ExpectSameJob(store(), other);
    EXPECT_EQ(other.GetImageViewSets(), store().GetImageViewSets());
    EXPECT_DOUBLE_EQ(other.GetImageCropScale(b, view).x, 0.1);
    EXPECT_EQ(other.GetImageChromaKey(b).Profile, key.Profile);
    EXPECT_EQ(other.GetImageAdjustments(a).Orientation, 1);
    other.CloseJob();

    // Decoding outside the store catches an error that its writer and its reader share, which the
    // comparison above would not show.
    const QJsonObject views = Decode(copy.qstring())["@ImageViews"].toObject();
    EXPECT_EQ(views["schema"].toInt(), 0x0100);
    // Each view set is stored as a pair of its name and its id, with the name in the case it was
    // given.
    EXPECT_EQ(views["views"].toArray(), (QJsonArray{QJsonArray{QStringLiteral("Album"), view.qstring()}}));
}

} // namespace
