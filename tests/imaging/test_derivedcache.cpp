// The derived-result cache: a reduction or a stored form asked again of a picture with the same
// identity is found, and gives the same pixels and bytes as computing; another size, filter or
// stored form is computed; switched off, nothing is found.
#include "picturetest.h"

#include "imaging/include/hvz/testing.h"
#include "platform/globalmemory.h"

namespace {

class DerivedCache : public PictureTest {
protected:
    // A 300 x 200 picture of a pattern, loaded from a PNG file, so copies share its identity.
    ComPtr<IBitmap> source()
    {
        const QString file = path("source.png");
        if (!QFile::exists(file)) {
            QImage image(300, 200, QImage::Format_RGB888);
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 300; ++x)
                    image.setPixel(x, y, qRgb(x % 256, (x * y) % 256, y % 256));
            EXPECT_TRUE(image.save(file));
        }
        ComPtr<IBitmap> picture = newBitmap();
        EXPECT_EQ(picture->LoadFile(wide(file).c_str(), 24), S_OK);
        return picture;
    }
    static QByteArray stored(IBitmap *picture)
    {
        ComPtr<IStream> stream;
        EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()), S_OK);
        EXPECT_EQ(picture->PrepareLoad(1, 2), S_OK);
        EXPECT_EQ(picture->Save(stream.get(), FALSE), S_OK);
        HGLOBAL block = nullptr;
        EXPECT_EQ(GetHGlobalFromStream(stream.get(), &block), S_OK);
        ULARGE_INTEGER size{};
        LARGE_INTEGER zero{};
        stream->Seek(zero, STREAM_SEEK_CUR, &size);
        const char *bytes = static_cast<const char *>(GlobalLock(block));
        const QByteArray out(bytes, int(size.QuadPart));
        GlobalUnlock(block);
        return out;
    }
    // The picture resampled (or resized) to w x h, then its stored form.
    QByteArray reduced(int w, int h, bool resample)
    {
        const ComPtr<IBitmap> picture = source();
        EXPECT_EQ(resample ? picture->Resample(w, h, 24) : picture->Resize(w, h, 24), S_OK);
        return stored(picture.get());
    }
    void TearDown() override { imaging::testing::SetDerivedCacheEnabled(true); }
};

TEST_F(DerivedCache, HitsGiveWhatComputingGives)
{
    imaging::testing::SetDerivedCacheEnabled(false);
    const QByteArray computed = reduced(150, 100, true);
    const QByteArray other = reduced(150, 100, false);
    const int64_t off = imaging::testing::DerivedCacheHits();
    EXPECT_EQ(reduced(150, 100, true), computed);
    EXPECT_EQ(imaging::testing::DerivedCacheHits(), off);

    imaging::testing::SetDerivedCacheEnabled(true);
    EXPECT_EQ(reduced(150, 100, true), computed); // computed, then kept
    const int64_t before = imaging::testing::DerivedCacheHits();
    EXPECT_EQ(reduced(150, 100, true), computed); // the reduction and its stored form found
    EXPECT_EQ(imaging::testing::DerivedCacheHits(), before + 2);
    EXPECT_EQ(reduced(150, 100, false), other);   // another filter: computed
    EXPECT_NE(reduced(149, 100, true), computed); // another size: computed
}

TEST_F(DerivedCache, CopiesShareAReducedJpegDecode)
{
    imaging::testing::SetDerivedCacheEnabled(false); // only the shared decode is left to find
    QImage image(1600, 1200, QImage::Format_RGB888);
    image.fill(QColor(40, 90, 160));
    const QString file = path("photo.jpg");
    ASSERT_TRUE(image.save(file, "JPEG", 90));
    const auto reducedCopy = [](IBitmap *source, int w, int h) {
        ComPtr<IBitmap> copy = newBitmap();
        EXPECT_EQ(copy->CopyFrom(source), S_OK);
        EXPECT_EQ(copy->Resample(w, h, 24), S_OK);
        return copy;
    };
    const ComPtr<IBitmap> loaded = newBitmap();
    ASSERT_EQ(loaded->LoadFile(wide(file).c_str(), 24), S_OK);
    imaging::testing::TakeLargestJpegDecode();
    reducedCopy(loaded.get(), 190, 140);
    EXPECT_EQ(imaging::testing::TakeLargestJpegDecode(), 200 * 150); // the 1/8 decode
    const ComPtr<IBitmap> second = reducedCopy(loaded.get(), 170, 120);
    EXPECT_EQ(imaging::testing::TakeLargestJpegDecode(), 0); // the same scale: shared
    // And it gives what a decode of its own gives.
    const ComPtr<IBitmap> fresh = newBitmap();
    ASSERT_EQ(fresh->LoadFile(wide(file).c_str(), 24), S_OK);
    EXPECT_EQ(stored(reducedCopy(fresh.get(), 170, 120).get()), stored(second.get()));
}

} // namespace
