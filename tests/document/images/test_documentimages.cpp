/*
 * Checks what adding a picture to the document does to the images of a group and to the
 * process-wide import placement. The fixture saves that placement, the tests set it, add a 20 x 10
 * picture and then read back the order of the group, the image answered and the placement as it
 * now stands. Further tests cover a store that keeps its own group numbers, a mask given with the
 * picture, and the settings that a new image takes over.
 */
#include "documentimagestest.h"

#include "document/importexport/importplacement.h"
#include "imaging/include/hvz/bitmap.h"
#include "model/images/newimagesettings.h"

namespace docimages {
namespace {

// Puts the process-wide placement back after each test.
class AddImageFromPicture : public DocumentImages {
protected:
    AddImageFromPicture() : m_saved(GetImportPlacement()) {}
    // Runs even when an ASSERT has left the test early, and writes through the reference that
    // GetImportPlacement returns.
    ~AddImageFromPicture() override { GetImportPlacement() = m_saved; }

    // Adds a 20 x 10 picture; each added picture is told by that size.
    CString addPicture(int number = 0, IBitmap *mask = nullptr)
    {
        // The picture is a temporary that lives until the end of this full expression, so the raw
        // pointer is valid for the length of the call.
        return document->AddImageFromPicture(number, gqvtest::MakePicture(20, 10).get(), CString("hot.jpg"), mask,
                                             CString(), 0, ImageAdjustments());
    }
    int widthOf(const CString &id) { return document->GetImagePictureSize(id, true).width; }

private:
    ImportPlacement m_saved;
};

TEST_F(AddImageFromPicture, PlacesByTheImportPlacementAndMovesItOn)
{
    // Each placement is written as mode, reverse order, index. The index counts from 0 while the
    // numbers in the order text count from 1: inserting at index 1 gives the new image number 2
    // and moves the index to 2. Replacing at index 2 of three images has nowhere further to go, so
    // the mode turns to ToEnd with index -1. In reverse the index counts down, and passing 0 ends
    // the replacing in the same way.
    const struct {
        const char *what;
        ImportPlacement before;
        const char *order;  // the group images afterwards
        const char *result; // label of the image answered ("new" for a new one)
        ImportPlacement after;
    } cases[] = {
        {"to end", {ImportPlacement::ToEnd, false, 1}, "A:1 B:2 C:3 new:4", "new", {ImportPlacement::ToEnd, false, 1}},
        {"to end reversed",
         {ImportPlacement::ToEnd, true, 1},
         "new:1 A:2 B:3 C:4",
         "new",
         {ImportPlacement::ToEnd, true, 1}},
        {"insert",
         {ImportPlacement::Insert, false, 1},
         "A:1 new:2 B:3 C:4",
         "new",
         {ImportPlacement::Insert, false, 2}},
        {"insert reversed goes first and keeps the index",
         {ImportPlacement::Insert, true, 2},
         "new:1 A:2 B:3 C:4",
         "new",
         {ImportPlacement::Insert, true, 2}},
        {"replace", {ImportPlacement::Replace, false, 1}, "A:1 B:2 C:3", "B", {ImportPlacement::Replace, false, 2}},
        {"replace reaching the end",
         {ImportPlacement::Replace, false, 2},
         "A:1 B:2 C:3",
         "C",
         {ImportPlacement::ToEnd, false, -1}},
        {"replace reversed",
         {ImportPlacement::Replace, true, 1},
         "A:1 B:2 C:3",
         "B",
         {ImportPlacement::Replace, true, 0}},
        {"replace reversed at the first",
         {ImportPlacement::Replace, true, 0},
         "A:1 B:2 C:3",
         "A",
         {ImportPlacement::ToEnd, true, -1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // One document serves all the cases, so the group is emptied and the old labels dropped
        // before A, B and C are made afresh.
        document->DeleteImages(document->GetImages(kGroup));
        labels.clear();
        // The declarators are initialised from left to right, which gives A, B and C the numbers
        // 1, 2 and 3.
        const CString a = addGroupImage("A"), b = addGroupImage("B"), cId = addGroupImage("C");
        GetImportPlacement() = c.before;

        const CString id = addPicture();

        EXPECT_EQ(groupOrder(), c.order);
        const std::map<std::string, CString> known{{"A", a}, {"B", b}, {"C", cId}};
        // "new" is not a key of the map, so for those cases the answered id must be one that has
        // no label.
        if (known.count(c.result))
            EXPECT_EQ(id, known.at(c.result));
        else
            EXPECT_FALSE(labels.count(id));
        // When replacing, the order text stays the same, so the width is what shows that the
        // picture went in.
        EXPECT_EQ(widthOf(id), 20) << "the answered image holds the added picture";
        const ImportPlacement &now = GetImportPlacement();
        EXPECT_EQ(now.ImportIncomingMode, c.after.ImportIncomingMode);
        EXPECT_EQ(now.ImportReverseOrder, c.after.ImportReverseOrder);
        EXPECT_EQ(now.ImportInsertIndex, c.after.ImportInsertIndex);
    }
}

TEST_F(AddImageFromPicture, ReplacingForwardsToTheEndThenAddsAtTheEnd)
{
    const CString a = addGroupImage("A"), b = addGroupImage("B");
    // Index 0 of two images: the first picture replaces A and moves the index to 1, the second
    // replaces B and reaches the end, so the third is appended as number 3.
    GetImportPlacement() = {ImportPlacement::Replace, false, 0};
    EXPECT_EQ(addPicture(), a);
    EXPECT_EQ(addPicture(), b);
    const CString third = addPicture();
    EXPECT_EQ(groupOrder(), "A:1 B:2 new:3");
    for (const CString &id : {a, b, third})
        EXPECT_EQ(widthOf(id), 20);
}

TEST_F(AddImageFromPicture, AnUnknownModeAddsNothing)
{
    addGroupImage("A");
    // 7 is none of the three modes used above. The answer is an empty id, and the placement must
    // stay as it was set.
    GetImportPlacement() = {7, false, 0};
    EXPECT_TRUE(addPicture().IsEmpty());
    EXPECT_EQ(groupOrder(), "A:1");
    EXPECT_EQ(GetImportPlacement().ImportIncomingMode, 7);
    EXPECT_EQ(GetImportPlacement().ImportInsertIndex, 0);
}

TEST_F(AddImageFromPicture, AStoreKeepingNumbersTakesTheNumberAndIgnoresThePlacement)
{
    numbersStore().keepGroupNumbers = true;
    addGroupImage("A");
    GetImportPlacement() = {ImportPlacement::Insert, false, 0};

    // Numbers of 0 and below are refused with an empty id, and nothing is added.
    EXPECT_TRUE(addPicture(0).IsEmpty());
    EXPECT_TRUE(addPicture(-3).IsEmpty());
    EXPECT_EQ(document->GetImageCount(kGroup), 1);

    const CString id = addPicture(7);
    ASSERT_FALSE(id.IsEmpty());
    // The number asked for is kept although the group holds one other image, so a gap is allowed.
    // The index staying at 0 shows that Insert mode was not applied.
    EXPECT_EQ(document->GetImageNumber(id), 7);
    EXPECT_EQ(GetImportPlacement().ImportInsertIndex, 0);
}

TEST_F(AddImageFromPicture, AMaskGoesOnACopyOfThePicture)
{
    GetImportPlacement() = {ImportPlacement::ToEnd, false, 0};
    const IBitmapPtr picture = gqvtest::MakePicture(20, 10);
    const IBitmapPtr mask = gqvtest::MakePicture(5, 5);
    const CString id = document->AddImageFromPicture(0, picture.get(), CString("hot.jpg"), mask.get(),
                                                     CString("hot-mask.png"), 0, ImageAdjustments());
    ASSERT_FALSE(id.IsEmpty());
    VARIANT_BOOL has = VARIANT_FALSE;
    ASSERT_EQ(picture->HasMask(&has), S_OK);
    EXPECT_EQ(has, VARIANT_FALSE) << "the caller's picture is left alone";
    // The same variable is used again, so it now tells of the stored picture and no longer of the
    // caller's.
    ASSERT_EQ(document->GetImageFullPicture(id)->HasMask(&has), S_OK);
    EXPECT_EQ(has, VARIANT_TRUE);
}

TEST_F(AddImageFromPicture, TheNewImageGetsTheNewImageSettings)
{
    const NewImageSettings saved = GetNewImageSettings();
    GetImportPlacement() = {ImportPlacement::ToEnd, false, 0};
    // Added before the settings change, to compare an image with defaults at the end.
    const CString plain = addPicture();
    ASSERT_FALSE(plain.IsEmpty());

    NewImageSettings &settings = GetNewImageSettings();
    settings.CropScale.x = 0.25;
    settings.CropScale.y = -0.1;
    settings.CropScale.scale = 1.5;
    ASSERT_TRUE(settings.Correction.SetValues(5, -3, 0, 10, -4, 12));
    settings.ChromaKey.IsOn = true;
    settings.ChromaKey.KeyColour = 2;
    settings.ChromaKey.HueTolerance = 25;
    const CString set = addPicture();
    // Put back before the ASSERT below, which could otherwise leave the test with the changed
    // settings still in force for later tests.
    GetNewImageSettings() = saved;
    ASSERT_FALSE(set.IsEmpty());

    const CImageCropScale crop = document->GetImageCropScale(set);
    // Exact comparison with the values set above, so any rounding on the way through the store
    // would fail.
    EXPECT_EQ(crop.x, 0.25);
    EXPECT_EQ(crop.y, -0.1);
    EXPECT_EQ(crop.scale, 1.5);
    EXPECT_EQ(document->GetImageColourCorrection(set), (ColourCorrection{5, -3, 0, 10, -4, 12}));
    const ChromaKeyParameters key = document->GetImageChromaKey(set);
    EXPECT_TRUE(key.IsOn);
    EXPECT_EQ(key.KeyColour, 2);
    EXPECT_EQ(key.HueTolerance, 25);
    EXPECT_FALSE(document->CanUndo()) << "not a user's edit";

    // With the defaults the image keeps an image's defaults.
    EXPECT_EQ(document->GetImageCropScale(plain).scale, 1.0);
    EXPECT_EQ(document->GetImageColourCorrection(plain), ColourCorrection());
    EXPECT_FALSE(document->GetImageChromaKey(plain).IsOn);
}

} // namespace
} // namespace docimages
