// The derived-result cache: a reduction or a stored form asked again of a picture with the same
// identity is found, and gives the same pixels and bytes as computing; another size, filter or
// stored form is computed; switched off, nothing is found. Mirrors, turns, tables and sharpening
// are recorded and run on the pixels' first need, and a picture whose stored form is found is saved
// without making its pixels.
#include "picturetest.h"

#include "imaging/include/hvz/bitmaplut.h"
#include "imaging/include/hvz/bitmaptransform.h"
#include "imaging/include/hvz/testing.h"
#include "platform/com/globalmemory.h"

#include <functional>
#include <vector>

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

    // "photo.jpg": 640 x 480 pixels of ramps and noise as a JPEG file, loaded with its pixels undecoded.
    ComPtr<IBitmap> jpegSource()
    {
        const QString file = path("photo.jpg");
        if (!QFile::exists(file)) {
            QImage image(640, 480, QImage::Format_RGB888);
            uint32_t seed = 7;
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x) {
                    seed = seed * 1664525 + 1013904223;
                    image.setPixel(x, y, qRgb(x * 255 / 640, y * 255 / 480, int(seed >> 24)));
                }
            EXPECT_TRUE(image.save(file, "JPEG", 90));
        }
        ComPtr<IBitmap> picture = newBitmap();
        EXPECT_EQ(picture->LoadFile(wide(file).c_str(), 24), S_OK);
        return picture;
    }
    static ComPtr<IBitmap> copyOf(IBitmap *source)
    {
        ComPtr<IBitmap> copy = newBitmap();
        EXPECT_EQ(copy->CopyFrom(source), S_OK);
        return copy;
    }
    static ComPtr<IBitmapTransform> transformOf(IBitmap *picture)
    {
        ComPtr<IBitmapTransform> transform;
        EXPECT_EQ(ComPtr<IBitmap>(picture).query(transform), S_OK);
        return transform;
    }
    // A colour table of 256 x 4 bytes (master, red, green, blue) that treats the channels apart.
    static Variant colourTable()
    {
        QByteArray bytes(1024, '\0');
        for (int i = 0; i < 256; ++i) {
            bytes[i] = char(i);             // master
            bytes[256 + i] = char(255 - i); // red
            bytes[512 + i] = char(i / 2);   // green
            bytes[768 + i] = char(i);       // blue
        }
        return tableVariant(VT_UI1, {{256, 0}, {4, 0}}, bytes);
    }
    // What the import asks of a picture: both mirrors, a quarter turn, a colour table, sharpening.
    static std::vector<std::function<HRESULT(IBitmap *)>> importChanges()
    {
        return {
            [](IBitmap *b) { return transformOf(b)->FlipY(); },
            [](IBitmap *b) { return transformOf(b)->FlipX(); },
            [](IBitmap *b) { return b->Rotate(0.25); },
            [](IBitmap *b) {
                ComPtr<IBitmapLut> lut;
                EXPECT_EQ(ComPtr<IBitmap>(b).query(lut), S_OK);
                return lut->ApplyTable(colourTable());
            },
            [](IBitmap *b) { return transformOf(b)->Sharpen(3, 100); },
        };
    }
    static ComPtr<IBitmap> changed(IBitmap *source)
    {
        ComPtr<IBitmap> picture = copyOf(source);
        for (const auto &change : importChanges())
            EXPECT_EQ(change(picture.get()), S_OK);
        return picture;
    }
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

TEST_F(DerivedCache, RecordedChangesMakeWhatChangesMadeOneByOneMake)
{
    imaging::testing::SetDerivedCacheEnabled(false);
    const struct {
        const char *what;
        ComPtr<IBitmap> source;
        bool jpeg;
    } cases[] = {{"JPEG pixels not decoded", jpegSource(), true}, {"decoded pixels", source(), false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LONG width = 0, height = 0;
        c.source->GetWidth(&width);
        c.source->GetHeight(&height);
        // One picture takes every change before its pixels are needed; another is needed after each
        // change; a copy of the first, taken half-way, must not see the changes made after it.
        imaging::testing::TakeLargestJpegDecode();
        const ComPtr<IBitmap> whole = copyOf(c.source.get()), stepwise = copyOf(c.source.get());
        ComPtr<IBitmap> halfWay, stepwiseHalfWay;
        const auto changes = importChanges();
        for (size_t i = 0; i < changes.size(); ++i) {
            ASSERT_EQ(changes[i](whole.get()), S_OK);
            ASSERT_EQ(changes[i](stepwise.get()), S_OK);
            stateOf(stepwise.get()).picture();
            if (i == 2) {
                halfWay = copyOf(whole.get());
                stepwiseHalfWay = copyOf(stepwise.get());
            }
        }
        EXPECT_TRUE(stateOf(whole.get()).content().pixels.isNull());
        EXPECT_EQ(widthOf(whole.get()), height);
        EXPECT_EQ(heightOf(whole.get()), width);
        // Only the stepwise picture made its pixels, from one whole decode.
        EXPECT_EQ(imaging::testing::TakeLargestJpegDecode(), c.jpeg ? int64_t(width) * height : 0);
        EXPECT_TRUE(stateOf(whole.get()).picture().pixels == stateOf(stepwise.get()).picture().pixels);
        EXPECT_TRUE(stateOf(halfWay.get()).picture().pixels == stateOf(stepwiseHalfWay.get()).picture().pixels);
        EXPECT_FALSE(stateOf(halfWay.get()).picture().pixels == stateOf(whole.get()).picture().pixels);
        EXPECT_EQ(identityOf(whole.get()), identityOf(stepwise.get()));
    }
}

TEST_F(DerivedCache, APictureWhoseStoredFormIsFoundIsSavedWithoutMakingItsPixels)
{
    const ComPtr<IBitmap> source = jpegSource();
    imaging::testing::SetDerivedCacheEnabled(false);
    const QByteArray computed = stored(changed(source.get()).get());
    imaging::testing::SetDerivedCacheEnabled(true);
    const ComPtr<IBitmap> first = changed(source.get());
    EXPECT_EQ(stored(first.get()), computed); // computed, then kept

    const ComPtr<IBitmap> second = changed(source.get());
    imaging::testing::TakeLargestJpegDecode();
    const int64_t before = imaging::testing::DerivedCacheHits();
    EXPECT_EQ(stored(second.get()), computed);
    EXPECT_EQ(imaging::testing::DerivedCacheHits(), before + 1);
    EXPECT_EQ(imaging::testing::TakeLargestJpegDecode(), 0);
    EXPECT_TRUE(stateOf(second.get()).content().pixels.isNull());
    // They are still made when something needs them.
    EXPECT_TRUE(stateOf(second.get()).picture().pixels == stateOf(first.get()).picture().pixels);
}

} // namespace
