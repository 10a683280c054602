// Untrusted picture files: headers that declare pictures above the limits, chunks that claim more
// bytes than the file has, truncation and damaged CRCs are answered "not loaded" before pixel memory
// is taken, and never give a half picture.
#include "picturefiletest.h"
#include "residentsize.h"
#include "littleendian.h"

#include <QtEndian>

#include <zlib.h>

namespace {

using PictureFileLimits = PictureFileTest;

QByteArray be32(uint32_t v)
{
    QByteArray bytes(4, 0);
    qToBigEndian(v, bytes.data());
    return bytes;
}

// A PNG chunk with its CRC; length overrides the length field (a claim the data does not back).
QByteArray chunk(const char *tag, const QByteArray &data, int64_t length = -1)
{
    const QByteArray body = QByteArray(tag, 4) + data;
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size())));
    return be32(uint32_t(length < 0 ? data.size() : length)) + body + be32(crc);
}

QByteArray ihdr(uint32_t width, uint32_t height, char depth = 8, char colourType = 2)
{
    const char rest[] = {depth, colourType, 0, 0, 0};
    return chunk("IHDR", be32(width) + be32(height) + QByteArray(rest, sizeof rest));
}

QByteArray zlibOf(const QByteArray &raw)
{
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray out(int(size), 0);
    compress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(raw.constData()),
             uLong(raw.size()));
    out.resize(int(size));
    return out;
}

const QByteArray kPngSignature("\x89PNG\r\n\x1A\n", 8);

// A PNG of width x height grey pixels, all zero, whose IDAT inflates to every row.
QByteArray greyPng(uint32_t width, uint32_t height, const QByteArray &before = {})
{
    return kPngSignature + ihdr(width, height, 8, 0) + before +
           chunk("IDAT", zlibOf(QByteArray(int((width + 1) * height), 0))) + chunk("IEND", {});
}

// A BMP header (BITMAPINFOHEADER, 24 bits) for a picture of width x height, without pixels.
QByteArray bmpHeader(int32_t width, int32_t height)
{
    return "BM" + le32(54) + le32(0) + le32(54) + le32(40) + le32(uint32_t(width)) + le32(uint32_t(height)) + le16(1) +
           le16(24) + le32(0) + le32(0) + le32(0) + le32(0) + le32(0) + le32(0);
}

QByteArray gifHeader(uint16_t width, uint16_t height)
{
    return "GIF89a" + le16(width) + le16(height) + QByteArray("\x80\x00\x00", 3) + QByteArray(6, 0) + "," + le16(0) +
           le16(0) + le16(width) + le16(height) + QByteArray("\x00\x02\x02\x4C\x01\x00\x3B", 7);
}

QByteArray tgaHeader(uint16_t width, uint16_t height)
{
    return QByteArray("\x00\x00\x02", 3) + QByteArray(9, 0) + le16(width) + le16(height) + QByteArray("\x18\x20", 2);
}

// An extended WebP header (VP8X) declaring a canvas of width x height.
QByteArray webpHeader(uint32_t width, uint32_t height)
{
    const QByteArray vp8x = "VP8X" + le32(10) + le32(0) + le32(width - 1).left(3) + le32(height - 1).left(3);
    return "RIFF" + le32(uint32_t(4 + vp8x.size())) + "WEBP" + vp8x;
}

TEST_F(PictureFileLimits, BombsAreRefusedBeforeTheirMemoryIsTaken)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        int64_t maxPixels; // the limit in force; 0 for the default
    } cases[] = {
        {"PNG of 100000 x 100000",
         kPngSignature + ihdr(100000, 100000, 8, 0) + chunk("IDAT", zlibOf(QByteArray(1000, 0))), 0},
        {"PNG of 30000 x 30000", kPngSignature + ihdr(30000, 30000) + chunk("IDAT", zlibOf("\0")), 0},
        {"PNG inflating to 64 MP above a 1 MP limit", greyPng(8000, 8000), 1'000'000},
        {"PNG chunk claiming 2 GB", kPngSignature + ihdr(1, 1) + chunk("abCd", "x", 0x7FFFFFF0) + chunk("IEND", {}), 0},
        {"PNG profile claiming 2 GB", kPngSignature + ihdr(1, 1) + chunk("iCCP", "p\0\0", 0x7FFFFFF0), 0},
        {"BMP of 60000 x 60000", bmpHeader(60000, 60000), 0},
        {"BMP of 60000 x -60000", bmpHeader(60000, -60000), 0},
        {"GIF of 65535 x 65535", gifHeader(65535, 65535), 0},
        {"TGA of 65535 x 65535", tgaHeader(65535, 65535), 0},
        {"WebP of 16384 x 16384 above a 100 MP limit", webpHeader(16384, 16384), 100'000'000},
    };
    const long before = maxResidentKiB();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PictureLimitsScope limits(c.maxPixels ? c.maxPixels : 400'000'000, int64_t(4) << 30);
        ComPtr<IBitmap> bitmap = newBitmap();
        EXPECT_EQ(bitmap->LoadFile(wide(written("bomb", c.bytes)).c_str(), 0), S_FALSE);
        EXPECT_EQ(loadFromStream(bitmap.get(), c.bytes), HR_ERROR_INVALID_DATA);
    }
    EXPECT_LT(maxResidentKiB() - before, 100 * 1024) << "KiB taken by refused pictures";
}

TEST_F(PictureFileLimits, TheLimitsHoldForEveryFormat)
{
    makeFixtures();
    constexpr int64_t kPixels = 13 * 7;
    struct Case {
        int64_t pixels;
        int64_t bytes;
        HRESULT hr;
    } cases[] = {
        {kPixels, int64_t(1) << 20, S_OK},
        {kPixels - 1, int64_t(1) << 20, S_FALSE},
        {kPixels, 100, S_FALSE},
    };
    for (const char *file : {"rgb.png", "interlaced.png", "rgb.bmp", "trns.gif", "pil.ico", "rgb.tga", "rgb.webp"}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(file) + " within " + std::to_string(c.pixels) + " px, " + std::to_string(c.bytes) +
                         " bytes");
            PictureLimitsScope limits(c.pixels, c.bytes);
            ComPtr<IBitmap> bitmap = newBitmap();
            EXPECT_EQ(bitmap->LoadFile(wide(path(file)).c_str(), 0), c.hr);
        }
    }
}

// The offset of a chunk's data in a PNG.
int chunkData(const QByteArray &png, const char *tag)
{
    return png.indexOf(tag) + 4;
}

TEST_F(PictureFileLimits, DamagedPngIsNotLoaded)
{
    makeFixtures();
    for (const char *file : {"rgb-300dpi.png", "interlaced.png", "rgba16.png", "palette-trns.png"}) {
        const QByteArray png = fileBytes(path(file));
        ComPtr<IBitmap> bitmap = loaded("grey.png");
        const imaging::Identity identity = identityOf(bitmap.get());
        // Every truncation, IEND included.
        for (int size = 0; size < png.size(); ++size) {
            SCOPED_TRACE(std::string(file) + " cut to " + std::to_string(size));
            ASSERT_EQ(loadFromStream(bitmap.get(), png.left(size)), HR_ERROR_INVALID_DATA);
            ASSERT_EQ(stateOf(bitmap.get()).picture().width(), 13);
            ASSERT_EQ(identityOf(bitmap.get()), identity);
        }
        // A byte changed under the CRC of a critical chunk.
        for (const char *tag : {"IHDR", "IDAT", "IEND"}) {
            SCOPED_TRACE(std::string(file) + " damaged in " + tag);
            QByteArray damaged = png;
            const int at = chunkData(png, tag) + (std::strcmp(tag, "IEND") ? 2 : 0);
            damaged[at] = char(damaged[at] ^ 0x10);
            EXPECT_EQ(loadFromStream(bitmap.get(), damaged), HR_ERROR_INVALID_DATA);
        }
    }
    // An ancillary chunk with a bad CRC is dropped: the picture loads at 96 dpi.
    QByteArray png = fileBytes(path("rgb-300dpi.png"));
    const int at = chunkData(png, "pHYs") + 1;
    png[at] = char(png[at] ^ 0x10);
    ComPtr<IBitmap> bitmap = newBitmap();
    ASSERT_EQ(loadFromStream(bitmap.get(), png), S_OK);
    EXPECT_EQ(stateOf(bitmap.get()).picture().dpiX1000, 96000u);
}

TEST_F(PictureFileLimits, TruncatedFilesOfQtsFormatsNeverGiveAPartPicture)
{
    makeFixtures();
    for (const char *file : {"rgb.bmp", "palette4.bmp", "trns.gif", "pil.ico", "magick.ico", "rgb.tga", "rgba.webp"}) {
        const QByteArray bytes = fileBytes(path(file));
        const QByteArray whole = expectations()[file].toObject()["rgb"].toString().toLatin1();
        for (int size = 0; size < bytes.size(); ++size) {
            SCOPED_TRACE(std::string(file) + " cut to " + std::to_string(size));
            ComPtr<IBitmap> bitmap = newBitmap();
            const HRESULT hr = loadFromStream(bitmap.get(), bytes.left(size));
            if (hr == S_OK)
                EXPECT_EQ(rgbBytes(bitmap.get()).toHex(), whole); // only a part the file did not need is cut
            else
                EXPECT_EQ(hr, HR_ERROR_INVALID_DATA);
        }
    }
}

TEST_F(PictureFileLimits, IconWhoseEntryOverrunsTheFileIsNotLoaded)
{
    makeFixtures();
    const QByteArray icon = fileBytes(path("pil.ico"));
    constexpr int kLength = 6 + 8; // the first directory entry's byte count
    for (const quint32 extra : {1u, 0x7FFFFFF0u}) {
        SCOPED_TRACE(extra);
        QByteArray damaged = icon;
        qToLittleEndian<quint32>(qFromLittleEndian<quint32>(icon.constData() + kLength) + extra,
                                 damaged.data() + kLength);
        ComPtr<IBitmap> bitmap = newBitmap();
        EXPECT_EQ(loadFromStream(bitmap.get(), damaged), HR_ERROR_INVALID_DATA);
    }
}

} // namespace
