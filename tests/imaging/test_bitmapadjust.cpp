/*
 * Checks the calls that change a picture's pixels. Saturation is compared with integer arithmetic
 * redone in numpy and tried outside its range. A second group runs three different changes on
 * identically prepared pictures and checks what each leaves behind: new pixels and a new identity,
 * no kept file bytes, and the same mask and resolution.
 */
#include "picturetest.h"

#include "imaging/include/hvz/bitmapadjust.h"
#include "imaging/include/hvz/bitmaplut.h"
#include "imaging/include/hvz/bitmapresolution.h"
#include "imaging/include/hvz/bitmapstream.h"
#include "imaging/include/hvz/bitmaptransform.h"

#include <cmath>
#include <functional>

using Adjust = PictureTest;

namespace {

template <class I> ComPtr<I> as(IBitmap *bitmap)
{
    // The checks here are EXPECT because ASSERT macros return without a value and so need a void
    // function.
    ComPtr<I> out;
    EXPECT_EQ(ComPtr<IBitmap>(bitmap).query(out), S_OK);
    return out;
}

} // namespace

TEST_F(Adjust, SaturationEqualsNumpy)
{
    makeNoise(1000, 600); // megabytes: changed in bands on several threads
    // The script turns each factor into a multiplier in 256ths: -1 gives 0, so all channels become
    // the luma y and the picture counts as grey; 0 gives 256 and changes nothing; 0.8 gives 460.8,
    // rounded to 461; 4 gives 1280.
    for (const char *factor : {"-1", "-0.4", "0", "0.8", "4"}) {
        SCOPED_TRACE(factor);
        ComPtr<IBitmap> bitmap = loaded("noise.png");
        ASSERT_EQ(as<IBitmapAdjust>(bitmap.get())->SetSaturation(QString(factor).toFloat()), S_OK);
        EXPECT_EQ(python(R"(
import sys
import numpy as np
from PIL import Image
before = np.asarray(Image.open(sys.argv[1])).astype(np.int64)
after = np.asarray(Image.open(sys.argv[2]))
m = int(np.floor(256 * (1 + np.float64(np.float32(sys.argv[3]))) + 0.5))
y = (77 * before[..., 0] + 150 * before[..., 1] + 29 * before[..., 2] + 128) >> 8
expected = np.clip(y[..., None] + (((before - y[..., None]) * m + 128) >> 8), 0, 255)
assert np.array_equal(after, expected)
print('ok')
)",
                         {path("noise.png"), savedForPil(bitmap.get(), "after.tif"), factor}),
                  "ok");
        EXPECT_EQ(stateOf(bitmap.get()).picture().grey, QString(factor) == "-1");
    }
}

TEST_F(Adjust, SaturationOutsideItsRangeIsRefused)
{
    makeNoise(8, 8);
    ComPtr<IBitmap> bitmap = loaded("noise.png");
    for (const float factor : {-1.001f, 4.001f, std::nanf(""), INFINITY})
        EXPECT_EQ(as<IBitmapAdjust>(bitmap.get())->SetSaturation(factor), E_INVALIDARG) << factor;
    EXPECT_EQ(as<IBitmapAdjust>(newBitmap().get())->SetSaturation(0.5f), E_UNEXPECTED);
}

TEST_F(Adjust, PixelChangesDeriveTheIdentityDropKeptBytesAndKeepTheRest)
{
    // A table that inverts every channel.
    const SAFEARRAYBOUND bounds[2] = {{256, 0}, {4, 0}};
    SAFEARRAY *array = SafeArrayCreate(VT_UI1, 2, bounds);
    BYTE *data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(array, reinterpret_cast<void **>(&data)), S_OK);
    // Only the first 256 bytes invert. The other three runs hold the identity, since the cast
    // keeps the low byte: i = 300 gives 44.
    for (int i = 0; i < 1024; ++i)
        data[i] = BYTE(i < 256 ? 255 - i : i);
    // Releases the lock taken by SafeArrayAccessData; a locked array cannot be destroyed.
    SafeArrayUnaccessData(array);
    VARIANT raw;
    VariantInit(&raw);
    raw.vt = VT_ARRAY | VT_UI1;
    raw.parray = array;
    const Variant table = Variant::attach(raw);

    struct Case {
        const char *what;
        std::function<HRESULT(IBitmap *)> change;
    } cases[] = {
        {"Sharpen", [](IBitmap *b) { return as<IBitmapTransform>(b)->Sharpen(5, 120); }},
        {"ApplyTable", [&](IBitmap *b) { return as<IBitmapLut>(b)->ApplyTable(table); }},
        {"SetSaturation", [](IBitmap *b) { return as<IBitmapAdjust>(b)->SetSaturation(0.5f); }},
    };
    makeSmooth(40, 20);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The file mode is set before the load so that the load keeps the file's bytes. The mask
        // colour is read from the picture itself, so at least one pixel matches it.
        const auto prepared = [&] {
            ComPtr<IBitmap> bitmap = newBitmap();
            EXPECT_EQ(as<IBitmapStream>(bitmap.get())->SetFileMode(1), S_OK);
            EXPECT_EQ(bitmap->LoadFile(wide(path("smooth.png")).c_str(), 24), S_OK);
            EXPECT_EQ(as<IBitmapResolution>(bitmap.get())->SetResolution(300, 150), S_OK);
            EXPECT_EQ(bitmap->SetMaskColor(colourAt(bitmap.get(), 3, 4)), S_OK);
            return bitmap;
        };
        ComPtr<IBitmap> bitmap = prepared();
        // A copy, because the change below alters the state that a reference would show.
        const imaging::Picture before = stateOf(bitmap.get()).picture();
        const imaging::Identity identity = identityOf(bitmap.get());
        ASSERT_FALSE(before.source.bytes.isEmpty());
        ASSERT_EQ(c.change(bitmap.get()), S_OK);
        const imaging::Picture &after = stateOf(bitmap.get()).picture();
        EXPECT_NE(after.pixels, before.pixels);
        EXPECT_NE(identityOf(bitmap.get()), identity);
        EXPECT_TRUE(after.source.bytes.isEmpty());
        EXPECT_EQ(after.mask, before.mask);
        EXPECT_EQ(after.dpiX1000, 300'000u);
        EXPECT_EQ(after.dpiY1000, 150'000u);

        // The new identity depends only on the starting picture and the change, so repeating both
        // must give it again.
        ComPtr<IBitmap> again = prepared();
        ASSERT_EQ(c.change(again.get()), S_OK);
        EXPECT_EQ(identityOf(again.get()), identityOf(bitmap.get()));
    }
}
