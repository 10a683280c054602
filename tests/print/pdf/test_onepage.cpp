// The one-page file as the PDF print output writes it (an ICC colour space, a mask image, an image
// with that mask, one page drawing it over the whole A4 page), byte for byte where the layout is
// fixed, and as qpdf and poppler read it.
#include "pdftesting.h"

#include "print/pdf/content.h"
#include "print/pdf/document.h"

#include <QRegularExpression>

using namespace pdftest;

namespace {

constexpr double kA4Width = 595.2756;
constexpr double kA4Height = 841.8898;
constexpr int kImageSize = 16;

class OnePage : public PdfTest {
protected:
    void SetUp() override
    {
        PdfTest::SetUp();
        m_profile = SrgbProfile();
        const QString mask = jpeg(QStringLiteral("mask.jpg"), QStringLiteral("L"), kImageSize, kImageSize);
        const QString image = jpeg(QStringLiteral("image.jpg"), QStringLiteral("RGB"), kImageSize, kImageSize);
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

TEST_F(OnePage, StartsWithTheNineteenByteHeader)
{
    EXPECT_EQ(m_file.left(19), QByteArray("%PDF-1.5\r\n%\x7F\x80\x81\x82\r\n\r\n"));
    EXPECT_TRUE(m_file.mid(19).startsWith("1 0 obj\r\n[ /ICCBased 2 0 R ]\r\nendobj\r\n\r\n"));
}

TEST_F(OnePage, PageObjectNineIsAsTheTableGivesIt)
{
    EXPECT_EQ(ObjectText(m_file, 9),
              lines({"9 0 obj", "<<", "\t/Type /Page", "\t/Parent 7 0 R", "\t/MediaBox [ 0.0 0.0 595.3 841.9 ]",
                     "\t/Resources <<", "\t\t/ProcSet [ /PDF /Text /ImageB /ImageC /ImageI ]", "\t\t/XObject <<",
                     "\t\t\t/Img1 5 0 R", "\t\t>>", "\t>>", "\t/Contents 8 0 R", ">>", "endobj", ""}));
}

TEST_F(OnePage, ImageObjectFiveCarriesTheJpegBytesAndObjectSixTheirCount)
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

TEST_F(OnePage, ProfileStreamHoldsTheProfileUnchanged)
{
    const QByteArray profile(reinterpret_cast<const char *>(m_profile.data()), int(m_profile.size()));
    const QByteArray expected = lines({"2 0 obj", "<<", "\t/N 3", "\t/Alternate /DeviceRGB"}) + "\t/Length " +
                                QByteArray::number(profile.size()) + "\r\n" + lines({">>", "stream"}) + profile +
                                "\r\n" + lines({"endstream", "endobj", ""});
    EXPECT_EQ(ObjectText(m_file, 2), expected);
}

TEST_F(OnePage, EndsWithTheTableTrailerAndTheOffsetOfXref)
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

TEST_F(OnePage, ObjectsComeInTheOrderOfWriting)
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
