// CImageCache: the byte estimate, eviction by count and by bytes, lazy processing (nothing to apply
// costs no copy; a hue key makes a keyed copy only with a key colour), settings that drop the
// processed pictures, and pictures that outlive their entries.
#include "model/images/imagecache.h"

#include "foundation/graphics/bitmapobject.h"
#include "imaging/include/hvz/bitmapmask.h"
#include "imaging/include/hvz/bitmapsampler.h"
#include "imaging/include/hvz/imaging.h"
#include "tests/model/images/countedpicture.h"

#include <gtest/gtest.h>

namespace {

// A size-only picture that answers the two estimate questions as told.
class FlaggedPicture : public CountedPicture {
public:
    FlaggedPicture(LONG width, LONG height, bool extraPlane, bool mask)
        : CountedPicture(width, height), m_extra(extraPlane), m_mask(mask)
    {
    }
    HRESULT HasExtraPlane(VARIANT_BOOL *kept) override
    {
        *kept = m_extra ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT HasMask(VARIANT_BOOL *has) override
    {
        *has = m_mask ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

private:
    bool m_extra, m_mask;
};

// The result is often passed on as a temporary that dies at the end of the statement, so the cache
// has to hold a reference of its own for the picture to stay.
ComPtr<IBitmap> sized(LONG width, LONG height)
{
    return ComPtr<IBitmap>(new CountedPicture(width, height));
}

TEST(ImageCache, TheByteEstimate)
{
    struct Case {
        const char *what;
        LONG width, height;
        bool extra, mask;
        UINT32 bytes;
    };
    // The base is three bytes a pixel: 100 x 100 x 3 = 30000. An extra plane adds the same again
    // up to 0x80000, so 3000000 grows by 524288 and not by 3000000. The two surcharges multiply:
    // 30000 x 2 x 4/3 = 80000, where adding them separately would give 70000.
    const Case cases[] = {
        {"plain", 100, 100, false, false, 30000},
        {"extra plane: doubled when small", 100, 100, true, false, 60000},
        {"extra plane: at most 512 KiB more", 1000, 1000, true, false, 3000000 + 0x80000},
        {"mask: a third more", 100, 100, false, true, 40000},
        {"both", 100, 100, true, true, 80000},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        const ComPtr<IBitmap> picture(new FlaggedPicture(row.width, row.height, row.extra, row.mask));
        EXPECT_EQ(EstimateBitmapBytes(picture.get()), row.bytes);
    }
    EXPECT_EQ(EstimateBitmapBytes(nullptr), 0u);
}

TEST(ImageCache, NothingToApplyGivesThePictureItselfForBothKinds)
{
    CImageCache cache(32);
    const ComPtr<IBitmap> picture = sized(10, 10);
    cache.Add(CString("a"), picture.get(), {}, {}, 0);
    // The second argument chooses the kind: true asks for the picture without its key, false for
    // the keyed one. With neither a correction, a key nor a turn, both answer the very object that
    // was added, and its 300 bytes are counted once.
    EXPECT_EQ(cache.GetBitmap(CString("a"), true).get(), picture.get());
    EXPECT_EQ(cache.GetBitmap(CString("a"), false).get(), picture.get());
    EXPECT_EQ(cache.GetUsed(), 300u);
    // An id the cache does not hold gives an empty pointer, not a failure.
    EXPECT_EQ(cache.GetBitmap(CString("b"), true).get(), nullptr);
}

TEST(ImageCache, AFullCacheDropsTheLeastRecentlyUsedEntry)
{
    // Room for 32 entries, which the loop fills exactly; the thirty-third forces one out.
    CImageCache cache(32);
    for (int i = 0; i < 32; ++i)
        cache.Add(CString(std::to_string(i).c_str()), sized(1, 1).get(), {}, {}, 0);
    // Asking for a picture counts as using it, which moves entry 0 behind all the others in the
    // order of eviction.
    cache.GetBitmap(CString("0"), true); // 1 is now the oldest
    cache.Add(CString("32"), sized(1, 1).get(), {}, {}, 0);
    EXPECT_EQ(cache.GetCount(), 32);
    EXPECT_TRUE(cache.Contains(CString("0")));
    EXPECT_FALSE(cache.Contains(CString("1")));
    // The bytes of the dropped entry are taken off again: 32 pictures of one pixel at three bytes
    // each.
    EXPECT_EQ(cache.GetUsed(), 32u * 3u);
}

TEST(ImageCache, OneEntryAboveTheLimitStaysUntilASecondArrives)
{
    CImageCache cache(32);
    // The counter is shared by all counted pictures, so the test compares against its value at the
    // start instead of against zero.
    const int alive = CountedPicture::alive;
    const ComPtr<IBitmap> big = sized(4000, 3000); // 36,000,000 bytes
    cache.Add(CString("big"), big.get(), {}, {}, 0);
    // A lone entry is kept even when it is over the byte limit by itself; otherwise a very large
    // picture could never be served from the cache.
    EXPECT_TRUE(cache.Contains(CString("big")));
    const ComPtr<IBitmap> handedOut = cache.GetBitmap(CString("big"), true);
    cache.Add(CString("small"), sized(10, 10).get(), {}, {}, 0);
    // With a second entry present the limit applies, and the older one goes. Only the 10 x 10 x 3
    // = 300 bytes of the new one remain counted.
    EXPECT_FALSE(cache.Contains(CString("big")));
    EXPECT_TRUE(cache.Contains(CString("small")));
    EXPECT_EQ(cache.GetUsed(), 300u);
    LONG width = 0;
    EXPECT_EQ(handedOut->GetWidth(&width), S_OK); // still held by the caller
    cache.UnloadAll();
    EXPECT_EQ(cache.GetUsed(), 0u);
    // `handedOut` points to the same object as `big`, so the two pointers account for one living
    // picture. A higher count would mean that the cache still holds a reference.
    EXPECT_EQ(CountedPicture::alive, alive + 1); // only `big` itself
}

// Fixture for tests in which the cache really corrects, keys or turns a picture. That needs
// bitmaps with pixels, which the size-only pictures above do not have.
class ProcessedPictures : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterImagingClasses(); }
    static ComPtr<IBitmap> real(LONG width, LONG height)
    {
        ComPtr<IBitmap> picture = CreateBitmapObject();
        EXPECT_EQ(picture->Create(width, height, 24, 0), S_OK);
        return picture;
    }
    static VARIANT_BOOL hasMask(IBitmap *picture)
    {
        // Starts as false, so a call that fails reads as a picture without a mask.
        VARIANT_BOOL has = VARIANT_FALSE;
        picture->HasMask(&has);
        return has;
    }
};

TEST_F(ProcessedPictures, AHueKeyMakesAKeyedCopyOnlyWithAKeyColour)
{
    struct Case {
        const char *what;
        LONG keyColour;
        bool keyed;
    };
    const Case cases[] = {{"key colour 0: corrected copy only", 0, false}, {"key colour 1: keyed copy", 1, true}};
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        CImageCache cache(32);
        const ComPtr<IBitmap> picture = real(20, 10);
        ChromaKeyParameters key;
        key.IsOn = 1;
        key.KeyColour = row.keyColour;
        ColourCorrection correction;
        // A correction is set in both rows so that there is a processed picture even without a
        // key; the rows then differ only in whether a keyed copy is made from it.
        correction.Red = 10;
        cache.Add(CString("a"), picture.get(), correction, key, 0);
        const ComPtr<IBitmap> corrected = cache.GetBitmap(CString("a"), true);
        EXPECT_EQ(cache.GetUsed(), 600u * 2u); // the keyed copy is made only when asked for
        const ComPtr<IBitmap> keyed = cache.GetBitmap(CString("a"), false);
        EXPECT_NE(corrected.get(), picture.get());
        // Without a key colour the request for the keyed kind answers the corrected copy itself,
        // so no further memory is used.
        EXPECT_EQ(keyed.get() != corrected.get(), row.keyed);
        EXPECT_EQ(bool(hasMask(keyed.get())), row.keyed);
        // One picture is 20 x 10 x 3 = 600 bytes. Original and corrected copy make 1200; the keyed
        // copy adds 600 and its mask a third of that, 200, for 2000 in all.
        EXPECT_EQ(cache.GetUsed(), 600u * (row.keyed ? 3u : 2u) + (row.keyed ? 200u : 0u));
    }
}

TEST_F(ProcessedPictures, ChangedSettingsDropTheProcessedPictures)
{
    CImageCache cache(32);
    const ComPtr<IBitmap> picture = real(20, 10);
    // The rotation is in tenths of a degree, so 900 turns the 20 x 10 picture into one of 10 x 20.
    cache.Add(CString("a"), picture.get(), {}, {}, 900); // a quarter turn
    const ComPtr<IBitmap> turned = cache.GetBitmap(CString("a"), true);
    LONG width = 0;
    turned->GetWidth(&width);
    EXPECT_EQ(width, 10);
    EXPECT_EQ(cache.GetUsed(), 1200u);

    // The turned copy leaves the count as soon as the setting changes, before any new request; the
    // original's 600 bytes stay.
    cache.SetRotation(CString("a"), 0);
    EXPECT_EQ(cache.GetUsed(), 600u);
    EXPECT_EQ(cache.GetBitmap(CString("a"), true).get(), picture.get());
    ColourCorrection correction;
    correction.Saturation = 20;
    cache.SetColourCorrection(CString("a"), correction);
    EXPECT_NE(cache.GetBitmap(CString("a"), true).get(), picture.get());
    // Drops the processed copies but keeps the entries and their originals, unlike UnloadAll,
    // which empties the cache.
    cache.ReleaseAll();
    EXPECT_EQ(cache.GetUsed(), 600u);
    EXPECT_TRUE(cache.Contains(CString("a")));

    cache.SetColourCorrection(CString("absent"), correction); // nothing happens
    EXPECT_EQ(cache.GetCount(), 1);
    cache.Unload(CString("a"));
    EXPECT_EQ(cache.GetCount(), 0);
    EXPECT_EQ(cache.GetUsed(), 0u);
}

// A profile key through the cache: the keyed copy is keyed by the profile, a foreign profile leaves it
// unkeyed, and the areas come with the turn of the picture (corners outside the turned picture are
// transparent even under a protect area over everything).
TEST_F(ProcessedPictures, AProfileKeyKeysTheCopyWithItsAreasAndTurn)
{
    // Reads one pixel of a picture's mask: 0 where the picture is opaque, 255 where it is
    // transparent.
    const auto maskAt = [](IBitmap *picture, LONG x, LONG y) {
        ComPtr<IBitmapMask> masks;
        EXPECT_EQ(ComPtr<IBitmap>(picture).query(masks), S_OK);
        ComPtr<IBitmap> mask;
        EXPECT_EQ(masks->GetMask(mask.put()), S_OK);
        ComPtr<IBitmapSampler> sampler;
        EXPECT_EQ(mask.query(sampler), S_OK);
        // The right and bottom edges lie outside the rectangle, so this covers exactly one pixel.
        const CRect one{x, y, x + 1, y + 1};
        Variant sample;
        EXPECT_EQ(sampler->GetSample(&one, &sample), S_OK);
        return int(*static_cast<const LONG *>(sample.parray->pvData) & 0xFF);
    };
    struct Case {
        const char *what;
        const char *profile;
        std::vector<ChromaKeyArea> opaque;
        LONG rotation;
        bool masked;
        int centre, corner;
    } cases[] = {
        // The picture is black: a black key makes it all transparent.
        {"black key", "HVZK1;key=0,0,0", {}, 0, true, 255, 255},
        {"another keyer's profile", "ProKey;key=0,0,0", {{0, 0, 0, 1000, 1000}}, 0, false, 0, 0},
        {"protected, no turn", "HVZK1;key=0,0,0", {{0, 0, 0, 1000, 1000}}, 0, true, 0, 0},
        {"protected, an eighth of a turn", "HVZK1;key=0,0,0", {{0, 0, 0, 1000, 1000}}, 450, true, 0, 255},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        CImageCache cache(32);
        const ComPtr<IBitmap> picture = real(40, 20);
        ChromaKeyParameters key;
        key.IsOn = 1;
        key.Method = ChromaKeyParameters::ProfileKey;
        key.Profile = row.profile;
        key.Opaque = row.opaque;
        cache.Add(CString("a"), picture.get(), {}, key, row.rotation);
        const ComPtr<IBitmap> keyed = cache.GetBitmap(CString("a"), false);
        ASSERT_TRUE(keyed);
        // Holds for the foreign profile too: a separate copy is still made there, but it carries
        // no mask.
        EXPECT_NE(keyed.get(), cache.GetBitmap(CString("a"), true).get());
        ASSERT_EQ(bool(hasMask(keyed.get())), row.masked);
        if (row.masked) {
            // At 45 degrees the box around a 40 x 20 picture is about 42 x 42. The point (20, 10)
            // then lies above the middle but still inside the picture, where the area protects it,
            // while (0, 0) lies outside.
            EXPECT_EQ(maskAt(keyed.get(), 20, 10), row.centre);
            EXPECT_EQ(maskAt(keyed.get(), 0, 0), row.corner);
        }
    }
}

} // namespace
