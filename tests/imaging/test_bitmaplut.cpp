/*
 * Checks the lookup tables that IBitmapLut::ApplyTable takes: 1024 bytes in an array with bounds
 * 256 and 4, the master table before the red, green and blue ones. One test compares mapped pixels
 * with a numpy calculation. The others check that malformed tables are refused without touching
 * the picture, and that the grey flag follows the colours that come out. The tests reach
 * ApplyTable through lutOf, which queries the bitmap for the interface.
 */
#include "picturetest.h"

#include "imaging/include/hvz/bitmaplut.h"

#include <QByteArray>

#include <vector>

using BitmapLut = PictureTest;

namespace {

// Four seeded random tables of 256 bytes, master first, as numpy would lay out a (4, 256) array.
QByteArray randomTables()
{
    // The fixed seed gives the same tables on each run. Hex carries the bytes through text output,
    // and fromHex skips characters that are not hex digits, such as a line end.
    return QByteArray::fromHex(PictureTest::python(R"(
import numpy as np
print(np.random.default_rng(28).integers(0, 256, (4, 256), dtype=np.uint8).tobytes().hex())
)"));
}

ComPtr<IBitmapLut> lutOf(IBitmap *bitmap)
{
    ComPtr<IBitmapLut> lut;
    // EXPECT and not ASSERT: gtest's fatal assertions return without a value, which does not
    // compile in a function that returns one.
    EXPECT_EQ(ComPtr<IBitmap>(bitmap).query(lut), S_OK);
    return lut;
}

} // namespace

TEST_F(BitmapLut, ChannelTableThenMasterEqualsNumpy)
{
    const QByteArray tables = randomTables();
    // 4 * 256 bytes; a Python run that printed nothing stops here.
    ASSERT_EQ(tables.size(), 1024);
    makeNoise(1000, 700); // megabytes: mapped in bands on several threads
    ComPtr<IBitmap> bitmap = loaded("noise.png");
    // A red value v must become t[0][t[1][v]]. Random tables do not commute, so applying the
    // master first would give other pixels.
    ASSERT_EQ(lutOf(bitmap.get())->ApplyTable(tableVariant(VT_UI1, {{256, 0}, {4, 0}}, tables)), S_OK);
    EXPECT_EQ(python(R"(
import sys
import numpy as np
from PIL import Image
before, after = np.asarray(Image.open(sys.argv[1])), np.asarray(Image.open(sys.argv[2]))
t = np.frombuffer(bytes.fromhex(sys.argv[3]), dtype=np.uint8).reshape(4, 256)
expected = np.stack([t[0][t[c + 1][before[..., c]]] for c in range(3)], axis=-1)
assert np.array_equal(after, expected)
print('ok')
)",
                     {path("noise.png"), savedForPil(bitmap.get(), "after.tif"), QString(tables.toHex())}),
              "ok");
}

TEST_F(BitmapLut, MalformedTablesAreRefusedAndChangeNothing)
{
    const QByteArray tables = randomTables();
    struct Case {
        const char *what;
        Variant table;
    } cases[] = {
        {"one dimension", tableVariant(VT_UI1, {{1024, 0}}, tables)},
        {"256 x 3", tableVariant(VT_UI1, {{256, 0}, {3, 0}}, tables)},
        {"4 x 256", tableVariant(VT_UI1, {{4, 0}, {256, 0}}, tables)},
        {"VT_I4", tableVariant(VT_I4, {{256, 0}, {4, 0}})},
        {"empty", Variant()},
        {"a number", Variant(int32_t(7))},
    };
    makeNoise(16, 9);
    ComPtr<IBitmap> bitmap = loaded("noise.png");
    const imaging::Identity identity = identityOf(bitmap.get());
    const QImage pixels = stateOf(bitmap.get()).picture().pixels;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lutOf(bitmap.get())->ApplyTable(c.table), E_INVALIDARG);
        EXPECT_EQ(identityOf(bitmap.get()), identity);
        EXPECT_EQ(stateOf(bitmap.get()).picture().pixels, pixels);
    }
    // The table is well formed here, so the missing picture is the one reason left to fail, and it
    // has its own code.
    EXPECT_EQ(lutOf(newBitmap().get())->ApplyTable(tableVariant(VT_UI1, {{256, 0}, {4, 0}}, tables)), E_UNEXPECTED);
}

TEST_F(BitmapLut, AGreyPictureStaysGreyOnlyWhenItsChannelsComeOutEqual)
{
    QByteArray identity(256, 0);
    for (int i = 0; i < 256; ++i)
        identity[i] = char(i);
    QByteArray inverse = identity;
    // Reversed, the table maps i to 255 - i.
    std::reverse(inverse.begin(), inverse.end());
    // In the last case a grey 100 becomes red 155 with green and blue still 100. No v equals 255 -
    // v, so every pixel turns coloured and the flag has to fall.
    struct Case {
        const char *what;
        QByteArray tables;
        bool grey;
    } cases[] = {
        {"master only", inverse + identity + identity + identity, true},
        {"equal channels", identity + inverse + inverse + inverse, true},
        {"red differs", identity + inverse + identity + identity, false},
    };
    makeSmooth(30, 20);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IBitmap> bitmap = loaded("smooth.png");
        ASSERT_EQ(bitmap->MakeGrey(), S_OK);
        ASSERT_EQ(lutOf(bitmap.get())->ApplyTable(tableVariant(VT_UI1, {{256, 0}, {4, 0}}, c.tables)), S_OK);
        EXPECT_EQ(stateOf(bitmap.get()).picture().grey, c.grey);
    }
}
