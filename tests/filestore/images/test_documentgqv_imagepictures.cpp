// The pictures of images in the job file store: cached and fully processed pictures against
// independent computations (numpy turns and tone curves, PIL's rotate, the component's own hue key),
// checks of stored and outside pictures, file names, reloading, relinking and quarter turns.
#include "tests/filestore/images/imagefacetstest.h"

#include "imaging/include/hvz/bitmapadjust.h"

#include <QFileInfo>

namespace {

using namespace gqvtest;

PictureSize pictureSizeOf(IBitmap *picture)
{
    LONG width = 0, height = 0;
    picture->GetWidth(&width);
    picture->GetHeight(&height);
    return {int(width), int(height)};
}

// Tests write EXPECT_TRUE(a == b) with this operator, since the lookup inside gtest's EXPECT_EQ
// does not reach one declared in this unnamed namespace.
bool operator==(const PictureSize &a, const PictureSize &b)
{
    return a.width == b.width && a.height == b.height;
}

class ImagePictures : public ImageFacetsTest {
protected:
    // A PNG file of a width x height picture in the job's folder.
    CString writeFile(const char *name, int width, int height)
    {
        // A second call with the same name overwrites the file; the reloading test relies on that
        // to change a picture behind the store's back.
        SavePng(MakePicture(width, height).get(), dir.filePath(QString::fromUtf8(name)));
        return path(name);
    }
    // An image kept as the outside file.
    CString addKept(const char *label, const CString &file, const ImageAdjustments &adjustments = ImageAdjustments(),
                    const CString &maskFile = CString())
    {
        // The source brings its own 12 x 8 picture beside the file name, so an image can be added
        // even if its file is gone or unreadable. The size differs from the files the tests write,
        // which tells a reread picture from this one.
        ImageSource source;
        source.imageFile = file;
        source.maskFile = maskFile;
        source.picture = MakePicture(12, 8);
        return add(label, 0, 0, source, 1, adjustments);
    }
    // Returns the path of the written file, the form in which pictures are handed to the outside
    // comparison.
    QString png(const char *name, IBitmap *picture) { return SavePng(picture, dir.filePath(QString::fromUtf8(name))); }
    void setModified(const CString &file, int secondsAfterEpoch)
    {
        // Qt sets a file time only on an open file. ReadWrite keeps the content, where WriteOnly
        // alone would truncate it. A failed ASSERT leaves only this helper, not the calling test.
        QFile f(file.qstring());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(1700000000 + secondsAfterEpoch),
                                  QFileDevice::FileModificationTime));
    }
};

TEST_F(ImagePictures, AnImageWithoutPictureHasNoneAndChecksAsOne)
{
    const CString none = add("N", 0, 0);
    // Having no picture is a normal state: the getters return null instead of throwing, the check
    // answers 1, which is neither S_OK nor an error code, and turning returns 0 where a real turn
    // returns 1.
    EXPECT_FALSE(store().GetImagePicture(none, 0));
    EXPECT_FALSE(store().GetCachedImagePicture(none, 2));
    EXPECT_FALSE(store().GetImageFullPicture(none));
    EXPECT_EQ(store().CheckImagePicture(none), 1);
    EXPECT_TRUE(store().GetImagePictureSize(none, true) == (PictureSize{0, 0}));
    EXPECT_EQ(store().SetImageOrientation(none, 1), 0);
    EXPECT_TRUE(store().IsImageMissing(none));
}

TEST_F(ImagePictures, TheCacheAnswersByModeOnceTheDraftIsEntered)
{
    const CString a = add("A");
    // Asking the cache does not load anything. It stays empty until GetImagePicture enters the
    // draft, and then hands out that same object, which is why pointers are compared.
    EXPECT_FALSE(store().GetCachedImagePicture(a, 0));
    const IBitmapPtr draft = store().GetImagePicture(a, 0);
    ASSERT_TRUE(draft);
    EXPECT_EQ(store().GetCachedImagePicture(a, 0).get(), draft.get());
    // Without corrections the processed pictures are the draft itself.
    for (int mode : {1, 2, 3, 4}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(store().GetCachedImagePicture(a, mode).get(), draft.get());
    }
    store().SetImageColourCorrection(a, ColourCorrection{0, 0, 0, 20, 0, 0});
    // Mode 1 now gives a new picture without another GetImagePicture call, while mode 0 still
    // returns the same draft: setting a correction does not drop the draft.
    const IBitmapPtr corrected = store().GetCachedImagePicture(a, 1);
    ASSERT_TRUE(corrected);
    EXPECT_NE(corrected.get(), draft.get());
    EXPECT_EQ(store().GetCachedImagePicture(a, 0).get(), draft.get());

    // Modes run from 0 to 4, and these are the values just outside both ends. The try block is
    // there because EXPECT_THROW would not look at the result code.
    for (int mode : {-1, 5}) {
        SCOPED_TRACE(mode);
        try {
            store().GetCachedImagePicture(a, mode);
            ADD_FAILURE() << "mode taken";
        } catch (const CMyException &e) {
            EXPECT_EQ(e.GetResult(), E_UNEXPECTED);
        }
    }
    expectUnknownId([&] { store().GetImagePicture(CString("nobody"), 0); });
}

TEST_F(ImagePictures, AProviderIsAskedOnlyAfterTheCacheIsEmptied)
{
    // Answers every image with a key that is switched on and counts the calls, so the test can
    // tell that the store really asked.
    struct Provider : ChromaKeyProvider {
        ChromaKeyParameters GetChromaKey(const CString &) override
        {
            ++asked;
            ChromaKeyParameters key;
            key.IsOn = 1;
            key.KeyColour = 1;
            return key;
        }
        int asked = 0;
    } provider;
    const CString a = add("A");
    // Fills the cache before the provider is set, so that there is something to empty.
    store().GetImagePicture(a, 0);
    store().SetChromaKeyProvider(&provider);
    // Setting a provider must empty the cache; otherwise pictures processed without its key would
    // still be handed out.
    EXPECT_EQ(store().GetPictureCache().GetCount(), 0);
    const IBitmapPtr keyed = store().GetImagePicture(a, 2);
    ASSERT_TRUE(keyed);
    EXPECT_GT(provider.asked, 0);
    VARIANT_BOOL hasMask = VARIANT_FALSE;
    keyed->HasMask(&hasMask);
    EXPECT_TRUE(hasMask);
    // The provider is a local of this test while the store lives on in the fixture, so the store
    // must let go of it before the body ends.
    store().SetChromaKeyProvider(nullptr);
}

TEST_F(ImagePictures, CheckingTellsMissingFromUnreadable)
{
    const CString readable = writeFile("readable.png", 20, 10);
    const CString garbage = path("garbage.png");
    {
        // The enclosing block destroys the QFile, which flushes and closes it before the store
        // reads the file.
        QFile f(garbage.qstring());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture at all");
    }
    // The kept images were all added with a valid picture, so the differing results must come from
    // looking at the outside file: a missing one and an undecodable one have separate codes.
    struct Case {
        const char *what;
        CString id;
        HRESULT expected;
    } cases[] = {
        {"stored in the job", add("S"), S_OK},
        {"kept as a readable file", addKept("K", readable), S_OK},
        {"kept as a file that is gone", addKept("G", path("gone.png")), E_CANNOT_FIND_IMAGE_FILE},
        {"kept as a file nothing reads", addKept("U", garbage), E_CANNOT_OPEN_IMAGE_FILE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(store().CheckImagePicture(c.id), c.expected);
    }
}

TEST_F(ImagePictures, AMaskFileThatDoesNotLoadGivesNoPictureAndNoFailure)
{
    const CString image = writeFile("photo.png", 20, 10);
    const CString unreadable = path("mask.png");
    {
        QFile f(unreadable.qstring());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a mask");
    }
    const CString kept = addKept("K", image, ImageAdjustments(), unreadable);
    // The image file itself is readable; the mask alone makes both getters return null. A lost
    // image file, tested last, throws instead.
    EXPECT_FALSE(store().GetImageFinalPicture(kept));
    EXPECT_FALSE(store().GetImageFullPicture(kept));

    // The same image with a mask that loads gives a picture with a mask, so the null above is due
    // to the bad mask file.
    const CString masked = addKept("M", image, ImageAdjustments(), writeFile("goodmask.png", 20, 10));
    const IBitmapPtr final = store().GetImageFinalPicture(masked);
    ASSERT_TRUE(final);
    VARIANT_BOOL hasMask = VARIANT_FALSE;
    final->HasMask(&hasMask);
    EXPECT_TRUE(hasMask);

    const CString lost = addKept("L", path("lost.png"));
    try {
        store().GetImageFinalPicture(lost);
        ADD_FAILURE() << "a lost file was read";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_CANNOT_FIND_IMAGE_FILE);
    }
}

TEST_F(ImagePictures, TurnsAndMirrorsOfTheFullPictureAreNumpyTurnsAndFlips)
{
    const CString file = writeFile("turns.png", 24, 14);
    // Only the row "three quarters, left-right" depends on whether the turn or the mirror comes
    // first. A half turn, or both mirrors together, gives the same result in either order.
    struct Case {
        const char *what;
        LONG turns;
        BYTE flipVertical, flipHorizontal;
    } cases[] = {
        {"none", 0, 0, 0},
        {"quarter", 1, 0, 0},
        {"half, top-bottom", 2, 1, 0},
        {"three quarters, left-right", 3, 0, 1},
        {"quarter, both", 1, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ImageAdjustments adjustments;
        adjustments.Orientation = c.turns;
        adjustments.FlipVertical = c.flipVertical;
        adjustments.FlipHorizontal = c.flipHorizontal;
        // Each row adds its own image on the same 24 x 14 file. The unequal sides make a missing
        // quarter turn show in the size already.
        const IBitmapPtr full = store().GetImageFullPicture(addKept(c.what, file, adjustments));
        ASSERT_TRUE(full);
        EXPECT_TRUE(PicturesAgree({QStringLiteral("turns"), file.qstring(), png("full.png", full.get()),
                                   QString::number(c.turns), QString::number(c.flipVertical),
                                   QString::number(c.flipHorizontal)}));
    }
}

TEST_F(ImagePictures, TheColourTableIsTheToneCurvesOfTheSteps)
{
    const CString a = add("A", 40, 30);
    // The final picture is saved once, before any correction, and serves as the starting point for
    // every row.
    const QString source = png("final.png", store().GetImageFinalPicture(a).get());
    const ColourCorrection cases[] = {
        {0, 0, 0, 20, 0, 0}, {40, 0, 0, 0, 0, 0},  {-13, 27, -40, -31, 0, 0},
        {0, 0, 0, 0, 20, 0}, {0, 0, 0, 0, -20, 0}, {5, -7, 9, 11, -9, 0},
    };
    for (const ColourCorrection &c : cases) {
        const QStringList steps{QString::number(c.Red), QString::number(c.Green), QString::number(c.Blue),
                                QString::number(c.Intensity), QString::number(c.Contrast)};
        SCOPED_TRACE(steps.join(' ').toStdString());
        // Each call replaces the correction of the row before, so the expected result is computed
        // from the untouched source with this row's steps alone.
        store().SetImageColourCorrection(a, c);
        const IBitmapPtr full = store().GetImageFullPicture(a);
        ASSERT_TRUE(full);
        EXPECT_TRUE(PicturesAgree(QStringList{QStringLiteral("table"), source, png("full.png", full.get())} + steps));
    }
}

TEST_F(ImagePictures, HueKeyingIsGivenTheCentreOfTheKeyColourAsAFraction)
{
    const CString a = add("A", 40, 30);
    // The centres follow from the formula: 200 + 240 = 440 gives 80, 10 + 120 gives 130, and 300 +
    // 120 = 420 gives 60. Two of the rows pass 360 and so cover the wrap.
    struct Case {
        const char *what;
        LONG keyColour;
        SHORT firstAngle;
        float centre; // (first angle + 120 or 240) mod 360, over 360
    } cases[] = {
        {"colour 2 at 200", 2, 200, 80.0f / 360.0f},
        {"colour 1 at 10", 1, 10, 130.0f / 360.0f},
        {"colour 1 at 300", 1, 300, 60.0f / 360.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ChromaKeyParameters key;
        key.IsOn = 1;
        key.Method = 2;
        key.KeyColour = c.keyColour;
        key.HueOffset = c.firstAngle;
        // 370 wraps to 10, which is the 10/360 expected in the SetMaskHue call below.
        key.HueTolerance = 370; // taken modulo 360 as well
        key.HueSoftness = 30;
        store().SetImageChromaKey(a, key);
        const IBitmapPtr full = store().GetImageFullPicture(a);
        ASSERT_TRUE(full);
        // The expected picture is the unkeyed final, keyed here directly with the fractions the
        // store should have worked out. Comparing the bytes of both PNG files asks for exact
        // equality.
        const IBitmapPtr expected = store().GetImageFinalPicture(a);
        ASSERT_EQ(expected->SetMaskHue(c.centre, 10.0f / 360.0f, 30.0f / 360.0f, 0.05f, 0.2f), S_OK);
        EXPECT_EQ(ReadAll(png("full.png", full.get())), ReadAll(png("expected.png", expected.get())));
    }
}

TEST_F(ImagePictures, ARotationOf450TurnsByOneEighthAsPilDoes)
{
    const CString a = add("A", 60, 60);
    const QString source = png("final.png", store().GetImageFinalPicture(a).get());
    // The rotation is in tenths of a degree, so 450 is the 45 degrees given to the comparison.
    store().SetImageRotation(a, 450);
    const IBitmapPtr full = store().GetImageFullPicture(a);
    ASSERT_TRUE(full);
    // The size stays 60 x 60: the picture is not enlarged to hold the turned corners, which would
    // need about 85 a side.
    EXPECT_TRUE(pictureSizeOf(full.get()) == (PictureSize{60, 60}));
    EXPECT_TRUE(PicturesAgree({QStringLiteral("rotate"), source, png("full.png", full.get()), QStringLiteral("45")}));
}

TEST_F(ImagePictures, QuarterTurnsRewriteOnlyTheDraftAndTheRecord)
{
    const CString a = add("A", 24, 14);
    // Both stored pictures are written out before the first turn, as the state the later ones are
    // compared with.
    const QString final = png("final.png", store().GetImageFinalPicture(a).get());
    const QString draft = png("draft.png", store().LoadImagePicture(a, false).get());
    // Enters the draft in the cache, so the last check covers an entry that existed before the
    // turns.
    store().GetImagePicture(a, 0);
    ASSERT_EQ(store().SetImageOrientation(a, 2), 1);
    settle();

    // Turns add to the orientation already there: 2 + 3 = 5 quarters, kept as 5 mod 4 = 1. As
    // settle() came after the first turn, the one event belongs to this call.
    EXPECT_EQ(store().SetImageOrientation(a, 3), 1);
    EXPECT_EQ(store().GetImageAdjustments(a).Orientation, 1);
    EXPECT_EQ(facetEvents.names, (std::vector<std::string>{"Changed:A:1"}));
    EXPECT_TRUE(store().IsModified());
    // The draft is turned by five quarters in all (its stored form is lossy once its pixels
    // change), the stored final not at all.
    EXPECT_TRUE(
        PicturesAgree({QStringLiteral("turns"), draft, png("turned.png", store().LoadImagePicture(a, false).get()),
                       QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("8")}));
    // Equal bytes show that the stored final was not rewritten. The full picture below is that
    // final with the recorded quarter turn applied when it is asked for.
    EXPECT_EQ(ReadAll(final), ReadAll(png("final2.png", store().GetImageFinalPicture(a).get())));
    EXPECT_TRUE(PicturesAgree({QStringLiteral("turns"), final, png("full.png", store().GetImageFullPicture(a).get()),
                               QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0")}));
    // The cached draft is the turned one.
    EXPECT_TRUE(pictureSizeOf(store().GetCachedImagePicture(a, 0).get()) == pictureSizeOf(store().LoadImagePicture(a, false).get()));
}

TEST_F(ImagePictures, FileNamesDependOnHowTheImageIsKept)
{
    const CString kept = addKept("K", path("shots/IMG_0001.JPG"), ImageAdjustments(), CString("IMG_0001-mask.png"));
    ImageSource files;
    files.imageFile = CString("IMG_0002.JPG");
    const CString stored = add("S", 12, 8, files);
    // A kept image reports the names of its files without their folder, and the flag decides on
    // the extension. A stored one gives IMG_0002 even when the extension is asked for. An unknown
    // id gives empty names, where GetImagePicture throws.
    struct Case {
        const char *what;
        CString id;
        bool withExtension;
        const char *image, *mask;
    } cases[] = {
        {"kept, with extension", kept, true, "IMG_0001.JPG", "IMG_0001-mask.png"},
        {"kept, without", kept, false, "IMG_0001", "IMG_0001-mask"},
        {"stored, with extension", stored, true, "IMG_0002", ""},
        {"unknown", CString("nobody"), true, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ImageFileNames names = store().GetImageFileNames(c.id, c.withExtension);
        EXPECT_EQ(names.image, CString(c.image));
        EXPECT_EQ(names.mask, CString(c.mask));
    }
    // Unlike the names above, this is the whole path as it was linked.
    EXPECT_EQ(store().GetImageFile(kept), path("shots/IMG_0001.JPG"));
    EXPECT_EQ(store().GetImageFile(CString("nobody")), CString());
}

TEST_F(ImagePictures, ReloadingTakesTheFileAgain)
{
    const CString file = writeFile("reload.png", 20, 10);
    const CString kept = addKept("K", file);
    const CString stored = add("S");
    store().GetImagePicture(kept, 0);
    settle();
    // An image stored in the job has no outside file to read again, so nothing is done and the job
    // stays unmodified.
    EXPECT_FALSE(store().RefreshImage(stored));
    EXPECT_FALSE(store().IsModified());

    // The new size of 30 x 40 tells the reread picture from the old 20 x 10. Both the stored draft
    // and the cached one must have it, or the screen and the job would differ.
    writeFile("reload.png", 30, 40);
    EXPECT_TRUE(store().RefreshImage(kept));
    EXPECT_EQ(facetEvents.names, (std::vector<std::string>{"Changed:K:1"}));
    EXPECT_TRUE(store().IsModified());
    EXPECT_TRUE(pictureSizeOf(store().LoadImagePicture(kept, false).get()) == (PictureSize{30, 40}));
    EXPECT_TRUE(pictureSizeOf(store().GetCachedImagePicture(kept, 0).get()) == (PictureSize{30, 40}));

    QFile::remove(file.qstring());
    settle();
    // With the file gone, reloading reports false and raises no event, rather than throwing.
    EXPECT_FALSE(store().RefreshImage(kept));
    EXPECT_TRUE(facetEvents.names.empty());
}

TEST_F(ImagePictures, RelinkingPicksTheNewestVariant)
{
    const CString own = writeFile("pose.png", 20, 10);
    const CString jpeg = writeFile("pose.jpeg", 30, 40);
    writeFile("pose.jpg", 16, 16);
    // The times are set after all files are written, since writing would change them. They rise
    // from 10 to 30 seconds, so pose.jpeg is the newest however fast the files were made.
    setModified(own, 10);
    setModified(path("pose.jpg"), 20);
    setModified(jpeg, 30);
    const CString kept = addKept("K", own);
    // The linked pose.png still exists but is older than its namesakes. The link moves to
    // pose.jpeg and the draft is read from it, as the 30 x 40 size shows.
    EXPECT_TRUE(store().RefreshRenamedImage(kept));
    EXPECT_EQ(store().GetImageFile(kept), jpeg);
    EXPECT_TRUE(pictureSizeOf(store().LoadImagePicture(kept, false).get()) == (PictureSize{30, 40}));

    const CString lost = addKept("L", path("nowhere.png"));
    // No file of that base name exists, so the call returns false and the old link is left as it
    // was.
    EXPECT_FALSE(store().RefreshRenamedImage(lost));
    EXPECT_EQ(store().GetImageFile(lost), path("nowhere.png"));
}

} // namespace
