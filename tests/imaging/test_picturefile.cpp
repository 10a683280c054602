// Reading picture files: every fixture PIL and ImageMagick made loads with the pixels, mask,
// transparency record, grey flag and resolution its makers give, by file and by stream alike.
#include "picturefiletest.h"

#include "imaging/include/hvz/bitmapresolution.h"

namespace {

using PictureFile = PictureFileTest;

// Reads the kind through the IBitmapAdjust interface the bitmap answers to. The result starts at
// -1, so a call that sets nothing shows up as -1 beside the failed expectation.
LONG transparencyKind(IBitmap *bitmap)
{
    ComPtr<IBitmapAdjust> adjust;
    EXPECT_EQ(ComPtr<IBitmap>(bitmap).query(adjust), S_OK);
    LONG kind = -1;
    EXPECT_EQ(adjust->GetTransparencyKind(&kind), S_OK);
    return kind;
}

LONG transparencyColour(IBitmap *bitmap)
{
    ComPtr<IBitmapAdjust> adjust;
    EXPECT_EQ(ComPtr<IBitmap>(bitmap).query(adjust), S_OK);
    LONG colour = 0;
    EXPECT_EQ(adjust->GetTransparencyColour(&colour), S_OK);
    return colour;
}

// Luma (77R + 150G + 29B + 128) >> 8 of every pixel, in all three channels.
QByteArray lumaOf(const QByteArray &rgb)
{
    // Starts zero-filled at the size of the input; bytes left over after the last full triple
    // would stay 0.
    QByteArray grey(rgb.size(), 0);
    for (int i = 0; i + 2 < rgb.size(); i += 3) {
        // Read as unsigned, since a plain char may be signed and a channel of 200 would then count
        // as -56.
        const auto *p = reinterpret_cast<const uchar *>(rgb.constData() + i);
        // The weights add up to 256, so the result fits a byte: white gives (65280 + 128) >> 8 =
        // 255, pure red (19635 + 128) >> 8 = 77. A pixel with three equal channels keeps its
        // value.
        grey[i] = grey[i + 1] = grey[i + 2] = char((77 * p[0] + 150 * p[1] + 29 * p[2] + 128) >> 8);
    }
    return grey;
}

TEST_F(PictureFile, EveryFixtureLoadsAsItsMakersReadIt)
{
    makeFixtures();
    for (auto it = expectations().begin(); it != expectations().end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QJsonObject e = it.value().toObject();
        ComPtr<IBitmap> bitmap = newBitmap();
        // A failed ASSERT leaves the whole test, so the fixtures after this one go unchecked; the
        // EXPECTs below let the loop go on.
        ASSERT_EQ(bitmap->LoadFile(wide(path(it.key())).c_str(), 0), S_OK);
        const imaging::Picture &picture = stateOf(bitmap.get()).picture();
        EXPECT_EQ(picture.width(), e["width"].toInt());
        EXPECT_EQ(picture.height(), e["height"].toInt());
        EXPECT_EQ(picture.grey, e["grey"].toBool());
        // One expected number serves both axes, so a fixture needs equal horizontal and vertical
        // resolution.
        EXPECT_EQ(picture.dpiX1000, uint32_t(e["dpi1000"].toInt()));
        EXPECT_EQ(picture.dpiY1000, uint32_t(e["dpi1000"].toInt()));
        EXPECT_EQ(rgbBytes(bitmap.get()).toHex(), e["rgb"].toString().toLatin1());
        // A key missing from the expectations reads as an empty string, which demands an empty
        // mask here.
        EXPECT_EQ(maskBytes(bitmap.get()).toHex(), e["mask"].toString().toLatin1());
        EXPECT_EQ(transparencyKind(bitmap.get()), e["kind"].toInt());
        EXPECT_EQ(transparencyColour(bitmap.get()), e["colour"].toInt());
        // The transparency record's own mask must hold the same bytes that maskBytes gave.
        EXPECT_EQ(planeBytes(picture.transparency.mask, 1).toHex(), e["mask"].toString().toLatin1());

        // The stream reads the same bytes the same way.
        ComPtr<IBitmap> streamed = newBitmap();
        ASSERT_EQ(loadFromStream(streamed.get(), fileBytes(path(it.key()))), S_OK);
        EXPECT_EQ(rgbBytes(streamed.get()), rgbBytes(bitmap.get()));
        EXPECT_EQ(maskBytes(streamed.get()), maskBytes(bitmap.get()));
        EXPECT_EQ(transparencyKind(streamed.get()), e["kind"].toInt());
    }
}

TEST_F(PictureFile, FlagsMakeColourOrGreyPictures)
{
    makeFixtures();
    for (auto it = expectations().begin(); it != expectations().end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QByteArray rgb = QByteArray::fromHex(it.value().toObject()["rgb"].toString().toLatin1());
        ComPtr<IBitmap> colour = newBitmap();
        // With 24 even a grey fixture must come out as a colour picture, its pixel values
        // unchanged.
        ASSERT_EQ(colour->LoadFile(wide(path(it.key())).c_str(), 24), S_OK);
        EXPECT_FALSE(stateOf(colour.get()).picture().grey);
        EXPECT_EQ(rgbBytes(colour.get()), rgb);

        ComPtr<IBitmap> grey = newBitmap();
        ASSERT_EQ(grey->LoadFile(wide(path(it.key())).c_str(), 8), S_OK);
        EXPECT_TRUE(stateOf(grey.get()).picture().grey);
        // The grey is worked out from the makers' RGB, so the loader must round exactly as lumaOf
        // does.
        EXPECT_EQ(rgbBytes(grey.get()), lumaOf(rgb));
    }
}

TEST_F(PictureFile, TheContentDecidesTheFormat)
{
    makeFixtures();
    struct Case {
        const char *source;
        const char *misnamed;
    } cases[] = {
        {"rgb.bmp", "bmp-named.png"}, {"rgb.png", "png-named.bmp"},   {"trns.gif", "gif-named.tga"},
        {"rgb.tga", "tga-named.gif"}, {"rgb.webp", "webp-named.jpg"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.misnamed);
        // QFile::copy refuses to overwrite, so each misnamed file needs a name not yet in the
        // folder.
        ASSERT_TRUE(QFile::copy(path(c.source), path(c.misnamed)));
        ComPtr<IBitmap> bitmap = newBitmap();
        ASSERT_EQ(bitmap->LoadFile(wide(path(c.misnamed)).c_str(), 0), S_OK);
        // The expectations are looked up under the source's name, as the copy has no entry of its
        // own.
        EXPECT_EQ(rgbBytes(bitmap.get()).toHex(), expectations()[c.source].toObject()["rgb"].toString().toLatin1());
    }
}

TEST_F(PictureFile, StreamsAlsoHoldThePersistedFormFilesNever)
{
    makeFixtures();
    ComPtr<IBitmap> source = loaded("rgba.png");
    QByteArray persisted;
    // The stream writes into persisted through the pointer, so the array is declared first and
    // outlives it.
    auto stream = MakeCom<CBytes_IStream>(&persisted);
    ASSERT_EQ(source->Save(stream.get(), FALSE), S_OK);

    ComPtr<IBitmap> fromStream = newBitmap();
    ASSERT_EQ(loadFromStream(fromStream.get(), persisted), S_OK);
    EXPECT_EQ(rgbBytes(fromStream.get()), rgbBytes(source.get()));

    ComPtr<IBitmap> fromFile = newBitmap();
    // The same bytes are refused from a file. S_FALSE is not negative, so a SUCCEEDED test would
    // take it for success; callers must compare with S_OK.
    EXPECT_EQ(fromFile->LoadFile(wide(written("persisted.png", persisted)).c_str(), 0), S_FALSE);
    EXPECT_EQ(stateOf(fromFile.get()).picture().width(), 0);
}

TEST_F(PictureFile, StreamLoadsThatFailAnswerNegatively)
{
    // Stores test stream loads for a negative answer; a failed one leaves the picture as it was.
    makeFixtures();
    ComPtr<IBitmap> bitmap = loaded("rgb.png");
    const QByteArray png = fileBytes(path("rgb.png"));
    // A PNG's closing IEND chunk takes 12 bytes, so cutting 20 also removes the end of the chunk
    // before it. The persisted form gives its length, 10, because the zero byte inside would
    // otherwise end the string after five.
    struct Case {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"text", "not a picture at all"},
        {"truncated", png.left(png.size() - 20)},
        {"damaged persisted form", QByteArray("HVZP\x01\x00HEAD", 10)},
    };
    // All cases load into the same bitmap, so width 13, that of rgb.png, must survive every
    // failure in turn.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loadFromStream(bitmap.get(), c.bytes), HR_ERROR_INVALID_DATA);
        EXPECT_EQ(stateOf(bitmap.get()).picture().width(), 13);
    }
}

} // namespace
