/*
 * Turns, mirrors, sharpens and crops pictures through IBitmap and its companion interfaces and
 * checks the outcome pixel by pixel or against numpy and PIL. Most tests follow one path: write a
 * fixture file, load it, save the state before, apply the change, save the state after, and let an
 * embedded Python script recompute the change and print "ok". The before state has to be saved or
 * copied first, because the changes work on the picture itself; Crop alone returns a new one.
 * Other tests compare identities, which must change with the pixels and be equal for equal chains
 * of changes. Masks are checked alongside, with 0 for opaque and 255 for transparent.
 */
#include "picturetest.h"
#include "testprocessor.h"

#include "imaging/include/hvz/bitmapmask.h"
#include "imaging/include/hvz/bitmapstream.h"
#include "imaging/include/hvz/bitmaptransform.h"

#include <climits>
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
    // A failed query is recorded but does not stop the test, as a function returning a value
    // cannot use ASSERT.
    EXPECT_EQ(ComPtr<IBitmap>(bitmap).query(out), S_OK);
    return out;
}

// One change and its counterpart: numpy is the key under which kCheckGeometry looks up the
// matching numpy function.
struct GeometryCase {
    const char *name;
    std::function<HRESULT(IBitmap *)> change;
    const char *numpy;
};

} // namespace

TEST_F(Transform, QuarterTurnsAndMirrorsEqualNumpyMasksIncluded)
{
    // Rotate counts in whole turns, positive ones counterclockwise like np.rot90. So 0.25 matches
    // rot1, -0.25 matches rot3, and 1.25 is a full turn plus rot1. The argument is captured by
    // value, since the returned function outlives this call.
    const auto rotate = [](double t) { return [t](IBitmap *b) { return b->Rotate(t); }; };
    const auto transform = [](HRESULT (IBitmapTransform::*call)()) {
        // The temporary pointer from as() lives until the end of the full expression, so the
        // interface is still held while the member function runs.
        return [call](IBitmap *b) { return (as<IBitmapTransform>(b).get()->*call)(); };
    };
    const GeometryCase cases[] = {
        {"Rotate(0.25)", rotate(0.25), "rot1"},
        {"Rotate(0.5)", rotate(0.5), "rot2"},
        {"Rotate(0.75)", rotate(0.75), "rot3"},
        {"Rotate(-0.25)", rotate(-0.25), "rot3"},
        {"Rotate(1.25)", rotate(1.25), "rot1"},
        {"FlipX", transform(&IBitmapTransform::FlipX), "lr"},
        {"FlipY", transform(&IBitmapTransform::FlipY), "ud"},
    };
    makeNoise(37, 23);
    // The mask's file has other dimensions than the picture. The script compares with the mask as
    // read back before the change, so the check does not depend on how SetMask fits it.
    makeNoise(11, 7, "masknoise.png");
    for (const GeometryCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Loaded afresh for each case, so that changes do not add up.
        ComPtr<IBitmap> bitmap = loaded("noise.png");
        ASSERT_EQ(bitmap->SetMask(loaded("masknoise.png").get()), S_OK);
        // Fetches the mask at the moment of the call, which lets the same lambda serve before and
        // after the change.
        const auto maskOf = [&](const QString &name) {
            ComPtr<IBitmap> mask;
            EXPECT_EQ(as<IBitmapMask>(bitmap.get())->GetMask(mask.put()), S_OK);
            return savedForPil(mask.get(), name, 8);
        };
        const QString before = savedForPil(bitmap.get(), "before.tif"), beforeMask = maskOf("before_mask.tif");
        ASSERT_EQ(c.change(bitmap.get()), S_OK);
        // The elements of a braced list are evaluated left to right, and both saves in it come
        // after the change.
        EXPECT_EQ(python(kCheckGeometry, {before, beforeMask, savedForPil(bitmap.get(), "after.tif"),
                                          maskOf("after_mask.tif"), c.numpy}),
                  "ok");
    }
}

TEST_F(Transform, LargePicturesTurnInBandsAsNumpy)
{
    // Megabytes of pixels: the turns run in bands on several threads.
    makeNoise(1100, 1000);
    const QString before = path("noise.png");
    // Odd quarter turns swap width and height, so the bands of the source and those of the result
    // do not coincide. At three bytes a pixel the picture has 3.3 million bytes.
    for (const int quarters : {1, 3}) {
        SCOPED_TRACE(quarters);
        ComPtr<IBitmap> bitmap = loaded("noise.png");
        ASSERT_EQ(bitmap->Rotate(quarters * 0.25), S_OK);
        EXPECT_EQ(python(R"(
import sys
import numpy as np
from PIL import Image
before, after = np.asarray(Image.open(sys.argv[1])), np.asarray(Image.open(sys.argv[2]))
assert np.array_equal(after, np.rot90(before, int(sys.argv[3])))
print('ok')
)",
                         {before, savedForPil(bitmap.get(), "turned.tif"), QString::number(quarters)}),
                  "ok");
    }
}

TEST_F(Transform, TurnsUpdateTheIdentityAndDropKeptBytes)
{
    makeSmooth(40, 20);
    ComPtr<IBitmap> bitmap = newBitmap();
    // The mode has to be set before the load. The picture then reports kept bytes through
    // HasExtraPlane until a change of the pixels makes them stale.
    ASSERT_EQ(as<IBitmapStream>(bitmap.get())->SetFileMode(1), S_OK);
    ASSERT_EQ(bitmap->LoadFile(wide(path("smooth.png")).c_str(), 24), S_OK);
    const imaging::Identity loadedIdentity = identityOf(bitmap.get());

    // Turns of 0 and 3 succeed without altering anything: neither the identity nor the kept bytes
    // may be lost to them.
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
    // The 40 x 20 picture has become 20 x 40.
    EXPECT_EQ(width, 20);
    EXPECT_EQ(height, 40);
    EXPECT_NE(identityOf(bitmap.get()), loadedIdentity);
    ASSERT_EQ(bitmap->HasExtraPlane(&kept), S_OK);
    EXPECT_EQ(kept, VARIANT_FALSE);

    // Equal chains give equal identities.
    ComPtr<IBitmap> again = loaded("smooth.png");
    // A second picture object with the same content and the same turn must reach the same
    // identity, so the identity may not depend on the object or on the way it was loaded.
    ASSERT_EQ(again->Rotate(0.25), S_OK);
    EXPECT_EQ(identityOf(again.get()), identityOf(bitmap.get()));

    // NaN compares false with everything, so it needs a refusal of its own.
    EXPECT_EQ(bitmap->Rotate(std::nan("")), E_INVALIDARG);
    EXPECT_EQ(newBitmap()->Rotate(0.25), E_UNEXPECTED);
}

TEST_F(Transform, FreeTurnsAreCloseToPilsBicubicTurn)
{
    makeSmooth(61, 40);
    makeSmooth(1200, 1000, "large.png"); // turned in bands on several threads
    for (const QString name : {"smooth.png", "large.png"})
        for (const double degrees : {4.5, 45.0}) {
            SCOPED_TRACE(testing::Message() << name.toStdString() << " " << degrees);
            ComPtr<IBitmap> bitmap = loaded(name);
            LONG width = 0, turnedWidth = 0;
            bitmap->GetWidth(&width);
            // Rotate takes turns where PIL takes degrees: 4.5 degrees is 0.0125 of a turn, 45
            // degrees is 0.125.
            ASSERT_EQ(bitmap->Rotate(degrees / 360), S_OK);
            bitmap->GetWidth(&turnedWidth);
            // Unlike a quarter turn, a free turn keeps the picture's dimensions: corners are cut
            // off and the uncovered ones filled, in white when Rotate is used.
            EXPECT_EQ(turnedWidth, width);
            EXPECT_EQ(
                python(kCheckFreeTurn, {path(name), savedForPil(bitmap.get(), "turned.tif"), QString::number(degrees)}),
                "ok");
        }
}

TEST_F(Transform, RotateFillColoursTheCornersAndMakesThemTransparent)
{
    ComPtr<IBitmap> bitmap = created(30, 20);
    ASSERT_EQ(bitmap->SetMaskColor(0x123456), S_OK); // a mask that is all opaque
    ComPtr<IBitmapRotator> rotator = as<IBitmapRotator>(bitmap.get());
    // A COLORREF has red in its low byte while rgbAt returns red in the high one, so 0x0000FF here
    // is read back as 0xFF0000.
    ASSERT_EQ(rotator->RotateFill(0.125, 0, 0x0000FF), S_OK); // red, as a COLORREF
    EXPECT_EQ(rgbAt(bitmap.get(), 0, 0), 0xFF0000u);
    EXPECT_EQ(maskAt(bitmap.get(), 0, 0), 255);
    // Pixel (15, 10) lies at the centre of the 30 x 20 picture, which a turn never uncovers: it
    // keeps its black and stays opaque.
    EXPECT_EQ(rgbAt(bitmap.get(), 15, 10), 0u);
    EXPECT_EQ(maskAt(bitmap.get(), 15, 10), 0);

    EXPECT_EQ(rotator->RotateFill(0.125, 1, 0), E_INVALIDARG);
    // 0x1000000 is the first value that no longer fits the 24 bits of a colour.
    EXPECT_EQ(rotator->RotateFill(0.125, 0, 0x1000000), E_INVALIDARG);
}

namespace {

// The sharpened picture equals a numpy unsharp mask: Gaussian weights of the kernel's default sigma
// in 1/65536, edges reflected without repeating the edge pixel, integer arithmetic.
const char kCheckSharpen[] = R"(
import sys
import numpy as np
from PIL import Image
read = lambda p: np.asarray(Image.open(p).convert('RGB')).astype(np.int64)
before, after, k, s = read(sys.argv[1]), read(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
sigma = 0.3 * ((k - 1) * 0.5 - 1) + 0.8
x = np.arange(k) - (k - 1) / 2
g = np.exp(-x * x / (2 * sigma * sigma))
w = np.floor(g / g.sum() * 65536 + 0.5).astype(np.int64)
w[k // 2] += 65536 - w.sum()
r = k // 2
h, wd = before.shape[:2]
pad = np.pad(before, ((r, r), (r, r), (0, 0)), mode='reflect')
across = sum(w[i] * pad[:, i:i + wd] for i in range(k))
down = sum(w[j] * across[j:j + h] for j in range(k))
blur = (down + (1 << 31)) >> 32
expected = np.clip(before + (before - blur) * s // 100, 0, 255)
assert np.array_equal(after, expected), np.abs(after - expected).max()
print('ok')
)";

} // namespace

TEST_F(Transform, SharpenEqualsANumpyUnsharpMask)
{
    // The strength is a percentage: 100 adds the difference from the blur once. 65535 is the
    // largest a USHORT holds and pushes results to the limits 0 and 255. With kernel 7 the blur
    // reaches 3 pixels out, more than the 2 x 3 picture has, so the reflection has to fold back
    // repeatedly; 1 x 1 has no neighbour to reflect at all.
    struct Case {
        int width, height;
        USHORT kernel, strength;
    } cases[] = {
        {37, 23, 3, 100}, {37, 23, 5, 250}, {37, 23, 7, 37},      {40, 30, 5, 65535},
        {2, 3, 7, 100},   {1, 1, 3, 100},   {1000, 1100, 7, 150}, // several megabytes: sharpened in bands on several
                                                                  // threads
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " k " << c.kernel << " s " << c.strength);
        makeNoise(c.width, c.height);
        makeNoise(c.width, c.height, "masknoise.png");
        ComPtr<IBitmap> bitmap = loaded("noise.png");
        ASSERT_EQ(bitmap->SetMask(loaded("masknoise.png").get()), S_OK);
        // Taken before sharpening, to show at the end that only the pixels were sharpened and the
        // mask was left alone.
        const QImage mask = stateOf(bitmap.get()).picture().mask;
        const QString before = savedForPil(bitmap.get(), "before.tif");
        ASSERT_EQ(as<IBitmapTransform>(bitmap.get())->Sharpen(c.kernel, c.strength), S_OK);
        // The default sigma for kernel 5 is 0.3 * (2 - 1) + 0.8 = 1.1. Weights sum to 65536 in
        // each direction, so after both passes the blur is scaled by 2 to the 32nd, which the
        // script rounds off once at the end. Its final division rounds down: a difference of -1 at
        // strength 37 gives -1, where C++ integer division would give 0. An implementation has to
        // follow both to match exactly.
        EXPECT_EQ(python(kCheckSharpen, {before, savedForPil(bitmap.get(), "after.tif"), QString::number(c.kernel),
                                         QString::number(c.strength)}),
                  "ok");
        EXPECT_EQ(stateOf(bitmap.get()).picture().mask, mask);
    }
}

TEST_F(Transform, SharpenRefusesOtherKernelsAndDoesNothingAtStrengthZero)
{
    makeNoise(20, 10);
    ComPtr<IBitmap> bitmap = loaded("noise.png");
    ComPtr<IBitmapTransform> transform = as<IBitmapTransform>(bitmap.get());
    const imaging::Identity identity = identityOf(bitmap.get());
    const QImage pixels = stateOf(bitmap.get()).picture().pixels;
    // Even kernels have no centre pixel; 1 and 9 lie outside the sizes 3, 5 and 7.
    for (const USHORT kernel : {0, 1, 2, 4, 9})
        EXPECT_EQ(transform->Sharpen(kernel, 100), E_INVALIDARG) << kernel;
    // Strength 0 with a valid kernel is a success that must not count as a change, so the identity
    // stays as well as the pixels.
    EXPECT_EQ(transform->Sharpen(5, 0), S_OK);
    EXPECT_EQ(identityOf(bitmap.get()), identity);
    EXPECT_EQ(stateOf(bitmap.get()).picture().pixels, pixels);
    EXPECT_EQ(as<IBitmapTransform>(newBitmap().get())->Sharpen(3, 100), E_UNEXPECTED);

    // A grey picture stays grey.
    ComPtr<IBitmap> grey = loaded("noise.png");
    ASSERT_EQ(grey->MakeGrey(), S_OK);
    // Sharpening must not turn the single-channel picture into a coloured one.
    ASSERT_EQ(as<IBitmapTransform>(grey.get())->Sharpen(3, 300), S_OK);
    EXPECT_TRUE(stateOf(grey.get()).picture().grey);
}

namespace {

// The turns, mirrors and order in which the import's adjustments reach a picture: with
// IBitmapTransform the mirrors come first, then the turn; without it the left-right mirror is the
// raster processor's, a top-bottom mirror with an odd turn becomes a left-right mirror before the turn,
// and any other top-bottom mirror is a quarter turn, a left-right mirror and three quarters after it.
struct Adjustment {
    // Counted in quarter turns. Only 1 to 3 turn the picture; 0 and 4 leave it.
    int orientation;
    // flipVertical swaps top and bottom as FlipY does, flipHorizontal left and right as FlipX
    // does.
    bool flipVertical, flipHorizontal;
};

// Mirrors left to right without IBitmapTransform, by running a processor over the picture. All
// other mirrors on that path are built from this one and quarter turns.
bool mirrorByProcess(IBitmap *bitmap)
{
    ComPtr<TestProcessor> mirror = MakeCom<TestProcessor>();
    mirror->writeBack = 1;
    mirror->mirror = true;
    return SUCCEEDED(bitmap->Process(mirror.get(), 1));
}

bool turn(IBitmap *bitmap, int orientation)
{
    // An orientation outside 1 to 3 counts as success without a call, so callers can chain this
    // with other steps.
    return orientation < 1 || orientation > 3 || SUCCEEDED(bitmap->Rotate(orientation * 0.25));
}

bool applyAdjustment(IBitmap *bitmap, const Adjustment &a)
{
    ComPtr<IBitmapTransform> transform;
    const HRESULT hr = ComPtr<IBitmap>(bitmap).query(transform);
    // The short-circuit chain fixes the order and stops at the first failing step, leaving the
    // later ones undone.
    if (hr == S_OK)
        return (!a.flipVertical || SUCCEEDED(transform->FlipY())) &&
               (!a.flipHorizontal || SUCCEEDED(transform->FlipX())) && turn(bitmap, a.orientation);
    // Only a missing interface may lead to the other path; a different error fails the test.
    EXPECT_EQ(hr, E_NOINTERFACE);
    bool verticalPending = a.flipVertical;
    // A left-right mirror before an odd turn equals a top-bottom mirror after it. The other path
    // flips before turning, so for orientation 1 with flipVertical the two results are half a turn
    // apart. That is why the script is told which path was taken.
    if (a.flipVertical && (a.orientation == 1 || a.orientation == 3)) {
        if (!mirrorByProcess(bitmap))
            return false;
        verticalPending = false;
    }
    if (!turn(bitmap, a.orientation) || (a.flipHorizontal && !mirrorByProcess(bitmap)))
        return false;
    // One quarter and three quarters cancel out, and the left-right mirror between them comes out
    // as a top-bottom mirror. It runs last, after the turn and any left-right mirror.
    return !verticalPending || (turn(bitmap, 1) && mirrorByProcess(bitmap) && turn(bitmap, 3));
}

// numpy's version of both orders.
const char kCheckAdjustment[] = R"(
import sys
import numpy as np
from PIL import Image
before, after = np.asarray(Image.open(sys.argv[1])), np.asarray(Image.open(sys.argv[2]))
rotation, vertical, horizontal, with_transform = (int(a) for a in sys.argv[3:7])
turn = lambda a, q: np.rot90(a, q) if 1 <= q <= 3 else a
a = before
if with_transform:
    if vertical: a = np.flipud(a)
    if horizontal: a = np.fliplr(a)
    a = turn(a, rotation)
else:
    if vertical and rotation in (1, 3): a = np.fliplr(a)
    a = turn(a, rotation)
    if horizontal: a = np.fliplr(a)
    if vertical and rotation not in (1, 3): a = turn(np.fliplr(turn(a, 1)), 3)
assert np.array_equal(after, a)
print('ok')
)";

} // namespace

TEST_F(Transform, ImportAdjustmentOrdersEqualNumpyWithAndWithoutTheTransformInterface)
{
    const Adjustment cases[] = {
        {0, false, false}, {1, false, false}, {2, true, false}, {1, true, false}, {3, true, true},
        {0, true, false},  {2, false, true},  {4, true, true},  {3, false, true},
    };
    makeNoise(9, 5);
    // The order matters: the interface is hidden in the second round and not restored within this
    // loop, so the round that needs it has to come first.
    for (const bool withTransform : {true, false}) {
        if (!withTransform)
            imaging::testing::HideInterface(CLSID_Bitmap, IID_IBitmapTransform);
        for (const Adjustment &a : cases) {
            SCOPED_TRACE(testing::Message() << "orientation " << a.orientation << " vertical " << a.flipVertical
                                            << " horizontal " << a.flipHorizontal << " transform " << withTransform);
            ComPtr<IBitmap> bitmap = loaded("noise.png");
            ASSERT_TRUE(applyAdjustment(bitmap.get(), a));
            // The flags reach Python as 0 or 1, which the script reads with int().
            EXPECT_EQ(python(kCheckAdjustment, {path("noise.png"), savedForPil(bitmap.get(), "adjusted.tif"),
                                                QString::number(a.orientation), QString::number(a.flipVertical),
                                                QString::number(a.flipHorizontal), QString::number(withTransform)}),
                      "ok");
        }
    }
}

TEST_F(Transform, MaskPicturesTurnByQuarterTurnsAsNumpy)
{
    // The masks of a job are grey pictures in mask polarity, served turned by 1 to 3 quarter turns.
    makeNoise(13, 8, "masknoise.png");
    for (const int quarters : {1, 2, 3}) {
        SCOPED_TRACE(quarters);
        ComPtr<IBitmap> mask = loaded("masknoise.png");
        // Comes before the reference is saved, so the script compares only the effect of the turn
        // and not that of the preparation.
        ASSERT_EQ(mask->PrepareMask(), S_OK);
        const QString before = savedForPil(mask.get(), "mask_before.tif", 8);
        ASSERT_EQ(mask->Rotate(quarters * 0.25), S_OK);
        // Both the picture's own flag and the saved file, which must have two dimensions, show
        // that the mask is still a single channel.
        EXPECT_TRUE(stateOf(mask.get()).picture().grey);
        const QString after = savedForPil(mask.get(), "mask_after.tif", 8);
        EXPECT_EQ(python(R"(
import sys
import numpy as np
from PIL import Image
before, after = np.asarray(Image.open(sys.argv[1])), np.asarray(Image.open(sys.argv[2]))
assert after.ndim == 2 and np.array_equal(after, np.rot90(before, int(sys.argv[3])))
print('ok')
)",
                         {before, after, QString::number(quarters)}),
                  "ok");
    }
}

TEST_F(Transform, CropsTakeTheRectangleAndFillWhatLiesOutside)
{
    // 1000 x 800 of smooth ramps; crops as a holder's placement asks for them (zoom 2; offset 0.1).
    makeSmooth(1000, 800);
    ComPtr<IBitmap> picture = loaded("smooth.png");
    ComPtr<IBitmapTransform> transform;
    ASSERT_EQ(picture.query(transform), S_OK);
    const LONG fill = RGB(10, 20, 30);
    // Zoom 2 takes the middle 500 x 400, leaving 250 columns and 200 rows on either side. An
    // offset of 0.1 shifts by 100 of the 1000 columns: the crop starts with 100 columns of fill
    // and loses the last 100 of the picture.
    const struct {
        const char *name;
        CRect rect;
    } cases[] = {
        {"zoom 2", CRect(250, 200, 750, 600)},
        {"offset 0.1", CRect(-100, 0, 900, 800)},
        {"past every edge", CRect(-5, -7, 1010, 803)},
        {"wholly outside", CRect(2000, 0, 2010, 10)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IBitmap> cropped;
        ASSERT_EQ(transform->Crop(&c.rect, fill, cropped.put()), S_OK);
        // The result has the size of the rectangle asked for, not of its overlap with the picture;
        // even a crop wholly outside succeeds and is all fill.
        ASSERT_EQ(widthOf(cropped.get()), c.rect.Width());
        ASSERT_EQ(heightOf(cropped.get()), c.rect.Height());
        for (int y = 0; y < c.rect.Height(); y += 7)
            for (int x = 0; x < c.rect.Width(); x += 13) {
                const int sx = c.rect.left + x, sy = c.rect.top + y;
                const bool inside = sx >= 0 && sx < 1000 && sy >= 0 && sy < 800;
                // RGB(10, 20, 30) in rgbAt's order, with red highest: 0x0A, 0x14, 0x1E.
                const uint32_t expected = inside ? rgbAt(picture.get(), sx, sy) : 0x0A141Eu;
                ASSERT_EQ(rgbAt(cropped.get(), x, y), expected) << x << ", " << y;
            }
    }
    EXPECT_EQ(widthOf(picture.get()), 1000); // the picture itself is unchanged

    // A mask comes along, opaque outside the picture.
    ASSERT_EQ(picture->SetMaskColor(LONG(colourAt(picture.get(), 0, 0))), S_OK);
    ComPtr<IBitmap> masked;
    const CRect corner(-2, -2, 3, 3);
    ASSERT_EQ(transform->Crop(&corner, fill, masked.put()), S_OK);
    // The crop starts at (-2, -2), so its pixel (0, 0) lies outside the picture and its pixel (2,
    // 2) is the picture's (0, 0).
    EXPECT_EQ(maskAt(masked.get(), 0, 0), 0);
    EXPECT_EQ(maskAt(masked.get(), 2, 2), 255);

    ComPtr<IBitmap> none;
    // The huge rectangle would need ten thousand million pixels. The widest one spans 4294967295
    // columns, more than an int holds, so its width must not be computed in int.
    const CRect empty(5, 5, 5, 10), huge(0, 0, 100000, 100000), widest(INT_MIN, 0, INT_MAX, 1);
    EXPECT_EQ(transform->Crop(&empty, fill, none.put()), E_INVALIDARG);
    EXPECT_EQ(transform->Crop(&corner, -1, none.put()), E_INVALIDARG);
    EXPECT_EQ(transform->Crop(&corner, 0x1000000, none.put()), E_INVALIDARG);
    EXPECT_EQ(transform->Crop(&huge, fill, none.put()), E_OUTOFMEMORY);
    EXPECT_EQ(transform->Crop(&widest, fill, none.put()), E_OUTOFMEMORY);
    EXPECT_EQ(transform->Crop(&corner, fill, nullptr), E_POINTER);
    // None of the refused calls may have handed out a picture.
    EXPECT_EQ(none.get(), nullptr);
    ComPtr<IBitmapTransform> emptyTransform;
    ASSERT_EQ(newBitmap().query(emptyTransform), S_OK);
    EXPECT_EQ(emptyTransform->Crop(&corner, fill, none.put()), E_UNEXPECTED);
}

TEST_F(Transform, TheSameCropGivesTheSameIdentity)
{
    makeSmooth(30, 20);
    ComPtr<IBitmap> picture = loaded("smooth.png");
    ComPtr<IBitmapTransform> transform;
    ASSERT_EQ(picture.query(transform), S_OK);
    // Reaches 3 columns past the left edge, so the fill is visible in the result and must count
    // towards the identity along with the rectangle.
    const CRect rect(-3, 2, 10, 12);
    ComPtr<IBitmap> a, b, c;
    ASSERT_EQ(transform->Crop(&rect, 0, a.put()), S_OK);
    ASSERT_EQ(transform->Crop(&rect, 0, b.put()), S_OK);
    ASSERT_EQ(transform->Crop(&rect, 1, c.put()), S_OK);
    EXPECT_EQ(identityOf(a.get()), identityOf(b.get()));
    EXPECT_NE(identityOf(a.get()), identityOf(c.get()));
    EXPECT_NE(identityOf(a.get()), identityOf(picture.get()));
}
