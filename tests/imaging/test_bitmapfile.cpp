// The picture-file reader: probes of files PIL wrote give the sizes, counts, format codes and bits PIL
// reads from them, Exif tags written by exiftool give what exiftool reads back, damaged Exif blocks
// give "not found" and never a crash, and a probe reads headers only.
#include "picturefiletest.h"
#include "littleendian.h"

#include "imaging/include/hvz/bitmapfile.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>

#include <cmath>
#include <vector>

namespace {

// Shares one directory of fixtures and one table of expected values among its tests through static
// members, because making them runs a Python script. The helpers create the reader through COM and
// use EXPECT, so a failed open is recorded with its path and the test goes on with the object.
class BitmapFileTest : public PictureFileTest {
protected:
    // The fixtures of probe_fixtures.py, made once for the suite.
    static void SetUpTestSuite()
    {
        PictureFileTest::SetUpTestSuite();
        s_dir = new QTemporaryDir;
        // Shifts sys.argv so that the script finds its own path at index 0 and the output
        // directory at index 1, as if started directly; the run name '__main__' makes a main guard
        // in it run.
        python("import runpy, sys\nsys.argv = sys.argv[1:]\nrunpy.run_path(sys.argv[0], run_name='__main__')",
               {QString(TEST_SOURCE_DIR) + "/probe_fixtures.py", s_dir->path()});
        // Must follow the script, which writes expect.json along with the fixtures.
        s_expect = new QJsonObject(QJsonDocument::fromJson(fileBytes(fixturePath("expect.json"))).object());
    }
    static void TearDownTestSuite()
    {
        delete s_expect;
        delete s_dir;
    }
    static QString fixturePath(const QString &name) { return s_dir->filePath(name); }
    // A missing table comes back as an empty object. The tests therefore assert that it is not
    // empty, or their loops would pass without checking anything.
    static QJsonObject expected(const char *table) { return (*s_expect)[table].toObject(); }

    static ComPtr<IBitmapFile> newFile()
    {
        ComPtr<IBitmapFile> file;
        EXPECT_EQ(CoCreateInstance(CLSID_BitmapFile, nullptr, CLSCTX_ALL, IBitmapFile::iid(),
                                   reinterpret_cast<void **>(file.put())),
                  S_OK);
        return file;
    }
    static ComPtr<IBitmapFile> opened(const QString &path)
    {
        ComPtr<IBitmapFile> file = newFile();
        EXPECT_EQ(file->Open(wide(path).c_str()), S_OK) << path.toStdString();
        return file;
    }
    static HRESULT tagOf(IBitmapFile *file, LONG tag, Variant &value)
    {
        ComPtr<IImageMetadata> metadata;
        EXPECT_EQ(ComPtr<IBitmapFile>(file).query(metadata), S_OK);
        // Drops what an earlier call left, so that a value still empty after GetTag shows that no
        // tag was delivered.
        value.clear();
        return metadata->GetTag(tag, &value);
    }

private:
    // Held by pointer so that the directory is created when the suite starts, not during static
    // initialisation. Deleting the object also removes the directory and the fixtures in it.
    static QTemporaryDir *s_dir;
    static QJsonObject *s_expect;
};

QTemporaryDir *BitmapFileTest::s_dir = nullptr;
QJsonObject *BitmapFileTest::s_expect = nullptr;

QString textOf(const Variant &value)
{
    // Takes the length from the BSTR, so a NUL inside the text does not cut it short and would
    // show up in a comparison. Any other variant type gives a null string.
    return value.vt == VT_BSTR ? QString::fromUtf16(value.bstrVal, int(SysStringLen(value.bstrVal))) : QString();
}

TEST_F(BitmapFileTest, ProbesGiveWhatPilReadsFromEveryFixture)
{
    const QJsonObject probes = expected("probes");
    ASSERT_FALSE(probes.isEmpty());
    for (auto it = probes.begin(); it != probes.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QJsonObject e = it.value().toObject();
        const QJsonArray images = e["images"].toArray();
        ComPtr<IBitmapFile> file = newFile();
        ASSERT_EQ(file->ReadInfo(wide(fixturePath(it.key())).c_str()), S_OK);
        LONG width = 0, height = 0, size = 0, count = 0, format = -1, bits = 0;
        EXPECT_EQ(file->GetWidth(&width), S_OK);
        EXPECT_EQ(file->GetHeight(&height), S_OK);
        EXPECT_EQ(file->GetSize(&size), S_OK);
        EXPECT_EQ(file->GetImageCount(&count), S_OK);
        EXPECT_EQ(file->GetFormat(&format), S_OK);
        EXPECT_EQ(file->GetFormatOption(&bits), S_OK);
        EXPECT_EQ(width, images[0].toArray()[0].toInt());
        EXPECT_EQ(height, images[0].toArray()[1].toInt());
        EXPECT_EQ(size, e["size"].toInt());
        EXPECT_EQ(format, e["format"].toInt());
        EXPECT_EQ(bits, e["bits"].toInt());
        // Stops the test on a mismatch, because the loop below uses the count to index the
        // expected images.
        ASSERT_EQ(count, images.size());
        for (int i = 0; i < count; ++i) {
            CSize image;
            EXPECT_EQ(file->GetImageSize(i, &image), S_OK);
            EXPECT_EQ(image, CSize(images[i].toArray()[0].toInt(), images[i].toArray()[1].toInt())) << i;
        }
        // Valid indices run from 0 to count - 1, so both neighbours of that range must be refused.
        CSize beyond;
        EXPECT_EQ(file->GetImageSize(count, &beyond), E_INVALIDARG);
        EXPECT_EQ(file->GetImageSize(-1, &beyond), E_INVALIDARG);
    }
}

TEST_F(BitmapFileTest, TheLargestPageTheProbeNamesIsTheOneLoaded)
{
    // As the import picks: the first of the largest pages (a tie keeps the earlier).
    ComPtr<IBitmapFile> file = opened(fixturePath("pages.tif"));
    LONG count = 0;
    ASSERT_EQ(file->GetImageCount(&count), S_OK);
    CSize wanted;
    ASSERT_EQ(file->GetImageSize(0, &wanted), S_OK);
    for (LONG i = 1; i < count; ++i) {
        CSize size;
        ASSERT_EQ(file->GetImageSize(i, &size), S_OK);
        // Widened before multiplying: a page of 50,000 by 50,000 has 2.5 billion pixels, more than
        // a 32-bit LONG holds. The strict comparison is what keeps the earlier page on a tie.
        if (int64_t(size.cx) * size.cy > int64_t(wanted.cx) * wanted.cy)
            wanted = size;
    }
    EXPECT_EQ(wanted, CSize(1600, 1200));
    ComPtr<IBitmap> bitmap = newBitmap();
    // The page is chosen by its size, not its index, so the size the probe reported has to match
    // the one the loader finds.
    ASSERT_EQ(bitmap->LoadFileImage(wide(fixturePath("pages.tif")).c_str(), wanted, 24), S_OK);
    EXPECT_EQ(widthOf(bitmap.get()), 1600);
    EXPECT_EQ(heightOf(bitmap.get()), 1200);
}

TEST_F(BitmapFileTest, FilesThatAreNotReadableAnswerOneAndLeaveNothingOpen)
{
    const QByteArray jpeg = fileBytes(fixturePath("baseline.jpg"));
    QByteArray badCrc = fileBytes(fixturePath("colour.png"));
    // The signature takes 8 bytes, the chunk's length and type 4 each and its data 13, so the CRC
    // starts at 8 + 4 + 4 + 13 = 29. The exclusive or with a nonzero value is sure to change the
    // byte.
    badCrc[29] = char(badCrc[29] ^ 0x55); // inside the IHDR chunk's CRC
    // The TIFF case passes its length of 8 explicitly, because the literal contains NULs. Its
    // header points to a directory at offset 8, exactly where the file ends.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("Auxiliary=F0042; not a picture at all")},
        {"jpeg cut before its first scan", jpeg.left(100)},
        {"png with a damaged header", badCrc},
        {"tiff header only", QByteArray("II*\0\x08\0\0\0", 8)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Opens a good file first, so that the failed open that follows must also discard what the
        // object already knew; otherwise GetWidth would still answer for pages.tif.
        ComPtr<IBitmapFile> file = opened(fixturePath("pages.tif"));
        EXPECT_EQ(file->Open(wide(written(c.name, c.bytes)).c_str()), S_FALSE);
        LONG value = 0;
        EXPECT_EQ(file->GetWidth(&value), E_UNEXPECTED);
        EXPECT_EQ(file->GetImageCount(&value), E_UNEXPECTED);
        Variant tag;
        EXPECT_EQ(tagOf(file.get(), EXIF_TAG_USER_COMMENT, tag), E_UNEXPECTED);
    }
    // An object that has never opened anything answers like one whose last open failed. A missing
    // file gives S_FALSE like an unreadable one, while a null path is an error.
    ComPtr<IBitmapFile> file = newFile();
    EXPECT_EQ(file->Open(wide(path("missing.jpg")).c_str()), S_FALSE);
    EXPECT_EQ(file->Open(nullptr), E_POINTER);
    LONG value = 0;
    EXPECT_EQ(file->GetSize(&value), E_UNEXPECTED);
    file = opened(fixturePath("baseline.jpg"));
    EXPECT_EQ(file->GetSize(nullptr), E_POINTER);
}

TEST_F(BitmapFileTest, TagsGiveWhatExiftoolReadsBack)
{
    const QJsonObject tags = expected("tags");
    ASSERT_FALSE(tags.isEmpty());
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        ComPtr<IBitmapFile> file = opened(fixturePath(it.key()));
        const QJsonObject values = it.value().toObject();
        for (auto v = values.begin(); v != values.end(); ++v) {
            SCOPED_TRACE((it.key() + " tag " + v.key()).toStdString());
            const LONG tag = v.key().toInt();
            Variant value;
            const HRESULT hr = tagOf(file.get(), tag, value);
            // The JSON type selects the check: null means the tag must not be found, a string must
            // match the text, and a number is expected as VT_I4 for the orientation and as VT_R8
            // for the other tags.
            if (v.value().isNull()) {
                EXPECT_EQ(hr, S_FALSE);
                EXPECT_EQ(value.vt, VT_EMPTY);
            } else if (v.value().isString()) {
                ASSERT_EQ(hr, S_OK);
                EXPECT_EQ(textOf(value), v.value().toString());
            } else if (tag == EXIF_TAG_ORIENTATION) {
                ASSERT_EQ(hr, S_OK);
                ASSERT_EQ(value.vt, VT_I4);
                EXPECT_EQ(value.lVal, v.value().toInt());
            } else {
                ASSERT_EQ(hr, S_OK);
                ASSERT_EQ(value.vt, VT_R8);
                EXPECT_DOUBLE_EQ(value.dblVal, v.value().toDouble());
            }
        }
    }
}

TEST_F(BitmapFileTest, OnlyTheReadTagsAreAnswered)
{
    // exif.jpg holds Software (305), which is not one of them.
    ComPtr<IBitmapFile> file = opened(fixturePath("exif.jpg"));
    Variant value(int32_t(7));
    EXPECT_EQ(tagOf(file.get(), 305, value), S_FALSE);
    EXPECT_EQ(value.vt, VT_EMPTY);
    // Queried directly because tagOf always passes a real variant, and this check needs a null
    // one.
    ComPtr<IImageMetadata> metadata;
    ASSERT_EQ(file.query(metadata), S_OK);
    EXPECT_EQ(metadata->GetTag(EXIF_TAG_USER_COMMENT, nullptr), E_POINTER);
}

TEST_F(BitmapFileTest, OrientationIsReportedButNeverTurnsThePixels)
{
    const QString name = fixturePath("orientation.jpg");
    Variant orientation;
    ASSERT_EQ(tagOf(opened(name).get(), EXIF_TAG_ORIENTATION, orientation), S_OK);
    EXPECT_EQ(orientation.lVal, 6);
    ComPtr<IBitmap> bitmap = newBitmap();
    ASSERT_EQ(bitmap->LoadFile(wide(name).c_str(), 24), S_OK);
    // Orientation 6 asks a viewer for a quarter turn, which would make the picture 48 by 64; the
    // stored 64 by 48 must remain.
    EXPECT_EQ(widthOf(bitmap.get()), 64);
    EXPECT_EQ(heightOf(bitmap.get()), 48);
    // PIL opens the file as stored (it turns only on exif_transpose): the corners agree.
    const QList<QByteArray> corners =
        python("import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGB')\n"
               "print(' '.join('%02x%02x%02x' % im.getpixel(p) for p in [(63, 0), (0, 47)]))",
               {name})
            .split(' ');
    ASSERT_EQ(corners.size(), 2);
    // The script prints each pixel as six hex digits, read here as one number with red in the
    // highest byte. The top right and bottom left corners are compared, which a turn would move
    // elsewhere.
    EXPECT_EQ(rgbAt(bitmap.get(), 63, 0), corners[0].toUInt(nullptr, 16));
    EXPECT_EQ(rgbAt(bitmap.get(), 0, 47), corners[1].toUInt(nullptr, 16));
}

// An Exif block written by hand, little-endian: IFD0 at 8 with the entries, then the data its
// entries point at (offsets given explicitly, so that they may point anywhere).
struct Entry {
    uint16_t tag, type;
    uint32_t count;
    // Written low byte first, so 0x00787541 becomes the bytes 41 75 78 00, which is "Aux" and its
    // NUL. Text of up to four bytes fits here without an offset.
    uint32_t field; // the value (inline) or its offset in the block
};

// The block with IFD0's entries and then data at offset 8 + 2 + 12 n + 4 (dataAt gives it).
QByteArray exifBlock(const std::vector<Entry> &entries, const QByteArray &data, uint32_t next = 0)
{
    // Offsets count from the "II", six bytes into the array, not from the start of "Exif". The
    // length of 10 is given because the literal contains NULs.
    QByteArray block = QByteArray("Exif\0\0II*\0", 10) + le32(8) + le16(uint32_t(entries.size()));
    for (const Entry &e : entries)
        block += le16(e.tag) + le16(e.type) + le32(e.count) + le32(e.field);
    // The next field is the offset of a following directory, and 0 ends the chain. Passing 8 makes
    // IFD0 follow itself.
    return block + le32(next) + data;
}
constexpr uint32_t dataAt(size_t entries)
{
    // With one entry this is 8 + 2 + 12 + 4 = 26. When a one-entry Exif directory is placed there,
    // it takes 2 + 12 + 4 = 18 bytes itself, so its own data starts at dataAt(1) + 18 = 44.
    return uint32_t(8 + 2 + 12 * entries + 4);
}

// A JPEG file of the fixture's with the Exif block as its first segment.
QByteArray jpegWithExif(const QByteArray &jpeg, const QByteArray &block)
{
    // The segment goes right after the two-byte start marker. Its length is big-endian, unlike the
    // block, and counts its own two bytes: a block of 38 bytes gives 40, written as 00 28.
    return jpeg.left(2) + "\xFF\xE1" + char((block.size() + 2) >> 8) + char((block.size() + 2) & 0xFF) + block +
           jpeg.mid(2);
}

constexpr uint16_t kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kUndefined = 7;
constexpr uint16_t kExifPointer = 0x8769;

TEST_F(BitmapFileTest, DamagedExifBlocksGiveNotFoundAndNeverACrash)
{
    const QByteArray jpeg = fileBytes(fixturePath("baseline.jpg"));
    // Eight bytes of character code, then the unit 'A' and only half of the unit 'B'. The odd byte
    // must be dropped, leaving "A".
    const QByteArray unicodeOdd = QByteArray("UNICODE\0A\0B", 11);
    const QByteArray jis = QByteArray("JIS\0\0\0\0\0ab", 10);
    // The sound blocks among the cases show that the hand-written layout is readable, so a "not
    // found" comes from the damage. The damage covers counts and offsets past the end, wrong field
    // types, a zero denominator, and directories that lead back to themselves, where a reader that
    // followed them blindly would never finish.
    const struct {
        const char *name;
        QByteArray block;
        LONG tag;
        const char *expected; // null: not found
    } cases[] = {
        {"description", exifBlock({{270, kAscii, 6, dataAt(1)}}, QByteArray("Auxil\0", 6)), 270, "Auxil"},
        {"short description in its entry", exifBlock({{270, kAscii, 4, 0x00787541}}, ""), 270, "Aux"},
        {"description past the block", exifBlock({{270, kAscii, 4000, dataAt(1)}}, QByteArray("Auxil\0", 6)), 270,
         nullptr},
        {"description offset past the block", exifBlock({{270, kAscii, 8, 0x7FFFFFF0}}, ""), 270, nullptr},
        {"orientation", exifBlock({{274, kShort, 1, 6}}, ""), 274, "6"},
        {"orientation as a long", exifBlock({{274, kLong, 1, 6}}, ""), 274, nullptr},
        {"orientation counted twice", exifBlock({{274, kShort, 2, 6}}, ""), 274, nullptr},
        {"resolution over zero", exifBlock({{282, kRational, 1, dataAt(1)}}, le32(300) + le32(0)), 282, nullptr},
        {"exif directory past the block", exifBlock({{kExifPointer, kLong, 1, 60000}}, ""), 37510, nullptr},
        {"exif directory at itself", exifBlock({{kExifPointer, kLong, 1, 8}}, ""), 37510, nullptr},
        {"first directory chained to itself", exifBlock({{274, kShort, 1, 3}}, "", 8), 274, "3"},
        {"comment shorter than its code",
         exifBlock({{kExifPointer, kLong, 1, dataAt(1)}},
                   le16(1) + le16(37510) + le16(kUndefined) + le32(4) + "ASCI" + le32(0)),
         37510, nullptr},
        {"comment in UNICODE cut inside a unit",
         exifBlock({{kExifPointer, kLong, 1, dataAt(1)}},
                   le16(1) + le16(37510) + le16(kUndefined) + le32(11) + le32(dataAt(1) + 18) + le32(0) + unicodeOdd),
         37510, "A"},
        {"comment in JIS",
         exifBlock({{kExifPointer, kLong, 1, dataAt(1)}},
                   le16(1) + le16(37510) + le16(kUndefined) + le32(10) + le32(dataAt(1) + 18) + le32(0) + jis),
         37510, nullptr},
        {"comment as text",
         exifBlock({{kExifPointer, kLong, 1, dataAt(1)}},
                   le16(1) + le16(37510) + le16(kAscii) + le32(3) + QByteArray("ab\0\0", 4) + le32(0)),
         37510, nullptr},
        {"no directory entries at all", QByteArray("Exif\0\0II*\0", 10) + le32(0xFFFFFF00), 270, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = written("exif.jpg", jpegWithExif(jpeg, c.block));
        ComPtr<IBitmapFile> file = opened(name);
        LONG format = 0;
        EXPECT_EQ(file->GetFormat(&format), S_OK);
        // Damage inside the block must not stop the file from opening or change its format; only
        // the tag lookup may fail.
        EXPECT_EQ(format, BITMAP_FILE_JPEG_EXIF);
        Variant value;
        const HRESULT hr = tagOf(file.get(), c.tag, value);
        if (!c.expected) {
            EXPECT_EQ(hr, S_FALSE);
            continue;
        }
        ASSERT_EQ(hr, S_OK);
        // Numbers are compared as text, so one column of expected strings serves both orientations
        // and descriptions.
        EXPECT_EQ(value.vt == VT_I4 ? QString::number(value.lVal) : textOf(value), QString(c.expected));
    }
}

TEST_F(BitmapFileTest, AProbeOfALargeTiffReadsAtMostOneMebibyte)
{
    // 50 MB of uncompressed pixels with the directories behind them, as libtiff writes them (tiffcp),
    // and a second page behind the first.
    python(R"(
import subprocess, sys
from PIL import Image
Image.new('RGB', (4096, 4096), (20, 40, 60)).save(sys.argv[1] + '/big-pil.tif')
Image.new('RGB', (300, 200), (20, 40, 60)).save(sys.argv[1] + '/small.tif')
subprocess.run(['tiffcp', '-c', 'none', sys.argv[1] + '/big-pil.tif', sys.argv[1] + '/small.tif',
                sys.argv[1] + '/big.tif'], check=True)
)",
           {path("")});
    const QString name = path("big.tif");
    const qint64 bytes = QFileInfo(name).size();
    // 4096 x 4096 pixels of 3 bytes are 50,331,648 bytes. The check makes sure that the file
    // really is uncompressed, since a small one would meet the read limit without proving
    // anything.
    ASSERT_GT(bytes, 50'000'000);
    // Takes and discards the figure left by earlier probes, so that the next call reports this
    // probe alone.
    imaging::testing::TakeLargestProbeRead();
    ComPtr<IBitmapFile> file = opened(name);
    EXPECT_LE(imaging::testing::TakeLargestProbeRead(), 1 << 20);
    LONG size = 0, count = 0;
    CSize second;
    EXPECT_EQ(file->GetSize(&size), S_OK);
    EXPECT_EQ(size, bytes);
    EXPECT_EQ(file->GetImageCount(&count), S_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(file->GetImageSize(1, &second), S_OK);
    EXPECT_EQ(second, CSize(300, 200));
}

TEST_F(BitmapFileTest, JpegHeadersAreSoughtInTheFirst64KiBThenUpToOneMebibyte)
{
    // Comment segments of 60,000 bytes between the start of the image and the header.
    const QByteArray jpeg = fileBytes(fixturePath("baseline.jpg"));
    // The segment length 0xEA62 is 60,002: the 60,000 bytes of text and the two of the length
    // itself. With its marker each segment takes 60,004 bytes, so four put the header past
    // 240,000, beyond 64 KiB, and twenty put it past 1,200,000, beyond the 1,048,576 of one MiB.
    const QByteArray comment = QByteArray("\xFF\xFE\xEA\x62", 4) + QByteArray(60000, 'c');
    const struct {
        int comments;
        HRESULT opened;
        int64_t leastRead, mostRead;
    } cases[] = {
        {0, S_OK, 0, jpeg.size()},          // the whole small file
        {1, S_OK, 64 << 10, 64 << 10},      // the header within the first 64 KiB
        {4, S_OK, (64 << 10) + 1, 1 << 20}, // beyond them
        {20, S_FALSE, 1 << 20, 1 << 20},    // beyond 1 MiB: not sought further
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.comments);
        QByteArray bytes = jpeg.left(2);
        for (int i = 0; i < c.comments; ++i)
            bytes += comment;
        // The 2 MiB of zeros make the file larger than both limits, so the amount read shows where
        // the probe chose to stop and not where the file ended. Without comments nothing is added,
        // and the file's own size is the bound.
        bytes += jpeg.mid(2) + QByteArray(c.comments ? 2 << 20 : 0, '\0'); // a large file behind
        const QString name = written("comments.jpg", bytes);
        imaging::testing::TakeLargestProbeRead();
        ComPtr<IBitmapFile> file = newFile();
        EXPECT_EQ(file->Open(wide(name).c_str()), c.opened);
        const int64_t read = imaging::testing::TakeLargestProbeRead();
        // The lower bound matters as well: with four comments it proves that a second, larger read
        // took place, and with twenty that the search went the full MiB before giving up.
        EXPECT_GE(read, c.leastRead);
        EXPECT_LE(read, c.mostRead);
    }
}

} // namespace
