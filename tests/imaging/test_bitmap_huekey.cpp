/*
 * Checks keying a picture's mask by hue. One test keys a noise picture with several sets of five
 * values, saves the mask, and has a Python script compute the mask again from the same source file
 * and values and compare the two pixel by pixel. The other test covers the edges: a negative hue,
 * a value that is not a number, a bitmap with no picture, and what keying does to the identity.
 */
#include "picturetest.h"

#include "imaging/include/hvz/bitmapmask.h"

#include <cmath>

using HueKey = PictureTest;

namespace {

// The mask equals a numpy version of the hue key: HSV hue (turns) and saturation per pixel, full key
// within the tolerance of the hue, linear over the softness, weighted by the saturation ramp.
const char kCheckHueKey[] = R"(
import sys
import numpy as np
from PIL import Image
rgb = np.asarray(Image.open(sys.argv[1])).astype(np.float64)
mask = np.asarray(Image.open(sys.argv[2]))
h, tol, soft, lo, hi = (np.float64(np.float32(a)) for a in sys.argv[3:8])
h = h - np.floor(h)
r, g, b = rgb[..., 0], rgb[..., 1], rgb[..., 2]
high, low = rgb.max(axis=-1), rgb.min(axis=-1)
grey = high == low
span = np.where(grey, 1, high - low)
s = np.where(grey, 0, span / np.where(high == 0, 1, high))
rc, gc, bc = (high - r) / span, (high - g) / span, (high - b) / span
sixths = np.where(r == high, bc - gc, np.where(g == high, 2.0 + rc - bc, 4.0 + gc - rc))
hue = sixths / 6.0
hue = np.where(grey, 0, hue - np.floor(hue))
d = np.abs(hue - h)
d = np.minimum(d, 1 - d)
k = np.where(d <= tol, 1.0, np.where((soft > 0) & (d < tol + soft), 1 - (d - tol) / (soft if soft > 0 else 1), 0.0))
w = np.where(s <= lo, 0.0, np.where(s >= hi, 1.0, (s - lo) / (hi - lo if hi != lo else 1)))
expected = np.floor(255 * k * w + 0.5)
assert np.array_equal(mask, expected), np.abs(mask - expected).max()
print('ok')
)";

} // namespace

TEST_F(HueKey, MaskEqualsNumpysHueKey)
{
    // In the wrap case a pixel of hue 0.01 is 0.97 from the key 0.98, which counts as 1 - 0.97 =
    // 0.03 and so lies inside the tolerance of 0.05. In the hard-edged case a softness of 0 and
    // equal saturation bounds leave only the mask values 0 and 255.
    struct Case {
        const char *what;
        // Kept as text so that toFloat here and np.float32 in the script round the same digits to
        // the same float. The order is hue, tolerance, softness, then the saturations where the
        // weight leaves 0 and reaches 1.
        const char *values[5];
    } cases[] = {
        {"key colour 2 at a first angle of 200 degrees (80 of 360)",
         {"0.22222222", "0.083333336", "0.055555556", "0.05", "0.2"}},
        {"red across the wrap", {"0.98", "0.05", "0.1", "0", "0.5"}},
        {"hard edges", {"0.6", "0.02", "0", "0.3", "0.3"}},
        {"a hue beyond one turn", {"1.5", "0.2", "0.1", "0.1", "0.9"}},
    };
    makeNoise(48, 32);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IBitmap> bitmap = loaded("noise.png");
        float v[5];
        QStringList args{path("noise.png"), ""};
        for (int i = 0; i < 5; ++i) {
            v[i] = QString(c.values[i]).toFloat();
            args << c.values[i];
        }
        ASSERT_EQ(bitmap->SetMaskHue(v[0], v[1], v[2], v[3], v[4]), S_OK);
        ComPtr<IBitmap> mask;
        ComPtr<IBitmapMask> masks;
        ASSERT_EQ(bitmap.query(masks), S_OK);
        ASSERT_EQ(masks->GetMask(mask.put()), S_OK);
        ASSERT_TRUE(mask);
        args[1] = savedForPil(mask.get(), "mask.tif", 8);
        EXPECT_EQ(python(kCheckHueKey, args), "ok");
    }
}

TEST_F(HueKey, NegativeHueKeysNothingAndNonNumbersAreRefused)
{
    makeNoise(12, 12);
    ComPtr<IBitmap> bitmap = loaded("noise.png");
    const imaging::Identity identity = identityOf(bitmap.get());
    ASSERT_EQ(bitmap->SetMaskHue(-1.0f / 360, 0.1f, 0.1f, 0.05f, 0.2f), S_OK);
    // Starts as true, so HasMask must really write false for the check below to hold.
    VARIANT_BOOL has = VARIANT_TRUE;
    ASSERT_EQ(bitmap->HasMask(&has), S_OK);
    EXPECT_EQ(has, VARIANT_FALSE);
    EXPECT_EQ(identityOf(bitmap.get()), identity);

    EXPECT_EQ(bitmap->SetMaskHue(0.3f, std::nanf(""), 0.1f, 0.05f, 0.2f), E_INVALIDARG);
    EXPECT_EQ(newBitmap()->SetMaskHue(0.3f, 0.1f, 0.1f, 0.05f, 0.2f), E_UNEXPECTED);

    // Keying changes the identity, not the pixels.
    const QImage pixels = stateOf(bitmap.get()).picture().pixels;
    ASSERT_EQ(bitmap->SetMaskHue(0.3f, 0.1f, 0.1f, 0.05f, 0.2f), S_OK);
    EXPECT_NE(identityOf(bitmap.get()), identity);
    EXPECT_EQ(stateOf(bitmap.get()).picture().pixels, pixels);
}
