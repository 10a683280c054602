#include "picturefiletest.h"

#include "imaging/include/hvz/bitmapresolution.h"
#include "imaging/src/codecs/jpegfile.h"
#include "imaging/src/filters/scaling.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

namespace {

class Jpeg : public PictureFileTest {
public:
    // The files of jpeg_fixtures.py in the test's folder, and the resolutions it expects.
    void makeJpegFixtures()
    {
        python("import runpy, sys\nsys.argv = sys.argv[1:]\nrunpy.run_path(sys.argv[0], run_name='__main__')",
               {QString(TEST_SOURCE_DIR) + "/jpeg_fixtures.py", path(""), TEST_SOURCE_DIR});
        m_dpi = QJsonDocument::fromJson(fileBytes(path("expect.json"))).object();
        ASSERT_FALSE(m_dpi.isEmpty());
    }
    const QJsonObject &expectedDpi() const { return m_dpi; }

    // What djpeg makes of the file with the options, as RGB888.
    QImage djpeg(const QString &name, const QStringList &options = {}) const
    {
        QProcess process;
        process.start("djpeg", options + QStringList{"-pnm", path(name)});
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
        return QImage::fromData(process.readAllStandardOutput()).convertToFormat(QImage::Format_RGB888);
    }

    // A 6000 x 4000 (24 MP) JPEG file of colour ramps, made by PIL.
    void makeLargeJpeg(const QString &name) const
    {
        python(R"(
import sys
import numpy as np
from PIL import Image
x = np.arange(6000, dtype=np.uint16)[None, :]
y = np.arange(4000, dtype=np.uint16)[:, None]
pixels = np.empty((4000, 6000, 3), np.uint8)
pixels[..., 0] = x // 24
pixels[..., 1] = y // 16
pixels[..., 2] = (x + y) % 256
Image.fromarray(pixels, 'RGB').save(sys.argv[1], quality=90)
)",
               {path(name)});
    }

    // Loads the bytes through LoadFile (they are written to a file first); gives the result.
    HRESULT loadBytes(IBitmap *bitmap, const QByteArray &bytes, LONG flags = 24)
    {
        return bitmap->LoadFile(wide(written("bytes.jpg", bytes)).c_str(), flags);
    }

private:
    QJsonObject m_dpi;
};

const char *const kReadable[] = {"baseline.jpg", "444.jpg",
                                 "422.jpg",      "440.jpg",
                                 "411.jpg",      "progressive.jpg",
                                 "restart.jpg",  "grey.jpg",
                                 "rgb.jpg",      "pil-progressive.jpg",
                                 "pil-422.jpg",  "big-progressive.jpg"};

TEST_F(Jpeg, DecodesAsDjpegWholeAndAtEveryDctScale)
{
    makeJpegFixtures();
    for (const char *name : kReadable) {
        SCOPED_TRACE(name);
        ComPtr<IBitmap> bitmap = newBitmap();
        ASSERT_EQ(bitmap->LoadFile(wide(path(name)).c_str(), 0), S_OK);
        const imaging::PictureState &state = stateOf(bitmap.get());
        ASSERT_TRUE(state.content().jpeg);
        EXPECT_TRUE(state.content().pixels.isNull()); // not decoded whole before it is needed
        for (const int n : {2, 4, 8}) {
            SCOPED_TRACE(n);
            const QImage expected = djpeg(name, {"-scale", QString("1/%1").arg(n)});
            EXPECT_TRUE(imaging::jpegPixelsCovering(*state.content().jpeg, expected.size()) == expected);
        }
        const QImage whole = djpeg(name);
        EXPECT_TRUE(state.picture().pixels == whole);
        EXPECT_EQ(state.picture().grey, QByteArray(name) == "grey.jpg");
    }
}

TEST_F(Jpeg, ColourModesMakeGreyOrColourPictures)
{
    makeJpegFixtures();
    ComPtr<IBitmap> colour = loaded("baseline.jpg"), greyed = newBitmap(), greyFile = loaded("grey.jpg");
    ASSERT_EQ(greyed->LoadFile(wide(path("baseline.jpg")).c_str(), 8), S_OK);
    EXPECT_TRUE(stateOf(greyed.get()).picture().grey);
    EXPECT_FALSE(stateOf(greyFile.get()).picture().grey); // flags 24 ask for colour
    for (const int y : {0, 60, 130})
        for (const int x : {0, 101, 202}) {
            const uint32_t rgb = rgbAt(colour.get(), x, y);
            const uchar p[3] = {uchar(rgb >> 16), uchar(rgb >> 8), uchar(rgb)};
            EXPECT_EQ(rgbAt(greyed.get(), x, y), 0x010101u * imaging::luma(p)) << x << "," << y;
        }
}

TEST_F(Jpeg, ResolutionComesFromTheJfifDensityElseExif)
{
    makeJpegFixtures();
    for (auto it = expectedDpi().begin(); it != expectedDpi().end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        ComPtr<IBitmap> bitmap = loaded(it.key());
        const QJsonArray dpi = it.value().toArray();
        EXPECT_EQ(stateOf(bitmap.get()).picture().dpiX1000, uint32_t(std::lround(dpi[0].toDouble() * 1000)));
        EXPECT_EQ(stateOf(bitmap.get()).picture().dpiY1000, uint32_t(std::lround(dpi[1].toDouble() * 1000)));
    }
}

// The bytes cut at a fraction of their length, or with the bits of the byte there flipped.
QByteArray cut(const QByteArray &bytes, double fraction)
{
    return bytes.left(int(bytes.size() * fraction));
}
QByteArray flipped(const QByteArray &bytes, double fraction, uchar bits)
{
    QByteArray damaged = bytes;
    damaged[int(bytes.size() * fraction)] = char(uchar(damaged[int(bytes.size() * fraction)]) ^ bits);
    return damaged;
}

// The offsets of the start-of-scan markers of a JPEG file.
QList<int> scanOffsets(const QByteArray &bytes)
{
    QList<int> offsets;
    for (int at = bytes.indexOf("\xFF\xDA"); at >= 0; at = bytes.indexOf("\xFF\xDA", at + 2))
        offsets.append(at);
    return offsets;
}

// The file without its scan number index (counted from 0), up to the next scan's tables or header.
QByteArray withoutScan(const QByteArray &bytes, int index)
{
    const QList<int> scans = scanOffsets(bytes);
    const int start = scans[index];
    int end = scans[index + 1];
    const int tables = bytes.indexOf("\xFF\xC4", start + 2);
    if (tables >= 0 && tables < end)
        end = tables;
    return bytes.left(start) + bytes.mid(end);
}

TEST_F(Jpeg, TruncatedFilesAreNotLoaded)
{
    makeJpegFixtures();
    const QByteArray baseline = fileBytes(path("big-baseline.jpg"));
    const QByteArray progressive = fileBytes(path("big-progressive.jpg"));
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"baseline cut at 10 %", cut(baseline, 0.1)},
        {"baseline cut at 50 %", cut(baseline, 0.5)},
        {"baseline cut at 99 %", cut(baseline, 0.99)},
        {"baseline without its end-of-image marker", baseline.left(baseline.size() - 2)},
        {"progressive cut at 10 %", cut(progressive, 0.1)},
        {"progressive cut at 50 %", cut(progressive, 0.5)},
        {"progressive cut at 99 %", cut(progressive, 0.99)},
        {"progressive without its second scan", withoutScan(progressive, 1)},
        {"only the header", baseline.left(300)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IBitmap> bitmap = newBitmap();
        EXPECT_EQ(loadBytes(bitmap.get(), c.bytes), S_FALSE);
        EXPECT_EQ(widthOf(bitmap.get()), 0);
        EXPECT_EQ(loadFromStream(bitmap.get(), c.bytes), HR_ERROR_INVALID_DATA);
    }
}

// The decode at the scale a picture is first needed at finds damage in the entropy-coded data: the
// load answers S_OK (it decodes nothing), every use of the pixels fails with the component's text and
// leaves the picture as it was.
TEST_F(Jpeg, DamagedDataFailsTheFirstNeedAtEveryScale)
{
    makeJpegFixtures();
    const QByteArray progressive = fileBytes(path("big-progressive.jpg"));
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        // Flips that leave a code no Huffman table has. (JPEG has no checksum: most flips in the
        // entropy-coded data decode to other pixels without any sign.)
        {"progressive with a byte inverted at 10 %", flipped(progressive, 0.1, 0xFF)},
        {"progressive with a bit flipped at 10 %", flipped(progressive, 0.1, 0x01)},
    };
    const struct {
        const char *what;
        std::function<HRESULT(IBitmap *)> use;
    } uses[] = {
        {"whole", [](IBitmap *b) { return b->Invert(); }},
        {"1/2", [](IBitmap *b) { return b->Resample(widthOf(b) / 2, heightOf(b) / 2, 24); }},
        {"1/8", [](IBitmap *b) { return b->Resample(widthOf(b) / 8, heightOf(b) / 8, 24); }},
    };
    for (const auto &c : cases) {
        for (const auto &u : uses) {
            SCOPED_TRACE(std::string(c.name) + ", needed " + u.what);
            ComPtr<IBitmap> bitmap = newBitmap();
            ASSERT_EQ(loadBytes(bitmap.get(), c.bytes), S_OK);
            const imaging::Identity identity = identityOf(bitmap.get());
            for (int time = 0; time < 2; ++time) { // the second need fails as the first did
                EXPECT_EQ(u.use(bitmap.get()), HR_ERROR_INVALID_DATA);
                ComPtr<IErrorInfo> info;
                BSTR description = nullptr;
                ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
                ASSERT_EQ(info->GetDescription(&description), S_OK);
                EXPECT_TRUE(
                    QString::fromUtf16(description).contains("The picture's JPEG file is damaged (Corrupt JPEG data"))
                    << QString::fromUtf16(description).toStdString();
                SysFreeString(description);
            }
            EXPECT_EQ(identityOf(bitmap.get()), identity);
            EXPECT_EQ(widthOf(bitmap.get()), 1024);
        }
    }
}

TEST_F(Jpeg, StrayBytesBeforeAMarkerAreOnlyAWarning)
{
    makeJpegFixtures();
    QByteArray bytes = fileBytes(path("baseline.jpg"));
    bytes.insert(bytes.size() - 2, "\x12\x34\x56", 3); // before the end-of-image marker
    ComPtr<IBitmap> bitmap = newBitmap();
    ASSERT_EQ(loadBytes(bitmap.get(), bytes), S_OK);
    EXPECT_TRUE(stateOf(bitmap.get()).picture().pixels == djpeg("baseline.jpg"));
}

// The progressive file with its first scan (its Huffman tables and its data) repeated count more times
// before the end of the image: libjpeg only warns of such a progression, which we refuse as damage,
// as we refuse more scans than any real file has.
QByteArray withRepeatedFirstScan(const QByteArray &bytes, int count)
{
    const int tables = bytes.indexOf("\xFF\xC4"), scan = bytes.indexOf("\xFF\xDA");
    const int end = std::min(bytes.indexOf("\xFF\xC4", scan + 2), bytes.indexOf("\xFF\xDA", scan + 2));
    return bytes.left(bytes.size() - 2) + bytes.mid(tables, end - tables).repeated(count) + bytes.right(2);
}

TEST_F(Jpeg, LimitsAreCheckedFromTheHeaderAndBoundLibjpeg)
{
    makeJpegFixtures();
    const QByteArray baseline = fileBytes(path("big-baseline.jpg"));
    const QByteArray progressive = fileBytes(path("big-progressive.jpg"));
    // 1024 x 1024: 3 MiB of pixels; progressive files also hold 3 MiB of coefficients (4:2:0).
    constexpr int64_t kPixels = 1024 * 1024, kBytes = 5 << 20, kUnlimited = int64_t(1) << 40;
    const struct {
        const char *name;
        QByteArray bytes;
        int64_t maxPixels, maxBytes;
        HRESULT expected;
    } cases[] = {
        {"baseline within", baseline, kPixels, kBytes, S_OK},
        {"baseline above the pixels", baseline, kPixels - 1, kBytes, S_FALSE},
        {"progressive whose coefficients pass the bytes", progressive, kPixels, kBytes, S_FALSE},
        {"progressive within", progressive, kPixels, 2 * kBytes, S_OK},
        {"progressive with 10 scans more", withRepeatedFirstScan(progressive, 10), kPixels, kUnlimited, S_FALSE},
        {"progressive with 600 scans more", withRepeatedFirstScan(progressive, 600), kPixels, kUnlimited, S_FALSE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PictureLimitsScope limits(c.maxPixels, c.maxBytes);
        ComPtr<IBitmap> bitmap = newBitmap();
        EXPECT_EQ(loadBytes(bitmap.get(), c.bytes), c.expected);
    }
}

TEST_F(Jpeg, QualityArgumentsMapToLibjpegQualities)
{
    const struct {
        long argument;
        int quality;
    } cases[] = {{-5, 90}, {-1, 90}, {0, 98}, {2, 90}, {10, 58}, {11, 11}, {89, 89}, {100, 100}};
    for (const auto &c : cases)
        EXPECT_EQ(imaging::jpegQuality(c.argument), c.quality) << c.argument;
    ComPtr<IBitmap> bitmap = created(8, 8);
    QByteArray bytes;
    auto stream = MakeCom<CBytes_IStream>(&bytes);
    EXPECT_EQ(bitmap->SaveToStream(stream.get(), BITMAP_FILE_JPEG, 24, 101), E_INVALIDARG);
    EXPECT_TRUE(bytes.isEmpty());
}

// For each "ours reference sampling mode progressive": PIL's size, mode, sampling and progressive flag
// of our file, and whether its quantisation tables equal the reference's; a line each.
const char kInspect[] = R"(
import sys
from PIL import Image, JpegImagePlugin
args = sys.argv[1:]
for ours, reference in zip(*[iter(args)] * 2):
    a, b = Image.open(ours), Image.open(reference)
    a.load()
    print(a.size[0], a.size[1], a.mode, JpegImagePlugin.get_sampling(a), int(bool(a.info.get('progressive'))),
          int(a.quantization == b.quantization))
)";

TEST_F(Jpeg, WrittenFilesHaveTheQualitySamplingAndFormOfCjpeg)
{
    makeJpegFixtures();
    ComPtr<IBitmap> photo = loaded("photo.png");
    const struct {
        LONG type, bits, argument;
        const char *cjpegOptions; // for the reference file with the same tables
        const char *inspected;    // width height mode sampling progressive same-tables
    } cases[] = {
        {BITMAP_FILE_JPEG, 24, -1, "-quality 90 -sample 1x1", "203 131 RGB 0 0 1"},
        {BITMAP_FILE_JPEG, 24, 0, "-quality 98 -sample 1x1", "203 131 RGB 0 0 1"},
        {BITMAP_FILE_JPEG, 24, 2, "-quality 90 -sample 1x1", "203 131 RGB 0 0 1"},
        {BITMAP_FILE_JPEG, 24, 10, "-quality 58", "203 131 RGB 2 0 1"},
        {BITMAP_FILE_JPEG, 24, 11, "-quality 11 -baseline", "203 131 RGB 2 0 1"},
        {BITMAP_FILE_JPEG, 24, 89, "-quality 89", "203 131 RGB 2 0 1"},
        {BITMAP_FILE_JPEG, 24, 100, "-quality 100 -sample 1x1", "203 131 RGB 0 0 1"},
        {BITMAP_FILE_JPEG_PROGRESSIVE, 24, 75, "-quality 75", "203 131 RGB 2 1 1"},
        {BITMAP_FILE_JPEG, 8, 75, "-quality 75 -grayscale", "203 131 L -1 0 1"},
    };
    QStringList files;
    for (const auto &c : cases) {
        const QString name = QString("ours-%1-%2-%3.jpg").arg(c.type).arg(c.bits).arg(c.argument);
        EXPECT_EQ(photo->SaveFile(wide(path(name)).c_str(), c.type, c.bits, c.argument), S_OK);
        QProcess cjpeg;
        cjpeg.setStandardOutputFile(path("ref-" + name));
        cjpeg.start("cjpeg", QString(c.cjpegOptions).split(' ') + QStringList{path("photo.ppm")});
        ASSERT_TRUE(cjpeg.waitForFinished(60000));
        files << path(name) << path("ref-" + name);
    }
    const QList<QByteArray> lines = python(kInspect, files).split('\n');
    ASSERT_EQ(lines.size(), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(lines[int(i)].toStdString(), cases[i].inspected)
            << "type " << cases[i].type << " quality " << cases[i].argument;
}

TEST_F(Jpeg, WrittenFilesCarryTheResolutionAndProfileAndNothingElse)
{
    makeJpegFixtures();
    ComPtr<IBitmap> photo = loaded("profiled.jpg"); // its profile spans two marker segments
    ComPtr<IBitmapResolution> resolution;
    ASSERT_EQ(photo.query(resolution), S_OK);
    ASSERT_EQ(resolution->SetResolution(300.4, 149.6), S_OK);
    ASSERT_EQ(photo->SaveFile(wide(path("out.jpg")).c_str(), BITMAP_FILE_JPEG, 24, 90), S_OK);

    QProcess exiftool;
    exiftool.start("exiftool", {"-s", "-s", "-s", "-JFIF:XResolution", "-JFIF:YResolution", "-JFIF:ResolutionUnit",
                                "-EXIF:all", "-Comment", path("out.jpg")});
    ASSERT_TRUE(exiftool.waitForFinished(60000));
    EXPECT_EQ(exiftool.readAllStandardOutput().trimmed(), "300\n150\ninches");
    EXPECT_EQ(python("import sys\nfrom PIL import Image\n"
                     "print(int(Image.open(sys.argv[1]).info['icc_profile'] == open(sys.argv[2], 'rb').read()))",
                     {path("out.jpg"), path("profile.bin")}),
              "1");
    EXPECT_EQ(stateOf(photo.get()).picture().iccProfile, fileBytes(path("profile.bin")));
}

// The mean |difference| of the saved picture to the JPEG file decoded whole by PIL and shrunk with BOX.
const char kMeanToBox[] = R"(
import sys
import numpy as np
from PIL import Image
ours = np.asarray(Image.open(sys.argv[1])).astype(int)
reference = Image.open(sys.argv[2]).convert('RGB').resize((ours.shape[1], ours.shape[0]), Image.BOX)
print(np.abs(ours - np.asarray(reference).astype(int)).mean())
)";

TEST_F(Jpeg, ReductionsOfAJpegPictureDecodeAtADctScale)
{
    makeJpegFixtures();
    const struct {
        const char *name;
        std::function<HRESULT(IBitmap *)> reduce;
        QSize size;
        imaging::ScaleFilter filter;
    } cases[] = {
        {"an import thumbnail from 1/8",
         [](IBitmap *b) { return b->Resample(127, 127, 24); },
         {127, 127},
         imaging::ScaleFilter::Quality},
        {"a budget from 1/4",
         [](IBitmap *b) { return b->ReduceToPixels(65536, 24); },
         {256, 256},
         imaging::ScaleFilter::Quality},
        {"a fast resize from 1/2",
         [](IBitmap *b) { return b->Resize(300, 200, 24); },
         {300, 200},
         imaging::ScaleFilter::Bilinear},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IBitmap> bitmap = loaded("big-progressive.jpg"), copy = newBitmap();
        ASSERT_EQ(copy->CopyFrom(bitmap.get()), S_OK);
        // The way does not depend on whether the full pixels were decoded already.
        ComPtr<IBitmap> decoded = loaded("big-progressive.jpg");
        ASSERT_FALSE(stateOf(decoded.get()).picture().pixels.isNull());
        const QImage expected = imaging::scaledPlane(
            imaging::jpegPixelsCovering(*stateOf(bitmap.get()).content().jpeg, c.size), c.size, c.filter);
        for (IBitmap *reduced : {bitmap.get(), copy.get(), decoded.get()}) {
            ASSERT_EQ(c.reduce(reduced), S_OK);
            EXPECT_TRUE(stateOf(reduced).picture().pixels == expected);
            EXPECT_EQ(identityOf(reduced), identityOf(bitmap.get()));
        }
        if (c.filter == imaging::ScaleFilter::Quality) {
            const QString reduced = savedForPil(bitmap.get(), "reduced.tif");
            EXPECT_LE(python(kMeanToBox, {reduced, path("big-progressive.jpg")}).toDouble(), 1.5);
        }
    }
}

TEST_F(Jpeg, ALargeLoadDecodesOnceAtTheScaleOfItsFirstNeed)
{
    makeLargeJpeg("large.jpg");
    constexpr int64_t kEighth = 750 * 500, kQuarter = 1500 * 1000, kWhole = 6000 * 4000;
    const QString file = path("large.jpg");
    const struct {
        const char *name;
        std::function<HRESULT(IBitmap *)> load;
    } loads[] = {
        {"LoadFile", [&](IBitmap *b) { return b->LoadFile(wide(file).c_str(), 24); }},
        {"LoadFromStream", [&](IBitmap *b) { return loadFromStream(b, fileBytes(file), 24); }},
    };
    for (const auto &l : loads) {
        SCOPED_TRACE(l.name);
        imaging::testing::TakeLargestJpegDecode();
        ComPtr<IBitmap> bitmap = newBitmap(), thumbnail = newBitmap(), draft = newBitmap();
        ASSERT_EQ(l.load(bitmap.get()), S_OK);
        EXPECT_EQ(widthOf(bitmap.get()), 6000);
        EXPECT_EQ(heightOf(bitmap.get()), 4000);
        EXPECT_TRUE(keepsFileBytes(bitmap.get()));
        EXPECT_EQ(imaging::testing::TakeLargestJpegDecode(), 0) << "the load decodes nothing";
        // The import thumbnail of a copy comes from one decode at 1/8.
        ASSERT_EQ(thumbnail->CopyFrom(bitmap.get()), S_OK);
        ASSERT_EQ(thumbnail->Resample(181, 120, 24), S_OK);
        EXPECT_EQ(imaging::testing::TakeLargestJpegDecode(), kEighth);
        // The store's 2 MiB draft decodes at 1/4.
        ASSERT_EQ(draft->CopyFrom(bitmap.get()), S_OK);
        ASSERT_EQ(draft->Resample(1024, 682, 24), S_OK);
        EXPECT_EQ(imaging::testing::TakeLargestJpegDecode(), kQuarter);
        EXPECT_TRUE(stateOf(bitmap.get()).content().pixels.isNull());
        // The first operation on the pixels decodes them whole; a copy taken before keeps its own.
        ComPtr<IBitmap> plain = newBitmap();
        ASSERT_EQ(plain->CopyFrom(bitmap.get()), S_OK);
        ASSERT_EQ(bitmap->Invert(), S_OK);
        EXPECT_EQ(imaging::testing::TakeLargestJpegDecode(), kWhole);
        for (const QPoint p : {QPoint(0, 0), QPoint(5999, 3999), QPoint(3001, 1999)})
            EXPECT_EQ(rgbAt(bitmap.get(), p.x(), p.y()), 0xFFFFFFu ^ rgbAt(plain.get(), p.x(), p.y())) << p.x();
    }
}

TEST_F(Jpeg, ThreadsDecodeASharedPictureSafely)
{
    makeJpegFixtures();
    const QImage decoded = djpeg("big-progressive.jpg");
    // A JPEG picture as loaded, and one with a half turn recorded: its copies share what is to be made.
    for (const bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "with a recorded half turn" : "as loaded");
        ComPtr<IBitmap> source = loaded("big-progressive.jpg");
        if (turned)
            ASSERT_EQ(source->Rotate(0.5), S_OK);
        const QImage expected = turned ? decoded.mirrored(true, true) : decoded;
        // Half the threads read the source's pixels, making them on first need; the others copy it
        // while that runs and turn their copy twice, which makes the copy's own pixels.
        constexpr int kThreads = 6;
        std::vector<QImage> seen(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                if (i % 2) {
                    seen[size_t(i)] = stateOf(source.get()).picture().pixels;
                    return;
                }
                ComPtr<IBitmap> copy = newBitmap();
                EXPECT_EQ(copy->CopyFrom(source.get()), S_OK);
                EXPECT_EQ(copy->Rotate(0.5), S_OK);
                EXPECT_EQ(copy->Rotate(0.5), S_OK);
                seen[size_t(i)] = stateOf(copy.get()).picture().pixels;
            });
        for (std::thread &thread : threads)
            thread.join();
        for (int i = 0; i < kThreads; ++i)
            EXPECT_TRUE(seen[size_t(i)] == expected) << i;
    }
}

// A turn of a picture whose pixels are not decoded yet is recorded: damage in the data fails the
// first need instead, every time, and the picture stays turned with its pixels still to be made.
TEST_F(Jpeg, DamageFailsTheNeedAfterARecordedTurn)
{
    makeJpegFixtures();
    ComPtr<IBitmap> bitmap = newBitmap();
    ASSERT_EQ(loadBytes(bitmap.get(), flipped(fileBytes(path("big-progressive.jpg")), 0.1, 0xFF)), S_OK);
    const LONG width = widthOf(bitmap.get()), height = heightOf(bitmap.get());
    ASSERT_EQ(bitmap->Rotate(0.25), S_OK);
    const imaging::Identity turned = identityOf(bitmap.get());
    for (int time = 0; time < 2; ++time) {
        EXPECT_EQ(bitmap->Invert(), HR_ERROR_INVALID_DATA);
        EXPECT_EQ(identityOf(bitmap.get()), turned);
        EXPECT_EQ(widthOf(bitmap.get()), height);
        EXPECT_EQ(heightOf(bitmap.get()), width);
        EXPECT_TRUE(stateOf(bitmap.get()).content().pixels.isNull());
    }
}

// MD5 digests of what is decoded and encoded from the fixtures, a line each.
QByteArray codecDigests(const QString &folder)
{
    QByteArray lines;
    auto add = [&](const QByteArray &bytes) {
        lines += QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex() + '\n';
    };
    for (const char *name : {"big-baseline.jpg", "big-progressive.jpg", "422.jpg"}) {
        const QByteArray bytes = fileBytes(folder + "/" + name);
        imaging::Picture read;
        if (!imaging::readJpeg(bytes, imaging::ColourMode::AsStored, read)) {
            ADD_FAILURE() << name;
            continue;
        }
        imaging::Picture picture = read;
        picture.pixels = imaging::decodeJpegPixels(*read.jpeg);
        picture.jpeg.reset();
        add(PictureFileTest::planeBytes(picture.pixels, 3));
        for (const int n : {2, 4, 8}) {
            const QSize size(picture.width() / n, picture.height() / n);
            add(PictureFileTest::planeBytes(imaging::jpegPixelsCovering(*read.jpeg, size), 3));
        }
        for (const int quality : {75, 95})
            for (const bool progressive : {false, true})
                add(imaging::encodeJpeg(picture, false, quality, progressive));
        add(imaging::encodeJpeg(picture, true, 80, false));
    }
    return lines;
}

constexpr char kChildFolder[] = "TESSALIN_JPEG_CHILD";

// The test runs itself as a child with libjpeg-turbo's vector code turned off; the child writes its
// digests into the folder its parent names, beside the fixtures.
TEST_F(Jpeg, TheSameBytesWithoutVectorCode)
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (environment.contains(kChildFolder)) {
        const QString folder = environment.value(kChildFolder);
        QFile out(folder + "/child-digests.txt");
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(codecDigests(folder));
        return;
    }
    makeJpegFixtures();
    const QByteArray digests = codecDigests(path(""));
    EXPECT_EQ(codecDigests(path("")), digests); // and twice the same in one run
    QProcess child;
    QProcessEnvironment childEnvironment = childTestEnvironment();
    childEnvironment.insert(kChildFolder, path(""));
    childEnvironment.insert("JSIMD_FORCENONE", "1");
    child.setProcessEnvironment(childEnvironment);
    child.start("/proc/self/exe", {"--gtest_filter=Jpeg.TheSameBytesWithoutVectorCode"});
    ASSERT_TRUE(child.waitForFinished(120000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().constData();
    EXPECT_EQ(fileBytes(path("child-digests.txt")), digests);
}

} // namespace
