// The corrections of images in the job file store: limits of the setters for one image and for
// several, crops of the view sets relative to the own crop, equal chroma keys, the events and the
// modified flag, and the picture cache following each change.
#include "tests/filestore/images/imagefacetstest.h"

#include <functional>

namespace {

using namespace gqvtest;

using Names = std::vector<std::string>;

class ImageCorrections : public ImageFacetsTest {};

// Rotations are in tenths of a degree and the setter adds to the present one. The sum must stay
// strictly between -900 and 900: 450 - 1000 = -550 is taken, while 450 + 500 = 950 and 0 - 900 =
// -900 are refused without an event or a modified flag.
TEST_F(ImageCorrections, RotationsOf90DegreesOrMoreAreRefused)
{
    struct Case {
        const char *what;
        int start, change, expected;
        bool raised;
    } cases[] = {
        {"450 + 500", 450, 500, 450, false},    {"450 - 1400", 450, -1400, 450, false},
        {"450 - 1000", 450, -1000, -550, true}, {"0 + 899", 0, 899, 899, true},
        {"0 - 900", 0, -900, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new image for each row, since the setter adds and an earlier row's angle would count
        // in.
        const CString a = add(c.what);
        store().SetImageRotation(a, c.start);
        settle();
        store().SetImageRotation(a, c.change);
        EXPECT_EQ(store().GetImageRotation(a), c.expected);
        EXPECT_EQ(facetEvents.names.size(), c.raised ? 1u : 0u);
        EXPECT_EQ(store().IsModified(), c.raised);
    }
}

TEST_F(ImageCorrections, SeveralImagesTurnEachWithinTheLimit)
{
    const CString a = add("A"), b = add("B"), c = add("C");
    store().SetImageRotation(b, 700);
    store().SetImageRotation(c, -850);
    settle();
    // The limit is tested for each image by itself: 0 + 300 and -850 + 300 = -550 are taken, 700 +
    // 300 = 1000 is refused. The refused image raises no event and does not hold up the one after
    // it.
    store().AdjustImagesRotation({a, b, c}, 300);
    EXPECT_EQ(store().GetImageRotation(a), 300);
    EXPECT_EQ(store().GetImageRotation(b), 700);
    EXPECT_EQ(store().GetImageRotation(c), -550);
    EXPECT_EQ(facetEvents.names, (Names{"Rotation:A:-1", "Rotation:C:-1"}));
}

TEST_F(ImageCorrections, SeveralImagesStopAtAnUnknownIdWithTheEarlierOnesChanged)
{
    const CString a = add("A"), b = add("B");
    settle();
    // The images are handled in the order given and nothing is rolled back: A is turned before the
    // unknown id raises, B is never reached. A caller that catches the error has to expect a
    // partly changed selection.
    expectUnknownId([&] { store().AdjustImagesRotation({a, CString("nobody"), b}, 100); });
    EXPECT_EQ(store().GetImageRotation(a), 100);
    EXPECT_EQ(store().GetImageRotation(b), 0);
    EXPECT_EQ(facetEvents.names, (Names{"Rotation:A:-1"}));
}

TEST_F(ImageCorrections, AnOwnCropOutOfRangeIsKeptButStillAnnounced)
{
    const CString a = add("A"), b = add("B");
    CImageCropScale half;
    half.scale = 0.5;
    // An empty view set id stands for the image's own crop.
    store().SetImageCropScale(b, half, CString());
    settle();
    CImageCropScale change;
    change.x = 0.25;
    change.scale = 10;
    // Offsets add and scales multiply. For A the scale would be 1 * 10 = 10, out of range, so its
    // whole change is dropped, the valid x too; for B it is 0.5 * 10 = 5 and x becomes 0.25.
    // Unlike a refused rotation, the refused crop still raises its event.
    store().AdjustImagesCropScale({a, b}, change, CString());
    EXPECT_EQ(store().GetImageViewCrop(a, CString()).scale, 1.0);
    EXPECT_EQ(store().GetImageViewCrop(a, CString()).x, 0.0);
    EXPECT_EQ(store().GetImageViewCrop(b, CString()).scale, 5.0);
    EXPECT_EQ(store().GetImageViewCrop(b, CString()).x, 0.25);
    EXPECT_EQ(facetEvents.names, (Names{"CropScale:A:", "CropScale:B:"}));
    EXPECT_TRUE(store().IsModified());
}

TEST_F(ImageCorrections, AViewCropIsHeldRelativeToTheOwnCrop)
{
    const CString a = add("A");
    const CString view = store().AddImageViewSet(CString("Web"));
    CImageCropScale own;
    own.x = 0.1;
    own.y = 0.2;
    own.scale = 2.0;
    store().SetImageCropScale(a, own, CString());
    settle();

    CImageCropScale wanted = own;
    wanted.x = 0.3;
    wanted.scale = 3.0;
    // The crop is passed as the result wanted in the view, but only its difference from the own
    // crop is kept: x 0.3 - 0.1 = 0.2, y 0.2 - 0.2 = 0, scale 3 / 2 = 1.5. A later change of the
    // own crop therefore moves the view with it.
    store().SetImageCropScale(a, wanted, view);
    const CImageCropScale change = store().GetImageViewCrop(a, view);
    EXPECT_DOUBLE_EQ(change.x, 0.2);
    EXPECT_DOUBLE_EQ(change.y, 0.0);
    EXPECT_DOUBLE_EQ(change.scale, 1.5);
    // GetImageViewCrop answers the stored difference, GetImageCropScale puts it back onto the own
    // crop: 0.1 + 0.2 and 2 * 1.5.
    const CImageCropScale back = store().GetImageCropScale(a, view);
    EXPECT_DOUBLE_EQ(back.x, 0.3);
    EXPECT_DOUBLE_EQ(back.y, 0.2);
    EXPECT_DOUBLE_EQ(back.scale, 3.0);
    EXPECT_DOUBLE_EQ(store().GetImageViewCrop(a, CString()).scale, 2.0);
    EXPECT_EQ(facetEvents.names, (Names{"View:A:" + view.toUtf8(), "CropScale:A:" + view.toUtf8()}));
    // Saved with the record: the job must ask before a close drops it.
    EXPECT_TRUE(store().IsModified());
}

TEST_F(ImageCorrections, DefaultCropsAndTheJobsImageTrim)
{
    const CString a = add("A");
    struct Case {
        const char *what;
        CString id, view;
    } cases[] = {{"unknown image", CString("nobody"), CString()}, {"unknown view set", a, CString("nowhere")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Unknown ids answer the neutral crop here instead of raising, unlike most readers of the
        // image record.
        const CImageCropScale crop = store().GetImageViewCrop(c.id, c.view);
        EXPECT_EQ(crop.x, 0.0);
        EXPECT_EQ(crop.scale, 1.0);
        EXPECT_FALSE(crop.aspect);
        EXPECT_EQ(crop.aspectX, 1);
    }
    CAspectRatios ratios = store().GetAspectRatios(-1);
    // The trim of the job's aspect ratios shows through in the crop of an image that was never
    // cropped, so the answer can change without a change to the image.
    ratios.ImageTrim = CImageTrim{true, 4, 5};
    store().SetAspectRatios(-1, ratios);
    const CImageCropScale trimmed = store().GetImageViewCrop(a, CString());
    EXPECT_TRUE(trimmed.aspect);
    EXPECT_EQ(trimmed.aspectX, 4);
    EXPECT_EQ(trimmed.aspectY, 5);
}

TEST_F(ImageCorrections, SeveralViewCropsMoveTheOwnCrops)
{
    const CString a = add("A");
    const CString view = store().AddImageViewSet(CString("Print"));
    settle();
    CImageCropScale change;
    change.y = -0.5;
    // Despite the view set passed, the own crop takes the change and the view's difference stays
    // 0; the event accordingly carries an empty view set id.
    store().AdjustImagesViewCrop({a}, view, change);
    EXPECT_EQ(store().GetImageViewCrop(a, CString()).y, -0.5);
    EXPECT_EQ(store().GetImageViewCrop(a, view).y, 0.0);
    EXPECT_EQ(facetEvents.names, (Names{"CropScale:A:"}));
}

TEST_F(ImageCorrections, SeveralCorrectionsOutOfRangeLeaveThatImageAlone)
{
    const CString a = add("A"), b = add("B");
    store().SetImageColourCorrection(b, ColourCorrection{0, 0, 0, 0, 0, 40});
    // Reads the picture first, so that the cache has an entry the correction can make stale.
    store().GetImagePicture(a, 0);
    // Holding the old picture keeps its address in use, so the comparison of pointers below cannot
    // succeed by reuse of the memory.
    const IBitmapPtr plain = store().GetCachedImagePicture(a, 1);
    settle();
    // B has saturation 40, and 40 + 1 passes the limit, so none of the six steps is applied to it,
    // though its event is raised all the same. A starts at 0 and takes them all.
    store().AdjustImagesColourCorrection({a, b}, ColourCorrection{1, 2, 3, 4, 5, 1});
    EXPECT_TRUE(store().GetImageColourCorrection(a) == (ColourCorrection{1, 2, 3, 4, 5, 1}));
    EXPECT_TRUE(store().GetImageColourCorrection(b) == (ColourCorrection{0, 0, 0, 0, 0, 40}));
    EXPECT_EQ(facetEvents.names, (Names{"Correction:A:-1", "Correction:B:-1"}));
    EXPECT_NE(store().GetCachedImagePicture(a, 1).get(), plain.get());

    // One image takes any steps.
    store().SetImageColourCorrection(a, ColourCorrection{99, 0, 0, 0, 0, 0});
    // This setter replaces the values: Red was 1 and becomes 99, not 100, in contrast to the
    // rotation's setter, which adds.
    EXPECT_EQ(store().GetImageColourCorrection(a).Red, 99);
}

TEST_F(ImageCorrections, AnEqualChromaKeyChangesNothing)
{
    const CString a = add("A"), b = add("B");
    ChromaKeyParameters hue;
    hue.IsOn = 1;
    hue.KeyColour = 2;
    store().SetImageChromaKey(b, hue);
    settle();

    // Each row changes one thing in the same hue key. The profile text plays no part in the
    // comparison while the method is a hue key, so that row counts as equal.
    struct Case {
        const char *what;
        std::function<void(ChromaKeyParameters &)> change;
        bool equal;
    } cases[] = {
        {"the same", [](ChromaKeyParameters &) {}, true},
        {"a profile of a hue key", [](ChromaKeyParameters &k) { k.Profile = "HVZK1;alg=0"; }, true},
        {"another angle", [](ChromaKeyParameters &k) { k.HueSoftness = 4; }, false},
        {"an area",
         [](ChromaKeyParameters &k) {
             k.Opaque.push_back({1, 2, 3, 4, 5});
         },
         false},
        {"off", [](ChromaKeyParameters &k) { k.IsOn = 0; }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ChromaKeyParameters key = hue;
        c.change(key);
        facetEvents.names.clear();
        store().SetImageChromaKey(b, key);
        EXPECT_EQ(facetEvents.names.empty(), c.equal);
        // Puts the starting key back for the next row; an event this raises is dropped by the
        // clear at the top of the loop.
        store().SetImageChromaKey(b, hue);
    }

    ChromaKeyParameters profile;
    profile.Method = ChromaKeyParameters::ProfileKey;
    profile.IsOn = 1;
    profile.Profile = "HVZK1;alg=0;key=0,255,0";
    store().SetImageChromaKey(a, profile);
    settle();
    ChromaKeyParameters otherNumbers = profile;
    otherNumbers.KeyColour = 1;
    otherNumbers.LowThreshold = 0.5f;
    // The reverse case: for a profile key only the profile counts, not the hue numbers, so A is
    // equal and stays silent. B still holds the hue key and changes.
    store().SetImagesChromaKey({a, b}, otherNumbers);
    EXPECT_EQ(facetEvents.names, (Names{"ChromaKey:B:-1"}));
}

TEST_F(ImageCorrections, MarksAreStoredAsGiven)
{
    const CString a = add("A");
    settle();
    CImageMarks marks;
    marks.head = 0.25;
    marks.navel = 0.75;
    store().SetImageMarks(a, marks);
    EXPECT_EQ(store().GetImageMarks(a).head, 0.25);
    EXPECT_FALSE(store().GetImageMarks(a).feet);
    EXPECT_EQ(facetEvents.names, (Names{"Marks:A:-1"}));
    EXPECT_TRUE(store().IsModified());
    expectUnknownId([&] { store().SetImageMarks(CString("nobody"), marks); });
    expectUnknownId([&] { store().GetImageRotation(CString("nobody")); });
}

// Every reader of an image record answers from the list that holds it, the other images' list too,
// and raises the store's error for an id no list holds.
TEST_F(ImageCorrections, ReadersFindImagesOfEitherListAndRefuseUnknownIds)
{
    const CString individual = add("A");
    ImageSource source;
    source.picture = MakePicture(12, 8);
    const CString other = store().InsertImage(-1, -1, source, 0, ImageAdjustments());
    settle();
    // Both images get the same values, so that one expectation in each reader serves either list.
    for (const CString &id : {individual, other}) {
        store().SetImageRotation(id, 25);
        store().SetImageColourCorrection(id, ColourCorrection{0, 0, 0, 0, 0, 12});
        store().SetImageCropScale(id, MakeCropScale(0.25, 0, 1), CString());
    }
    // Readers without an expectation of their own are there to show that they do not raise for a
    // known id; the loop below then demands the error for an unknown one.
    const std::pair<const char *, std::function<void(const CString &)>> readers[] = {
        {"rotation", [&](const CString &id) { EXPECT_EQ(store().GetImageRotation(id), 25); }},
        {"colour", [&](const CString &id) { EXPECT_EQ(store().GetImageColourCorrection(id).Saturation, 12); }},
        {"record", [&](const CString &id) { EXPECT_EQ(store().GetImageRecord(id).id, id); }},
        {"adjustments", [&](const CString &id) { store().GetImageAdjustments(id); }},
        {"chroma key", [&](const CString &id) { store().GetImageChromaKey(id); }},
        {"marks", [&](const CString &id) { store().GetImageMarks(id); }},
        {"details", [&](const CString &id) { store().GetImageDetails(id); }},
        {"own details", [&](const CString &id) { store().GetImageOwnDetails(id); }},
        {"key", [&](const CString &id) { store().GetImageKey(id); }},
    };
    for (const auto &[name, read] : readers) {
        SCOPED_TRACE(name);
        read(individual);
        read(other);
        expectUnknownId([&] { read(CString("nobody")); });
    }
    // The crop reads the record too; an unknown image has the neutral crop rather than an error.
    EXPECT_EQ(store().GetImageCropScale(individual).x, 0.25);
    EXPECT_EQ(store().GetImageCropScale(other).x, 0.25);
    EXPECT_EQ(store().GetImageCropScale(CString("nobody")).scale, 1);
}

} // namespace
