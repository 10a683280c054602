// Writing TIFF files: tiffinfo shows LZW with horizontal differencing, the resolution in pixels per
// inch and the unassociated alpha, and no varying tags; PIL reads the same pixels and alpha; equal
// pictures give equal bytes; our reader takes back what we wrote.
#include "tifftest.h"

#include "imaging/include/hvz/bitmapresolution.h"

namespace {

using TiffWrite = TiffTest;

// Records a test failure when the tool does not finish within 30 seconds, yet still returns what
// it printed by then, so the caller's searches for expected text fail too. Standard error is not
// part of the result.
QString tiffinfo(const QString &file)
{
    // The path goes in as a list element, so a temporary directory with blanks in its name needs
    // no quoting.
    QProcess process;
    process.start("tiffinfo", {file});
    EXPECT_TRUE(process.waitForFinished(30000));
    return process.readAllStandardOutput();
}

// PIL opens the written TIFF and compares it with the reference file as PIL reads it (colour, or
// its luma for grey modes, and its alpha).
const char kCheckTiff[] = R"(
import sys
from PIL import Image
written, reference, mode = sys.argv[1], sys.argv[2], sys.argv[3]
im, ref = Image.open(written), Image.open(reference).convert('RGBA')
assert im.mode == mode, im.mode
assert im.size == ref.size, im.size
assert im.info.get('compression') == 'tiff_lzw', im.info
luma = [(77 * r + 150 * g + 29 * b + 128) >> 8 for r, g, b, a in ref.getdata()]
rgb = [p[:3] for p in ref.getdata()]
alpha = [p[3] for p in ref.getdata()]
got = list(im.getdata())
if mode == 'RGB':
    assert got == rgb
elif mode == 'RGBA':
    assert [p[:3] for p in got] == rgb and [p[3] for p in got] == alpha
elif mode == 'L':
    assert got == luma
else:
    assert [p[0] for p in got] == luma and [p[1] for p in got] == alpha
print('ok')
)";

TEST_F(TiffWrite, TiffinfoAndPilReadWhatWeWrite)
{
    makeTiffFixtures();
    // A row loads source with loadFlags and saves it with bits. The same colour source appears
    // with 24 and with 8, so one picture is checked both as colour and as its luma.
    struct Case {
        const char *source;
        LONG loadFlags;
        LONG bits;
        // The mode PIL must report for the written file; it also picks the comparison branch in
        // kCheckTiff.
        const char *mode;
        const char *samples;
        // Holds for rgba-associated.tif as well: associated alpha in the source must still come
        // out as unassociated.
        bool alpha;
    } cases[] = {
        {"rgb.tif", 24, 24, "RGB", "Samples/Pixel: 3", false},
        {"rgb.tif", 24, 8, "L", "Samples/Pixel: 1", false},
        {"grey.tif", 0, 0, "L", "Samples/Pixel: 1", false},
        {"rgba.tif", 24, 24, "RGBA", "Samples/Pixel: 4", true},
        {"rgba.tif", 24, 8, "LA", "Samples/Pixel: 2", true},
        {"grey-alpha.tif", 0, 0, "LA", "Samples/Pixel: 2", true},
        {"rgba-associated.tif", 24, 24, "RGBA", "Samples/Pixel: 4", true},
    };
    // An ASSERT that fails here leaves the whole test, so the remaining rows do not run; a failed
    // EXPECT lets them go on.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.source) + " bits " + std::to_string(c.bits));
        ComPtr<IBitmap> bitmap = newBitmap();
        ASSERT_EQ(bitmap->LoadFile(wide(path(c.source)).c_str(), c.loadFlags), S_OK);
        ComPtr<IBitmapResolution> resolution;
        ASSERT_EQ(bitmap.query(resolution), S_OK);
        // Two different values, one of them fractional, so that swapped axes or rounding to whole
        // numbers would show in the tiffinfo line below.
        ASSERT_EQ(resolution->SetResolution(300, 150.5), S_OK);
        const QString file = path("written.tif");
        ASSERT_EQ(bitmap->SaveFile(wide(file).c_str(), BITMAP_FILE_TIFF, c.bits, 0), S_OK);
        // A failed assert ends the script before it prints "ok". The luma weights add up to 256,
        // so a grey pixel v gives (256v + 128) >> 8 = v and grey sources compare unchanged; (10,
        // 200, 30) gives 31768 >> 8 = 124.
        EXPECT_EQ(python(kCheckTiff, {file, path(c.source), c.mode}), "ok");

        const std::string info = tiffinfo(file).toStdString();
        EXPECT_NE(info.find("Compression Scheme: LZW"), std::string::npos) << info;
        EXPECT_NE(info.find("Predictor: horizontal differencing 2 (0x2)"), std::string::npos) << info;
        EXPECT_NE(info.find("Resolution: 300, 150.5 pixels/inch"), std::string::npos) << info;
        EXPECT_NE(info.find("Bits/Sample: 8"), std::string::npos) << info;
        EXPECT_NE(info.find(c.samples), std::string::npos) << info;
        // Compared as booleans, so the tag must also be absent when the row has no alpha.
        EXPECT_EQ(info.find("Extra Samples: 1<unassoc-alpha>") != std::string::npos, c.alpha) << info;
        // Such tags could differ between runs or machines and would break the equality of bytes
        // tested below.
        for (const char *varying : {"DateTime", "Software", "Host", "Artist"})
            EXPECT_EQ(info.find(varying), std::string::npos) << info;
    }
}

TEST_F(TiffWrite, EqualPicturesGiveEqualBytesThatReadBack)
{
    makeTiffFixtures();
    makeSmooth(300, 200);
    ComPtr<IBitmap> bitmap = loaded("smooth.png");
    ComPtr<IBitmap> mask = loaded("rgba.tif");
    ASSERT_EQ(bitmap->SetMask(mask.get()), S_OK);
    const QByteArray first = savedToStream(bitmap.get(), BITMAP_FILE_TIFF, 24, 0);
    // A second bitmap built from the same files, so the equality cannot rest on state kept in the
    // first object.
    ComPtr<IBitmap> again = loaded("smooth.png");
    ASSERT_EQ(again->SetMask(mask.get()), S_OK);
    // The last argument is -1 here and 0 above; both must give the same bytes.
    EXPECT_EQ(savedToStream(again.get(), BITMAP_FILE_TIFF, 24, -1), first);
    // The file route must write exactly what the stream route wrote.
    ASSERT_EQ(bitmap->SaveFile(wide(path("saved.tif")).c_str(), BITMAP_FILE_TIFF, 24, 0), S_OK);
    EXPECT_EQ(fileBytes(path("saved.tif")), first);

    // Our reader takes back the pixels, the mask and the resolution.
    ComPtr<IBitmap> back = newBitmap();
    ASSERT_EQ(loadFromStream(back.get(), first), S_OK);
    EXPECT_EQ(rgbBytes(back.get()), rgbBytes(bitmap.get()));
    EXPECT_EQ(maskBytes(back.get()), maskBytes(bitmap.get()));
    // Only the horizontal figure is compared.
    EXPECT_EQ(stateOf(back.get()).picture().dpiX1000, stateOf(bitmap.get()).picture().dpiX1000);
}

TEST_F(TiffWrite, TheColourProfileIsWrittenWhenThePictureKeepsOne)
{
    // The script stores the profile twice, inside the PNG and as raw bytes, so profile.icc is the
    // reference for both checks below.
    python(R"(
import sys
from PIL import Image, ImageCms
profile = ImageCms.ImageCmsProfile(ImageCms.createProfile('sRGB')).tobytes()
Image.new('RGB', (5, 3), (10, 200, 30)).save(sys.argv[1], icc_profile=profile)
open(sys.argv[2], 'wb').write(profile)
)",
           {path("profiled.png"), path("profile.icc")});
    ComPtr<IBitmap> bitmap = loaded("profiled.png");
    const QString file = path("profiled.tif");
    ASSERT_EQ(bitmap->SaveFile(wide(file).c_str(), BITMAP_FILE_TIFF, 24, 0), S_OK);
    // With no profile in the TIFF, get() yields None, the comparison prints "False" and the test
    // fails.
    EXPECT_EQ(python("import sys\nfrom PIL import Image\n"
                     "print(Image.open(sys.argv[1]).info.get('icc_profile') == open(sys.argv[2], 'rb').read())",
                     {file, path("profile.icc")}),
              "True");
    // PIL has confirmed the written bytes by now, so a mismatch here points to our reader.
    ComPtr<IBitmap> back = loaded("profiled.tif");
    EXPECT_EQ(stateOf(back.get()).picture().iccProfile, fileBytes(path("profile.icc")));
}

} // namespace
