/*
 * Checks IBitmap::Process, which feeds a picture row by row to a processor object and takes the
 * rows back if the processor says it writes. The processor is first asked for its properties and
 * raster format, then gets the rows from top to bottom, each as a two-byte count followed by blue,
 * green and red bytes. TestProcessor records the calls and lines it receives, and its fields
 * choose how it answers. Identity, pixels and kept file bytes are compared before and after to
 * tell a real change from none.
 */
#include "picturetest.h"
#include "testprocessor.h"

#include "imaging/include/hvz/bitmapprocess.h"

#include <QtEndian>

#include <string>
#include <vector>

namespace {

using Process = PictureTest;

// numpy's fliplr of the source equals the processed picture.
const char kCheckMirror[] = R"(
import sys
import numpy as np
from PIL import Image
source = np.asarray(Image.open(sys.argv[1]).convert('RGB'))
result = np.asarray(Image.open(sys.argv[2]))
assert result.shape == source.shape, result.shape
assert np.array_equal(result, np.fliplr(source))
print('ok')
)";

TEST_F(Process, MirroringProcessorEqualsNumpyFliplr)
{
    // An odd width has a middle pixel that stays put, an even one has none, and a single pixel is
    // its own mirror image.
    for (const int width : {37, 38, 1}) {
        SCOPED_TRACE(width);
        makeNoise(width, 5);
        ComPtr<IBitmap> bitmap = loaded("noise.png");
        auto mirror = MakeCom<TestProcessor>();
        // Without this the processor counts as a reader, and its mirrored lines would not reach
        // the picture.
        mirror->writeBack = 1;
        mirror->property1 = 5;
        mirror->mirror = true;
        ASSERT_EQ(bitmap->Process(mirror.get(), 1), S_OK);
        EXPECT_EQ(python(kCheckMirror, {path("noise.png"), savedForPil(bitmap.get(), "mirrored.tif")}), "ok");
    }
}

TEST_F(Process, ReadingProcessorSeesTheLinesInOrder)
{
    // The answers of the program's picture-to-image processor.
    makeSmooth(50, 3);
    ComPtr<IBitmap> bitmap = loaded("smooth.png");
    const imaging::Identity before = identityOf(bitmap.get());
    auto reader = MakeCom<TestProcessor>();
    ASSERT_EQ(bitmap->Process(reader.get(), 1), S_OK);

    const std::vector<std::string> expected{"GetProperty(0)",   "GetRasterFlags",   "GetChannels",
                                            "GetRasterOptions", "ProcessRaster(0)", "ProcessRaster(1)",
                                            "ProcessRaster(2)"};
    // The whole list is compared, so an extra, missing or reordered call fails as well.
    EXPECT_EQ(reader->calls, expected);
    ASSERT_EQ(reader->lines.size(), 3u);
    for (int y = 0; y < 3; ++y) {
        SCOPED_TRACE(y);
        const std::vector<BYTE> &line = reader->lines[size_t(y)];
        // Two count bytes and 50 * 3 colour bytes, with no padding at the end.
        ASSERT_EQ(line.size(), 2u + 150u);
        EXPECT_EQ(line[0], 150); // little-endian byte count
        EXPECT_EQ(line[1], 0);
        for (int x = 0; x < 50; ++x) {
            // rgbAt gives 0xRRGGBB, so the plain cast to BYTE keeps blue. Pixel 1 sits at bytes 5,
            // 6 and 7, after the count and pixel 0.
            const uint32_t rgb = rgbAt(bitmap.get(), x, y);
            EXPECT_EQ(line[size_t(2 + 3 * x)], BYTE(rgb)); // blue first
            EXPECT_EQ(line[size_t(3 + 3 * x)], BYTE(rgb >> 8));
            EXPECT_EQ(line[size_t(4 + 3 * x)], BYTE(rgb >> 16));
        }
    }
    // A processor that does not write back changes nothing, not even the kept file bytes.
    EXPECT_EQ(identityOf(bitmap.get()), before);
    VARIANT_BOOL kept = VARIANT_FALSE;
    ASSERT_EQ(bitmap->HasExtraPlane(&kept), S_OK);
    EXPECT_EQ(kept, VARIANT_TRUE);
}

TEST_F(Process, WriteBackThatChangesNothingKeepsThePicture)
{
    // The program's key processor says it writes back but only reads.
    makeSmooth(40, 4);
    ComPtr<IBitmap> bitmap = loaded("smooth.png");
    const imaging::Identity before = identityOf(bitmap.get());
    auto keyer = MakeCom<TestProcessor>();
    // With mirroring and painting left off, the rows come back as they went out. The promise to
    // write must therefore not count as a change by itself; the rows have to be compared.
    keyer->writeBack = 1;
    ASSERT_EQ(bitmap->Process(keyer.get(), 1), S_OK);
    EXPECT_EQ(identityOf(bitmap.get()), before);
    VARIANT_BOOL kept = VARIANT_FALSE;
    ASSERT_EQ(bitmap->HasExtraPlane(&kept), S_OK);
    EXPECT_EQ(kept, VARIANT_TRUE);
}

TEST_F(Process, FailureAtARowLeavesThePictureAsItWas)
{
    makeSmooth(60, 5);
    ComPtr<IBitmap> bitmap = loaded("smooth.png");
    // Copied deeply, so the comparison still works if rows were written into the picture's buffer
    // in place.
    const QImage pixels = stateOf(bitmap.get()).picture().pixels.copy();
    const imaging::Identity before = identityOf(bitmap.get());
    auto mirror = MakeCom<TestProcessor>();
    mirror->writeBack = 1;
    mirror->mirror = true;
    // Rows 0 to 2 have already come back mirrored when row 3 fails. The old pixels survive only if
    // no row reaches the picture before the last one has succeeded.
    mirror->failAtRow = 3;
    // The processor's own error code is passed on, not replaced by a general one.
    EXPECT_EQ(bitmap->Process(mirror.get(), 1), mirror->failure);
    EXPECT_EQ(mirror->lines.size(), 4u); // rows 0 to 3, then no more
    EXPECT_EQ(stateOf(bitmap.get()).picture().pixels, pixels);
    EXPECT_EQ(identityOf(bitmap.get()), before);
    VARIANT_BOOL kept = VARIANT_FALSE;
    ASSERT_EQ(bitmap->HasExtraPlane(&kept), S_OK);
    EXPECT_EQ(kept, VARIANT_TRUE);
}

TEST_F(Process, WrittenColourEndsTheGreyPicture)
{
    // Mirroring keeps a grey picture grey; a processor that paints colour makes it a colour picture,
    // so that writers no longer take one channel for all three.
    struct Case {
        const char *what;
        bool mirror, paint, grey;
    } cases[] = {{"mirror", true, false, true}, {"paint", false, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IBitmap> bitmap = created(3, 2, 8);
        // White with one black pixel: the mirror moves it (a grey change), the paint makes it blue.
        ASSERT_EQ(bitmap->Invert(), S_OK);
        // The black pixel makes the rows uneven. On a plain white picture mirroring would change
        // nothing, and the case would not show that a changed picture can stay grey.
        const_cast<QImage &>(stateOf(bitmap.get()).picture().pixels).setPixel(0, 0, 0xFF000000);
        auto processor = MakeCom<TestProcessor>();
        processor->writeBack = 1;
        processor->mirror = c.mirror;
        processor->paintFirstPixelBlue = c.paint;
        ASSERT_EQ(bitmap->Process(processor.get(), 1), S_OK);
        EXPECT_EQ(stateOf(bitmap.get()).picture().grey, c.grey);
    }
    auto processor = MakeCom<TestProcessor>();
    // Success and not a failure, unlike the mask and table calls on an empty picture; the
    // processor is not even asked for its properties.
    EXPECT_EQ(newBitmap()->Process(processor.get(), 1), S_OK); // an empty picture has no rows
    EXPECT_TRUE(processor->calls.empty());
}

TEST_F(Process, RefusedBeforeAnyCall)
{
    // The first two cases are wrong in the call itself, the others in what the processor answers.
    // A line of 21,846 pixels needs 65,538 bytes, more than the two-byte count can hold.
    struct Case {
        const char *what;
        LONG width;
        LONG mode;
        void (*setUp)(TestProcessor &);
        HRESULT hr;
    } cases[] = {
        {"line of 21,846 pixels", 21846, 1, [](TestProcessor &) {}, E_INVALIDARG},
        {"mode 0", 4, 0, [](TestProcessor &) {}, E_INVALIDARG},
        {"raster flags 1", 4, 1, [](TestProcessor &p) { p.flags = 1; }, E_INVALIDARG},
        {"red first", 4, 1,
         [](TestProcessor &p) {
             // The accepted order is the reverse, blue first, as the lines in the reading test
             // show.
             p.channels = {0, 1, 2};
         },
         E_INVALIDARG},
        {"raster options 1", 4, 1, [](TestProcessor &p) { p.options = 1; }, E_INVALIDARG},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IBitmap> bitmap = created(c.width, 2);
        const imaging::Identity before = identityOf(bitmap.get());
        auto processor = MakeCom<TestProcessor>();
        processor->writeBack = 1;
        processor->mirror = true;
        c.setUp(*processor);
        EXPECT_EQ(bitmap->Process(processor.get(), c.mode), c.hr);
        // The refusals that depend on the processor's answers need some queries first, so here it
        // is the rows that must not have been sent.
        EXPECT_TRUE(processor->lines.empty());
        EXPECT_EQ(identityOf(bitmap.get()), before);
    }
    // A too wide line is refused before the processor is asked anything at all.
    auto processor = MakeCom<TestProcessor>();
    ASSERT_EQ(created(21846, 1)->Process(processor.get(), 1), E_INVALIDARG);
    EXPECT_TRUE(processor->calls.empty());
    // The bitmap is empty, which would otherwise mean success, so the null check has to come
    // first.
    EXPECT_EQ(newBitmap()->Process(nullptr, 1), E_POINTER);
}

TEST_F(Process, WidestLineCarriesItsFullCount)
{
    // 21,845 * 3 = 65,535, the largest number two bytes hold; one pixel more is refused above.
    ComPtr<IBitmap> bitmap = created(21845, 1);
    auto reader = MakeCom<TestProcessor>();
    ASSERT_EQ(bitmap->Process(reader.get(), 1), S_OK);
    ASSERT_EQ(reader->lines.size(), 1u);
    // The count covers the colour bytes and not itself, so the whole line is 65,537 bytes long.
    EXPECT_EQ(reader->lines[0].size(), 2u + 65535u);
}

} // namespace
