/*
 * Scales bitmaps through Resample, Resize and ReduceToPixels and compares the outcome with
 * references computed in numpy and PIL, with tables of sizes, or with a second bitmap taken
 * another way. Python scripts write the source pictures into the test's folder; a test loads them,
 * scales them, and either saves the result for a script to measure or reads the state behind the
 * interface. That state also shows whether identity, kept file bytes, greyness, resolution,
 * profile and mask come through a call as expected. The last test runs twice, as parent and as
 * child process, with an environment variable deciding which role it plays.
 */
#include "picturetest.h"

#include "imaging/include/hvz/bitmapmask.h"
#include "imaging/include/hvz/bitmapresolution.h"
#include "imaging/include/hvz/bitmapstream.h"
#include "imaging/src/pictures/picturestate.h"
#include "imaging/src/filters/scaling.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <opencv2/core/utility.hpp>

#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace {

// The photograph goes to path(name), where loaded finds it by the same name, so a test makes it
// once and then loads a fresh bitmap for each scaling.
class Scaling : public PictureTest {
public:
    // A photograph-like picture of width x height (scaling_fixtures.py).
    void makePhotograph(int width, int height, const QString &name = "photo.png")
    {
        // The script receives the folder of the fixtures, the output file, the width and the
        // height as argv[1] to argv[4]. The folder goes first on the import path so that
        // scaling_fixtures is found there, and bytecode writing is turned off before the import so
        // that no cache folder appears among the sources.
        python(R"(
import sys
sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv[1])
from scaling_fixtures import photograph
photograph(int(sys.argv[3]), int(sys.argv[4])).save(sys.argv[2])
)",
               {TEST_SOURCE_DIR, path(name), QString::number(width), QString::number(height)});
    }
};

// For each case "source result reference width height", the mean and the largest |difference| of the
// result to the reference, one line each. References: "quality" is the exact area average (each
// output pixel averages the span of input it covers, partly covered pixels by the part covered),
// written here from that definition, along the axes that shrink, then PIL's bicubic along those that
// grow; "box", "bicubic" and "bilinear" are PIL's filters. A "-grey" reference is the luma
// (77R + 150G + 29B + 128) >> 8 of that reference.
const char kCompare[] = R"(
import sys
import numpy as np
from PIL import Image

def area_weights(n_in, n_out):
    s = n_in / n_out
    j, i = np.arange(n_out)[:, None], np.arange(n_in)[None, :]
    return np.clip(np.minimum(i + 1, (j + 1) * s) - np.maximum(i, j * s), 0, None) / s

def area(image, w, h):
    a = np.asarray(image).astype(np.float64)
    a = np.tensordot(area_weights(a.shape[0], h), a, axes=(1, 0))
    a = np.moveaxis(np.tensordot(area_weights(a.shape[1], w), a, axes=(1, 1)), 0, 1)
    return Image.fromarray(np.floor(a + 0.5).astype(np.uint8), image.mode)

pil = {'box': Image.BOX, 'bicubic': Image.BICUBIC, 'bilinear': Image.BILINEAR}
args = sys.argv[1:]
for source, result, reference, w, h in zip(*[iter(args)] * 5):
    w, h = int(w), int(h)
    image = Image.open(source)
    kind, _, grey = reference.partition('-')
    if kind == 'quality':
        shrunk = area(image, min(w, image.width), min(h, image.height))
        expected = shrunk.resize((w, h), Image.BICUBIC)
    else:
        expected = image.resize((w, h), pil[kind])
    expected = np.asarray(expected).astype(int)
    if grey:
        expected = (77 * expected[..., 0] + 150 * expected[..., 1] + 29 * expected[..., 2] + 128) >> 8
    got = np.asarray(Image.open(result)).astype(int)
    assert got.shape == expected.shape, (result, got.shape, expected.shape)
    d = np.abs(got - expected)
    print(d.mean(), d.max())
)";

// The helper returns a value, so it uses EXPECT: gtest's ASSERT macros return without one and
// compile only in void functions.
ComPtr<IBitmap> maskOf(IBitmap *bitmap)
{
    ComPtr<IBitmapMask> masked;
    EXPECT_EQ(ComPtr<IBitmap>(bitmap).query(masked), S_OK);
    ComPtr<IBitmap> mask;
    EXPECT_EQ(masked->GetMask(mask.put()), S_OK);
    return mask;
}

using ScaleCall = HRESULT (IBitmap::*)(LONG, LONG, LONG);

// All cases are scaled and saved first, then a single Python run measures them together, so line i
// of its output belongs to case i.
TEST_F(Scaling, CloseToIndependentReferencesOnAPhotograph)
{
    // Both limits are in levels of 0 to 255. A maxDifference of 255 can never be exceeded, so
    // those cases rest on the mean alone; the area averages allow a difference of 1, which leaves
    // room for rounding.
    struct Case {
        const char *what;
        ScaleCall call;
        LONG width, height, bits;
        const char *reference;
        double maxMean;
        int maxDifference;
    } cases[] = {
        // Shrinking: the exact area average, whatever the factor.
        {"thumbnail", &IBitmap::Resample, 181, 120, 24, "quality", 0.5, 1},
        {"three quarters", &IBitmap::Resample, 450, 300, 24, "quality", 0.5, 1},
        {"one pixel less each way", &IBitmap::Resample, 599, 399, 24, "quality", 0.5, 1},
        {"height only", &IBitmap::Resample, 600, 150, 24, "quality", 0.5, 1},
        {"one pixel", &IBitmap::Resample, 1, 1, 24, "quality", 0.5, 1},
        {"grey thumbnail", &IBitmap::Resample, 181, 120, 8, "quality-grey", 0.5, 1},
        // At whole factors PIL's box filter is the same average.
        {"half, as PIL's box", &IBitmap::Resample, 300, 200, 24, "box", 0.5, 3},
        {"quarter, as PIL's box", &IBitmap::Resample, 150, 100, 24, "box", 0.5, 3},
        // Enlarging, and both at once.
        {"enlarged", &IBitmap::Resample, 853, 569, 24, "bicubic", 1, 255},
        {"enlarged three times", &IBitmap::Resample, 1800, 1200, 24, "bicubic", 1, 255},
        {"wider and lower", &IBitmap::Resample, 900, 130, 24, "quality", 1, 255},
        // Bilinear: the same as PIL's as long as it does not shrink below half.
        {"Resize enlarged", &IBitmap::Resize, 853, 569, 24, "bilinear", 1, 255},
        {"Resize to three quarters", &IBitmap::Resize, 450, 300, 24, "bilinear", 1, 255},
        {"Resize to half", &IBitmap::Resize, 300, 200, 24, "bilinear", 1, 255},
        {"Resize to grey", &IBitmap::Resize, 700, 500, 8, "bilinear-grey", 1, 255},
    };
    // The cases depend on this size: 300 x 200 is exactly half of it, 150 x 100 a quarter and 599
    // x 399 one pixel less each way. Another size here would need other numbers in the table.
    makePhotograph(600, 400);
    QStringList arguments;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IBitmap> bitmap = loaded("photo.png");
        ASSERT_EQ((bitmap.get()->*c.call)(c.width, c.height, c.bits), S_OK);
        ASSERT_EQ(widthOf(bitmap.get()), c.width);
        ASSERT_EQ(heightOf(bitmap.get()), c.height);
        // Each case adds five arguments, so their count so far gives distinct names: 0.tif, 5.tif,
        // 10.tif and so on. The files must not overwrite each other, as they are read only after
        // the loop.
        const QString result = QStringLiteral("%1.tif").arg(arguments.size());
        // The order has to match the five values that kCompare unpacks in each round: source,
        // result, reference, width, height.
        arguments << path("photo.png") << savedForPil(bitmap.get(), result, c.bits) << c.reference
                  << QString::number(c.width) << QString::number(c.height);
    }
    // A newline at the very end would add an empty entry to the split, so the count below matches
    // only when python hands back the output without it.
    const QList<QByteArray> lines = python(kCompare, arguments).split('\n');
    ASSERT_EQ(lines.size(), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        // The script takes the maximum over integers, so it prints without a decimal point. That
        // matters because toInt gives 0 for text such as 3.0, which would pass any limit.
        const QList<QByteArray> measured = lines[int(i)].split(' ');
        EXPECT_LE(measured[0].toDouble(), c.maxMean);
        EXPECT_LE(measured[1].toInt(), c.maxDifference);
    }
}

// The mask is held to PIL's bilinear filter for both calls, although Resample treats the pixels
// themselves with its area average and bicubic filters.
TEST_F(Scaling, TheMaskScalesBilinearlyWithThePixels)
{
    makePhotograph(300, 200);
    makePhotograph(40, 30, "maskphoto.png");
    for (const ScaleCall call : {&IBitmap::Resample, &IBitmap::Resize}) {
        // From 300 x 200 the first size enlarges both ways and the second shrinks to 0.8. Both
        // stay above half, the range in which the bilinear results are expected to agree with
        // PIL's.
        for (const QSize size : {QSize(400, 250), QSize(240, 160)}) {
            SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
            ComPtr<IBitmap> bitmap = loaded("photo.png");
            ASSERT_EQ(bitmap->SetMask(loaded("maskphoto.png").get()), S_OK);
            // Read back from the bitmap after SetMask and not taken from maskphoto.png, so the
            // comparison starts from the mask as the bitmap holds it and measures the scaling
            // alone.
            const QString before = savedForPil(maskOf(bitmap.get()).get(), "before.tif", 8);
            ASSERT_EQ((bitmap.get()->*call)(size.width(), size.height(), 24), S_OK);
            const QString after = savedForPil(maskOf(bitmap.get()).get(), "after.tif", 8);
            const QList<QByteArray> measured =
                python(kCompare,
                       {before, after, "bilinear", QString::number(size.width()), QString::number(size.height())})
                    .split(' ');
            EXPECT_LE(measured[0].toDouble(), 1);
        }
    }
}

TEST_F(Scaling, TheCallersExampleSizesComeOutExactly)
{
    // The import thumbnail: 64 KiB of 24-bit pixels, scaled only when both sides shrink.
    const auto thumbnail = [](LONG w, LONG h) {
        // For 3000 x 2000 the pixels take 18,000,000 bytes, so x is about 0.06034 and the sides
        // come to 181.02 and 120.68, cut to 181 x 120.
        const double x = std::sqrt(65536.0 / (double(w) * h * 3));
        return QSize(int(w * x), int(h * x));
    };
    // The copy to a byte budget: as above, but a non-square picture never comes out square.
    const auto budgeted = [](LONG w, LONG h, uint32_t budget) {
        const double x = std::sqrt(budget / double(uint32_t(w * h * 3)));
        QSize size(int(w * x), int(h * x));
        // For 101 x 100 in 7575 bytes x is 0.5, and 50.5 and 50 are both cut to 50. The source is
        // not square, so its longer side gets one pixel more: 51 x 50.
        if (size.width() == size.height() && w != h)
            (w > h ? size.rwidth() : size.rheight()) += 1;
        return size;
    };
    struct Case {
        const char *what;
        LONG width, height;
        QSize caller, expected;
    } cases[] = {
        {"thumbnail of 3000 x 2000", 3000, 2000, thumbnail(3000, 2000), {181, 120}},
        {"thumbnail of 4000 x 3000", 4000, 3000, thumbnail(4000, 3000), {170, 128}},
        {"thumbnail of 300 x 200", 300, 200, thumbnail(300, 200), {181, 120}},
        {"thumbnail of 1000 x 1000", 1000, 1000, thumbnail(1000, 1000), {147, 147}},
        {"a quarter of 1000 x 1000", 1000, 1000, budgeted(1000, 1000, 750000), {500, 500}},
        {"101 x 100 in 7575 bytes", 101, 100, budgeted(101, 100, 7575), {51, 50}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Settles first that the caller's arithmetic gives the listed size, so that a failure
        // further down can only come from the scaling calls.
        ASSERT_EQ(c.caller, c.expected);
        for (const ScaleCall call : {&IBitmap::Resample, &IBitmap::Resize}) {
            for (const LONG bits : {24, 8}) {
                ComPtr<IBitmap> bitmap = created(c.width, c.height);
                ASSERT_EQ((bitmap.get()->*call)(c.caller.width(), c.caller.height(), bits), S_OK);
                EXPECT_EQ(widthOf(bitmap.get()), c.expected.width());
                EXPECT_EQ(heightOf(bitmap.get()), c.expected.height());
            }
        }
    }
}

// Needs no bitmap and no folder, hence a plain TEST: sizeWithinPixels works on numbers alone.
TEST(PixelBudget, SizeTable)
{
    // Most expected sizes are both sides times the root of budget / pixels, rounded down: 6000 x
    // 4000 in 1,000,000 gives a factor of 0.2041 and 1224 x 816. Where the short side would fall
    // below 1 it is held there and the long side takes the whole budget: 50,000 x 2 in 1000 would
    // be 5000 x 0.2 and becomes 1000 x 1.
    struct Case {
        const char *what;
        QSize size;
        int64_t budget;
        QSize expected;
    } cases[] = {
        {"within the budget", {100, 50}, 5000, {100, 50}},
        {"well within", {100, 50}, 1'000'000, {100, 50}},
        {"one pixel over", {100, 50}, 4999, {99, 49}},
        {"24 MP to 1 MP", {6000, 4000}, 1'000'000, {1224, 816}},
        {"upright 24 MP to 1 MP", {4000, 6000}, 1'000'000, {816, 1224}},
        {"square", {1000, 1000}, 99'999, {316, 316}},
        {"exactly a twelfth", {4000, 3000}, 12, {4, 3}},
        {"down to one pixel", {5000, 3000}, 1, {1, 1}},
        {"one-pixel-high panorama", {100'000, 1}, 5000, {5000, 1}},
        {"one-pixel-wide strip", {1, 70'000}, 700, {1, 700}},
        {"two-pixel-high panorama", {50'000, 2}, 1000, {1000, 1}},
        {"high budget, one side at 1", {400'000'000, 1}, 200'000'000, {200'000'000, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QSize size = imaging::sizeWithinPixels(c.size, c.budget);
        EXPECT_EQ(size, c.expected);
        // The product is formed in 64 bits, so that a result that is far too large cannot overflow
        // int and appear to be within the budget.
        EXPECT_LE(int64_t(size.width()) * size.height(), c.budget);
        EXPECT_GE(size.width(), 1);
        EXPECT_GE(size.height(), 1);
        // The shorter side lies within a pixel of what the aspect gives for the longer one.
        const double w = c.size.width(), h = c.size.height();
        // A side held at 1 passes as well: 1000 x 1 from 50,000 x 2 should have a height of 0.04,
        // which is 0.96 away. Rounding down stays within the limit too, as 99 x 49 from 100 x 50
        // is off by 0.5.
        if (w >= h)
            EXPECT_LE(std::abs(size.height() - size.width() * h / w), 1.0);
        else
            EXPECT_LE(std::abs(size.width() - size.height() * w / h), 1.0);
    }
}

TEST_F(Scaling, ReduceToPixels)
{
    // In the first case the factor is the root of 4096 / 6,000,000, about 0.02613, so the sides
    // are 78.4 and 52.3 and the result of 78 x 52 uses 4056 of the 4096 pixels.
    struct Case {
        const char *what;
        LONG width, height, budget;
        LONG expectedWidth, expectedHeight;
    } cases[] = {
        {"3:2 to a 4096-pixel budget", 3000, 2000, 4096, 78, 52},
        {"within: unchanged", 300, 200, 60'000, 300, 200},
        {"one-pixel-high panorama", 100'000, 1, 5000, 5000, 1},
        {"one pixel", 30, 20, 1, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IBitmap> bitmap = created(c.width, c.height);
        const imaging::Identity before = identityOf(bitmap.get());
        ASSERT_EQ(bitmap->ReduceToPixels(c.budget, 24), S_OK);
        EXPECT_EQ(widthOf(bitmap.get()), c.expectedWidth);
        EXPECT_EQ(heightOf(bitmap.get()), c.expectedHeight);
        // The identity must stay when the size stays and must change when it does not. Here 300 x
        // 200 fills its budget of 60,000 exactly and is the one case that stays.
        EXPECT_EQ(identityOf(bitmap.get()) == before, c.width == c.expectedWidth && c.height == c.expectedHeight);
    }

    // The same pixels as Resample to that size; different budgets give different identities.
    makePhotograph(300, 200);
    // A budget of 6000 gives a factor of 0.3162 and so 94 x 63, the size passed to Resample. By
    // the same arithmetic 5999 also comes to 94 x 63, so the last comparison shows that the
    // identity follows the budget asked for and not just the size reached.
    ComPtr<IBitmap> reduced = loaded("photo.png"), resampled = loaded("photo.png"), other = loaded("photo.png");
    ASSERT_EQ(reduced->ReduceToPixels(6000, 24), S_OK);
    ASSERT_EQ(resampled->Resample(94, 63, 24), S_OK);
    EXPECT_EQ(stateOf(reduced.get()).picture().pixels, stateOf(resampled.get()).picture().pixels);
    ASSERT_EQ(other->ReduceToPixels(5999, 24), S_OK);
    EXPECT_NE(identityOf(other.get()), identityOf(reduced.get()));

    // Each call is wrong in one respect: a budget that cannot hold a pixel, a depth of 8 bits that
    // Resample would take, and a bitmap without a picture. The width read afterwards shows that
    // the refused calls left the reduced picture alone.
    EXPECT_EQ(reduced->ReduceToPixels(0, 24), E_INVALIDARG);
    EXPECT_EQ(reduced->ReduceToPixels(100, 8), E_INVALIDARG);
    EXPECT_EQ(newBitmap()->ReduceToPixels(100, 24), E_UNEXPECTED);
    EXPECT_EQ(widthOf(reduced.get()), 94);
}

TEST_F(Scaling, FailuresLeaveThePicture)
{
    // 20001 x 20000 is 400,020,000 pixels and still fits into 32 bits. The square of 0x7FFFFFFF
    // does not: cut to 32 bits it would be 1 and look tiny, so the last case needs the limit to be
    // checked in a wider type.
    struct Case {
        const char *what;
        LONG width, height, bits;
        HRESULT hr;
    } cases[] = {
        {"no width", 0, 10, 24, E_INVALIDARG},
        {"negative height", 10, -1, 24, E_INVALIDARG},
        {"16 bits", 10, 10, 16, E_INVALIDARG},
        {"above the pixel limit", 20001, 20000, 24, E_OUTOFMEMORY},
        {"far above the pixel limit", 0x7FFFFFFF, 0x7FFFFFFF, 8, E_OUTOFMEMORY},
    };
    makeSmooth(40, 30);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const ScaleCall call : {&IBitmap::Resample, &IBitmap::Resize}) {
            ComPtr<IBitmap> bitmap = loaded("smooth.png");
            // A copy of the state taken before the call, to have something to compare with once
            // the call has failed.
            const imaging::PictureState before = stateOf(bitmap.get());
            EXPECT_EQ((bitmap.get()->*call)(c.width, c.height, c.bits), c.hr);
            EXPECT_EQ(stateOf(bitmap.get()).picture().pixels, before.picture().pixels);
            EXPECT_EQ(identityOf(bitmap.get()), before.identity());
            // The arguments are valid here, so the missing picture is the only reason left to
            // refuse.
            EXPECT_EQ((newBitmap().get()->*call)(10, 10, 24), E_UNEXPECTED);
        }
    }
}

TEST_F(Scaling, IdentityKeptBytesAndGrey)
{
    makeSmooth(120, 80);
    // SetFileMode comes before LoadFile, since the mode has to be in place for the load whose file
    // bytes are to be kept. Each call loads the same file into a new bitmap, so the chains below
    // start out equal.
    const auto keeping = [&] {
        ComPtr<IBitmap> bitmap = newBitmap();
        ComPtr<IBitmapStream> stream;
        EXPECT_EQ(bitmap.query(stream), S_OK);
        EXPECT_EQ(stream->SetFileMode(1), S_OK);
        EXPECT_EQ(bitmap->LoadFile(wide(path("smooth.png")).c_str(), 24), S_OK);
        return bitmap;
    };

    // The picture's own size at 24 bits changes nothing.
    ComPtr<IBitmap> bitmap = keeping();
    const imaging::Identity loadedIdentity = identityOf(bitmap.get());
    ASSERT_EQ(bitmap->Resample(120, 80, 24), S_OK);
    ASSERT_EQ(bitmap->Resize(120, 80, 24), S_OK);
    EXPECT_EQ(identityOf(bitmap.get()), loadedIdentity);
    EXPECT_TRUE(keepsFileBytes(bitmap.get()));

    // Scaling drops the kept bytes and derives the identity from the call; equal chains agree.
    ASSERT_EQ(bitmap->Resample(60, 40, 24), S_OK);
    EXPECT_FALSE(keepsFileBytes(bitmap.get()));
    EXPECT_NE(identityOf(bitmap.get()), loadedIdentity);
    // The three differ from the first bitmap in nothing, in the filter and in one row of height.
    // The first one also went through two calls at its own size, so its agreement with the second
    // shows that such calls leave no trace in the identity.
    ComPtr<IBitmap> again = keeping(), resized = keeping(), other = keeping();
    ASSERT_EQ(again->Resample(60, 40, 24), S_OK);
    EXPECT_EQ(identityOf(again.get()), identityOf(bitmap.get()));
    ASSERT_EQ(resized->Resize(60, 40, 24), S_OK);
    EXPECT_NE(identityOf(resized.get()), identityOf(bitmap.get()));
    ASSERT_EQ(other->Resample(60, 41, 24), S_OK);
    EXPECT_NE(identityOf(other.get()), identityOf(bitmap.get()));

    // 8 bits greys the picture with MakeGrey's luma, also at its own size; a grey picture stays grey
    // at 24 bits.
    ComPtr<IBitmap> grey = loaded("smooth.png"), greyed = loaded("smooth.png");
    // At 8 bits the picture's own size is no reason to skip the work, unlike at 24 bits above.
    ASSERT_EQ(grey->Resample(120, 80, 8), S_OK);
    ASSERT_EQ(greyed->MakeGrey(), S_OK);
    EXPECT_TRUE(stateOf(grey.get()).picture().grey);
    EXPECT_EQ(stateOf(grey.get()).picture().pixels, stateOf(greyed.get()).picture().pixels);
    ASSERT_EQ(grey->Resample(50, 30, 24), S_OK);
    EXPECT_TRUE(stateOf(grey.get()).picture().grey);
    ComPtr<IBitmap> colour = loaded("smooth.png");
    ASSERT_EQ(colour->Resize(50, 30, 24), S_OK);
    EXPECT_FALSE(stateOf(colour.get()).picture().grey);
}

TEST_F(Scaling, TheResolutionAndProfileStay)
{
    // Works on PictureState directly, with a picture built in memory. The two resolutions differ,
    // so an exchange of the axes would show.
    imaging::Picture picture;
    picture.pixels = QImage(64, 48, QImage::Format_RGB888);
    picture.pixels.fill(Qt::darkCyan);
    picture.dpiX1000 = 300'000;
    picture.dpiY1000 = 150'000;
    picture.iccProfile = "a profile's bytes";
    for (const imaging::ScaleFilter filter : {imaging::ScaleFilter::Bilinear, imaging::ScaleFilter::Quality}) {
        imaging::PictureState state;
        state.loaded(picture, {});
        // The width grows from 64 to 100 while the height falls from 48 to 20, so each filter both
        // enlarges and shrinks. The resolution is expected unchanged although the number of pixels
        // is not.
        state.scale(100, 20, 24, filter);
        EXPECT_EQ(state.picture().width(), 100);
        EXPECT_EQ(state.picture().dpiX1000, 300'000u);
        EXPECT_EQ(state.picture().dpiY1000, 150'000u);
        EXPECT_EQ(state.picture().iccProfile, picture.iccProfile);
    }
}

TEST_F(Scaling, PicturesScaleOnSeveralThreadsAtOnce)
{
    makePhotograph(900, 600);
    ComPtr<IBitmap> source = loaded("photo.png");
    ASSERT_EQ(source->SetMask(source.get()), S_OK);
    // Each thread makes its own copy, so CopyFrom also runs concurrently on the shared source. Odd
    // numbers shrink in colour, 182 x 121 for 1; even ones enlarge to grey, 1001 x 700 for 0. No
    // two sizes are equal, so a result that ended up with the wrong thread would show.
    const auto scaled = [&](int i) {
        ComPtr<IBitmap> copy = newBitmap();
        EXPECT_EQ(copy->CopyFrom(source.get()), S_OK);
        EXPECT_EQ(i % 2 ? copy->Resample(181 + i, 120 + i, 24) : copy->Resize(1001 + i, 700 - i, 8), S_OK);
        return copy;
    };
    constexpr int kThreads = 6;
    // Sized before the threads start: each one writes its own element and the vector never grows
    // meanwhile, so no lock is needed.
    std::vector<ComPtr<IBitmap>> results(kThreads);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it while the threads run.
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] { results[i] = scaled(i); });
    // Joining comes before the results are read, and before the locals that the threads hold by
    // reference go away.
    for (std::thread &thread : threads)
        thread.join();
    for (int i = 0; i < kThreads; ++i) {
        SCOPED_TRACE(i);
        const ComPtr<IBitmap> alone = scaled(i);
        EXPECT_EQ(stateOf(results[i].get()).picture().pixels, stateOf(alone.get()).picture().pixels);
        EXPECT_EQ(stateOf(results[i].get()).picture().mask, stateOf(alone.get()).picture().mask);
    }
}

// The vector extensions this CPU has, by OpenCV's names.
QStringList cpuExtensions()
{
    QStringList names;
    for (int feature = 1; feature < CV_HARDWARE_MAX_FEATURE; ++feature) {
        // Numbers without a name give an empty string and are passed over, which keeps empty
        // entries out of the list joined with commas below.
        const std::string name = cv::getHardwareFeatureName(feature);
        if (!name.empty() && cv::checkHardwareSupport(feature))
            names << QString::fromStdString(name);
    }
    return names;
}

// MD5 of the plane's rows without padding, as hex.
QByteArray planeDigest(const QImage &plane)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    // Planes are taken to have one byte per pixel when Grayscale8 and three otherwise. QImage pads
    // its lines to multiples of four bytes, so a colour line of 181 pixels has 543 bytes in use
    // and one more whose value is not defined and must stay out of the digest.
    const int rowBytes = plane.width() * (plane.format() == QImage::Format_Grayscale8 ? 1 : 3);
    for (int y = 0; y < plane.height(); ++y)
        hash.addData(reinterpret_cast<const char *>(plane.constScanLine(y)), rowBytes);
    return hash.result().toHex();
}

// The digests of pixels and mask after each scaling of the photograph (its own luma as the mask), a
// line each.
QByteArray scalingDigests(const QString &photo)
{
    // For the 1500 x 1000 photograph these cover shrinking, an exact half, enlarging to about
    // double, and wider but lower at once. The budget of 300,000 gives a factor of 0.4472 and so
    // 670 x 447.
    const std::function<HRESULT(IBitmap *)> scalings[] = {
        [](IBitmap *b) { return b->Resample(1024, 682, 24); }, // the draft of 24 MP (3:2) in 2 MiB
        [](IBitmap *b) { return b->Resample(181, 120, 24); }, // an import thumbnail
        [](IBitmap *b) { return b->Resample(750, 500, 24); }, // a whole factor
        [](IBitmap *b) { return b->Resample(3001, 1999, 24); },    [](IBitmap *b) { return b->Resample(2500, 900, 8); },
        [](IBitmap *b) { return b->Resize(1024, 682, 24); },       [](IBitmap *b) { return b->Resize(2999, 2001, 8); },
        [](IBitmap *b) { return b->ReduceToPixels(300'000, 24); },
    };
    QByteArray lines;
    for (const auto &scaling : scalings) {
        // Loaded anew for each scaling, so that a difference in one line does not carry over into
        // the next.
        ComPtr<IBitmap> bitmap = PictureTest::newBitmap();
        EXPECT_EQ(bitmap->LoadFile(wide(photo).c_str(), 24), S_OK);
        EXPECT_EQ(bitmap->SetMask(bitmap.get()), S_OK);
        EXPECT_EQ(scaling(bitmap.get()), S_OK);
        const imaging::Picture &picture = PictureTest::stateOf(bitmap.get()).picture();
        lines += planeDigest(picture.pixels) + ' ' + planeDigest(picture.mask) + '\n';
    }
    return lines;
}

// The variable both marks the process as the child and carries the folder to work in.
constexpr char kChildFolder[] = "TESSALIN_SCALING_CHILD";

// The test runs itself as a child with every vector extension of the CPU turned off in OpenCV and on
// one thread; the child writes its digests into the folder its parent names, beside the photograph.
TEST_F(Scaling, TheSameBytesWithoutVectorExtensionsOrThreads)
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child's part has to return before the parent's begins, or each child would start
    // another.
    if (environment.contains(kChildFolder)) {
        const QString folder = environment.value(kChildFolder);
        // The child asks OpenCV again which extensions are on; one that its parent listed and that
        // is still there would make the comparison meaningless, so the test stops.
        const QStringList off = environment.value("OPENCV_CPU_DISABLE").split(',');
        for (const QString &on : cpuExtensions())
            ASSERT_FALSE(off.contains(on)) << on.toStdString() << " stayed on";
        cv::setNumThreads(1);
        // The file is closed when it goes out of scope at the return, so its content is complete
        // before the parent, which waits for the exit, reads it.
        QFile out(folder + "/child-digests.txt");
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(scalingDigests(folder + "/photo.png"));
        return;
    }

    makePhotograph(1500, 1000);
    const QByteArray digests = scalingDigests(path("photo.png"));
    // A separate process is needed because OpenCV reads OPENCV_CPU_DISABLE while it is being
    // initialised; setting it in the running process would come too late.
    QProcess child;
    QProcessEnvironment childEnvironment = childTestEnvironment();
    childEnvironment.insert(kChildFolder, path("."));
    childEnvironment.insert("OPENCV_CPU_DISABLE", cpuExtensions().join(','));
    child.setProcessEnvironment(childEnvironment);
    // On Linux this path leads to the running executable. The filter has to repeat the name of
    // this test exactly; with another name the child would write no digests.
    child.start("/proc/self/exe", {"--gtest_filter=Scaling.TheSameBytesWithoutVectorExtensionsOrThreads"});
    // Two minutes instead of Qt's default of 30 seconds. The wait also fails if the child could
    // not be started.
    ASSERT_TRUE(child.waitForFinished(120000));
    // A failed check in the child makes its exit code nonzero, and its output holds the gtest
    // messages that tell which one.
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().constData();
    EXPECT_EQ(fileBytes(path("child-digests.txt")), digests);
}

} // namespace
