#include "model/images/maskpicturecache.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// A picture that counts the live pictures, so the tests see the cache release its references.
class FakePicture : public ComObject<IBitmap> {
public:
    static inline int alive = 0;
    FakePicture() { ++alive; }
    ~FakePicture() override { --alive; }

    HRESULT Initialize(LONG) override { return E_NOTIMPL; }
    HRESULT PrepareLoad(LONG, LONG) override { return E_NOTIMPL; }
    HRESULT GetWidth(LONG *) override { return E_NOTIMPL; }
    HRESULT GetHeight(LONG *) override { return E_NOTIMPL; }
    HRESULT LoadFile(LPCWSTR, LONG) override { return E_NOTIMPL; }
    HRESULT LoadFileImage(LPCWSTR, CSize, LONG) override { return E_NOTIMPL; }
    HRESULT SaveFile(LPCWSTR, LONG, LONG, LONG) override { return E_NOTIMPL; }
    HRESULT Save(IStream *, BOOL) override { return E_NOTIMPL; }
    HRESULT Load(IStream *, LONG) override { return E_NOTIMPL; }
    HRESULT Create(LONG, LONG, LONG, LONG) override { return E_NOTIMPL; }
    HRESULT CopyFrom(IBitmap *) override { return E_NOTIMPL; }
    HRESULT CopyRect(IBitmap *, const CRect *) override { return E_NOTIMPL; }
    HRESULT HasExtraPlane(VARIANT_BOOL *) override { return E_NOTIMPL; }
    HRESULT Invert() override { return E_NOTIMPL; }
    HRESULT MakeGrey() override { return E_NOTIMPL; }
    HRESULT Resize(LONG, LONG, LONG) override { return E_NOTIMPL; }
    HRESULT Resample(LONG, LONG, LONG) override { return E_NOTIMPL; }
    HRESULT ReduceToPixels(LONG, LONG) override { return E_NOTIMPL; }
    HRESULT HasMask(VARIANT_BOOL *) override { return E_NOTIMPL; }
    HRESULT ClearMask() override { return E_NOTIMPL; }
    HRESULT SetMaskHue(float, float, float, float, float) override { return E_NOTIMPL; }
    HRESULT SetMaskColor(LONG) override { return E_NOTIMPL; }
    HRESULT SetMask(IBitmap *) override { return E_NOTIMPL; }
    HRESULT PrepareMask() override { return E_NOTIMPL; }
    HRESULT Process(IBitmapProcess *, LONG) override { return E_NOTIMPL; }
    HRESULT Rotate(double) override { return E_NOTIMPL; }
    HRESULT SaveToStream(IStream *, LONG, LONG, LONG) override { return E_NOTIMPL; }
};

// Puts a new picture that only the cache holds.
void PutNew(CMaskPictureCache &cache, const CString &id, LONG sizeCode)
{
    cache.Put(id, sizeCode, MakeCom<FakePicture>().get());
}

} // namespace

TEST(MaskPictureCache, DropsTheLeastRecentlyUsedEntry)
{
    {
        CMaskPictureCache cache;
        for (int i = 0; i < 16; ++i)
            PutNew(cache, CString(QString::number(i)), 0);
        EXPECT_EQ(FakePicture::alive, 16);
        // Using "0" makes "1" the entry used longest ago.
        EXPECT_TRUE(cache.Get("0", 0));
        PutNew(cache, "16", 0);
        EXPECT_EQ(cache.GetCount(), 16);
        EXPECT_EQ(FakePicture::alive, 16);
        EXPECT_FALSE(cache.Contains("1", 0));
        EXPECT_TRUE(cache.Contains("0", 0));
        EXPECT_TRUE(cache.Contains("16", 0));
        // Putting again under a held key replaces without dropping.
        cache.Put("2", 0, MakeCom<FakePicture>().get());
        EXPECT_EQ(cache.GetCount(), 16);
        EXPECT_EQ(FakePicture::alive, 16);
        // "2" was just used: the next drop takes "3".
        PutNew(cache, "17", 0);
        EXPECT_FALSE(cache.Contains("3", 0));
        EXPECT_TRUE(cache.Contains("2", 0));
    }
    EXPECT_EQ(FakePicture::alive, 0);
}

TEST(MaskPictureCache, GetHandsOutTheHeldPicture)
{
    CMaskPictureCache cache;
    const ComPtr<IBitmap> picture = MakeCom<FakePicture>();
    cache.Put("m", 1, picture.get());
    EXPECT_EQ(cache.Get("m", 1), picture);
    EXPECT_FALSE(cache.Get("M", 1)); // ids are case-sensitive
    EXPECT_FALSE(cache.Get("m", 0));
    const ComPtr<IBitmap> other = MakeCom<FakePicture>();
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
        EXPECT_FALSE(cache.ContainsId("m"));
        EXPECT_TRUE(cache.Contains("m", 2));
        EXPECT_TRUE(cache.ContainsId("n"));
        EXPECT_EQ(FakePicture::alive, 2);
        cache.Clear();
        EXPECT_EQ(cache.GetCount(), 0);
        EXPECT_EQ(FakePicture::alive, 0);
        PutNew(cache, "m", 0);
    }
    EXPECT_EQ(FakePicture::alive, 0);
}
