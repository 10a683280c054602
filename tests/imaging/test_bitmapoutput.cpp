// A rendered page saved as a bitmap output saves it: a packed 24-bit DIB taken over after the option
// reset, mirrored, given the page's resolution, turned by quarter turns and saved as a file "as the
// picture is" (bits 0). PIL and numpy check the saved files: the pixels are the DIB's, mirrored and
// turned counter-clockwise, at the resolution given; a grey DIB stays an 8-bit file.
#include "picturetest.h"

#include "imaging/include/hvz/bitmapresolution.h"
#include "imaging/include/hvz/bitmaptransform.h"
#include "platform/com/globalmemory.h"

#include <cstring>

namespace {

using BitmapOutput = PictureTest;

// A BMP file is a 14-byte file header followed by the DIB, so dropping these bytes leaves a packed
// DIB.
constexpr int kFileHeader = 14;
// The script compares with a literal 300, so the two must change together.
constexpr double kDpi = 300;
constexpr LONG kJpegQuality = 2;

// Width and height differ, so a missed quarter turn shows in the shape. The widths also need row
// padding: 37 pixels take 111 bytes, stored as 112, and 14 grey pixels are stored as 16.
const char kMakeBmps[] = R"(
import sys
import numpy as np
from PIL import Image
folder = sys.argv[1]
rng = np.random.default_rng(202)
Image.fromarray(rng.integers(0, 256, (23, 37, 3), dtype=np.uint8)).save(folder + '/page.bmp')
Image.fromarray(rng.integers(0, 256, (9, 14), dtype=np.uint8), 'L').save(folder + '/grey.bmp')
print('ok')
)";

// Mirror comes before turn, as in the test; for odd turns the other order gives a different
// picture. JPEG loses detail, so there the mean error is bounded instead. The resolution has a
// tolerance because PNG, for one, stores whole pixels per metre: 300 dpi is 11811.02, stored as
// 11811.
const char kCheck[] = R"(
import sys
import numpy as np
from PIL import Image
source, saved, turns, mirror, lossless = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4] == '1', sys.argv[5] == '1'
src = Image.open(source)
expected = np.asarray(src.convert('L' if src.mode == 'L' else 'RGB'))
if mirror:
    expected = np.fliplr(expected)
expected = np.rot90(expected, turns)
image = Image.open(saved)
assert image.mode == ('L' if src.mode == 'L' else 'RGB'), image.mode
got = np.asarray(image)
assert got.shape == expected.shape, (got.shape, expected.shape)
if lossless:
    assert np.array_equal(got, expected)
else:
    assert np.abs(got.astype(int) - expected).mean() < 25, np.abs(got.astype(int) - expected).mean()
assert all(abs(d - 300) < 0.5 for d in image.info['dpi']), image.info['dpi']
print('ok')
)";

HGLOBAL blockOf(const QByteArray &dib)
{
    // A movable block is a handle and not an address, so it is locked for the copy and unlocked
    // before it is passed on. The test does not free it, as SetHBitmap takes it over.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(dib.size()));
    std::memcpy(GlobalLock(block), dib.constData(), size_t(dib.size()));
    GlobalUnlock(block);
    return block;
}

TEST_F(BitmapOutput, SavedAsThePictureIsAfterMirrorResolutionAndTurns)
{
    ASSERT_EQ(python(kMakeBmps, {path("")}), "ok");
    const struct {
        const char *source;
        int turns;
        bool mirror;
        LONG type;
        bool lossless;
    } cases[] = {
        {"page.bmp", 0, false, BITMAP_FILE_BMP, true}, {"page.bmp", 1, false, BITMAP_FILE_TIFF, true},
        {"page.bmp", 2, true, BITMAP_FILE_PNG, true},  {"page.bmp", 3, true, BITMAP_FILE_JPEG, false},
        {"grey.bmp", 1, true, BITMAP_FILE_TIFF, true}, {"grey.bmp", 3, false, BITMAP_FILE_JPEG, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.source) + " turns " + std::to_string(c.turns) + " type " + std::to_string(c.type));
        const ComPtr<IBitmap> picture = newBitmap();
        ASSERT_EQ(picture->Initialize(0), S_OK);
        ASSERT_EQ(picture->SetHBitmap(blockOf(fileBytes(path(c.source)).mid(kFileHeader))), S_OK);
        if (c.mirror) {
            ComPtr<IBitmapTransform> transform;
            ASSERT_EQ(picture.query(transform), S_OK);
            ASSERT_EQ(transform->FlipX(), S_OK);
        }
        ComPtr<IBitmapResolution> resolution;
        ASSERT_EQ(picture.query(resolution), S_OK);
        // Both axes get the same value, so a quarter turn that swaps them makes no difference to
        // the check.
        ASSERT_EQ(resolution->SetResolution(kDpi, kDpi), S_OK);
        // Rotate counts in full turns: 3 quarter turns are passed as 0.75.
        if (c.turns)
            ASSERT_EQ(picture->Rotate(c.turns * 0.25), S_OK);
        // The name says nothing about the format, so the type argument alone must decide it; PIL
        // recognises the file by its content. Each case overwrites the last one.
        const QString saved = path("saved.out");
        ASSERT_EQ(picture->SaveFile(wide(saved).c_str(), c.type, 0, c.type == BITMAP_FILE_JPEG ? kJpegQuality : 0),
                  S_OK);
        EXPECT_EQ(python(kCheck, {path(c.source), saved, QString::number(c.turns), c.mirror ? "1" : "0",
                                  c.lossless ? "1" : "0"}),
                  "ok");
    }
}

} // namespace
