// A page picture with a mask written by the image component as the PDF print output writes it (the
// mask given out, prepared and saved as a grey JPEG; the picture saved as a colour JPEG with that mask
// as its soft mask), then checked by qpdf and drawn by poppler: the picture shows where it is opaque
// and the page stays white where it is transparent, so the mask's polarity survives the whole way.
#include "pdftesting.h"

#include "tests/foundation/python.h"
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/bitmapmask.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"
#include "print/pdf/content.h"
#include "print/pdf/document.h"

using namespace pdftest;

namespace {

constexpr int kSize = 16;
constexpr LONG kPdfQuality = 2;
// How far poppler's decoding of the JPEGs may stray from the source pixels at quality 90.
constexpr int kTolerance = 6;
constexpr int kComparedPerKind = 72;

ComPtr<IBitmap> newPicture()
{
    ComPtr<IBitmap> picture;
    EXPECT_EQ(CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_INPROC_SERVER, IBitmap::iid(),
                               reinterpret_cast<void **>(picture.put())),
              S_OK);
    return picture;
}

std::u16string wide(const QString &text)
{
    return text.toStdU16String();
}

TEST_F(PdfTest, AComponentPictureWithAMaskShowsThroughItsSoftMask)
{
    RegisterImagingClasses();
    // 8 by 8 blocks of flat colour; the blocks on one diagonal opaque, the others transparent.
    const QString source = path(QStringLiteral("source.png"));
    RunPython(QStringLiteral(R"(
import sys
from PIL import Image
image = Image.new('RGBA', (16, 16))
image.putdata([(40 + 100 * (x // 8), 60 + 120 * (y // 8), 200 - 80 * (x // 8), 255 if x // 8 == y // 8 else 0)
               for y in range(16) for x in range(16)])
image.save(sys.stdin.read())
)"),
              source.toUtf8());
    const ComPtr<IBitmap> picture = newPicture();
    ASSERT_EQ(picture->LoadFile(wide(source).c_str(), 24), S_OK);

    ComPtr<IBitmapMask> masked;
    ASSERT_EQ(picture.query(masked), S_OK);
    ComPtr<IBitmap> mask;
    ASSERT_EQ(masked->GetMask(mask.put()), S_OK);
    ASSERT_TRUE(mask);
    const ComPtr<IBitmap> prepared = newPicture();
    ASSERT_EQ(prepared->CopyFrom(mask.get()), S_OK);
    ASSERT_EQ(prepared->PrepareMask(), S_OK);
    const QString maskFile = path(QStringLiteral("mask.jpg")), imageFile = path(QStringLiteral("image.jpg"));
    ASSERT_EQ(prepared->SaveFile(wide(maskFile).c_str(), BITMAP_FILE_JPEG, 0, kPdfQuality), S_OK);
    ASSERT_EQ(picture->SaveFile(wide(imageFile).c_str(), BITMAP_FILE_JPEG, 24, kPdfQuality), S_OK);

    const QString pdfFile = path(QStringLiteral("page.pdf"));
    {
        pdf::Document document(pdfFile.toStdString(), 1.5);
        const pdf::ImageRef maskRef = document.AddMaskImage(maskFile.toStdString(), false);
        ASSERT_NE(maskRef.object, 0);
        const pdf::ImageRef imageRef = document.AddImage(imageFile.toStdString(), false, 0, maskRef.object);
        ASSERT_NE(imageRef.object, 0);
        pdf::Page page(kSize, kSize);
        page.DrawXObject(imageRef.object, 0, 0, kSize, kSize, 0);
        document.AddPage(page, 1);
        ASSERT_TRUE(document.Finish());
    }
    expectQpdfClean(pdfFile);
    const ToolRun render = RunTool(QStringLiteral("pdftoppm"),
                                   {QStringLiteral("-r"), QStringLiteral("72"), pdfFile, path(QStringLiteral("page"))});
    ASSERT_EQ(render.exitCode, 0) << render.errors.toStdString();

    // Inner pixels of each block only: the image is interpolated across a block's edge.
    const QByteArray report = RunPython(QStringLiteral(R"(
import sys, glob
from PIL import Image
folder = sys.stdin.read()
page = Image.open(glob.glob(folder + '/page*.ppm')[0]).convert('RGB')
source = Image.open(folder + '/source.png')
assert page.size == source.size, page.size
shown = white = shownCount = whiteCount = 0
inner = [i for i in range(16) if i % 8 not in (0, 7)]
for y in inner:
    for x in inner:
        p, s = page.getpixel((x, y)), source.getpixel((x, y))
        if s[3] == 255:
            shown = max(shown, max(abs(a - b) for a, b in zip(p, s[:3])))
            shownCount += 1
        else:
            white = max(white, max(255 - c for c in p))
            whiteCount += 1
print(shown, white, shownCount, whiteCount)
)"),
                                        pdfFile.left(pdfFile.lastIndexOf('/')).toUtf8());
    const QList<QByteArray> found = report.trimmed().split(' ');
    ASSERT_EQ(found.size(), 4) << report.toStdString();
    EXPECT_EQ(found[2].toInt(), kComparedPerKind);
    EXPECT_EQ(found[3].toInt(), kComparedPerKind);
    EXPECT_LE(found[0].toInt(), kTolerance) << "largest difference from the picture where it is opaque";
    EXPECT_LE(found[1].toInt(), kTolerance) << "largest difference from white where it is transparent";
}

} // namespace
