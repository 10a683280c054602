#include "picturetest.h"

#include "imaging/include/hvz/bitmapmask.h"
#include "imaging/include/hvz/bitmapstream.h"
#include "imaging/include/hvz/bitmaptransform.h"

#include <cmath>
#include <functional>

using Transform = PictureTest;

namespace {

// The pictures and masks after the change equal numpy's turn or mirror of those before.
const char kCheckGeometry[] = R"(
import sys
import numpy as np
from PIL import Image
read = lambda p: np.asarray(Image.open(p))
before, before_mask, after, after_mask, op = read(sys.argv[1]), read(sys.argv[2]), read(sys.argv[3]), read(sys.argv[4]), sys.argv[5]
change = {'rot1': lambda a: np.rot90(a, 1), 'rot2': lambda a: np.rot90(a, 2), 'rot3': lambda a: np.rot90(a, 3),
          'lr': np.fliplr, 'ud': np.flipud}[op]
assert np.array_equal(after, change(before)), 'pixels'
assert np.array_equal(after_mask, change(before_mask)), 'mask'
print('ok')
)";

// Mean |difference| to PIL's bicubic turn with a white fill, inside the disc every turn covers (less a
// margin for the edge pixels); and the top-left corner is white when the turn uncovers it.
const char kCheckFreeTurn[] = R"(
import sys
import numpy as np
from PIL import Image
source, result, degrees = Image.open(sys.argv[1]).convert('RGB'), np.asarray(Image.open(sys.argv[2])), float(sys.argv[3])
reference = np.asarray(source.rotate(degrees, resample=Image.BICUBIC, fillcolor=(255, 255, 255)))
h, w = reference.shape[:2]
y, x = np.indices((h, w))
inside = (x + 0.5 - w / 2) ** 2 + (y + 0.5 - h / 2) ** 2 < (min(w, h) / 2 - 3) ** 2
diff = np.abs(result.astype(int) - reference.astype(int))[inside].mean()
assert diff <= 2, diff
assert tuple(result[0, 0]) == (255, 255, 255), result[0, 0]
print('ok')
)";

// The picture's other interface I.
template <class I> ComPtr<I> as(IBitmap *bitmap)
{
    ComPtr<I> out;
    EXPECT_EQ(ComPtr<IBitmap>(bitmap).query(out), S_OK);
    return out;
}

struct GeometryCase {
    const char *name;
    std::function<HRESULT(IBitmap *)> change;
    const char *numpy;
};

} // namespace

TEST_F(Transform, QuarterTurnsAndMirrorsEqualNumpyMasksIncluded)
{
    const auto rotate = [](double t) { return [t](IBitmap *b) { return b->Rotate(t); }; };
    const auto transform = [](HRESULT (IBitmapTransform::*call)()) {
        return [call](IBitmap *b) { return (as<IBitmapTransform>(b).get()->*call)(); };
    };
    const GeometryCase cases[] = {
        {"Rotate(0.25)", rotate(0.25), "rot1"},   {"Rotate(0.5)", rotate(0.5), "rot2"},
        {"Rotate(0.75)", rotate(0.75), "rot3"},   {"Rotate(-0.25)", rotate(-0.25), "rot3"},
        {"Rotate(1.25)", rotate(1.25), "rot1"},   {"FlipX", transform(&IBitmapTransform::FlipX), "lr"},
        {"FlipY", transform(&IBitmapTransform::FlipY), "ud"},
    };
    makeNoise(37, 23);
    makeNoise(11, 7, "masknoise.png");
    for (const GeometryCase &c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IBitmap> bitmap = loaded("noise.png");
        ASSERT_EQ(bitmap->SetMask(loaded("masknoise.png").get()), S_OK);
        const auto maskOf = [&](const QString &name) {
            ComPtr<IBitmap> mask;
            EXPECT_EQ(as<IBitmapMask>(bitmap.get())->GetMask(mask.put()), S_OK);
            return savedForPil(mask.get(), name, 8);
        };
        const QString before = savedForPil(bitmap.get(), "before.tif"), beforeMask = maskOf("before_mask.tif");
        ASSERT_EQ(c.change(bitmap.get()), S_OK);
        EXPECT_EQ(python(kCheckGeometry, {before, beforeMask, savedForPil(bitmap.get(), "after.tif"),
                                          maskOf("after_mask.tif"), c.numpy}),
                  "ok");
    }
}

TEST_F(Transform, TurnsUpdateTheIdentityAndDropKeptBytes)
{
    makeSmooth(40, 20);
    ComPtr<IBitmap> bitmap = newBitmap();
    ASSERT_EQ(as<IBitmapStream>(bitmap.get())->SetFileMode(1), S_OK);
    ASSERT_EQ(bitmap->LoadFile(wide(path("smooth.png")).c_str(), 24), S_OK);
    const imaging::Identity loadedIdentity = identityOf(bitmap.get());

    ASSERT_EQ(bitmap->Rotate(0), S_OK);
    ASSERT_EQ(bitmap->Rotate(3), S_OK); // whole turns are no turn
    EXPECT_EQ(identityOf(bitmap.get()), loadedIdentity);
    VARIANT_BOOL kept = VARIANT_FALSE;
    ASSERT_EQ(bitmap->HasExtraPlane(&kept), S_OK);
    EXPECT_EQ(kept, VARIANT_TRUE);

    ASSERT_EQ(bitmap->Rotate(0.25), S_OK);
    LONG width = 0, height = 0;
    bitmap->GetWidth(&width);
    bitmap->GetHeight(&height);
    EXPECT_EQ(width, 20);
    EXPECT_EQ(height, 40);
    EXPECT_NE(identityOf(bitmap.get()), loadedIdentity);
    ASSERT_EQ(bitmap->HasExtraPlane(&kept), S_OK);
    EXPECT_EQ(kept, VARIANT_FALSE);

    // Equal chains give equal identities.
    ComPtr<IBitmap> again = loaded("smooth.png");
    ASSERT_EQ(again->Rotate(0.25), S_OK);
    EXPECT_EQ(identityOf(again.get()), identityOf(bitmap.get()));

    EXPECT_EQ(bitmap->Rotate(std::nan("")), E_INVALIDARG);
    EXPECT_EQ(newBitmap()->Rotate(0.25), E_UNEXPECTED);
}

TEST_F(Transform, FreeTurnsAreCloseToPilsBicubicTurn)
{
    makeSmooth(61, 40);
    for (const double degrees : {4.5, 45.0}) {
        SCOPED_TRACE(degrees);
        ComPtr<IBitmap> bitmap = loaded("smooth.png");
        ASSERT_EQ(bitmap->Rotate(degrees / 360), S_OK);
        LONG width = 0;
        bitmap->GetWidth(&width);
        EXPECT_EQ(width, 61);
        EXPECT_EQ(python(kCheckFreeTurn, {path("smooth.png"), savedForPil(bitmap.get(), "turned.tif"),
                                          QString::number(degrees)}),
                  "ok");
    }
}

TEST_F(Transform, RotateFillColoursTheCornersAndMakesThemTransparent)
{
    ComPtr<IBitmap> bitmap = created(30, 20);
    ASSERT_EQ(bitmap->SetMaskColor(0x123456), S_OK); // a mask that is all opaque
    ComPtr<IBitmapRotator> rotator = as<IBitmapRotator>(bitmap.get());
    ASSERT_EQ(rotator->RotateFill(0.125, 0, 0x0000FF), S_OK); // red, as a COLORREF
    EXPECT_EQ(rgbAt(bitmap.get(), 0, 0), 0xFF0000u);
    EXPECT_EQ(maskAt(bitmap.get(), 0, 0), 255);
    EXPECT_EQ(rgbAt(bitmap.get(), 15, 10), 0u);
    EXPECT_EQ(maskAt(bitmap.get(), 15, 10), 0);

    EXPECT_EQ(rotator->RotateFill(0.125, 1, 0), E_INVALIDARG);
    EXPECT_EQ(rotator->RotateFill(0.125, 0, 0x1000000), E_INVALIDARG);
}
