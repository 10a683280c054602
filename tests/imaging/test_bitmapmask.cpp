/*
 * Checks the mask a bitmap can carry beside its pixels, with 255 where the picture is transparent
 * and 0 where it is opaque. A mask comes from the luma of another picture, stretched to fit, or
 * from a key colour. It is read back as a grey picture through IBitmapMask. Small pictures with
 * known pixels allow values worked out by hand, while the stretch is compared with numpy. The last
 * tests check that setting a mask leaves the kept file bytes and the transparency recorded by the
 * file alone.
 */
#include "picturetest.h"

#include "imaging/include/hvz/bitmapadjust.h"
#include "imaging/include/hvz/bitmapmask.h"

#include <functional>

namespace {

using Masks = PictureTest;

// A created picture with the given 0xRRGGBB pixels, row by row, written straight into its state.
ComPtr<IBitmap> pictureOf(int width, int height, std::initializer_list<uint32_t> pixels)
{
    // The state is handed out as const, hence the cast below; the reference points into the
    // bitmap, which must outlive it.
    ComPtr<IBitmap> bitmap = PictureTest::created(width, height);
    QImage &image = const_cast<QImage &>(PictureTest::stateOf(bitmap.get()).picture().pixels);
    // The list needs width * height entries, since the iterator moves on once per pixel and is not
    // compared with its end. The OR below makes each pixel opaque.
    auto it = pixels.begin();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, ++it)
            image.setPixel(x, y, *it | 0xFF000000);
    return bitmap;
}

bool hasMask(IBitmap *bitmap)
{
    // Starts as false, so a failed call reads as no mask. VARIANT_TRUE is -1 and not 1, hence the
    // comparison with the constant.
    VARIANT_BOOL has = VARIANT_FALSE;
    EXPECT_EQ(bitmap->HasMask(&has), S_OK);
    return has == VARIANT_TRUE;
}

TEST_F(Masks, ProbeTable)
{
    struct Case {
        const char *what;
        std::function<HRESULT(IBitmap *)> set;
        std::vector<int> row0; // mask values of row 0 of the 4 x 2 picture; empty: no mask
    } cases[] = {
        {"mask of half the width, stretched bilinearly",
         [](IBitmap *b) {
             // Target centres fall at (x + 0.5) * 2 / 4 - 0.5, which is -0.25, 0.25, 0.75 and
             // 1.25, clamped to 0 to 1. Times 255 and rounded, that gives 0, 64, 191 and 255. The
             // temporary picture lives until SetMask has returned.
             return b->SetMask(pictureOf(2, 1, {0x000000, 0xFFFFFF}).get());
         },
         {0, 64, 191, 255}},
        {"mask of the same size is its luma",
         [](IBitmap *b) {
             // Luma is (77 r + 150 g + 29 b + 128) >> 8. Pure green gives (38250 + 128) >> 8 =
             // 149, and the weights add up to 256, so grey 0x80 stays 128.
             return b->SetMask(pictureOf(4, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x808080, 0, 0, 0, 0}).get());
         },
         {77, 149, 29, 128}},
        {"colour key: exact match only",
         [](IBitmap *b) { return b->SetMaskColor(LONG(RGB(10, 20, 30))); },
         {255, 0, 255, 0}},
        {"colour -1 clears",
         [](IBitmap *b) {
             // A mask is set first, as in the two cases below; without one, finding no mask
             // afterwards would prove nothing about clearing.
             b->SetMaskColor(LONG(RGB(10, 20, 30)));
             return b->SetMaskColor(-1);
         },
         {}},
        {"null mask clears",
         [](IBitmap *b) {
             b->SetMaskColor(0);
             return b->SetMask(nullptr);
         },
         {}},
        {"ClearMask",
         [](IBitmap *b) {
             b->SetMaskColor(0);
             return b->ClearMask();
         },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Row 0 holds the key colour at x 0 and 2 and a colour one blue step off it at x 1.
        ComPtr<IBitmap> bitmap = pictureOf(4, 2, {0x0A141E, 0x0A141F, 0x0A141E, 0x000000, 0, 0, 0, 0});
        // A deep copy, so that a write into the picture's own buffer cannot change the reference
        // too.
        const QImage pixels = stateOf(bitmap.get()).picture().pixels.copy();
        ASSERT_EQ(c.set(bitmap.get()), S_OK);
        ASSERT_EQ(hasMask(bitmap.get()), !c.row0.empty());
        for (size_t x = 0; x < c.row0.size(); ++x)
            EXPECT_EQ(maskAt(bitmap.get(), int(x), 0), c.row0[x]) << "x " << x;
        EXPECT_EQ(stateOf(bitmap.get()).picture().pixels, pixels); // masks never touch the pixels
    }
}

// The mask equals a numpy bilinear stretch (pixel centres aligned) of the mask picture's luma.
const char kCheckStretch[] = R"(
import sys
import numpy as np
from PIL import Image
source = np.asarray(Image.open(sys.argv[1]).convert('RGB')).astype(np.int64)
luma = (77 * source[..., 0] + 150 * source[..., 1] + 29 * source[..., 2] + 128) >> 8
mask = np.asarray(Image.open(sys.argv[2]))
h, w = mask.shape
def taps(n_in, n_out):
    at = np.clip((np.arange(n_out) + 0.5) * n_in / n_out - 0.5, 0, n_in - 1)
    low = np.floor(at).astype(int)
    return low, np.minimum(low + 1, n_in - 1), at - low
y0, y1, fy = taps(luma.shape[0], h)
x0, x1, fx = taps(luma.shape[1], w)
top = luma[y0][:, x0] + (luma[y0][:, x1] - luma[y0][:, x0]) * fx
bottom = luma[y1][:, x0] + (luma[y1][:, x1] - luma[y1][:, x0]) * fx
expected = np.floor(top + (bottom - top) * fy[:, None] + 0.5)
assert np.array_equal(mask, expected), np.abs(mask - expected).max()
print('ok')
)";

TEST_F(Masks, StretchedMaskEqualsNumpyBilinear)
{
    // Neither 23 / 7 nor 17 / 5 is a whole number, so the sample positions fall at many different
    // fractions between mask pixels, in both directions.
    makeNoise(7, 5, "mask.png");
    makeNoise(23, 17);
    ComPtr<IBitmap> bitmap = loaded("noise.png");
    ASSERT_EQ(bitmap->SetMask(loaded("mask.png").get()), S_OK);
    ComPtr<IBitmapMask> masked;
    ASSERT_EQ(bitmap.query(masked), S_OK);
    ComPtr<IBitmap> mask;
    ASSERT_EQ(masked->GetMask(mask.put()), S_OK);
    ASSERT_TRUE(mask);
    // The script unpacks the shape of the mask into h and w, which works for a single-channel
    // image and fails for an RGB one.
    EXPECT_EQ(python(kCheckStretch, {path("mask.png"), savedForPil(mask.get(), "mask.tif", 8)}), "ok");
}

TEST_F(Masks, GetMaskAndPrepareMaskKeepPolarity)
{
    // The middle pixel is the key colour used below, so the mask should read 0, 255, 0.
    ComPtr<IBitmap> bitmap = pictureOf(3, 1, {0x102030, 0x0A141E, 0x405060});
    ComPtr<IBitmapMask> masked;
    ASSERT_EQ(bitmap.query(masked), S_OK);
    ComPtr<IBitmap> mask;
    ASSERT_EQ(masked->GetMask(mask.put()), S_OK);
    EXPECT_FALSE(mask); // no mask: null, and no failure

    ASSERT_EQ(bitmap->SetMaskColor(LONG(RGB(10, 20, 30))), S_OK);
    ASSERT_EQ(masked->GetMask(mask.put()), S_OK);
    ASSERT_TRUE(mask);
    EXPECT_TRUE(stateOf(mask.get()).picture().grey);
    // The mask comes back as an ordinary picture that carries no mask of its own.
    EXPECT_FALSE(hasMask(mask.get()));
    EXPECT_EQ(rgbAt(mask.get(), 0, 0), 0x000000u);
    EXPECT_EQ(rgbAt(mask.get(), 1, 0), 0xFFFFFFu); // transparent stays white

    // As the PDF writer does it: a copy of the mask, prepared, is still white where transparent.
    ComPtr<IBitmap> prepared = newBitmap();
    ASSERT_EQ(prepared->CopyFrom(mask.get()), S_OK);
    ASSERT_EQ(prepared->PrepareMask(), S_OK);
    // This needs two things: CopyFrom hands on the identity of its source, and PrepareMask leaves
    // a picture that is already grey untouched.
    EXPECT_EQ(identityOf(prepared.get()), identityOf(mask.get())); // grey already: unchanged
    EXPECT_EQ(rgbAt(prepared.get(), 1, 0), 0xFFFFFFu);

    // A colour picture is made grey by luma, not inverted.
    ASSERT_EQ(bitmap->PrepareMask(), S_OK);
    EXPECT_TRUE(stateOf(bitmap.get()).picture().grey);
    EXPECT_EQ(rgbAt(bitmap.get(), 0, 0), 0x1D1D1Du); // (77 * 16 + 150 * 32 + 29 * 48 + 128) >> 8 = 29
}

TEST_F(Masks, Failures)
{
    ComPtr<IBitmap> empty = newBitmap();
    ComPtr<IBitmap> bitmap = created(4, 2);
    // The code tells where the fault lies: E_UNEXPECTED when the bitmap called has no picture,
    // E_INVALIDARG for a bad argument, E_POINTER for a null result pointer. 0x01000000 is one
    // above the largest colour, and -2 shows that negative numbers in general do not count as the
    // clearing value -1.
    struct Case {
        const char *what;
        std::function<HRESULT()> call;
        HRESULT hr;
    } cases[] = {
        {"mask on an empty picture", [&] { return empty->SetMask(bitmap.get()); }, E_UNEXPECTED},
        {"colour key on an empty picture", [&] { return empty->SetMaskColor(0); }, E_UNEXPECTED},
        {"empty mask picture", [&] { return bitmap->SetMask(empty.get()); }, E_INVALIDARG},
        {"not a colour", [&] { return bitmap->SetMaskColor(0x01000000); }, E_INVALIDARG},
        {"negative not -1", [&] { return bitmap->SetMaskColor(-2); }, E_INVALIDARG},
        {"PrepareMask on an empty picture", [&] { return empty->PrepareMask(); }, E_UNEXPECTED},
        {"HasMask to null", [&] { return bitmap->HasMask(nullptr); }, E_POINTER},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.hr);
        // Checked after each case, so a refused call that still left a mask behind is caught at
        // the case that did it.
        EXPECT_FALSE(hasMask(bitmap.get()));
    }
}

TEST_F(Masks, MaskChangesKeepTheFileBytes)
{
    makeSmooth(64, 16);
    ComPtr<IBitmap> bitmap = loaded("smooth.png");
    ASSERT_EQ(bitmap->SetMaskColor(0), S_OK);
    VARIANT_BOOL kept = VARIANT_FALSE;
    // HasExtraPlane is how these tests ask whether the bytes of the loaded file are still held.
    ASSERT_EQ(bitmap->HasExtraPlane(&kept), S_OK);
    EXPECT_EQ(kept, VARIANT_TRUE);
}

TEST_F(Masks, NoRecordedTransparencyWithoutOne)
{
    makeNoise(8, 8);
    ComPtr<IBitmap> bitmap = loaded("noise.png");
    ComPtr<IBitmapAdjust> adjust;
    ASSERT_EQ(bitmap.query(adjust), S_OK);
    // Neither start value is an expected answer, so a call that returns S_OK without writing its
    // result fails below.
    LONG kind = -5, colour = 0;
    ASSERT_EQ(adjust->GetTransparencyKind(&kind), S_OK);
    ASSERT_EQ(adjust->GetTransparencyColour(&colour), S_OK);
    EXPECT_EQ(kind, BITMAP_TRANSPARENCY_NONE);
    EXPECT_EQ(colour, -1);
    // The pointer begins with a picture in it, which must be gone after the call: no recorded mask
    // is reported as null with S_OK.
    ComPtr<IBitmap> mask = newBitmap();
    ASSERT_EQ(adjust->GetTransparencyMask(mask.put()), S_OK);
    EXPECT_FALSE(mask);
    // Setting a mask does not change what the file recorded.
    ASSERT_EQ(bitmap->SetMaskColor(0), S_OK);
    ASSERT_EQ(adjust->GetTransparencyKind(&kind), S_OK);
    EXPECT_EQ(kind, BITMAP_TRANSPARENCY_NONE);
}

} // namespace
