/*
 * Checks which pictures CMaskPictureCache keeps, under a key made of an id and a size code, and
 * when it lets them go. The pictures count their living instances, so the tests see a release as
 * well as a missing key.
 */
#include "model/images/maskpicturecache.h"
#include "tests/model/images/countedpicture.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Puts a new picture that only the cache holds.
void PutNew(CMaskPictureCache &cache, const CString &id, LONG sizeCode)
{
    // The temporary reference ends with this statement, so from then on the count of living
    // pictures equals what the cache holds.
    cache.Put(id, sizeCode, MakeCom<CountedPicture>().get());
}

} // namespace

TEST(MaskPictureCache, DropsTheLeastRecentlyUsedEntry)
{
    {
        CMaskPictureCache cache;
        for (int i = 0; i < 16; ++i)
            PutNew(cache, CString(QString::number(i)), 0);
        // Sixteen entries fill the cache; the next new key has to push one out.
        EXPECT_EQ(CountedPicture::alive, 16);
        // Using "0" makes "1" the entry used longest ago.
        EXPECT_TRUE(cache.Get("0", 0));
        PutNew(cache, "16", 0);
        EXPECT_EQ(cache.GetCount(), 16);
        EXPECT_EQ(CountedPicture::alive, 16);
        EXPECT_FALSE(cache.Contains("1", 0));
        EXPECT_TRUE(cache.Contains("0", 0));
        EXPECT_TRUE(cache.Contains("16", 0));
        // Putting again under a held key replaces without dropping.
        cache.Put("2", 0, MakeCom<CountedPicture>().get());
        EXPECT_EQ(cache.GetCount(), 16);
        // Still 16, so the replaced picture was released.
        EXPECT_EQ(CountedPicture::alive, 16);
        // "2" was just used: the next drop takes "3".
        PutNew(cache, "17", 0);
        EXPECT_FALSE(cache.Contains("3", 0));
        EXPECT_TRUE(cache.Contains("2", 0));
    }
    EXPECT_EQ(CountedPicture::alive, 0);
}

TEST(MaskPictureCache, GetHandsOutTheHeldPicture)
{
    CMaskPictureCache cache;
    const ComPtr<IBitmap> picture = MakeCom<CountedPicture>();
    cache.Put("m", 1, picture.get());
    EXPECT_EQ(cache.Get("m", 1), picture);
    EXPECT_FALSE(cache.Get("M", 1)); // ids are case-sensitive
    EXPECT_FALSE(cache.Get("m", 0));
    const ComPtr<IBitmap> other = MakeCom<CountedPicture>();
    cache.Put("m", 1, other.get());
    EXPECT_EQ(cache.Get("m", 1), other);
    EXPECT_EQ(cache.GetCount(), 1);
}

TEST(MaskPictureCache, RemoveIdTakesOnlySizeCodeZero)
{
    {
        CMaskPictureCache cache;
        PutNew(cache, "m", 0);
        PutNew(cache, "m", 2);
        PutNew(cache, "n", 0);
        EXPECT_TRUE(cache.ContainsId("m"));
        cache.RemoveId("m");
        // ContainsId answers for size code 0 alone: "m" is still held under code 2.
        EXPECT_FALSE(cache.ContainsId("m"));
        EXPECT_TRUE(cache.Contains("m", 2));
        EXPECT_TRUE(cache.ContainsId("n"));
        EXPECT_EQ(CountedPicture::alive, 2);
        cache.Clear();
        EXPECT_EQ(cache.GetCount(), 0);
        EXPECT_EQ(CountedPicture::alive, 0);
        // Gives the destructor a picture to release after the earlier Clear.
        PutNew(cache, "m", 0);
    }
    EXPECT_EQ(CountedPicture::alive, 0);
}
