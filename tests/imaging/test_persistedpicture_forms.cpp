/*
 * Tests how pictures are stored as records and read back. One table of cases drives both a check
 * by a separate Python reader and a round trip through save and load; other tests cover the save
 * options, damaged and cut-off records, late decoding of JPEG pixels, and stored sample records.
 * Each case goes the same way: load or create a bitmap, change it, set its options, then save.
 * Options are not part of a record, so they must be set again on a loaded copy before its saved
 * bytes can match. The last tests compare MD5 digests of records across threads, processes and
 * processor features.
 */
#include "persistedtest.h"

#include "imaging/include/hvz/bitmapadjust.h"
#include "imaging/include/hvz/bitmapstream.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

using imaging::Picture;

// There is no set-up step that writes the pictures: a test calls makeFiles before fromFile, which
// looks names up in the test's own folder. Tests that read only the fixtures skip it.
class PersistedForms : public PictureTest {
protected:
    // The files the pictures come from, all 120 x 80 and written by PIL:
    //   smooth.png  RGB ramps at 300 dpi (its file is smaller than its pixels, so loads keep it)
    //   noise.png   seeded random RGB (larger than its pixels: not kept)
    //   alpha.png   RGBA ramps whose alpha varies, with an sRGB colour profile
    //   trns.png    RGB with a tRNS key colour (black)
    //   photo.jpg   the ramps as a colour JPEG; grey.jpg the same in grey
    void makeFiles()
    {
        // The fixed seed gives the same noise on each run. In the keyed picture, rows 10 to 29 of
        // columns 20 to 49 are set to the key colour; the ramps are also black at (0, 0), so that
        // corner pixel matches the key too.
        python(R"(
import sys
import numpy as np
from PIL import Image, ImageCms
folder = sys.argv[1]
y, x = np.indices((80, 120))
ramps = np.stack([x * 2 % 256, y * 3 % 256, (x + y) % 256], axis=-1).astype(np.uint8)
smooth = Image.fromarray(ramps, 'RGB')
smooth.save(folder + '/smooth.png', dpi=(300, 300))
noise = np.random.default_rng(45).integers(0, 256, (80, 120, 3), dtype=np.uint8)
Image.fromarray(noise, 'RGB').save(folder + '/noise.png')
alpha = np.dstack([ramps, ((x * 5 + y) % 256).astype(np.uint8)])
profile = ImageCms.ImageCmsProfile(ImageCms.createProfile('sRGB')).tobytes()
Image.fromarray(alpha, 'RGBA').save(folder + '/alpha.png', icc_profile=profile)
keyed = ramps.copy()
keyed[10:30, 20:50] = 0
Image.fromarray(keyed, 'RGB').save(folder + '/trns.png', transparency=(0, 0, 0))
smooth.save(folder + '/photo.jpg', quality=90)
smooth.convert('L').save(folder + '/grey.jpg', quality=90)
)",
               {path(".")});
    }

    // Returns the bitmap even when the load fails. The check is an EXPECT because an ASSERT can't
    // be used in a function that returns a value, so a failed load is reported here and the test
    // goes on with that bitmap.
    ComPtr<IBitmap> fromFile(const char *name, LONG flags)
    {
        ComPtr<IBitmap> bitmap = newBitmap();
        EXPECT_EQ(bitmap->LoadFile(wide(path(name)).c_str(), flags), S_OK) << name;
        return bitmap;
    }
};

// Sets the stored form's options: PrepareLoad(form, level) and the file mode.
void setOptions(IBitmap *bitmap, LONG form, LONG level, LONG fileMode)
{
    // A failed ASSERT leaves only this helper. The calling test carries on, with whichever options
    // were set before the failure.
    ComPtr<IBitmapStream> stream;
    ASSERT_EQ(ComPtr<IBitmap>(bitmap).query(stream), S_OK);
    ASSERT_EQ(bitmap->PrepareLoad(form, level), S_OK);
    ASSERT_EQ(stream->SetFileMode(fileMode), S_OK);
}

// Hex text, to compare directly with the strings in the reader's JSON.
QByteArray md5Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

// MD5 of an image's rows without padding: RGB888, or channel 0 only when grey, or a Grayscale8 plane.
QByteArray rowsMd5(const QImage &image, bool greyChannel)
{
    // A null image has no rows and gives the MD5 of no bytes.
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (int y = 0; y < image.height(); ++y) {
        // Rows are hashed one at a time because QImage pads each to a multiple of four bytes: a
        // row of 7 RGB888 pixels has 21 bytes of pixels but takes 24. Hashing the whole buffer
        // would take in the padding.
        const uchar *row = image.constScanLine(y);
        if (!greyChannel) {
            // The depth picks the row length: 120 pixels make 360 bytes in RGB888 and 120 in
            // Grayscale8.
            hash.addData(reinterpret_cast<const char *>(row), image.width() * (image.depth() / 8));
            continue;
        }
        // The step of three needs an RGB888 image, even though the picture is grey. One byte per
        // pixel then matches what the reader hashes for an image of mode L.
        for (int x = 0; x < image.width(); ++x)
            hash.addData(reinterpret_cast<const char *>(row + 3 * x), 1);
    }
    return hash.result().toHex();
}

// Mean absolute difference per channel byte, on a scale of 0 to 255: one pixel that is off by 1, 2
// and 3 gives 2.0. Both images must be RGB888, b at least as large as a, and a not empty, since
// the sum is divided by its size.
double meanDifference(const QImage &a, const QImage &b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() * 3; ++x)
            sum += std::abs(a.constScanLine(y)[x] - b.constScanLine(y)[x]);
    return sum / (3.0 * a.width() * a.height());
}

// Everything a getter can tell of a picture; the pixels only when exact, the kept file only when
// asked.
void expectSame(const Picture &a, const Picture &b, bool exactPixels, bool withFile)
{
    // Pixels stored as JPEG come back slightly changed, so callers pass false for them and measure
    // the difference themselves.
    if (exactPixels) {
        EXPECT_TRUE(a.pixels == b.pixels) << "pixels";
    }
    // Checked for inexact pixels too, because meanDifference walks both images by the size of the
    // first.
    EXPECT_EQ(a.pixels.size(), b.pixels.size());
    EXPECT_EQ(a.grey, b.grey);
    EXPECT_EQ(a.dpiX1000, b.dpiX1000);
    EXPECT_EQ(a.dpiY1000, b.dpiY1000);
    EXPECT_TRUE(a.mask == b.mask) << "mask";
    EXPECT_EQ(a.transparency.kind, b.transparency.kind);
    EXPECT_EQ(a.transparency.colour, b.transparency.colour);
    EXPECT_TRUE(a.transparency.mask == b.transparency.mask) << "file transparency mask";
    // A picture can hold its file in memory while its lossless record leaves it out. The copy then
    // rightly has no file, and comparing the two would fail.
    if (withFile) {
        EXPECT_EQ(a.source.bytes, b.source.bytes);
        EXPECT_EQ(a.source.format, b.source.format);
        EXPECT_EQ(int(a.source.mode), int(b.source.mode));
    }
    EXPECT_EQ(a.iccProfile, b.iccProfile);
}

// A picture, the options it is saved with, and what its record holds.
struct FormCase {
    // Shown as the trace of a failing case.
    const char *what;
    const char *file; // null: the empty picture
    // Passed to LoadFile, and expected again in the header of the SRC chunk. Not used when file is
    // null.
    LONG flags;
    // Runs after the load and before the options are set. It is called without a test for empty,
    // so a case with nothing to change needs kNoChange.
    std::function<void(IBitmap *)> change;
    // form and level go to PrepareLoad, fileMode to SetFileMode.
    LONG form, level, fileMode;
    // In the order of the record. The closing END chunk is left out, as the Python reader leaves
    // it out of its list; Record::parse does report it.
    QStringList tags;
    // Also decides how the round trip compares pixels: 0 asks for equality, anything else for a
    // small mean difference.
    int jpegQuality; // of PIXL, or 0 for a PNG or none
};

// A callable that does nothing, since calling an empty std::function throws.
const auto kNoChange = [](IBitmap *) {};

// The compact cases show when the file can stand in for the pixels. Untouched smooth.png and
// photo.jpg are stored as SRC alone, and so is alpha.png after a change of mask only, while the
// inverted grey.jpg and the unkept noise.png need PIXL. The level sets the JPEG quality of that
// PIXL: level 0 gives 98, level 2 gives 90, and -7 gives 90 as well. TMSK appears where the
// picture's mask was replaced or cleared, so that the file's own mask is still recorded.
std::vector<FormCase> formCases()
{
    // Tags are four characters long, so the space in "SRC " belongs to it.
    const QStringList lossless{"HEAD", "PIXL"}, compactSource{"HEAD", "SRC "};
    return {
        {"smooth lossless", "smooth.png", 24, kNoChange, 0, 0, 0, lossless, 0},
        {"smooth lossless in file mode", "smooth.png", 24, kNoChange, 0, 0, 1, {"HEAD", "PIXL", "SRC "}, 0},
        {"smooth compact", "smooth.png", 24, kNoChange, 1, 0, 0, compactSource, 0},
        {"smooth compact as grey", "smooth.png", 8, kNoChange, 1, 2, 0, compactSource, 0},
        {"noise compact at level 2", "noise.png", 24, kNoChange, 1, 2, 0, lossless, 90},
        {"noise compact at level 0", "noise.png", 24, kNoChange, 1, 0, 0, lossless, 98},
        {"noise compact below -1", "noise.png", 24, kNoChange, 1, -7, 0, lossless, 90},
        {"changed grey compact", "grey.jpg", 0, [](IBitmap *b) { ASSERT_EQ(b->Invert(), S_OK); }, 1, 2, 0, lossless,
         90},
        {"photo compact", "photo.jpg", 24, kNoChange, 1, 2, 0, compactSource, 0},
        {"alpha lossless", "alpha.png", 0, kNoChange, 0, 0, 0, {"HEAD", "PIXL", "MASK", "ICCP"}, 0},
        {"alpha compact with another mask",
         "alpha.png",
         0,
         [](IBitmap *b) { ASSERT_EQ(b->SetMaskColor(0x00000000), S_OK); },
         1,
         2,
         0,
         {"HEAD", "MASK", "TMSK", "ICCP", "SRC "},
         0},
        {"alpha without its mask",
         "alpha.png",
         0,
         [](IBitmap *b) { ASSERT_EQ(b->ClearMask(), S_OK); },
         0,
         0,
         0,
         {"HEAD", "PIXL", "TMSK", "ICCP"},
         0},
        {"key colour lossless", "trns.png", 0, kNoChange, 0, 0, 0, {"HEAD", "PIXL", "MASK"}, 0},
        {"new grey compact", nullptr, 8, [](IBitmap *b) { ASSERT_EQ(b->Create(5, 3, 8, 0), S_OK); }, 1, 0, 0, lossless,
         98},
        {"empty compact", nullptr, 0, kNoChange, 1, 2, 0, {"HEAD"}, 0},
    };
}

// Checks the bytes with a reader written apart from the C++ code, so a mistake made alike in
// saving and loading would still show.
TEST_F(PersistedForms, IndependentReaderFindsEveryPayload)
{
    makeFiles();
    for (const FormCase &c : formCases()) {
        SCOPED_TRACE(c.what);
        ComPtr<IBitmap> bitmap = c.file ? fromFile(c.file, c.flags) : newBitmap();
        c.change(bitmap.get());
        setOptions(bitmap.get(), c.form, c.level, c.fileMode);
        QFile out(path("record.hvzp"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The extra bytes prove that the end of a record can be found from the record itself: the
        // reader has to return them as the rest.
        out.write(saved(bitmap.get()) + "tail");
        out.close();

        // The small script drops its own first argument, so that the reader runs as the main
        // program with its path in sys.argv[0] and the record's path in sys.argv[1].
        const QJsonObject found =
            QJsonDocument::fromJson(
                python("import runpy, sys\nsys.argv = sys.argv[1:]\nrunpy.run_path(sys.argv[0], run_name='__main__')",
                       {QString(TEST_SOURCE_DIR) + "/hvzp_reader.py", out.fileName()}))
                .object();
        // If the script fails or prints no valid JSON, the array is empty and the test stops here,
        // before the first record is used.
        ASSERT_EQ(found["records"].toArray().size(), 1);
        EXPECT_EQ(found["rest"].toString(), QByteArray("tail").toHex());
        const QJsonObject record = found["records"].toArray()[0].toObject();
        EXPECT_EQ(record["version"].toInt(), 1);
        EXPECT_EQ(record["tags"].toVariant().toStringList(), c.tags);

        const Picture &picture = stateOf(bitmap.get()).picture();
        const QJsonObject head = record["head"].toObject();
        EXPECT_EQ(head["width"].toInt(), picture.width());
        EXPECT_EQ(head["height"].toInt(), picture.height());
        EXPECT_EQ(head["kind"].toInt(), picture.transparency.kind);
        // Read as a double because toInt gives 0 for a number beyond the range of int, such as a
        // key with its top bit set. A double holds each 32-bit value exactly.
        EXPECT_EQ(quint32(head["key"].toDouble()), picture.transparency.colour);
        // The picture holds its resolution in thousandths: 200000 stands for 200.0 dpi.
        EXPECT_EQ(head["dpi"].toArray()[0].toDouble(), picture.dpiX1000 / 1000.0);
        const QStringList flags = head["flags"].toVariant().toStringList();
        EXPECT_EQ(flags.contains("grey"), picture.grey);
        EXPECT_EQ(flags.contains("mask"), !picture.mask.isNull());
        EXPECT_EQ(flags.contains("filemask"), !picture.transparency.mask.isNull());
        // The flag and the chunk have to agree; the loader refuses a SRC chunk whose flag is
        // missing.
        EXPECT_EQ(flags.contains("source"), c.tags.contains("SRC "));

        if (c.tags.contains("PIXL")) {
            const QJsonObject pixl = record["pixl"].toObject();
            EXPECT_EQ(pixl["mode"].toString(), picture.grey ? "L" : "RGB");
            EXPECT_EQ(pixl["encoding"].toInt(), c.jpegQuality ? 1 : 0);
            EXPECT_EQ(pixl["format"].toString(), c.jpegQuality ? "JPEG" : "PNG");
            // JPEG pixels have no exact digest to compare with, so the quality is checked in its
            // place. PNG pixels must match byte for byte.
            if (c.jpegQuality) {
                EXPECT_EQ(pixl["quality"].toInt(), c.jpegQuality);
            } else {
                EXPECT_EQ(pixl["pixels_md5"].toString(), rowsMd5(picture.pixels, picture.grey));
            }
        }
        if (c.tags.contains("MASK")) {
            EXPECT_EQ(record["mask"].toObject()["mode"].toString(), "L");
            // false, although the mask is grey: the plane already has one byte per pixel, and the
            // grey branch of rowsMd5 would step three bytes at a time and run past the row.
            EXPECT_EQ(record["mask"].toObject()["pixels_md5"].toString(), rowsMd5(picture.mask, false));
        }
        if (c.tags.contains("TMSK")) {
            EXPECT_EQ(record["tmsk"].toObject()["pixels_md5"].toString(), rowsMd5(picture.transparency.mask, false));
        }
        if (c.tags.contains("ICCP")) {
            EXPECT_EQ(record["iccp_md5"].toString(), md5Hex(picture.iccProfile));
        }
        if (c.tags.contains("SRC ")) {
            const QJsonObject src = record["src"].toObject();
            // The file has to be stored unchanged, whatever was done to the mask after loading.
            EXPECT_EQ(src["bytes_md5"].toString(), md5Hex(fileBytes(path(c.file))));
            EXPECT_EQ(src["code"].toInt(), QByteArray(c.file).endsWith(".jpg") ? BITMAP_FILE_JPEG : BITMAP_FILE_PNG);
            // The flags say how the stored file was read. smooth.png is in colour, for example,
            // but was loaded with 8 in the grey case.
            EXPECT_EQ(src["flags"].toInt(), c.flags);
            EXPECT_EQ(src["page"].toInt(), 0);
            EXPECT_EQ(src["size"].toArray()[0].toInt(), picture.width());
        }
    }
}

TEST_F(PersistedForms, EverythingSurvivesSaveAndLoad)
{
    makeFiles();
    QByteArray all;
    QList<ComPtr<IBitmap>> originals;
    for (const FormCase &c : formCases()) {
        SCOPED_TRACE(c.what);
        ComPtr<IBitmap> bitmap = c.file ? fromFile(c.file, c.flags) : newBitmap();
        c.change(bitmap.get());
        setOptions(bitmap.get(), c.form, c.level, c.fileMode);
        const QByteArray record = saved(bitmap.get());
        // Saving must not alter the picture or its options: a second save gives the same bytes,
        // JPEG pixels included.
        EXPECT_EQ(saved(bitmap.get()), record);
        // Records are gathered back to back for the second half of the test.
        all += record;
        originals.append(bitmap);

        ComPtr<IBitmap> copy = newBitmap();
        ASSERT_EQ(load(copy.get(), record + "tail"), S_OK);
        const Picture &before = stateOf(bitmap.get()).picture();
        const Picture &after = stateOf(copy.get()).picture();
        // Quality 0 covers PNG pixels, a stored file and the empty picture, all of which come back
        // exactly.
        const bool exact = c.jpegQuality == 0;
        // The loaded picture keeps the file's bytes only where the record holds them.
        const bool withFile = c.tags.contains("SRC ");
        expectSame(after, before, exact, withFile);
        if (!withFile) {
            EXPECT_TRUE(after.source.bytes.isEmpty());
        }
        if (!exact) {
            // The limits follow the quality: a mean of 2 steps in 255 at 98, and 8 at 90.
            EXPECT_LE(meanDifference(after.pixels, before.pixels), c.jpegQuality >= 98 ? 2.0 : 8.0);
        }
        // The identity is the MD5 of the record's bytes, whatever follows them.
        const QByteArray digest = QCryptographicHash::hash(record, QCryptographicHash::Md5);
        const imaging::Identity identity = identityOf(copy.get());
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(identity.data()), 16), digest);
        // Lossless records come back as the same bytes; options are not part of the record.
        if (exact) {
            // The copy starts with default options, so without this call a compact case would be
            // saved in the lossless form.
            setOptions(copy.get(), c.form, c.level, c.fileMode);
            EXPECT_EQ(saved(copy.get()), record);
        }
    }

    // Records follow one another with no length before them, and each load stops at its own end.
    all += "tail";
    // One stream serves all the loads, so each begins where the one before it stopped. A load that
    // read too far or too little would make the next one fail.
    auto stream = MakeCom<CBytes_IStream>(&all);
    for (const ComPtr<IBitmap> &original : originals) {
        ComPtr<IBitmap> copy = newBitmap();
        ASSERT_EQ(copy->Load(stream.get(), 0), S_OK);
        EXPECT_EQ(sizeOf(copy.get()), sizeOf(original.get()));
    }
    // The buffer is larger than the four bytes expected, so anything left over beyond "tail" would
    // show up as well.
    char rest[8] = {};
    ULONG got = 0;
    ASSERT_EQ(stream->Read(rest, sizeof rest, &got), S_OK);
    EXPECT_EQ(QByteArray(rest, int(got)), QByteArray("tail"));
}

// Form must be 0 or 1. Level may be at most 100, while a negative one as low as -100 is accepted.
TEST_F(PersistedForms, OptionsAreCheckedAndNeverTouchPixels)
{
    makeFiles();
    ComPtr<IBitmap> bitmap = fromFile("photo.jpg", 24);
    // QImage shares its data until one side writes, so this copy keeps the pixels as they are now
    // even if the picture's change later.
    const QImage pixels = stateOf(bitmap.get()).picture().pixels;
    const imaging::Identity identity = identityOf(bitmap.get());
    struct Case {
        LONG form, level;
        HRESULT hr;
    } cases[] = {{0, 0, S_OK},           {1, 2, S_OK},         {1, -100, S_OK},
                 {1, 100, S_OK},         {0, 100, S_OK},       {1, 101, E_INVALIDARG},
                 {0, 101, E_INVALIDARG}, {2, 0, E_INVALIDARG}, {-1, 0, E_INVALIDARG}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.form << ", " << c.level);
        // Start from known values: after a refused call both options must still be 0.
        ASSERT_EQ(bitmap->PrepareLoad(0, 0), S_OK);
        EXPECT_EQ(bitmap->PrepareLoad(c.form, c.level), c.hr);
        const imaging::PictureOptions &options = stateOf(bitmap.get()).options();
        // A refused call keeps the options it found.
        EXPECT_EQ(options.persistForm, c.hr == S_OK ? c.form : 0);
        EXPECT_EQ(options.persistLevel, c.hr == S_OK ? c.level : 0);
    }
    // Sets each option to something other than its default, so that the reset by Initialize can be
    // seen.
    setOptions(bitmap.get(), 1, 5, 1);
    ASSERT_EQ(bitmap->Initialize(0), S_OK);
    const imaging::PictureOptions &options = stateOf(bitmap.get()).options();
    EXPECT_EQ(options.persistForm, 0);
    EXPECT_EQ(options.persistLevel, 0);
    EXPECT_EQ(options.fileMode, 0);
    // Initialize resets the options only: the pixels, the identity and the kept file stay.
    EXPECT_TRUE(stateOf(bitmap.get()).picture().pixels == pixels);
    EXPECT_EQ(identityOf(bitmap.get()), identity);
    EXPECT_TRUE(keepsFileBytes(bitmap.get()));
}

TEST_F(PersistedForms, DamagedRecordsAreRefusedAndChangeNothing)
{
    makeFiles();
    // With the changed mask below, this record has the chunks HEAD, MASK, TMSK, ICCP and SRC, in
    // that order. The damages rely on those positions: index 1 is the mask and index 3 the
    // profile.
    ComPtr<IBitmap> source = fromFile("alpha.png", 0);
    ASSERT_EQ(source->SetMaskColor(0x00000000), S_OK);
    setOptions(source.get(), 1, 2, 0);
    const QByteArray good = saved(source.get());
    const QByteArray otherPng = [] { // of another size than the record's
        QImage image(7, 5, QImage::Format_RGB888);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "png");
        return png;
    }();
    // A complete record, put in place of the image file in one case: a persisted picture is not
    // accepted as the source of another.
    QByteArray greyRecord;
    {
        ComPtr<IBitmap> grey = fromFile("grey.jpg", 0);
        greyRecord = saved(grey.get());
    }
    // The six bytes before the file in a SRC chunk: type code, load flags and page, each 16 bits,
    // little-endian. Cases cut out the field they need: srcHeader(0, 16, 0) is 00 00 10 00 00 00,
    // and its mid(2, 2) replaces the flags alone.
    const auto srcHeader = [](quint16 code, quint16 flags, quint16 page) {
        QByteArray b(6, '\0');
        qToLittleEndian<quint16>(code, b.data());
        qToLittleEndian<quint16>(flags, b.data() + 2);
        qToLittleEndian<quint16>(page, b.data() + 4);
        return b;
    };
    // The flags follow the width and height in HEAD, four bytes each, hence offset 8.
    const auto setFlags = [](Record &r, quint16 flags) {
        qToLittleEndian<quint16>(flags, r.payload("HEAD").data() + 8);
    };
    // Bit 2 is the mask, 4 the source file and 8 the file's own mask; bit 1 means grey. The cases
    // that clear or add a flag depend on the record starting with 14.
    ASSERT_EQ(Record::parse(good).payload("HEAD")[8], char(2 | 4 | 8));

    // Each damage gets a freshly parsed copy of the good record, so the cases do not affect one
    // another. A missing profile is accepted, since no flag announces it, while masks and source
    // have to match their flags.
    struct Case {
        const char *what;
        std::function<void(Record &)> damage;
        HRESULT hr;
    } cases[] = {
        {"intact", [](Record &) {}, S_OK},
        {"no profile", [](Record &r) { r.chunks.removeAt(3); }, S_OK},
        {"unknown type code", [&](Record &r) { r.payload("SRC ").replace(0, 2, srcHeader(9, 0, 0).left(2)); },
         HR_ERROR_INVALID_DATA},
        {"type code of another format",
         [&](Record &r) { r.payload("SRC ").replace(0, 2, srcHeader(BITMAP_FILE_JPEG, 0, 0).left(2)); },
         HR_ERROR_INVALID_DATA},
        {"unknown load flags", [&](Record &r) { r.payload("SRC ").replace(2, 2, srcHeader(0, 16, 0).mid(2, 2)); },
         HR_ERROR_INVALID_DATA},
        {"second page of a PNG", [&](Record &r) { r.payload("SRC ").replace(4, 2, srcHeader(0, 0, 1).mid(4, 2)); },
         HR_ERROR_INVALID_DATA},
        {"file of another picture", [&](Record &r) { r.payload("SRC ") = srcHeader(BITMAP_FILE_PNG, 0, 0) + otherPng; },
         HR_ERROR_INVALID_DATA},
        {"file cut short", [](Record &r) { r.payload("SRC ").chop(20); }, HR_ERROR_INVALID_DATA},
        {"persisted picture as the file",
         [&](Record &r) { r.payload("SRC ") = srcHeader(BITMAP_FILE_PNG, 0, 0) + greyRecord; }, HR_ERROR_INVALID_DATA},
        {"short source header", [](Record &r) { r.payload("SRC ") = "abc"; }, HR_ERROR_INVALID_DATA},
        {"source without its flag", [&](Record &r) { setFlags(r, 2 | 8); }, HR_ERROR_INVALID_DATA},
        {"source flag without pixels", [&](Record &r) { r.chunks.removeLast(); }, HR_ERROR_INVALID_DATA},
        {"grey flag on a colour file", [&](Record &r) { setFlags(r, 1 | 2 | 4 | 8); }, HR_ERROR_INVALID_DATA},
        {"mask flag without a mask", [](Record &r) { r.chunks.removeAt(1); }, HR_ERROR_INVALID_DATA},
        {"mask without its flag", [&](Record &r) { setFlags(r, 4 | 8); }, HR_ERROR_INVALID_DATA},
        {"file mask without its flag", [&](Record &r) { setFlags(r, 2 | 4); }, HR_ERROR_INVALID_DATA},
        {"mask of another size", [&](Record &r) { r.payload("MASK") = otherPng; }, HR_ERROR_INVALID_DATA},
        {"file mask cut short", [](Record &r) { r.payload("TMSK").chop(13); }, HR_ERROR_INVALID_DATA},
        {"two masks", [](Record &r) { r.chunks.insert(1, r.chunks[1]); }, HR_ERROR_INVALID_DATA},
        {"pixels and file of other sizes", [&](Record &r) { r.payload("HEAD").replace(0, 8, le32(60) + le32(40)); },
         HR_ERROR_INVALID_DATA},
        {"empty picture with a file", [&](Record &r) { r.payload("HEAD").replace(0, 8, le32(0) + le32(0)); },
         HR_ERROR_INVALID_DATA},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Record record = Record::parse(good);
        c.damage(record);
        // noise.png is not kept as a file, so kept bytes after the load can only have come from
        // the record. That makes keepsFileBytes a sign of whether the load took effect.
        ComPtr<IBitmap> bitmap = fromFile("noise.png", 24);
        EXPECT_EQ(load(bitmap.get(), record.bytes()), c.hr);
        EXPECT_EQ(keepsFileBytes(bitmap.get()), c.hr == S_OK);
        if (c.hr != S_OK) {
            // After a refusal the bitmap must still show the noise, compared with a fresh load of
            // the same file.
            EXPECT_EQ(rowsMd5(stateOf(bitmap.get()).picture().pixels, false),
                      rowsMd5(stateOf(fromFile("noise.png", 24).get()).picture().pixels, false));
        }
    }

    // The head's size is held against the picture limits before anything is decoded.
    imaging::testing::SetPictureLimits(120 * 80 - 1, int64_t(1) << 30);
    // The limit of 9599 pixels is one short of the 120 x 80 = 9600 in the record, which loaded
    // without trouble as the intact case.
    ComPtr<IBitmap> bitmap = newBitmap();
    // An EXPECT, so that a failure still reaches the reset below. Otherwise the lowered limits
    // would stay in force for the tests that follow.
    EXPECT_EQ(load(bitmap.get(), good), HR_ERROR_INVALID_DATA);
    imaging::testing::ResetPictureLimits();
    EXPECT_EQ(load(bitmap.get(), good), S_OK);
}

// JPEG pixels of the compact form are decoded when first needed, whole: the same pixels as djpeg
// gives, and scalings made from them rather than from a reduced decode, before and after that need.
TEST_F(PersistedForms, StoredJpegPixelsDecodeWholeOnFirstNeed)
{
    makeFiles();
    // The file of this picture is not kept, so the compact form has to write its pixels as JPEG.
    ComPtr<IBitmap> source = fromFile("noise.png", 24);
    setOptions(source.get(), 1, 2, 0);
    const QByteArray record = saved(source.get());
    const QByteArray pixels = Record::parse(record).payload("PIXL");
    // The first byte of PIXL gives the encoding; the rest is a complete JPEG file, which can be
    // handed to djpeg as it is.
    ASSERT_EQ(pixels[0], char(1)); // JPEG
    QFile jpeg(path("pixl.jpg"));
    ASSERT_TRUE(jpeg.open(QIODevice::WriteOnly) && jpeg.write(pixels.mid(1)) == pixels.size() - 1);
    jpeg.close();
    QProcess djpeg;
    djpeg.start("djpeg", {"-pnm", path("pixl.jpg")});
    ASSERT_TRUE(djpeg.waitForFinished(60000));
    // Converted to the format of the picture's pixels, because QImage's comparison and rowsMd5
    // both depend on it.
    const QImage whole = QImage::fromData(djpeg.readAllStandardOutput()).convertToFormat(QImage::Format_RGB888);
    // Also stops the test if djpeg gave no image.
    ASSERT_EQ(whole.size(), QSize(120, 80));

    // The reference scaling starts from those pixels in a picture that has no JPEG behind it.
    ASSERT_TRUE(whole.save(path("whole.png")));
    ComPtr<IBitmap> reference = fromFile("whole.png", 24);
    ASSERT_EQ(reference->Resample(30, 20, 24), S_OK);
    const QByteArray scaled = rowsMd5(stateOf(reference.get()).picture().pixels, false);

    // Both orders matter. With false, Resample itself is the first to need the pixels; with true,
    // they are already there.
    for (const bool decodedFirst : {false, true}) {
        SCOPED_TRACE(decodedFirst);
        ComPtr<IBitmap> loaded = newBitmap();
        ASSERT_EQ(load(loaded.get(), record), S_OK);
        // content() shows the state without decoding, while picture() decodes. The size is known
        // before that happens.
        EXPECT_TRUE(stateOf(loaded.get()).content().pixels.isNull());
        EXPECT_EQ(sizeOf(loaded.get()), QSize(120, 80));
        if (decodedFirst)
            EXPECT_TRUE(stateOf(loaded.get()).picture().pixels == whole);
        // 120 x 80 to 30 x 20 is a quarter, a scale at which a JPEG decoder can produce a reduced
        // image directly. Its pixels would differ from those scaled from the whole image.
        ASSERT_EQ(loaded->Resample(30, 20, 24), S_OK);
        EXPECT_EQ(rowsMd5(stateOf(loaded.get()).picture().pixels, false), scaled);
    }
}

// Records written in each form by this version; later versions must read them.
struct Golden {
    const char *file;
    // The options needed to save the record again in the same form.
    LONG form, fileMode;
    QSize size;
    QStringList tags;
    // The value GetTransparencyKind must report.
    int kind;
    bool resavedExactly; // false for JPEG pixels, which change with every encoding
};

// The truncation test runs over this list too, so a row added here is covered by both.
const Golden kGoldens[] = {
    {"picture-v1-lossless-alpha.hvzp", 0, 0, {6, 4}, {"HEAD", "PIXL", "MASK", "ICCP"}, 3, true},
    {"picture-v1-lossless-source.hvzp", 0, 1, {6, 4}, {"HEAD", "PIXL", "MASK", "TMSK", "SRC "}, 2, true},
    {"picture-v1-compact-jpeg.hvzp", 1, 0, {6, 4}, {"HEAD", "PIXL"}, 0, false},
    {"picture-v1-compact-source.hvzp", 1, 0, {16, 8}, {"HEAD", "SRC "}, 0, true},
};

TEST_F(PersistedForms, GoldenFilesOfEachFormRead)
{
    for (const Golden &g : kGoldens) {
        SCOPED_TRACE(g.file);
        const QByteArray golden = fixture(g.file);
        Record record = Record::parse(golden);
        QStringList tags;
        for (const auto &chunk : record.chunks)
            tags << QString::fromLatin1(chunk.first);
        // Parsing keeps the closing END chunk, which the table leaves out.
        EXPECT_EQ(tags, g.tags + QStringList{"END "});

        ComPtr<IBitmap> bitmap = newBitmap();
        ASSERT_EQ(load(bitmap.get(), golden), S_OK);
        EXPECT_EQ(sizeOf(bitmap.get()), g.size);
        // Starts at a value no row expects, so a getter that writes nothing is noticed.
        LONG kind = -1;
        ComPtr<IBitmapAdjust> adjust;
        ASSERT_EQ(bitmap.query(adjust), S_OK);
        ASSERT_EQ(adjust->GetTransparencyKind(&kind), S_OK);
        EXPECT_EQ(kind, g.kind);
        EXPECT_EQ(keepsFileBytes(bitmap.get()), g.tags.contains("SRC "));
        if (g.resavedExactly) {
            setOptions(bitmap.get(), g.form, 2, g.fileMode);
            EXPECT_EQ(saved(bitmap.get()), golden);
        }
    }
    // The alpha picture's first row of pixels and mask, as PIL wrote them (200 dpi).
    ComPtr<IBitmap> alpha = newBitmap();
    ASSERT_EQ(load(alpha.get(), fixture("picture-v1-lossless-alpha.hvzp")), S_OK);
    const Picture &picture = stateOf(alpha.get()).picture();
    EXPECT_EQ(picture.dpiX1000, 200'000u);
    // Red is in the high byte: 0x28, 0x00, 0x14 is red 40, green 0, blue 20.
    EXPECT_EQ(rgbAt(alpha.get(), 1, 0), 0x280014u);
    // The mask is the reverse of alpha, 255 being transparent: an alpha of 50 becomes 205.
    EXPECT_EQ(maskAt(alpha.get(), 1, 0), 255 - 50);
    EXPECT_FALSE(picture.iccProfile.isEmpty());
}

TEST_F(PersistedForms, EveryTruncationOfEachFormIsRefused)
{
    for (const Golden &g : kGoldens) {
        SCOPED_TRACE(g.file);
        const QByteArray golden = fixture(g.file);
        ComPtr<IBitmap> bitmap = newBitmap();
        ASSERT_EQ(load(bitmap.get(), golden), S_OK);
        const imaging::Identity identity = identityOf(bitmap.get());
        // Covers each length from the empty stream to one byte short. All the loads go to the same
        // bitmap, so a trace left by any of them would show in the identity below. The ASSERT
        // stops at the first length that is not refused.
        for (int n = 0; n < golden.size(); ++n)
            ASSERT_EQ(load(bitmap.get(), golden.left(n)), HR_ERROR_INVALID_DATA) << n;
        // Nothing of the failed loads stuck.
        EXPECT_EQ(identityOf(bitmap.get()), identity);
        EXPECT_EQ(sizeOf(bitmap.get()), g.size);
    }
}

// Records of pictures made in code, in every form: their MD5 digests, one per line.
QByteArray recordDigests()
{
    QImage image(640, 480, QImage::Format_RGB888);
    // A generator with a fixed start, in unsigned arithmetic that wraps the same way everywhere,
    // so each thread and process builds the same image. Its top four bits add 0 to 15 to the green
    // channel; the first step gives 1088807848, which adds 4.
    uint32_t seed = 45;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525 + 1013904223;
            image.setPixel(x, y, qRgb(x % 256, (y * 3 + int(seed >> 28)) % 256, (x ^ y) % 256));
        }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");

    // File mode 1 stays set on the bitmap after loading. It is the mode in which formCases expects
    // a lossless record to hold the file next to the pixels.
    const auto loaded = [](const QByteArray &bytes, LONG flags) {
        ComPtr<IBitmap> bitmap = PictureTest::newBitmap();
        ComPtr<IBitmapStream> stream;
        QByteArray copy = bytes;
        EXPECT_EQ(bitmap.query(stream), S_OK);
        EXPECT_EQ(stream->SetFileMode(1), S_OK);
        EXPECT_EQ(stream->LoadFromStream(MakeCom<CBytes_IStream>(&copy).get(), flags), S_OK);
        return bitmap;
    };
    ComPtr<IBitmap> colour = loaded(png, 24), grey = loaded(png, 8), masked = loaded(png, 24),
                    changed = loaded(png, 24);
    EXPECT_EQ(masked->SetMaskColor(0x000000FF), S_OK);
    EXPECT_EQ(changed->Invert(), S_OK);
    QByteArray jpeg;
    EXPECT_EQ(changed->SaveToStream(MakeCom<CBytes_IStream>(&jpeg).get(), BITMAP_FILE_JPEG, 24, 2), S_OK);
    ComPtr<IBitmap> photo = loaded(jpeg, 0);

    QByteArray lines;
    // Saves straight into a stream that hashes what is written, and adds the digest as one line of
    // hex. The order of the calls is the order of the lines, and the tests compare them as one
    // block.
    const auto add = [&](IBitmap *bitmap, LONG form, LONG level) {
        EXPECT_EQ(bitmap->PrepareLoad(form, level), S_OK);
        auto md5 = MakeCom<CMD5_IStream>();
        EXPECT_EQ(bitmap->Save(md5.get(), FALSE), S_OK);
        uint8_t digest[16];
        md5->GetDigest(digest);
        lines += QByteArray(reinterpret_cast<const char *>(digest), 16).toHex() + '\n';
    };
    // Five pictures in two forms give ten lines; the two below make twelve.
    for (IBitmap *bitmap : {colour.get(), grey.get(), masked.get(), changed.get(), photo.get()})
        for (LONG form : {0, 1})
            add(bitmap, form, 2);
    // Done only now, because the digests above need both pictures in their earlier state. The
    // changed picture is inverted for the second time, the grey one for the first.
    EXPECT_EQ(changed->Invert(), S_OK);
    EXPECT_EQ(grey->Invert(), S_OK);
    for (IBitmap *bitmap : {changed.get(), grey.get()})
        add(bitmap, 1, 0);
    return lines;
}

using PersistedDigests = PictureTest;

TEST_F(PersistedDigests, EqualOnOtherThreads)
{
    const QByteArray mine = recordDigests();
    // One result for each thread, so they write without a lock. The array must outlive the
    // threads, which hold references into it.
    QByteArray theirs[3];
    std::vector<std::thread> threads;
    for (QByteArray &digests : theirs)
        threads.emplace_back([&digests] { digests = recordDigests(); });
    // All threads have to finish before their results are read, and destroying a std::thread that
    // was not joined ends the program.
    for (std::thread &thread : threads)
        thread.join();
    for (const QByteArray &digests : theirs)
        EXPECT_EQ(digests, mine);
}

// The test starts its own program again and compares what that run prints.
TEST_F(PersistedDigests, EqualInAnotherProcessAndWithoutVectorUnits)
{
    const QByteArray mine = recordDigests();
    // In the child, the test only prints its digests. Returning here also keeps it from starting
    // children of its own.
    if (qEnvironmentVariableIsSet("HVZP_DIGEST_CHILD")) {
        // The twelve lines of 33 bytes are turned into hex once more, which removes their line
        // breaks: 396 bytes become 792 characters on a single line. The prefix lets the parent
        // find it among the test framework's output.
        std::printf("digests:%s\n", mine.toHex().constData());
        return;
    }
    // Read by libjpeg-turbo and OpenCV: they turn off the vector code chosen at run time, so
    // records must not depend on the processor.
    const QStringList noVectors{"JSIMD_FORCENONE=1",
                                "OPENCV_CPU_DISABLE=SSE4_1,SSE4_2,POPCNT,AVX,FP16,AVX2,FMA3,AVX512F"};
    for (const QStringList &extra : {QStringList(), noVectors}) {
        SCOPED_TRACE(extra.join(' ').toStdString());
        QProcess child;
        child.setEnvironment(childTestEnvironment().toStringList() + QStringList{"HVZP_DIGEST_CHILD=1"} + extra);
        // The link leads to the running test program. The filter matches this test but not
        // EqualOnOtherThreads.
        child.start(QFile::symLinkTarget("/proc/self/exe"), {"--gtest_filter=PersistedDigests.EqualIn*"});
        ASSERT_TRUE(child.waitForFinished(120000));
        ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().constData();
        // Stays empty if the child printed no digests, and the comparison below then fails.
        QByteArray theirs;
        for (const QByteArray &line : child.readAllStandardOutput().split('\n'))
            if (line.startsWith("digests:"))
                theirs = QByteArray::fromHex(line.mid(8));
        EXPECT_EQ(theirs, mine);
    }
}

} // namespace
