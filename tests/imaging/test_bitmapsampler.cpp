// IBitmapSampler::GetSample: the colours of a rect as a two-dimensional VT_I4 array, checked by numpy
// against PIL's reading of the picture's file (clipping, stride, shape and colour order).
#include "picturetest.h"

#include "imaging/include/hvz/bitmapsampler.h"
#include "imaging/src/pictures/samples.h"

namespace {

using BitmapSampler = PictureTest;

// Writes the array's dimensions and elements for numpy: down, across, then the int32 values.
QByteArray sampleBytes(const VARIANT &sample)
{
    // EXPECT rather than ASSERT, as gtest's ASSERT macros return without a value and this function
    // has to return one. The array stays the VARIANT's; the bytes are copied out, so the caller
    // may clear it afterwards.
    EXPECT_EQ(sample.vt, VT_ARRAY | VT_I4);
    const SAFEARRAY *array = sample.parray;
    EXPECT_EQ(array->cDims, 2);
    // rgsabound holds the dimensions in reverse: [0] is the second (down), [1] the first (across).
    const int32_t down = int32_t(array->rgsabound[0].cElements), across = int32_t(array->rgsabound[1].cElements);
    QByteArray bytes(reinterpret_cast<const char *>(&down), 4);
    bytes.append(reinterpret_cast<const char *>(&across), 4);
    // In a SAFEARRAY the first dimension varies fastest. With across first, memory holds row after
    // row, which is the order numpy's reshape(down, across) expects.
    bytes.append(static_cast<const char *>(array->pvData), down * across * 4);
    return bytes;
}

} // namespace

TEST_F(BitmapSampler, ColoursOfTheClippedRectEveryStrideth)
{
    makeNoise(600, 400);
    ComPtr<IBitmap> bitmap = loaded("noise.png");
    ComPtr<IBitmapSampler> sampler;
    ASSERT_EQ(bitmap.query(sampler), S_OK);
    // Where the clipped rect holds more than 65536 pixels the stride grows: 600 x 400 is 240000
    // pixels, and stride 2 leaves 300 x 200 = 60000. 257 x 256 is only 256 pixels over, yet it
    // drops to 129 x 128.
    struct Case {
        const char *what;
        CRect rect;
        int left, top, right, bottom, stride; // what numpy takes of the file
    } cases[] = {
        {"inside", {10, 20, 50, 35}, 10, 20, 50, 35, 1},
        {"clipped on every side", {-30, -5, 700, 900}, 0, 0, 600, 400, 2},
        {"exactly the limit", {0, 0, 256, 256}, 0, 0, 256, 256, 1},
        {"one pixel above the limit", {0, 0, 257, 256}, 0, 0, 257, 256, 2},
        {"a wide strip", {0, 100, 600, 320}, 0, 100, 600, 320, 2},
        {"one pixel", {599, 399, 600, 400}, 599, 399, 600, 400, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VARIANT sample;
        VariantInit(&sample);
        ASSERT_EQ(sampler->GetSample(&c.rect, &sample), S_OK);
        QFile out(path("sample.bin"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(sampleBytes(sample));
        // Closed before Python starts, so that buffered bytes have reached the file it reads.
        out.close();
        VariantClear(&sample);
        const QByteArray verdict =
            python(R"(
import sys
import numpy as np
from PIL import Image
raw = np.fromfile(sys.argv[2], dtype='<i4')
down, across = raw[0], raw[1]
sample = raw[2:].reshape(down, across)
l, t, r, b, k = map(int, sys.argv[3:8])
rgb = np.asarray(Image.open(sys.argv[1]).convert('RGB')).astype(np.int64)[t:b:k, l:r:k]
expected = rgb[..., 0] | rgb[..., 1] << 8 | rgb[..., 2] << 16
ok = sample.shape == expected.shape and (sample == expected).all() and sample.size <= 65536
print('ok' if ok else f'shape {sample.shape} against {expected.shape}')
)",
                   {path("noise.png"), path("sample.bin"), QString::number(c.left), QString::number(c.top),
                    QString::number(c.right), QString::number(c.bottom), QString::number(c.stride)});
        EXPECT_EQ(verdict, "ok");
    }
}

TEST_F(BitmapSampler, StrideIsTheSmallestWithinTheLimit)
{
    // 513 x 512 at stride 2 would still give 257 x 256 = 65792 samples, hence 3. 6000 x 4000 at
    // stride 19 gives 316 x 211 = 66676, at 20 it gives 300 x 200 = 60000.
    struct Case {
        int width, height, stride;
    } cases[] = {{256, 256, 1}, {257, 256, 2}, {512, 512, 2}, {513, 512, 3}, {6000, 4000, 20}, {100000, 1, 2}};
    for (const Case &c : cases) {
        const int k = imaging::sampleStride(c.width, c.height, BITMAP_SAMPLE_PIXELS);
        EXPECT_EQ(k, c.stride) << c.width << " x " << c.height;
        // Samples lie at 0, k, 2k and so on, so a side counts its length divided by k, rounded up.
        // The product is taken in 64 bits.
        EXPECT_LE(int64_t((c.width + k - 1) / k) * ((c.height + k - 1) / k), BITMAP_SAMPLE_PIXELS);
    }
}

TEST_F(BitmapSampler, NothingToTake)
{
    ComPtr<IBitmap> bitmap = created(20, 10);
    ComPtr<IBitmapSampler> sampler;
    ASSERT_EQ(bitmap.query(sampler), S_OK);
    VARIANT sample;
    VariantInit(&sample);
    // The first rect begins at column 20, just past the last column of a 20 pixel wide picture, so
    // nothing is left after clipping. The second has no width.
    const CRect outside{20, 0, 30, 10}, empty{5, 5, 5, 8};
    EXPECT_EQ(sampler->GetSample(&outside, &sample), E_INVALIDARG);
    EXPECT_EQ(sampler->GetSample(&empty, &sample), E_INVALIDARG);
    EXPECT_EQ(sampler->GetSample(nullptr, &sample), E_POINTER);
    // The refused calls must leave the caller's VARIANT untouched.
    EXPECT_EQ(sample.vt, VT_EMPTY);
    ComPtr<IBitmapSampler> emptyPicture;
    ASSERT_EQ(newBitmap().query(emptyPicture), S_OK);
    EXPECT_EQ(emptyPicture->GetSample(&outside, &sample), E_UNEXPECTED);
}
