// Colour profiles in picture files: CMYK and Lab pictures converted to sRGB as lcms2's tools and PIL
// convert them, RGB and grey pictures loaded unconverted with their profiles, bad profiles left out,
// the profile kept through the picture's operations and written back into files that fit it.
#include "picturefiletest.h"

#include "imaging/include/hvz/bitmaptransform.h"
#include "imaging/src/codecs/srgbconversion.h"
#include "platform/colour/colour.h"

#include <QJsonArray>

#include <cstdio> // jpeglib.h uses FILE

#include <jpeglib.h>

#include <random>
#include <vector>

namespace {

// The fixtures of colour_fixtures.py, made once for all the tests here.
class ColourProfiles : public PictureFileTest {
public:
    static void SetUpTestSuite()
    {
        PictureFileTest::SetUpTestSuite();
        s_dir = new QTemporaryDir;
        // Dropping the first argument leaves the script's path in sys.argv[0] and the output
        // directory in sys.argv[1], as if the script had been started directly; run_name makes its
        // main block run.
        python("import runpy, sys\nsys.argv = sys.argv[1:]\nrunpy.run_path(sys.argv[0], run_name='__main__')",
               {QString(TEST_SOURCE_DIR) + "/colour_fixtures.py", s_dir->path()});
        // Can be read only after the script has run, as the script is what fills the directory.
        s_expect = new QJsonObject(QJsonDocument::fromJson(fileBytes(s_dir->filePath("expect.json"))).object());
    }
    static void TearDownTestSuite()
    {
        delete s_expect;
        // Deleting the QTemporaryDir also removes the directory with the fixtures from the disk.
        delete s_dir;
    }

    static QString fixture(const QString &name) { return s_dir->filePath(name); }
    static QJsonObject expected(const char *group) { return (*s_expect)[group].toObject(); }

    static ComPtr<IBitmap> loadedFixture(const QString &name, LONG flags = 24)
    {
        ComPtr<IBitmap> bitmap = newBitmap();
        // EXPECT rather than ASSERT, as ASSERT cannot be used in a function that returns a value.
        // After a failed load the caller still gets the bitmap, and its own checks run on it.
        EXPECT_EQ(bitmap->LoadFile(wide(fixture(name)).c_str(), flags), S_OK) << name.toStdString();
        return bitmap;
    }
    // Hands out a reference, not a copy, so the bitmap has to live for as long as the result is
    // used.
    static const QByteArray &profileOf(IBitmap *bitmap) { return stateOf(bitmap).picture().iccProfile; }

    // The largest difference of two byte strings of the same length.
    static int largestDifference(const QByteArray &a, const QByteArray &b)
    {
        // A difference in size fails the test here, but the loop below still compares the part
        // both have, without reading past the shorter one.
        EXPECT_EQ(a.size(), b.size());
        // The bytes are compared as unsigned values: 0x80 and 0x7F are 128 and 127, one apart,
        // while as signed chars they would be -128 and 127, 255 apart.
        int largest = 0;
        for (int i = 0; i < std::min(a.size(), b.size()); ++i)
            largest = std::max(largest, std::abs(int(uchar(a[i])) - int(uchar(b[i]))));
        return largest;
    }

    // The profile PIL reads from a file, as hex ("" when it has none).
    static QByteArray pilProfile(const QString &file)
    {
        // Hex carries the binary profile through the text output of python; QByteArray::fromHex
        // turns it back and skips characters that are not hex digits, such as a line end.
        return python(
            "import sys\nfrom PIL import Image\nprint(Image.open(sys.argv[1]).info.get('icc_profile', b'').hex())",
            {file});
    }

private:
    static QTemporaryDir *s_dir;
    static QJsonObject *s_expect;
};

QTemporaryDir *ColourProfiles::s_dir = nullptr;
QJsonObject *ColourProfiles::s_expect = nullptr;

TEST_F(ColourProfiles, CmykAndLabPicturesBecomeSrgbAsLittleCmsToolsAndPilMakeIt)
{
    const QJsonObject files = expected("converted");
    // A group missing from expect.json comes back as an empty object, and the loop would then pass
    // without having checked a single picture.
    ASSERT_FALSE(files.isEmpty());
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QJsonObject e = it.value().toObject();
        ComPtr<IBitmap> bitmap = loadedFixture(it.key());
        EXPECT_EQ(stateOf(bitmap.get()).picture().width(), e["width"].toInt());
        EXPECT_EQ(stateOf(bitmap.get()).picture().height(), e["height"].toInt());
        EXPECT_FALSE(stateOf(bitmap.get()).picture().grey);
        // Maps the name of the tool that made a reference to its RGB bytes in hex. The name also
        // picks the tolerance: none for "numpy", 2 for "jpgicc", 1 for the others.
        const QJsonObject references = e["references"].toObject();
        for (auto r = references.begin(); r != references.end(); ++r) {
            SCOPED_TRACE(it.key().toStdString() + " against " + r.key().toStdString());
            // The formula is exact; lcms2's transforms may round a step apart, and jpgicc's result has
            // been through a JPEG encoder itself (quality 100, still a step more).
            const int tolerance = r.key() == "numpy" ? 0 : r.key() == "jpgicc" ? 2 : 1;
            EXPECT_LE(largestDifference(rgbBytes(bitmap.get()), QByteArray::fromHex(r.value().toString().toLatin1())),
                      tolerance);
        }
        SCOPED_TRACE(it.key().toStdString());
        // In this group "profile" is a flag: true means the picture must now carry the built-in
        // sRGB profile, false that it must carry none.
        EXPECT_EQ(profileOf(bitmap.get()), e["profile"].toBool() ? colour::Profile::srgb()->bytes() : QByteArray());
    }
}

TEST_F(ColourProfiles, RgbAndGreyPicturesLoadUnconvertedAndKeepTheirProfile)
{
    const QJsonObject files = expected("unconverted");
    ASSERT_FALSE(files.isEmpty());
    for (auto it = files.begin(); it != files.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QJsonObject e = it.value().toObject();
        ComPtr<IBitmap> bitmap = loadedFixture(it.key());
        // No tolerance here: a single changed byte would mean that the colours had been converted
        // after all.
        EXPECT_EQ(rgbBytes(bitmap.get()), QByteArray::fromHex(e["rgb"].toString().toLatin1()));
        // In this group "profile" is the path of a file holding the expected profile, not a flag
        // as in "converted".
        EXPECT_EQ(profileOf(bitmap.get()), fileBytes(e["profile"].toString()));
    }
    // Here the value itself is the path of the expected profile, and the pixels are not compared.
    const QJsonObject kept = expected("keptprofile");
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(profileOf(loadedFixture(it.key()).get()), fileBytes(it.value().toString()));
    }
}

TEST_F(ColourProfiles, APictureWithABadProfileLoadsWithoutIt)
{
    const QJsonObject files = expected("badprofile");
    ASSERT_FALSE(files.isEmpty());
    for (auto it = files.begin(); it != files.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        ComPtr<IBitmap> bitmap = loadedFixture(it.key());
        // The bad profile must not cost the picture: its pixels still have to match exactly, and
        // only the profile is gone.
        EXPECT_EQ(rgbBytes(bitmap.get()), QByteArray::fromHex(it.value().toObject()["rgb"].toString().toLatin1()));
        EXPECT_TRUE(profileOf(bitmap.get()).isEmpty());
    }
}

// A CMYK JPEG cannot do without its profile: converted by the formula instead, its colours would be
// far off. So ICC markers that do not fit together refuse it, where an RGB one loads without them.
TEST_F(ColourProfiles, ACmykJpegWhoseProfileMarkersAreDamagedIsNotLoaded)
{
    const QByteArray bytes = fileBytes(fixture("cmyk-profiled.jpg"));
    // The explicit length of 12 takes in the zero byte that ends the identifier; without it the
    // search text would stop at the letters.
    const int marker = bytes.indexOf(QByteArray("ICC_PROFILE\0", 12));
    ASSERT_GT(marker, 0);
    QByteArray damaged = bytes;
    // After the 12 bytes of the identifier come the segment's number at 12 and the number of
    // segments at 13. A profile in one segment, marked 1 of 1, now says 1 of 2, and the second is
    // nowhere to be found.
    damaged[marker + 13] = char(damaged[marker + 13] + 1); // one segment more than there are
    ComPtr<IBitmap> bitmap = newBitmap();
    // S_FALSE counts as success for the SUCCEEDED macro, so the refusal shows only when the exact
    // value is compared.
    EXPECT_EQ(bitmap->LoadFile(wide(written("damaged.jpg", damaged)).c_str(), 24), S_FALSE);
    // The same file without the changed byte loads, so the refusal above comes from the marker; it
    // also shows that the bitmap object can still be used after a refused load.
    EXPECT_EQ(bitmap->LoadFile(wide(fixture("cmyk-profiled.jpg")).c_str(), 24), S_OK);
}

TEST_F(ColourProfiles, TheProfileStaysThroughCopiesScalingTurnsMirrorsAndCrops)
{
    const QByteArray adobe = fileBytes(expected("unconverted")["adobe.png"].toObject()["profile"].toString());
    const struct {
        const char *what;
        // Takes the pointer by reference because CopyFrom and CopyRect put a new bitmap in its
        // place; the other cases change the bitmap itself. Either way the caller then looks at the
        // result through the same pointer.
        std::function<HRESULT(ComPtr<IBitmap> &)> change;
    } cases[] = {
        {"CopyFrom",
         [](ComPtr<IBitmap> &b) {
             ComPtr<IBitmap> copy = newBitmap();
             const HRESULT hr = copy->CopyFrom(b.get());
             b = copy;
             return hr;
         }},
        {"CopyRect",
         [](ComPtr<IBitmap> &b) {
             ComPtr<IBitmap> copy = newBitmap();
             // Left, top, right and bottom: a part 17 pixels wide and 11 high that starts away
             // from the corner.
             const CRect rect(3, 4, 20, 15);
             const HRESULT hr = copy->CopyRect(b.get(), &rect);
             b = copy;
             return hr;
         }},
        {"Resize", [](ComPtr<IBitmap> &b) { return b->Resize(30, 20, 24); }},
        {"Resample", [](ComPtr<IBitmap> &b) { return b->Resample(90, 50, 24); }},
        {"ReduceToPixels", [](ComPtr<IBitmap> &b) { return b->ReduceToPixels(500, 24); }},
        {"quarter turn", [](ComPtr<IBitmap> &b) { return b->Rotate(0.25); }},
        {"free turn", [](ComPtr<IBitmap> &b) { return b->Rotate(0.1); }},
        {"mirror",
         [](ComPtr<IBitmap> &b) {
             ComPtr<IBitmapTransform> transform;
             EXPECT_EQ(b.query(transform), S_OK);
             return transform->FlipX();
         }},
        {"MakeGrey", [](ComPtr<IBitmap> &b) { return b->MakeGrey(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Loaded anew for each case, so that a profile lost in one change cannot affect the next.
        ComPtr<IBitmap> bitmap = loadedFixture("adobe.png");
        ASSERT_EQ(c.change(bitmap), S_OK);
        // This holds for MakeGrey too: the RGB profile stays with the bitmap even when its pixels
        // have become grey. Whether it fits a file is settled only on saving, as the next test
        // shows.
        EXPECT_EQ(profileOf(bitmap.get()), adobe);
    }
}

TEST_F(ColourProfiles, WritersEmbedTheProfileWhereItFitsTheFile)
{
    const QByteArray adobe = fileBytes(expected("unconverted")["adobe.png"].toObject()["profile"].toString());
    const QByteArray grey = fileBytes(expected("unconverted")["grey.png"].toObject()["profile"].toString());
    const struct {
        const char *source;
        LONG type;
        const char *suffix;
        LONG bits;
        // Refers to one of the two arrays above, which therefore have to outlive the table.
        const QByteArray &expected;
    } cases[] = {
        {"adobe.jpg", BITMAP_FILE_JPEG, "jpg", 24, adobe}, {"adobe.png", BITMAP_FILE_PNG, "png", 24, adobe},
        {"adobe.tif", BITMAP_FILE_TIFF, "tif", 24, adobe}, {"grey.png", BITMAP_FILE_JPEG, "jpg", 8, grey},
        {"grey.jpg", BITMAP_FILE_PNG, "png", 8, grey},     {"grey.tif", BITMAP_FILE_TIFF, "tif", 8, grey},
    };
    const QByteArray none;
    for (const auto &c : cases) {
        ComPtr<IBitmap> bitmap = loadedFixture(c.source);
        // The profile's colour space decides: RGB into colour files, grey into grey files.
        for (const LONG bits : {c.bits, LONG(32 - c.bits)}) {
            // Each source is saved twice, at its own depth and at the other one, since 32 - 24 = 8
            // and 32 - 8 = 24. The profile must be there in the first file and missing from the
            // second.
            SCOPED_TRACE(std::string(c.source) + " as " + c.suffix + " at " + std::to_string(bits) + " bits");
            // Cases with the same suffix write to the same names, for example out24.jpg from
            // adobe.jpg and later from grey.png. That works because each file is read back before
            // the next save.
            const QString file = path(QStringLiteral("out%1.%2").arg(bits).arg(c.suffix));
            ASSERT_EQ(bitmap->SaveFile(wide(file).c_str(), c.type, bits, 95), S_OK);
            EXPECT_EQ(QByteArray::fromHex(pilProfile(file)), bits == c.bits ? c.expected : none);
        }
    }

    // exiftool reads the profile we wrote and names it.
    ComPtr<IBitmap> bitmap = loadedFixture("adobe.tif");
    for (const auto &[type, suffix] :
         {std::pair{BITMAP_FILE_JPEG, "jpg"}, {BITMAP_FILE_PNG, "png"}, {BITMAP_FILE_TIFF, "tif"}}) {
        SCOPED_TRACE(suffix);
        const QString file = path(QStringLiteral("described.%1").arg(suffix));
        ASSERT_EQ(bitmap->SaveFile(wide(file).c_str(), type, 24, 90), S_OK);
        QProcess exiftool;
        // Given three times, -s makes exiftool print the bare value without the tag's name, so the
        // output can be compared directly.
        exiftool.start("exiftool", {"-s", "-s", "-s", "-ICC_Profile:ProfileDescription", file});
        // False when exiftool could not be started as well as when it takes longer than a minute.
        ASSERT_TRUE(exiftool.waitForFinished(60000));
        EXPECT_EQ(exiftool.readAllStandardOutput().trimmed(), "Compatible with Adobe RGB (1998)");
    }
}

TEST_F(ColourProfiles, CmykPicturesAreWrittenWithTheSrgbTheyWereConvertedTo)
{
    ComPtr<IBitmap> bitmap = loadedFixture("cmyk-profiled.tif");
    const QString file = path("converted.png");
    ASSERT_EQ(bitmap->SaveFile(wide(file).c_str(), BITMAP_FILE_PNG, 24, 6), S_OK);
    // Indexing info, rather than using get() as pilProfile() does, makes the script fail outright
    // if the file has no profile. The expected text is the description lcms2 gives to the sRGB
    // profile it builds itself.
    EXPECT_EQ(python("import io, sys\nfrom PIL import Image, ImageCms\n"
                     "p = ImageCms.ImageCmsProfile(io.BytesIO(Image.open(sys.argv[1]).info['icc_profile']))\n"
                     "print(ImageCms.getProfileDescription(p).strip())",
                     {file}),
              "sRGB built-in");
}

// A YCCK JPEG of the CMYK samples, as libjpeg writes one (with Adobe's marker): no tool here makes them.
QByteArray ycckJpeg(const std::vector<uchar> &cmyk, int width, int height)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // through it. The standard one ends the process on a fatal error, so no return codes are
    // checked below.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 libjpeg allocates the memory itself and enlarges it as needed;
    // it then belongs to the caller.
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    // Picks its defaults from in_color_space, so that must be set before. It would choose plain
    // CMYK for the file, which is why the call for YCCK has to come after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, JCS_YCCK);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines moves next_scanline forward itself, which is what ends the loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        // The cast is needed only because JSAMPROW points to non-const samples; the compressor
        // just reads them.
        JSAMPROW row = const_cast<JSAMPROW>(cmyk.data() + size_t(cinfo.next_scanline) * width * 4);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Writes out what is still buffered and sets the final pointer and size, so neither may be
    // used before this call.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    const QByteArray bytes(reinterpret_cast<const char *>(out), int(size));
    // Destroying the compressor does not release the output buffer. It came from malloc, so it
    // takes free, and only after the copy above.
    std::free(out);
    return bytes;
}

// Random samples of width x height pixels of the bytes per pixel.
std::vector<uchar> randomSamples(int width, int height, int bytes)
{
    // The fixed seed gives the same samples in each run, so a failure can be repeated.
    std::mt19937 random(5);
    std::vector<uchar> samples(size_t(width) * height * bytes);
    for (uchar &s : samples)
        s = uchar(random());
    return samples;
}

TEST_F(ColourProfiles, YcckJpegsBecomeSrgbByTheFormulaOnTheInksPilReads)
{
    // Neither side is a multiple of the 8 pixels of a JPEG block, so the blocks at the right and
    // bottom edges are only partly filled.
    const int width = 45, height = 29;
    const QString file = written("ycck.jpg", ycckJpeg(randomSamples(width, height, 4), width, height));
    // JPEG loses detail, so the expected colours are worked out from the inks PIL decodes, not
    // from the random samples that went in. For ink 100 and black 55 the formula gives 155 * 200 /
    // 255 = 121.57, rounded to 122. The samples are widened to int64 first, as such products do
    // not fit in a byte.
    const QByteArray expected = QByteArray::fromHex(python(R"(
import sys
import numpy
from PIL import Image
im = Image.open(sys.argv[1])
assert im.mode == 'CMYK'
s = numpy.asarray(im, dtype=numpy.int64)
print(numpy.floor((255 - s[:, :, :3]) * (255 - s[:, :, 3:4]) / 255 + 0.5).astype(numpy.uint8).tobytes().hex())
)",
                                                           {file}));
    ComPtr<IBitmap> bitmap = newBitmap();
    ASSERT_EQ(bitmap->LoadFile(wide(file).c_str(), 24), S_OK);
    EXPECT_EQ(rgbBytes(bitmap.get()), expected);
    // The file has no profile and the formula adds none, unlike a conversion that leaves the
    // picture with the sRGB profile.
    EXPECT_TRUE(profileOf(bitmap.get()).isEmpty());
}

TEST_F(ColourProfiles, ConversionGivesTheSameBytesHoweverTheRowsAreSplit)
{
    // Checked at once, because a null profile would select the formula and the first two cases
    // would no longer test what they name.
    const auto ghostscript = colour::Profile::fromFile("/usr/share/color/icc/ghostscript/default_cmyk.icc");
    ASSERT_TRUE(ghostscript);
    const struct {
        const char *what;
        imaging::SrgbConversion conversion;
    } cases[] = {
        {"CMYK through a profile", imaging::SrgbConversion::fromCmyk(false, ghostscript)},
        {"inverted CMYK through a profile", imaging::SrgbConversion::fromCmyk(true, ghostscript)},
        {"CMYK by the formula", imaging::SrgbConversion::fromCmyk(false, nullptr)},
        {"Lab", imaging::SrgbConversion::fromLab()},
    };
    const int width = 701, height = 613; // bands of more than a mebibyte each, on several threads
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The size of one pixel differs between the conversions, so samples and stride are made to
        // fit each of them.
        const int bytes = c.conversion.sampleBytes();
        const std::vector<uchar> samples = randomSamples(width, height, bytes);
        const qsizetype stride = qsizetype(width) * bytes;
        // The reference: one call for the whole picture. QImage pads its rows to multiples of four
        // bytes, here from 701 * 3 = 2103 to 2104, so the target's stride must come from
        // bytesPerLine().
        QImage whole(width, height, QImage::Format_RGB888);
        c.conversion.convert(samples.data(), stride, whole.bits(), whole.bytesPerLine(), width, height);
        QImage banded(width, height, QImage::Format_RGB888);
        // convertImage() divides the rows itself, and the result must not show where.
        c.conversion.convertImage(samples.data(), stride, banded);
        EXPECT_EQ(banded, whole);
        QImage rowByRow(width, height, QImage::Format_RGB888);
        // Strips of seven rows, converted one after the other. As 613 = 87 * 7 + 4, the last strip
        // has only four rows, and the min() keeps it from running past the end of both buffers.
        for (int y = 0; y < height; y += 7)
            c.conversion.convert(samples.data() + y * stride, stride, rowByRow.scanLine(y), rowByRow.bytesPerLine(),
                                 width, std::min(7, height - y));
        EXPECT_EQ(rowByRow, whole);
    }
}

} // namespace
