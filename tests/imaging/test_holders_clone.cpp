/*
 * Checks what a clone of a holder, hole, area or design shares with its original and what it gets
 * for itself. The tests build an item, clone it through IImage, then change one side and read the
 * other. Pointer comparison tells whether two objects are the same one, while the identity bytes
 * tell whether two different objects stand for the same picture. Several checks rely on new
 * bitmaps being black, so that an inversion or a colour key gives a known value.
 */
#include "holderstate.h"
#include "holdertest.h"

#include "imaging/src/holders/imageholder.h"

namespace {

using HolderClone = HolderTest;

// A failed Clone is recorded here but does not stop the test, so the result can be null and a
// caller that depends on it has to assert on it.
ComPtr<IImage> cloneOf(IImage *item)
{
    ComPtr<IImage> copy;
    EXPECT_EQ(item->Clone(copy.put()), S_OK);
    return copy;
}

// Takes the item as a hole, asks it for what it shows and queries that for the interface wanted.
// The item must therefore answer IHoleItem.
template <class I, class T> ComPtr<I> pictureOf(const ComPtr<T> &item)
{
    ComPtr<IImage> picture;
    EXPECT_EQ(HolderTest::as<IHoleItem>(item)->GetPicture(picture.put()), S_OK);
    return HolderTest::as<I>(ComPtr<IImage>(picture));
}

// Gives the very object the holder keeps, not a copy of it, which is why the tests can compare the
// result by pointer.
ComPtr<IBitmap> bitmapOf(const ComPtr<IImageHolder> &holder)
{
    ComPtr<IBitmap> bitmap;
    EXPECT_EQ(holder->GetImage(bitmap.put()), S_OK);
    return bitmap;
}

// The copy of a hole holding an image holder owns its holder and pictures: changing either side later
// leaves the other as it was.
TEST_F(HolderClone, AHoleCopyOwnsItsPicture)
{
    const ComPtr<IBitmap> picture = created(6, 4);
    const ComPtr<IBitmap> mask = created(6, 4, 8);
    const ComPtr<IBitmap> background = created(6, 4);
    const ComPtr<IImageHolder> holder = holderOf(picture);
    EXPECT_EQ(as<IHolderMask>(holder)->SetMask(mask.get()), S_OK);
    EXPECT_EQ(as<IHolderBackground>(holder)->SetBackground(background.get()), S_OK);
    EXPECT_EQ(as<IHolderPlacement>(holder)->SetZoom(2), S_OK);
    const ComPtr<IHoleItem> hole = holeShowing(holder);
    // The eight values all differ, so a clone that dropped or swapped a member could not pass the
    // bitwise comparison below.
    const HolderPlacement fill = placement(1, 0.1, 0.2, 1.5, 4, 5, 0.25, 0.75);
    EXPECT_EQ(as<IImageArea>(hole)->SetFill(&fill), S_OK);
    setProperty(hole, "poses", DocumentTest::textKey("smile"));
    // The identity is set on the holder itself, apart from the identities of its pictures, and is
    // read back from the copied holder further down.
    const BYTE identity[kImageIdentityBytes] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(as<IImageIdentity>(holder)->SetIdentity(identity), S_OK);

    const ComPtr<IImage> copy = cloneOf(as<IImage>(hole).get());
    ASSERT_TRUE(copy);
    ASSERT_TRUE(isHole(copy.get()));
    const ComPtr<IImageHolder> copiedHolder = pictureOf<IImageHolder>(copy);
    ASSERT_TRUE(copiedHolder);
    EXPECT_NE(copiedHolder, holder);
    const ComPtr<IBitmap> copiedPicture = bitmapOf(copiedHolder);
    EXPECT_NE(copiedPicture, picture);
    // A new object with the old identity: the clone duplicates the bitmap but still counts as the
    // same picture.
    EXPECT_EQ(identityOf(copiedPicture.get()), identityOf(picture.get()));
    EXPECT_NE(holderState(copiedHolder)->holderMask(), mask.get());
    EXPECT_NE(holderState(copiedHolder)->background(), background.get());

    // The copy carries everything the original had.
    HolderPlacement copiedFill;
    EXPECT_EQ(as<IImageArea>(copy)->GetFill(&copiedFill), S_OK);
    EXPECT_TRUE(sameBits(copiedFill, fill));
    EXPECT_TRUE(property(copy, "poses") == DocumentTest::textKey("smile"));
    EXPECT_TRUE(sameBits(holderState(copiedHolder)->placement(), holderState(holder)->placement()));
    BYTE copiedIdentity[kImageIdentityBytes] = {};
    EXPECT_EQ(as<IImage>(copiedHolder)->GetIdentity(copiedIdentity), S_OK);
    EXPECT_TRUE(std::equal(identity, identity + kImageIdentityBytes, copiedIdentity));
    // The hole has no size of its own set, so 6 by 4 shows that the copy reaches its own picture
    // through its own holder.
    EXPECT_TRUE(sameSize(sizeOf(copy), PageSize{0, 6, 4, 0}));

    // Changes to the original's pictures and holder after the copy.
    const uint32_t before = rgbAt(copiedPicture.get(), 0, 0);
    // Invert changes the bitmap object in place, so a bitmap shared with the copy would show the
    // change at once. Replacing the picture, further down, tests the holder's reference instead of
    // the pixels.
    EXPECT_EQ(picture->Invert(), S_OK);
    EXPECT_EQ(mask->Invert(), S_OK);
    EXPECT_EQ(background->Invert(), S_OK);
    EXPECT_EQ(as<IHolderPlacement>(holder)->SetZoom(3), S_OK);
    EXPECT_EQ(holder->SetPicture(created(9, 9).get()), S_OK);
    EXPECT_EQ(rgbAt(copiedPicture.get(), 0, 0), before);
    // New bitmaps are black. Had the copy shared this mask, the inversion above would have made
    // the pixel 0xFFFFFF.
    EXPECT_EQ(rgbAt(holderState(copiedHolder)->holderMask(), 0, 0), 0u);
    EXPECT_EQ(rgbAt(holderState(copiedHolder)->background(), 0, 0), 0u);
    EXPECT_EQ(holderState(copiedHolder)->placement().zoom, 2);
    EXPECT_EQ(bitmapOf(copiedHolder), copiedPicture);
    EXPECT_TRUE(sameSize(sizeOf(copy), PageSize{0, 6, 4, 0}));

    // And to the copy's.
    EXPECT_EQ(copiedPicture->Invert(), S_OK);
    EXPECT_EQ(as<IHoleItem>(copy)->SetPicture(nullptr), S_OK);
    // This bitmap was black and was inverted once above, giving 0xFFFFFF. If the copy's inversion
    // had reached it too, it would be back at 0.
    EXPECT_EQ(rgbAt(picture.get(), 0, 0), 0xFFFFFFu);
    ComPtr<IImage> shown;
    EXPECT_EQ(hole->GetPicture(shown.put()), S_OK);
    EXPECT_EQ(shown.get(), as<IImage>(holder).get());
}

// Layers that are design items are copied with the item, other objects shared; the lists are the copy's
// own.
TEST_F(HolderClone, LayersAreCopiedWithTheItem)
{
    for (const CLSID *clsid : {&CLSID_HoleItem, &CLSID_ImageHolder, &CLSID_GraphicHolder}) {
        SCOPED_TRACE(GuidToString(*clsid).toStdString());
        const ComPtr<IImage> item = make<IImage>(*clsid);
        const ComPtr<IUnknown> designEffect = as<IUnknown>(DocumentTest::newDocument());
        const ComPtr<IUnknown> otherEffect = as<IUnknown>(created(1, 1)); // not a design item
        const ComPtr<ILayerEffects> effects = as<ILayerEffects>(item);
        EXPECT_EQ(effects->Add(designEffect.get()), S_OK);
        EXPECT_EQ(effects->Add(otherEffect.get()), S_OK);
        const ComPtr<IBitmap> mask = created(2, 2, 8);
        EXPECT_EQ(as<IItemMask>(item)->SetMask(mask.get()), S_OK);
        ComPtr<IItemFilter> filter;
        // Not each class has to offer a filter. Where the query fails, the pointer stays null and
        // the filter checks after the clone are skipped as well.
        if (item.query(filter) == S_OK) {
            EXPECT_EQ(filter->SetFilter(as<IUnknown>(make<IImage>(CLSID_HoleItem)).get()), S_OK);
        }

        const ComPtr<IImage> copy = cloneOf(item.get());
        const ComPtr<ILayerEffects> copiedEffects = as<ILayerEffects>(copy);
        LONG count = 0;
        EXPECT_EQ(copiedEffects->GetCount(&count), S_OK);
        // An assertion, because the two GetItem calls below need both entries to be there.
        ASSERT_EQ(count, 2);
        ComPtr<IUnknown> first;
        ComPtr<IUnknown> second;
        EXPECT_EQ(copiedEffects->GetItem(0, first.put()), S_OK);
        EXPECT_EQ(copiedEffects->GetItem(1, second.put()), S_OK);
        EXPECT_TRUE(answers(first.get(), IID_IImageItems));
        // COM guarantees one fixed pointer per object only for IUnknown, so both sides are
        // compared through that interface. A pointer to another interface could differ for the
        // same object.
        EXPECT_NE(as<IUnknown>(ComPtr<IUnknown>(first)).get(), designEffect.get());
        // The bitmap is held as an effect without being a design item, so the copy's list points
        // to the same object. The item mask below is a bitmap too, yet it is duplicated: the role
        // decides, not the type.
        EXPECT_EQ(second, otherEffect);
        ComPtr<IBitmap> copiedMask;
        EXPECT_EQ(as<IItemMask>(copy)->GetMask(copiedMask.put()), S_OK);
        EXPECT_NE(copiedMask, mask);
        EXPECT_EQ(identityOf(copiedMask.get()), identityOf(mask.get()));
        if (filter) {
            ComPtr<IUnknown> original;
            ComPtr<IUnknown> copied;
            EXPECT_EQ(filter->GetFilter(original.put()), S_OK);
            EXPECT_EQ(as<IItemFilter>(copy)->GetFilter(copied.put()), S_OK);
            EXPECT_TRUE(isHole(copied.get()));
            EXPECT_NE(as<IUnknown>(ComPtr<IUnknown>(copied)).get(), as<IUnknown>(ComPtr<IUnknown>(original)).get());
        }

        // Emptying the original's list after the clone shows that the copy has a list of its own,
        // which still counts 2.
        EXPECT_EQ(effects->Clear(), S_OK);
        EXPECT_EQ(copiedEffects->GetCount(&count), S_OK);
        EXPECT_EQ(count, 2);
    }
}

// Two holes of one design showing one holder show one copied holder in the copy of the design.
TEST_F(HolderClone, SharingInsideTheDesignIsKept)
{
    // The same holder is put behind two separate holes, entered under the integers 0 and 1. The
    // same integers find the copied holes again.
    const ComPtr<IImageItems> design = DocumentTest::newDocument();
    const ComPtr<IImageHolder> shared = holderOf(created(3, 3));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(design->Add(Variant(int32_t(i)), nullptr, as<IImage>(holeShowing(shared)).get()), S_OK);
    const ComPtr<IImage> copy = cloneOf(DocumentTest::imageOf(design).get());
    const ComPtr<IImageItems> copiedItems = as<IImageItems>(copy);
    ComPtr<IImage> holes[2];
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(copiedItems->Item(Variant(int32_t(i)), holes[i].put()), S_OK);
    const ComPtr<IImageHolder> first = pictureOf<IImageHolder>(holes[0]);
    // This needs the clone to remember, across the whole design, which holder has already been
    // copied. Cloning hole by hole would give two holders with equal pictures, and a later change
    // to one would no longer show in the other.
    EXPECT_EQ(pictureOf<IImageHolder>(holes[1]), first);
    EXPECT_NE(first, shared);
}

TEST_F(HolderClone, LabelsAndAreasAreCopied)
{
    const ComPtr<ILabeledImageItem> labeled = make<ILabeledImageItem>(CLSID_LabeledImageItem);
    EXPECT_EQ(labeled->SetLabelText(u"@family"), S_OK);
    const ComPtr<ILabeledImageItem> labeledCopy = as<ILabeledImageItem>(cloneOf(as<IImage>(labeled).get()));
    Variant label;
    EXPECT_EQ(labeledCopy->GetLabel(&label), S_OK);
    EXPECT_TRUE(label == DocumentTest::textKey("@family"));

    const ComPtr<IImage> area = make<IImage>(CLSID_CompositeArea);
    // Both properties are set before the clone, and the copy is then asked for interfaces, not for
    // the property values.
    setProperty(area, "area-kind", DocumentTest::textKey("featured"));
    setProperty(area, "design-only", Variant(true));
    const ComPtr<IImage> areaCopy = cloneOf(area.get());
    EXPECT_TRUE(answers(areaCopy.get(), IID_ICompositeFeaturedArea));
    EXPECT_TRUE(answers(areaCopy.get(), IID_IDesignOnlyItem));
}

// The bitmap-mask round trip edits a copy; taking its mask back leaves the picture object the holder
// held (and anyone else holding it) as it was.
TEST_F(HolderClone, BitmapMaskIsEditedOnACopy)
{
    // The two flags choose the path: maskedBefore gives the original a mask before the holder
    // takes it, and edit decides whether the working copy gets a new mask or loses the one it has.
    struct Case {
        const char *what;
        bool maskedBefore;
        bool edit; // give the copy a colour key mask; else clear its mask
    };
    const Case cases[] = {
        {"a mask for a picture without one", false, true},
        {"another mask for a masked picture", true, true},
        {"no mask for a masked picture", true, false},
    };
    // The pictures are black: a black key makes them transparent (255), a white key opaque (0).
    const auto hasMask = [](IBitmap *bitmap) {
        VARIANT_BOOL has = VARIANT_FALSE;
        EXPECT_EQ(bitmap->HasMask(&has), S_OK);
        return has != VARIANT_FALSE;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ComPtr<IBitmap> picture = created(5, 4);
        if (c.maskedBefore) {
            EXPECT_EQ(picture->SetMaskColor(0), S_OK);
        }
        const imaging::Identity pictureIdentity = identityOf(picture.get());
        const ComPtr<IImageHolder> holder = holderOf(picture);
        // Has to be cloned before the mask changes, as it stands for another owner that must not
        // notice the edit.
        const ComPtr<IImage> earlierCopy = cloneOf(as<IImage>(holder).get());

        ComPtr<IBitmap> edited;
        EXPECT_EQ(holder->GetBitmapMask(edited.put()), S_OK);
        ASSERT_TRUE(edited);
        EXPECT_NE(edited, picture);
        EXPECT_EQ(identityOf(edited.get()), pictureIdentity);
        // The key is chosen to give the opposite of any earlier mask. An unmasked picture gets key
        // 0, which matches black and gives 255. A masked one already holds 255 and gets key
        // 0xFFFFFF, which matches nothing and gives 0. An old mask can thus not pass for the new
        // one.
        EXPECT_EQ(c.edit ? edited->SetMaskColor(c.maskedBefore ? 0xFFFFFF : 0) : edited->ClearMask(), S_OK);
        const int expectedMask = c.maskedBefore ? 0 : 255;

        EXPECT_EQ(hasMask(picture.get()), c.maskedBefore) << "editing the copy";
        EXPECT_EQ(holder->SetBitmapMask(edited.get()), S_OK);
        EXPECT_EQ(hasMask(picture.get()), c.maskedBefore) << "taking the mask back";
        if (c.maskedBefore) {
            // The last pixel of the 5 by 4 picture still has the 255 from the black key, so the
            // first mask is not just present but unchanged.
            EXPECT_EQ(maskAt(picture.get(), 4, 3), 255);
        }
        EXPECT_EQ(identityOf(picture.get()), pictureIdentity);

        const ComPtr<IBitmap> masked = bitmapOf(holder);
        // After the round trip the holder shows a third object, neither the original picture nor
        // the bitmap handed in. The caller can go on editing its bitmap without changing the
        // holder.
        EXPECT_NE(masked, picture);
        EXPECT_NE(masked, edited);
        EXPECT_EQ(hasMask(masked.get()), c.edit);
        // Without an edit there is no mask to read, so the condition on the flag skips the loop
        // entirely.
        for (int y = 0; y < 4 && c.edit; ++y) {
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(maskAt(masked.get(), x, y), expectedMask) << x << ", " << y;
        }
        EXPECT_EQ(rgbAt(masked.get(), 4, 3), rgbAt(picture.get(), 4, 3));
        EXPECT_EQ(hasMask(bitmapOf(as<IImageHolder>(earlierCopy)).get()), c.maskedBefore) << "a copy made before";
    }

    const ComPtr<IImageHolder> empty = make<IImageHolder>(CLSID_ImageHolder);
    // Starts out non-null, so the check below proves that GetBitmapMask clears the output when it
    // has nothing to give.
    ComPtr<IBitmap> none = created(1, 1);
    EXPECT_EQ(empty->GetBitmapMask(none.put()), S_FALSE);
    EXPECT_FALSE(none);
    // A mask needs a picture to go on, so an empty holder refuses a valid bitmap. The null on the
    // next line gives E_POINTER on the same empty holder, so the argument error takes precedence
    // over the missing picture.
    EXPECT_EQ(empty->SetBitmapMask(created(1, 1).get()), E_UNEXPECTED);
    EXPECT_EQ(empty->SetBitmapMask(nullptr), E_POINTER);
}

} // namespace
