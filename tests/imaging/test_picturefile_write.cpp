// Writing PNG files: PIL reads every one we write (mode, size, resolution, pixels, alpha = 255 -
// mask), the bytes hold no time or text and repeat exactly, SaveFile and SaveToStream write the same
// bytes, and a failed write leaves nothing under the target name.
#include "picturefiletest.h"

#include "imaging/include/hvz/bitmapresolution.h"

#include <QDir>

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using PictureFileWrite = PictureFileTest;

// PIL opens the written PNG and compares it with the reference file as loaded (colour, or its luma
// for grey modes); the chunks are only IHDR, pHYs, IDAT and IEND.
const char kCheckPng[] = R"(
import struct, sys
from PIL import Image
written, reference, mode, dpi = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
data = open(written, 'rb').read()
at, tags = 8, []
while at < len(data):
    length, tag = struct.unpack('>I4s', data[at:at + 8])
    tags.append(tag.decode())
    at += 12 + length
assert set(tags) == {'IHDR', 'pHYs', 'IDAT', 'IEND'}, tags
im, ref = Image.open(written), Image.open(reference).convert('RGBA')
assert im.mode == mode, im.mode
assert im.size == ref.size, im.size
assert all(abs(d - dpi) < 0.0254 / 2 for d in im.info['dpi']), im.info['dpi']  # whole pixels per metre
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

TEST_F(PictureFileWrite, PilReadsEveryPngWeWrite)
{
    makeFixtures();
    struct Case {
        const char *source;
        LONG loadFlags;
        LONG type;
        LONG bits;
        LONG quality;
        const char *mode;
    } cases[] = {
        {"rgb.png", 24, BITMAP_FILE_PNG, 24, -1, "RGB"},
        {"rgb.png", 24, BITMAP_FILE_PNG, 8, 1, "L"},
        {"rgb.png", 24, BITMAP_FILE_PNG, 0, 9, "RGB"},    // as the picture is
        {"grey.png", 0, BITMAP_FILE_PNG, 0, 0, "L"},      // as the picture is
        {"rgba.png", 24, BITMAP_FILE_PNG, 24, 6, "RGBA"}, // alpha = 255 - mask
        {"rgba.png", 24, BITMAP_FILE_PNG, 8, 6, "LA"},
        {"rgb-trns.png", 24, BITMAP_FILE_PNG, 24, 2, "RGBA"}, // a key colour's mask
        {"palette.png", 0, BITMAP_FILE_PNG_ARCHIVE, 24, -1, "RGB"},
        {"rgba.png", 24, BITMAP_FILE_PNG_ARCHIVE, 0, 0, "RGBA"},
        {"grey-alpha.png", 0, BITMAP_FILE_PNG_ARCHIVE, 0, 0, "LA"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.source) + " type " + std::to_string(c.type) + " bits " + std::to_string(c.bits));
        ComPtr<IBitmap> bitmap = newBitmap();
        ASSERT_EQ(bitmap->LoadFile(wide(path(c.source)).c_str(), c.loadFlags), S_OK);
        const QString file = path("written.png");
        ASSERT_EQ(bitmap->SaveFile(wide(file).c_str(), c.type, c.bits, c.quality), S_OK);
        EXPECT_EQ(python(kCheckPng, {file, path(c.source), c.mode, "96"}), "ok");
    }
}

TEST_F(PictureFileWrite, ResolutionIsWrittenAsPhys)
{
    makeFixtures();
    struct Case {
        double x, y;
        int physX, physY; // pixels per metre, unit 1 (metre)
    } cases[] = {
        {300, 300, 11811, 11811},
        {72, 150, 2835, 5906},
        {600.5, 96, 23642, 3780},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        ComPtr<IBitmap> bitmap = loaded("rgb.png");
        ComPtr<IBitmapResolution> resolution;
        ASSERT_EQ(bitmap.query(resolution), S_OK);
        ASSERT_EQ(resolution->SetResolution(c.x, c.y), S_OK);
        const QString file = written("dpi.png", savedToStream(bitmap.get(), BITMAP_FILE_PNG, 24, -1));
        EXPECT_EQ(python("import struct, sys\ndata = open(sys.argv[1], 'rb').read()\nat = data.index(b'pHYs') + 4\n"
                         "print(*struct.unpack('>IIB', data[at:at + 9]))",
                         {file}),
                  QByteArray::number(c.physX) + " " + QByteArray::number(c.physY) + " 1");
    }
}

TEST_F(PictureFileWrite, EqualPicturesGiveEqualBytesAndTheLevelSetsTheSize)
{
    makeFixtures();
    makeSmooth(300, 200);
    ComPtr<IBitmap> bitmap = loaded("smooth.png");
    const QByteArray first = savedToStream(bitmap.get(), BITMAP_FILE_PNG, 24, 6);
    ComPtr<IBitmap> again = loaded("smooth.png");
    EXPECT_EQ(savedToStream(again.get(), BITMAP_FILE_PNG, 24, 6), first);
    ASSERT_EQ(bitmap->SaveFile(wide(path("saved.png")).c_str(), BITMAP_FILE_PNG, 24, 6), S_OK);
    EXPECT_EQ(fileBytes(path("saved.png")), first);

    // Levels below 1 mean 6, above 9 mean 9; the archival type is level 9.
    EXPECT_EQ(savedToStream(bitmap.get(), BITMAP_FILE_PNG, 24, 0), first);
    EXPECT_EQ(savedToStream(bitmap.get(), BITMAP_FILE_PNG, 24, -1), first);
    const QByteArray best = savedToStream(bitmap.get(), BITMAP_FILE_PNG, 24, 9);
    EXPECT_EQ(savedToStream(bitmap.get(), BITMAP_FILE_PNG, 24, 100), best);
    EXPECT_EQ(savedToStream(bitmap.get(), BITMAP_FILE_PNG_ARCHIVE, 24, 1), best);
    const QByteArray fastest = savedToStream(bitmap.get(), BITMAP_FILE_PNG, 24, 1);
    EXPECT_GT(fastest.size(), first.size());
    EXPECT_GE(first.size(), best.size());
}

TEST_F(PictureFileWrite, ArgumentsOutsideTheTypesFail)
{
    makeFixtures();
    ComPtr<IBitmap> bitmap = loaded("rgb.png");
    ComPtr<IBitmap> empty = newBitmap();
    struct Case {
        const char *what;
        IBitmap *picture;
        LONG type;
        LONG bits;
        HRESULT hr;
    } cases[] = {
        {"unknown type", bitmap.get(), 99, 24, E_INVALIDARG},
        {"16 bits", bitmap.get(), BITMAP_FILE_PNG, 16, E_INVALIDARG},
        {"32 bits", bitmap.get(), BITMAP_FILE_PNG_ARCHIVE, 32, E_INVALIDARG},
        {"empty picture", empty.get(), BITMAP_FILE_PNG, 24, E_UNEXPECTED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.picture->SaveFile(wide(path("x.png")).c_str(), c.type, c.bits, 0), c.hr);
        QByteArray bytes;
        EXPECT_EQ(c.picture->SaveToStream(MakeCom<CBytes_IStream>(&bytes).get(), c.type, c.bits, 0), c.hr);
        EXPECT_TRUE(bytes.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(path("x.png")));
    EXPECT_EQ(bitmap->SaveToStream(nullptr, BITMAP_FILE_PNG, 24, 0), E_POINTER);
}

// A stream that takes n bytes, then fails.
class FailingStream : public CBytes_IStream {
public:
    explicit FailingStream(ULONG room) : m_room(room) {}
    HRESULT Write(const void *pv, ULONG cb, ULONG *written) override
    {
        const ULONG taken = std::min(cb, m_room);
        m_room -= taken;
        CBytes_IStream::Write(pv, taken, written);
        return taken < cb ? STG_E_MEDIUMFULL : S_OK;
    }

private:
    ULONG m_room;
};

TEST_F(PictureFileWrite, AFailedWriteLeavesNoPartialFile)
{
    makeFixtures();
    ComPtr<IBitmap> bitmap = loaded("rgb.png");

    // The old file stays whole until the new one is complete, and no temporary file is left behind.
    const QString target = written("target.png", "old bytes");
    ASSERT_EQ(bitmap->SaveFile(wide(target).c_str(), BITMAP_FILE_PNG, 24, 6), S_OK);
    EXPECT_EQ(fileBytes(target), savedToStream(bitmap.get(), BITMAP_FILE_PNG, 24, 6));
    const QStringList before = QDir(path("")).entryList(QDir::Files);

    // A folder in the way of the file, and a folder that does not exist.
    ASSERT_TRUE(QDir(path("")).mkdir("in-the-way.png"));
    EXPECT_EQ(bitmap->SaveFile(wide(path("in-the-way.png")).c_str(), BITMAP_FILE_PNG, 24, 6), E_ACCESSDENIED);
    EXPECT_EQ(bitmap->SaveFile(wide(path("missing/x.png")).c_str(), BITMAP_FILE_PNG, 24, 6), HR_ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(QDir(path("")).entryList(QDir::Files), before);

    // A stream that fails part-way gives its failure.
    for (ULONG room : {0u, 8u, 100u}) {
        SCOPED_TRACE(room);
        EXPECT_EQ(bitmap->SaveToStream(MakeCom<FailingStream>(room).get(), BITMAP_FILE_PNG, 24, 6), STG_E_MEDIUMFULL);
    }
}

// A writer killed at any moment leaves the old picture or a whole new one under the name, never a
// part of one and never an empty file, and nothing beside it.
TEST_F(PictureFileWrite, AKilledWriteLeavesTheOldOrTheNewFileAndNothingBeside)
{
    constexpr int kKills = 30;
    makeNoise(640, 480);
    const ComPtr<IBitmap> noise = loaded("noise.png");
    const ComPtr<IBitmap> black = created(640, 480);
    const QByteArray first = savedToStream(noise.get(), BITMAP_FILE_BMP, 24, 0);
    const QByteArray second = savedToStream(black.get(), BITMAP_FILE_BMP, 24, 0);
    const QString target = written("1.bmp", first);
    const QStringList files = QDir(path("")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    std::mt19937 random(kKills);
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int n = 0;; ++n)
                (n % 2 ? noise : black)->SaveFile(wide(target).c_str(), BITMAP_FILE_BMP, 24, 0);
        }
        ::usleep(useconds_t(std::uniform_int_distribution<int>(1000, 30000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const QByteArray now = fileBytes(target);
        EXPECT_TRUE(now == first || now == second) << now.size() << " bytes";
        EXPECT_EQ(QDir(path("")).entryList(QDir::Files | QDir::Hidden, QDir::Name), files);
    }
}

} // namespace
