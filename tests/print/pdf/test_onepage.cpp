// The one-page file as the PDF print output writes it (an ICC colour space, a mask image, an image
// with that mask, one page drawing it over the whole A4 page), byte for byte where the layout is
// fixed, and as qpdf and poppler read it.
#include "pdftesting.h"

#include "tests/foundation/python.h"
#include "print/pdf/content.h"
#include "print/pdf/document.h"

#include <QJsonArray>
#include <QRegularExpression>

using namespace pdftest;

namespace {

constexpr double kA4Width = 595.2756;
constexpr double kA4Height = 841.8898;
constexpr int kImageSize = 16;
// How far two JPEG decoders (poppler's and PIL's libjpeg) may differ on one sample.
constexpr int kJpegTolerance = 3;
constexpr int kComparedPerHalf = 72;

class PdfOnePage : public PdfTest {
protected:
    void SetUp() override
    {
        PdfTest::SetUp();
        m_profile = SrgbProfile();
        const QString mask = jpeg(QStringLiteral("mask.jpg"), QStringLiteral("L"), kImageSize, kImageSize);
        const QString image = jpeg(QStringLiteral("image.jpg"), QStringLiteral("blocks"), kImageSize, kImageSize);
        m_imageBytes = ReadFile(image);
        m_maskBytes = ReadFile(mask);
        m_pdf = path(QStringLiteral("one.pdf"));
        pdf::Document document(m_pdf.toStdString(), 1.5);
        const pdf::ObjectRef space = document.AddColorProfile(m_profile.data(), m_profile.size());
        const pdf::ImageRef maskRef = document.AddMaskImage(mask.toStdString(), false);
        const pdf::ImageRef imageRef = document.AddImage(image.toStdString(), false, space, maskRef.object);
        pdf::Page page(kA4Width, kA4Height);
        page.DrawXObject(imageRef.object, 0, 0, kA4Width, kA4Height, 0);
        document.AddPage(page, 1);
        ASSERT_TRUE(document.Finish());
        m_file = ReadFile(m_pdf);
    }

    std::vector<uint8_t> m_profile;
    QByteArray m_imageBytes;
    QByteArray m_maskBytes;
    QString m_pdf;
    QByteArray m_file;
};

QByteArray lines(const std::vector<const char *> &texts)
{
    QByteArray joined;
    for (const char *text : texts)
        joined += QByteArray(text) + "\r\n";
    return joined;
}

TEST_F(PdfOnePage, StartsWithTheNineteenByteHeader)
{
    EXPECT_EQ(m_file.left(19), QByteArray("%PDF-1.5\r\n%\x7F\x80\x81\x82\r\n\r\n"));
    EXPECT_TRUE(m_file.mid(19).startsWith("1 0 obj\r\n[ /ICCBased 2 0 R ]\r\nendobj\r\n\r\n"));
}

TEST_F(PdfOnePage, PageObjectNineIsAsTheTableGivesIt)
{
    EXPECT_EQ(ObjectText(m_file, 9),
              lines({"9 0 obj", "<<", "\t/Type /Page", "\t/Parent 7 0 R", "\t/MediaBox [ 0.0 0.0 595.3 841.9 ]",
                     "\t/Resources <<", "\t\t/ProcSet [ /PDF /Text /ImageB /ImageC /ImageI ]", "\t\t/XObject <<",
                     "\t\t\t/Img1 5 0 R", "\t\t>>", "\t>>", "\t/Contents 8 0 R", ">>", "endobj", ""}));
}

TEST_F(PdfOnePage, ImageObjectFiveCarriesTheJpegBytesAndObjectSixTheirCount)
{
    const QByteArray expected =
        lines({"5 0 obj", "<<", "\t/Type /XObject", "\t/Subtype /Image", "\t/Width 16", "\t/Height 16",
               "\t/BitsPerComponent 8", "\t/Interpolate true", "\t/ColorSpace 1 0 R", "\t/SMask 3 0 R",
               "\t/Filter /DCTDecode", "\t/Length 6 0 R", ">>", "stream"}) +
        m_imageBytes + "\r\n" + lines({"endstream", "endobj", ""}) +
        lines({"6 0 obj", QByteArray::number(m_imageBytes.size()).constData(), "endobj", ""});
    const int start = m_file.indexOf("\r\n5 0 obj\r\n") + 2;
    EXPECT_EQ(m_file.mid(start, expected.size()), expected);
}

TEST_F(PdfOnePage, ProfileStreamHoldsTheProfileUnchanged)
{
    const QByteArray profile(reinterpret_cast<const char *>(m_profile.data()), int(m_profile.size()));
    const QByteArray expected = lines({"2 0 obj", "<<", "\t/N 3", "\t/Alternate /DeviceRGB"}) + "\t/Length " +
                                QByteArray::number(profile.size()) + "\r\n" + lines({">>", "stream"}) + profile +
                                "\r\n" + lines({"endstream", "endobj", ""});
    EXPECT_EQ(ObjectText(m_file, 2), expected);
}

TEST_F(PdfOnePage, EndsWithTheTableTrailerAndTheOffsetOfXref)
{
    const int xref = m_file.lastIndexOf("\r\nxref\r\n") + 2;
    QByteArray expected = "endobj\r\n\r\n\r\nxref\r\n0 11\r\n0000000000 65535 f\r\n";
    for (int number = 1; number <= 10; ++number) {
        const int offset = m_file.indexOf("\n" + QByteArray::number(number) + " 0 obj\r\n") + 1;
        expected += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n\r\n";
    }
    EXPECT_EQ(m_file.indexOf("1 0 obj\r\n"), 19);
    const QByteArray tail = m_file.mid(xref - 12);
    const QRegularExpression shape(QStringLiteral("^trailer\r\n<<\r\n\t/Size 11\r\n\t/Root 10 0 R\r\n"
                                                  "\t/ID \\[ <([0-9a-f]{32})> <\\1> \\]\r\n>>\r\nstartxref\r\n"
                                                  "(\\d+)\r\n%%EOF$"));
    ASSERT_TRUE(tail.startsWith(expected)) << tail.left(expected.size()).toStdString();
    const QRegularExpressionMatch match = shape.match(QString::fromLatin1(tail.mid(expected.size())));
    ASSERT_TRUE(match.hasMatch()) << tail.mid(expected.size()).toStdString();
    EXPECT_EQ(match.captured(2).toInt(), xref);
    EXPECT_EQ(m_file.mid(xref, 4), QByteArray("xref"));
}

TEST_F(PdfOnePage, ObjectsComeInTheOrderOfWriting)
{
    int previous = 0;
    for (const int number : {1, 2, 3, 4, 5, 6, 8, 9, 7, 10}) {
        const int at = m_file.indexOf("\n" + QByteArray::number(number) + " 0 obj\r\n");
        EXPECT_GT(at, previous) << number;
        previous = at;
    }
    const QByteArray content = ObjectText(m_file, 8);
    EXPECT_TRUE(content.contains("/Filter /FlateDecode")) << content.toStdString();
}

} // namespace

namespace {

TEST_F(PdfOnePage, QpdfReadsThePageTreeTheMaskAndTheColourSpace)
{
    expectQpdfClean(m_pdf);
    const QJsonObject objects = QpdfObjects(m_pdf);
    const auto value = [&](int number) {
        return objects.value(QStringLiteral("obj:%1 0 R").arg(number)).toObject().value(QStringLiteral("value"));
    };
    const QJsonObject tree = value(7).toObject();
    EXPECT_EQ(tree.value(QStringLiteral("/Kids")).toArray(), QJsonArray{QStringLiteral("9 0 R")});
    EXPECT_EQ(tree.value(QStringLiteral("/Count")).toInt(), 1);
    EXPECT_EQ(value(1).toArray(), (QJsonArray{QStringLiteral("/ICCBased"), QStringLiteral("2 0 R")}));
    const QJsonObject image = objects.value(QStringLiteral("obj:5 0 R"))
                                  .toObject()
                                  .value(QStringLiteral("stream"))
                                  .toObject()
                                  .value(QStringLiteral("dict"))
                                  .toObject();
    EXPECT_EQ(image.value(QStringLiteral("/SMask")).toString(), QStringLiteral("3 0 R"));
    EXPECT_EQ(image.value(QStringLiteral("/ColorSpace")).toString(), QStringLiteral("1 0 R"));
    EXPECT_EQ(value(10).toObject().value(QStringLiteral("/Pages")).toString(), QStringLiteral("7 0 R"));
}

TEST_F(PdfOnePage, PopplerListsTheImageAndItsMaskAndTheA4Size)
{
    const ToolRun images = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), m_pdf});
    ASSERT_EQ(images.exitCode, 0) << images.errors.toStdString();
    EXPECT_TRUE(images.errors.isEmpty()) << images.errors.toStdString();
    const QRegularExpression image(QStringLiteral(R"(\n\s+1\s+0\s+image\s+16\s+16\s+icc\s+3\s+8\s+jpeg\s)"));
    const QRegularExpression mask(QStringLiteral(R"(\n\s+1\s+1\s+smask\s+16\s+16\s+gray\s+1\s+8\s+jpeg\s)"));
    EXPECT_TRUE(image.match(QString::fromLatin1(images.out)).hasMatch()) << images.out.toStdString();
    EXPECT_TRUE(mask.match(QString::fromLatin1(images.out)).hasMatch()) << images.out.toStdString();
    const ToolRun info = RunTool(QStringLiteral("pdfinfo"), {m_pdf});
    EXPECT_TRUE(info.out.contains("Page size:       595.3 x 841.9 pts")) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains("PDF version:     1.5")) << info.out.toStdString();
}

// A page of 16 by 16 points at 72 dpi puts one image pixel on one rendered pixel: where the mask
// JPEG is 0 the page shows the image as PIL decodes it, where it is 255 the page stays white. The
// image is interpolated, so the pixels beside a change of colour or mask are left out.
TEST_F(PdfOnePage, PopplerShowsTheImageWhereTheMaskIsZeroAndWhiteWhereItIsFull)
{
    const QString small = path(QStringLiteral("small.pdf"));
    {
        pdf::Document document(small.toStdString(), 1.5);
        const pdf::ObjectRef space = document.AddColorProfile(m_profile.data(), m_profile.size());
        const pdf::ImageRef mask = document.AddMaskImage(path(QStringLiteral("mask.jpg")).toStdString(), false);
        const pdf::ImageRef image =
            document.AddImage(path(QStringLiteral("image.jpg")).toStdString(), false, space, mask.object);
        pdf::Page page(kImageSize, kImageSize);
        page.DrawXObject(image.object, 0, 0, kImageSize, kImageSize, 0);
        document.AddPage(page, 1);
        ASSERT_TRUE(document.Finish());
    }
    const ToolRun render = RunTool(QStringLiteral("pdftoppm"),
                                   {QStringLiteral("-r"), QStringLiteral("72"), small, path(QStringLiteral("page"))});
    ASSERT_EQ(render.exitCode, 0) << render.errors.toStdString();
    const QByteArray report = RunPython(QStringLiteral(R"(
import sys, glob
from PIL import Image
folder = sys.stdin.read()
page = Image.open(glob.glob(folder + '/page*.ppm')[0]).convert('RGB')
image = Image.open(folder + '/image.jpg').convert('RGB')
mask = Image.open(folder + '/mask.jpg').convert('L')
assert page.size == image.size == mask.size, (page.size, image.size)
shown = white = shownCount = whiteCount = 0
inner = [i for i in range(16) if i % 8 not in (0, 7)]
for y in inner:
    for x in inner:
        p = page.getpixel((x, y))
        if mask.getpixel((x, y)) == 0:
            shown = max(shown, max(abs(a - b) for a, b in zip(p, image.getpixel((x, y)))))
            shownCount += 1
        elif mask.getpixel((x, y)) == 255:
            white = max(white, max(255 - c for c in p))
            whiteCount += 1
print(shown, white, shownCount, whiteCount)
)"),
                                        m_pdf.left(m_pdf.lastIndexOf('/')).toUtf8());
    const QList<QByteArray> differences = report.trimmed().split(' ');
    ASSERT_EQ(differences.size(), 4) << report.toStdString();
    // Six of every eight rows and columns of each half: the mask JPEG keeps its flat blocks exactly.
    EXPECT_EQ(differences[2].toInt(), kComparedPerHalf);
    EXPECT_EQ(differences[3].toInt(), kComparedPerHalf);
    EXPECT_LE(differences[0].toInt(), kJpegTolerance) << "largest difference from the image";
    EXPECT_LE(differences[1].toInt(), kJpegTolerance) << "largest difference from white";
}

} // namespace
