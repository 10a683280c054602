#pragma once
// Shared set-up of the picture-file tests: the fixture files made by picturefile_fixtures.py (PIL and
// ImageMagick) with the expectations it worked out, stream helpers, and a scope that lowers the
// picture limits.
#include "picturetest.h"

#include "foundation/files/bytestreams.h"
#include "imaging/include/hvz/bitmapadjust.h"
#include "imaging/include/hvz/bitmapstream.h"

#include <QJsonDocument>
#include <QJsonObject>

class PictureFileTest : public PictureTest {
public:
    // Makes the fixture files in the test's folder and reads their expectations (expect.json).
    void makeFixtures()
    {
        python("import runpy, sys\nsys.argv = sys.argv[1:]\nrunpy.run_path(sys.argv[0], run_name='__main__')",
               {QString(TEST_SOURCE_DIR) + "/picturefile_fixtures.py", path("")});
        m_expect = QJsonDocument::fromJson(fileBytes(path("expect.json"))).object();
        ASSERT_FALSE(m_expect.isEmpty());
    }
    const QJsonObject &expectations() const { return m_expect; }

    // A stream over a copy of the bytes, at its start.
    static ComPtr<IStream> streamOver(const QByteArray &bytes)
    {
        auto stream = MakeCom<CBytes_IStream>();
        stream->Write(bytes.constData(), ULONG(bytes.size()), nullptr);
        stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
        return stream;
    }

    // Loads the bytes through IBitmapStream::LoadFromStream.
    static HRESULT loadFromStream(IBitmap *bitmap, const QByteArray &bytes, LONG flags = 0)
    {
        ComPtr<IBitmapStream> loader;
        EXPECT_EQ(ComPtr<IBitmap>(bitmap).query(loader), S_OK);
        return loader->LoadFromStream(streamOver(bytes).get(), flags);
    }

    // The bytes SaveToStream writes.
    static QByteArray savedToStream(IBitmap *bitmap, LONG type, LONG bits, LONG quality)
    {
        QByteArray bytes;
        auto stream = MakeCom<CBytes_IStream>(&bytes);
        EXPECT_EQ(bitmap->SaveToStream(stream.get(), type, bits, quality), S_OK);
        return bytes;
    }

    // Writes the bytes as a file in the test's folder; gives its path.
    QString written(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path(name);
    }

    // The RGB bytes of the picture, row after row, and its mask's bytes (empty without one).
    static QByteArray rgbBytes(IBitmap *bitmap) { return planeBytes(stateOf(bitmap).picture().pixels, 3); }
    static QByteArray maskBytes(IBitmap *bitmap) { return planeBytes(stateOf(bitmap).picture().mask, 1); }
    static QByteArray planeBytes(const QImage &image, int bytesPerPixel)
    {
        QByteArray bytes;
        for (int y = 0; y < image.height(); ++y)
            bytes.append(reinterpret_cast<const char *>(image.constScanLine(y)), image.width() * bytesPerPixel);
        return bytes;
    }

private:
    QJsonObject m_expect;
};

// Lowers the picture limits for a scope.
class PictureLimitsScope {
public:
    PictureLimitsScope(int64_t pixels, int64_t bytes) { imaging::testing::SetPictureLimits(pixels, bytes); }
    ~PictureLimitsScope() { imaging::testing::ResetPictureLimits(); }
};
