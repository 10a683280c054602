// Reading TIFF files: every layout PIL, tiffcp and the fixture script make loads with the pixels,
// mask, grey flag and resolution they give, or is refused saying why; pages of a multi-page file
// are found by size.
#include "tifftest.h"

#include "imaging/include/hvz/bitmapadjust.h"

#include <QCryptographicHash>

namespace {

using Tiff = TiffTest;

// Each channel of a pixel gets the same value from the integer weights 77, 150 and 29. They add up
// to 256, so the shift by 8 divides by their sum, and the added 128 rounds to nearest. A red pixel
// 255, 0, 0 gives (19635 + 128) >> 8 = 77; a pixel that is grey already keeps its value, as 200
// gives (51200 + 128) >> 8 = 200.
QByteArray lumaOf(const QByteArray &rgb)
{
    // The condition i + 2 < size takes whole pixels only, so one or two bytes left over at the end
    // would stay 0.
    QByteArray grey(rgb.size(), 0);
    for (int i = 0; i + 2 < rgb.size(); i += 3) {
        const auto *p = reinterpret_cast<const uchar *>(rgb.constData() + i);
        grey[i] = grey[i + 1] = grey[i + 2] = char((77 * p[0] + 150 * p[1] + 29 * p[2] + 128) >> 8);
    }
    return grey;
}

// The calling thread's error information, taken.
QString errorText()
{
    ComPtr<IErrorInfo> info;
    BSTR description = nullptr;
    // GetErrorInfo hands the object over and clears it for the thread, so a second call without a
    // new error in between returns an empty text. Callers that check the text more than once have
    // to keep it.
    if (GetErrorInfo(0, info.put()) != S_OK || info->GetDescription(&description) != S_OK)
        return QString();
    // QString copies the characters, so the BSTR can be freed before the text is returned.
    const QString text = QString::fromUtf16(description);
    SysFreeString(description);
    return text;
}

LONG transparencyKind(IBitmap *bitmap)
{
    ComPtr<IBitmapAdjust> adjust;
    EXPECT_EQ(ComPtr<IBitmap>(bitmap).query(adjust), S_OK);
    // -1 is a start value that shows in the comparison if the call fails without writing a kind.
    LONG kind = -1;
    EXPECT_EQ(adjust->GetTransparencyKind(&kind), S_OK);
    return kind;
}

TEST_F(Tiff, EveryLayoutLoadsAsItsMakersReadIt)
{
    makeTiffFixtures();
    for (auto it = files().begin(); it != files().end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QJsonObject e = it.value().toObject();
        const std::u16string file = wide(path(it.key()));
        ComPtr<IBitmap> bitmap = newBitmap();
        // The presence of the key marks a file to be refused; its value is not looked at.
        if (e.contains("loads")) {
            // Refused, with the reason (libtiff's own text where it gave one) for the caller.
            EXPECT_EQ(bitmap->LoadFile(file.c_str(), 0), S_FALSE);
            // Kept in a variable because reading the error takes it, and two checks need it.
            const QString why = errorText();
            EXPECT_EQ(widthOf(bitmap.get()), 0);
            EXPECT_TRUE(why.startsWith("IBitmap: ")) << why.toStdString();
            EXPECT_TRUE(why.contains(e["why"].toString())) << why.toStdString();
            ComPtr<IBitmap> streamed = newBitmap();
            // A refused stream reports a failure code, while a refused file reports S_FALSE; both
            // have to carry the same reason.
            EXPECT_EQ(loadFromStream(streamed.get(), fileBytes(path(it.key())), 24), HR_ERROR_INVALID_DATA);
            EXPECT_TRUE(errorText().contains(e["why"].toString()));
            continue;
        }
        ASSERT_EQ(bitmap->LoadFile(file.c_str(), 0), S_OK);
        const imaging::Picture &picture = stateOf(bitmap.get()).picture();
        EXPECT_EQ(picture.width(), e["width"].toInt());
        EXPECT_EQ(picture.height(), e["height"].toInt());
        EXPECT_EQ(picture.grey, e["grey"].toBool());
        EXPECT_EQ(picture.dpiX1000, uint32_t(e["dpi1000"].toArray()[0].toInt()));
        EXPECT_EQ(picture.dpiY1000, uint32_t(e["dpi1000"].toArray()[1].toInt()));
        // The expected pixels are hex text, compared as hex here and decoded again for the grey
        // check at the end.
        const QByteArray rgb = e["rgb"].toString().toLatin1();
        EXPECT_EQ(rgbBytes(bitmap.get()).toHex(), rgb);
        EXPECT_EQ(maskBytes(bitmap.get()).toHex(), e["mask"].toString().toLatin1());
        EXPECT_EQ(transparencyKind(bitmap.get()), e["kind"].toInt());

        // The stream reads the same bytes the same way; the flags make colour or grey pictures.
        ComPtr<IBitmap> streamed = newBitmap();
        ASSERT_EQ(loadFromStream(streamed.get(), fileBytes(path(it.key())), 24), S_OK);
        EXPECT_EQ(rgbBytes(streamed.get()), rgbBytes(bitmap.get()));
        EXPECT_EQ(maskBytes(streamed.get()), maskBytes(bitmap.get()));
        // With 24 the picture is not grey even where the file itself is, although its pixels equal
        // those of the load with flag 0.
        EXPECT_FALSE(stateOf(streamed.get()).picture().grey);
        ComPtr<IBitmap> grey = newBitmap();
        ASSERT_EQ(grey->LoadFile(file.c_str(), 8), S_OK);
        EXPECT_TRUE(stateOf(grey.get()).picture().grey);
        // With 8 the expected pixels are computed from the fixture's colours, so this also pins
        // the weights and the rounding of the conversion.
        EXPECT_EQ(rgbBytes(grey.get()), lumaOf(QByteArray::fromHex(rgb)));
    }
}

// Hex digits in lower case, as toHex writes them; the digests in the fixture list are compared as
// text and need the same form.
QByteArray md5(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

TEST_F(Tiff, PagesAreFoundBySize)
{
    makeTiffFixtures();
    const std::u16string file = wide(path("pages.tif"));
    ComPtr<IBitmap> first = newBitmap();
    // LoadFile takes no size, so it has to give the first page.
    ASSERT_EQ(first->LoadFile(file.c_str(), 24), S_OK);
    EXPECT_EQ(md5(rgbBytes(first.get())), pages()[0].toObject()["md5"].toString().toLatin1());

    imaging::Identity identities[3];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject page = pages()[i].toObject();
        ComPtr<IBitmap> bitmap = newBitmap();
        ASSERT_EQ(bitmap->LoadFileImage(file.c_str(), CSize(page["width"].toInt(), page["height"].toInt()), 24), S_OK);
        EXPECT_EQ(widthOf(bitmap.get()), page["width"].toInt());
        EXPECT_EQ(md5(rgbBytes(bitmap.get())), page["md5"].toString().toLatin1());
        // Remembered for the checks after the loop, where a repeated load has to match and a
        // failed one has to leave the identity alone.
        identities[i] = identityOf(bitmap.get());
        // Kept bytes would decode to the first page: only the first keeps them.
        if (i > 0) {
            EXPECT_FALSE(keepsFileBytes(bitmap.get()));
        }
    }
    // Pages come from one file, so an identity made from the file alone would be equal for all
    // three and fail here.
    EXPECT_NE(identities[1], identities[2]);
    EXPECT_NE(identities[0], identities[1]);

    // No page of the size, or an empty size: not loaded, the picture as it was.
    ComPtr<IBitmap> bitmap = newBitmap();
    // This bitmap now holds the page of index 2, which the failing calls below must leave in
    // place.
    ASSERT_EQ(bitmap->LoadFileImage(file.c_str(), CSize(1200, 1600), 24), S_OK);
    EXPECT_EQ(identityOf(bitmap.get()), identities[2]); // the same page again, the same identity
    const struct {
        CSize size;
        const char *why;
    } missing[] = {{CSize(1600, 1600), "The file has no page of 1600 x 1600 pixels."},
                   {CSize(0, 0), "No picture size was asked for."},
                   {CSize(-640, -480), "No picture size was asked for."}};
    for (const auto &m : missing) {
        SCOPED_TRACE(m.size.cx);
        // A size that is not there is S_FALSE, not a failure code, so the identity is what shows
        // that the old picture survived.
        EXPECT_EQ(bitmap->LoadFileImage(file.c_str(), m.size, 24), S_FALSE);
        EXPECT_EQ(identityOf(bitmap.get()), identities[2]);
        EXPECT_EQ(errorText(), QStringLiteral("IBitmap: ") + m.why);
    }
    // A flag that is not supported is an invalid argument, which is kept apart from the S_FALSE of
    // a page that is not found.
    EXPECT_EQ(bitmap->LoadFileImage(file.c_str(), CSize(640, 480), 16), E_INVALIDARG);
}

TEST_F(Tiff, OtherFormatsGiveTheirPictureOfThatSize)
{
    makePictures();
    const std::u16string file = wide(path("colour.png"));
    ComPtr<IBitmap> bitmap = newBitmap();
    // One row more than the picture has: the size must match exactly, and the nearest size is not
    // taken.
    EXPECT_EQ(bitmap->LoadFileImage(file.c_str(), CSize(37, 24), 24), S_FALSE);
    EXPECT_EQ(errorText(), "IBitmap: The picture is 37 x 23 pixels, not 37 x 24.");
    ASSERT_EQ(bitmap->LoadFileImage(file.c_str(), CSize(37, 23), 24), S_OK);
    // The previous check took its error text, so an empty text here means that the successful load
    // set none.
    EXPECT_EQ(errorText(), QString());
    ComPtr<IBitmap> loaded = newBitmap();
    ASSERT_EQ(loaded->LoadFile(file.c_str(), 24), S_OK);
    EXPECT_EQ(rgbBytes(bitmap.get()), rgbBytes(loaded.get()));
    EXPECT_EQ(bitmap->LoadFileImage(wide(path("missing.png")).c_str(), CSize(37, 23), 24), S_FALSE);
    // Only the start is compared; what follows the colon is left open.
    EXPECT_TRUE(errorText().startsWith("IBitmap: The file cannot be opened: "));
}

} // namespace
