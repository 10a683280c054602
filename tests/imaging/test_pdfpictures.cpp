// Pictures as the PDF output writes them: a page picture and its mask kept by the digest of their
// encoded form (SaveToStream), saved as JPEG files (SaveFile) of exactly those bytes, the mask given
// out (GetMask) and prepared (PrepareMask) as a grey picture in mask polarity, which the PDF writer's
// inverted decode of grey images turns into opacity.
#include "picturefiletest.h"

#include "imaging/include/hvz/bitmapfile.h"
#include "imaging/include/hvz/bitmapmask.h"
#include "platform/com/comclasses.h"

namespace {

using PdfPictures = PictureFileTest;

constexpr LONG kDigestForm = BITMAP_FILE_PNG;
constexpr LONG kPdfQuality = 2;

// Every picture type a print output writes, at every depth, gives the same bytes through a stream
// as in a file: the PDF output keys its pictures by the stream's digest and embeds the file.
TEST_F(PdfPictures, SaveToStreamWritesTheBytesOfSaveFileForEveryType)
{
    makeFixtures();
    const LONG types[] = {BITMAP_FILE_PCX,  BITMAP_FILE_TIFF,        BITMAP_FILE_TGA,
                          BITMAP_FILE_BMP,  BITMAP_FILE_JPEG,        BITMAP_FILE_JPEG_PROGRESSIVE,
                          BITMAP_FILE_PICT, BITMAP_FILE_PNG_ARCHIVE, BITMAP_FILE_PNG};
    const struct {
        const char *file;
        LONG loadFlags;
    } pictures[] = {{"rgba.png", 24}, {"grey.png", 0}, {"grey-alpha.png", 0}};
    for (const auto &picture : pictures) {
        const ComPtr<IBitmap> bitmap = newBitmap();
        ASSERT_EQ(bitmap->LoadFile(wide(path(picture.file)).c_str(), picture.loadFlags), S_OK);
        for (const LONG type : types) {
            for (const LONG bits : {24, 8, 0}) {
                SCOPED_TRACE(std::string(picture.file) + " type " + std::to_string(type) + " bits " +
                             std::to_string(bits));
                const QString file = path("saved.bin");
                ASSERT_EQ(bitmap->SaveFile(wide(file).c_str(), type, bits, kPdfQuality), S_OK);
                EXPECT_EQ(savedToStream(bitmap.get(), type, bits, kPdfQuality), fileBytes(file));
            }
        }
    }
}

// A picture with a mask as the PDF output takes it apart: its digest form is stable for equal pictures
// and moves with a change, the mask comes out in mask polarity and, prepared, is a grey picture of the
// mask plane with no mask of its own; the two JPEG files PIL reads are the bytes of their digest forms.
TEST_F(PdfPictures, AMaskedPictureIsWrittenAsAJpegAndAGreyMaskOfTheSamePolarity)
{
    makeFixtures();
    const ComPtr<IBitmap> picture = loaded("rgba.png");
    const QByteArray plane = maskBytes(picture.get());
    ASSERT_FALSE(plane.isEmpty());
    ASSERT_TRUE(plane.contains(char(255)) && plane.contains(char(100))); // opaque to partly transparent

    const QByteArray digestForm = savedToStream(picture.get(), kDigestForm, 24, kPdfQuality);
    EXPECT_EQ(savedToStream(loaded("rgba.png").get(), kDigestForm, 24, kPdfQuality), digestForm);
    const ComPtr<IBitmap> changed = loaded("rgba.png");
    ASSERT_EQ(changed->Invert(), S_OK);
    EXPECT_NE(savedToStream(changed.get(), kDigestForm, 24, kPdfQuality), digestForm);

    ComPtr<IBitmapMask> masked;
    ASSERT_EQ(picture.query(masked), S_OK);
    ComPtr<IBitmap> mask;
    ASSERT_EQ(masked->GetMask(mask.put()), S_OK);
    ASSERT_TRUE(mask);
    const ComPtr<IBitmap> prepared = newBitmap();
    ASSERT_EQ(prepared->CopyFrom(mask.get()), S_OK);
    ASSERT_EQ(prepared->PrepareMask(), S_OK);
    EXPECT_TRUE(stateOf(prepared.get()).picture().grey);
    EXPECT_TRUE(maskBytes(prepared.get()).isEmpty());
    QByteArray shown;
    const QByteArray rgb = rgbBytes(prepared.get());
    for (int i = 0; i < rgb.size(); i += 3) {
        ASSERT_TRUE(rgb[i] == rgb[i + 1] && rgb[i] == rgb[i + 2]) << i;
        shown.append(rgb[i]);
    }
    EXPECT_EQ(shown, plane);

    const QString pictureFile = path("picture.jpg"), maskFile = path("mask.jpg");
    ASSERT_EQ(picture->SaveFile(wide(pictureFile).c_str(), BITMAP_FILE_JPEG, 24, kPdfQuality), S_OK);
    ASSERT_EQ(prepared->SaveFile(wide(maskFile).c_str(), BITMAP_FILE_JPEG, 0, kPdfQuality), S_OK);
    EXPECT_EQ(fileBytes(pictureFile), savedToStream(picture.get(), BITMAP_FILE_JPEG, 24, kPdfQuality));
    EXPECT_EQ(fileBytes(maskFile), savedToStream(mask.get(), BITMAP_FILE_JPEG, 0, kPdfQuality));

    // The picture-file reader that the PDF writer may ask: JPEG files of 24 and 8 bits.
    LONG pictureWidth = 0;
    ASSERT_EQ(picture->GetWidth(&pictureWidth), S_OK);
    for (const auto &[file, bits] : {std::pair{pictureFile, 24}, std::pair{maskFile, 8}}) {
        SCOPED_TRACE(file.toStdString());
        ComPtr<IBitmapFile> reader;
        ASSERT_EQ(CoCreateInstance(CLSID_BitmapFile, nullptr, CLSCTX_ALL, IBitmapFile::iid(),
                                   reinterpret_cast<void **>(reader.put())),
                  S_OK);
        ASSERT_EQ(reader->ReadInfo(wide(file).c_str()), S_OK);
        LONG format = 0, option = 0, width = 0;
        ASSERT_EQ(reader->GetFormat(&format), S_OK);
        ASSERT_EQ(reader->GetFormatOption(&option), S_OK);
        ASSERT_EQ(reader->GetWidth(&width), S_OK);
        EXPECT_EQ(format, BITMAP_FILE_JPEG);
        EXPECT_EQ(option, bits);
        EXPECT_EQ(width, pictureWidth);
    }

    // PIL: a colour JPEG and a grey one whose samples follow the mask plane (JPEG keeps flat areas to
    // within a few levels), 255 where the picture's alpha is 0.
    EXPECT_EQ(python(R"(
import sys
from PIL import Image
picture, mask, source = (Image.open(p) for p in sys.argv[1:4])
assert picture.mode == 'RGB' and picture.size == source.size, (picture.mode, picture.size)
assert mask.mode == 'L' and mask.size == source.size, (mask.mode, mask.size)
alpha = source.convert('RGBA').getchannel('A')
worst = max(abs(m - (255 - a)) for m, a in zip(mask.getdata(), alpha.getdata()))
assert worst <= 24, worst
print('ok')
)",
                     {pictureFile, maskFile, path("rgba.png")}),
              "ok");
}

} // namespace
