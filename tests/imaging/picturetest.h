#pragma once
// Shared set-up of the picture tests: a temporary folder, new pictures, and PIL and numpy
// (/usr/bin/python3) as the independent makers, readers and references of pictures. Pixel probes read
// the picture object's state directly.
#include "imagingtest.h"

#include "imaging/include/hvz/bitmap.h"
#include "imaging/src/pictures/bitmap.h"
#include "platform/com/comclasses.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

// The environment for this test program started again as a child to run one test: without the
// sharding of the run it belongs to, which would leave the child's test out of its shard.
inline QProcessEnvironment childTestEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"})
        environment.remove(name);
    return environment;
}

// A wide path for the interface.
inline std::u16string wide(const QString &s)
{
    return s.toStdU16String();
}

// A VT_ARRAY of `type` with the bounds (dimension 1 first), holding the bytes.
inline Variant tableVariant(VARTYPE type, std::vector<SAFEARRAYBOUND> bounds, const QByteArray &bytes = {})
{
    SAFEARRAY *array = SafeArrayCreate(type, UINT(bounds.size()), bounds.data());
    EXPECT_TRUE(array);
    void *data = nullptr;
    EXPECT_EQ(SafeArrayAccessData(array, &data), S_OK);
    size_t size = SafeArrayGetElemsize(array);
    for (const SAFEARRAYBOUND &b : bounds)
        size *= b.cElements;
    std::copy(bytes.begin(), bytes.begin() + std::min(size_t(bytes.size()), size), static_cast<char *>(data));
    SafeArrayUnaccessData(array);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | type;
    v.parray = array;
    return Variant::attach(v);
}

class PictureTest : public ImagingTest {
public:
    static ComPtr<IBitmap> newBitmap()
    {
        ComPtr<IBitmap> bitmap;
        EXPECT_EQ(CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(),
                                   reinterpret_cast<void **>(bitmap.put())),
                  S_OK);
        return bitmap;
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    static const imaging::PictureState &stateOf(IBitmap *bitmap) { return imaging::Bitmap::of(bitmap)->state(); }
    static imaging::Identity identityOf(IBitmap *bitmap) { return stateOf(bitmap).identity(); }

    // 0xRRGGBB of a pixel, and the mask value at a pixel.
    static uint32_t rgbAt(IBitmap *bitmap, int x, int y)
    {
        const uchar *p = stateOf(bitmap).picture().pixels.constScanLine(y) + 3 * x;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    // The COLORREF (0x00BBGGRR) of a pixel, as SetMaskColor takes it.
    static LONG colourAt(IBitmap *bitmap, int x, int y)
    {
        const uint32_t rgb = rgbAt(bitmap, x, y);
        return LONG((rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16);
    }
    static int maskAt(IBitmap *bitmap, int x, int y) { return stateOf(bitmap).picture().mask.constScanLine(y)[x]; }

    // A picture loaded (24 bits) from a file.
    ComPtr<IBitmap> loaded(const QString &name) const
    {
        ComPtr<IBitmap> bitmap = newBitmap();
        EXPECT_EQ(bitmap->LoadFile(wide(path(name)).c_str(), 24), S_OK) << name.toStdString();
        return bitmap;
    }

    // A new picture from Create.
    static ComPtr<IBitmap> created(LONG width, LONG height, LONG bits = 24)
    {
        ComPtr<IBitmap> bitmap = newBitmap();
        EXPECT_EQ(bitmap->Create(width, height, bits, 0), S_OK);
        return bitmap;
    }

    // "noise.png": width x height pixels of seeded random colours, written by PIL from numpy. Its file
    // is larger than its pixels, so a load does not keep it.
    void makeNoise(int width, int height, const QString &name = "noise.png") { makePng(width, height, name, false); }
    // "smooth.png": colour ramps, whose file is much smaller than its pixels.
    void makeSmooth(int width, int height, const QString &name = "smooth.png") { makePng(width, height, name, true); }

    // Saves the picture as a 24-bit TIFF (lossless, a mask as its alpha) for PIL to read; gives its path.
    QString savedForPil(IBitmap *bitmap, const QString &name, LONG bits = 24) const
    {
        EXPECT_EQ(bitmap->SaveFile(wide(path(name)).c_str(), BITMAP_FILE_TIFF, bits, 0), S_OK);
        return path(name);
    }

    // Runs a python script with the arguments; a failing script fails the test. Returns its output.
    static QByteArray python(const char *script, const QStringList &args = {})
    {
        QProcess process;
        process.start("/usr/bin/python3", QStringList{"-c", script} + args);
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
        return process.readAllStandardOutput().trimmed();
    }

    // The test pictures of PIL, all 37 x 23 with the same colour pixels: "colour.png" (300 dpi, with a
    // text chunk), "colour.bmp" (300 dpi), "grey.png" (mode L).
    void makePictures()
    {
        python(R"(
import sys
from PIL import Image, PngImagePlugin
folder = sys.argv[1]
im = Image.new('RGB', (37, 23))
im.putdata([((x * 7 + y * 13) % 256, (x * 31) % 256, (y * 17 + x) % 256) for y in range(23) for x in range(37)])
info = PngImagePlugin.PngInfo()
info.add_text('Comment', 'made for a test')
im.save(folder + '/colour.png', dpi=(300, 300), pnginfo=info)
im.save(folder + '/colour.bmp', dpi=(300, 300))
im.convert('L').save(folder + '/grey.png')
)",
               {m_dir.path()});
    }

private:
    void makePng(int width, int height, const QString &name, bool smooth)
    {
        python(R"(
import sys
import numpy as np
from PIL import Image
w, h, smooth = int(sys.argv[2]), int(sys.argv[3]), sys.argv[4] == '1'
if smooth:
    y, x = np.indices((h, w))
    pixels = np.stack([x * 3 % 256, y * 5 % 256, (x + y) % 256], axis=-1).astype(np.uint8)
else:
    pixels = np.random.default_rng(26).integers(0, 256, (h, w, 3), dtype=np.uint8)
Image.fromarray(pixels, 'RGB').save(sys.argv[1])
)",
               {path(name), QString::number(width), QString::number(height), smooth ? "1" : "0"});
    }

    QTemporaryDir m_dir;
};

// The bytes of a file.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// The bytes of a file of the source tree's tests/imaging/fixtures.
inline QByteArray fixture(const char *name)
{
    return fileBytes(QString(TEST_SOURCE_DIR) + "/fixtures/" + name);
}

// The picture's width, height and whether it keeps its file's bytes, checking each call succeeds.
inline LONG widthOf(IBitmap *bitmap)
{
    LONG width = -1;
    EXPECT_EQ(bitmap->GetWidth(&width), S_OK);
    return width;
}
inline LONG heightOf(IBitmap *bitmap)
{
    LONG height = -1;
    EXPECT_EQ(bitmap->GetHeight(&height), S_OK);
    return height;
}
inline bool keepsFileBytes(IBitmap *bitmap)
{
    VARIANT_BOOL kept = VARIANT_FALSE;
    EXPECT_EQ(bitmap->HasExtraPlane(&kept), S_OK);
    return kept == VARIANT_TRUE;
}
