// Images, colour profiles, forms and soft-mask states as the document writes them.
#include "pdftesting.h"

#include "print/pdf/content.h"
#include "print/pdf/document.h"
#include "print/pdf/form.h"

#include <QDir>

using namespace pdftest;

namespace {

// The tests in this fixture write the same out.pdf, each in a folder of its own; the loops over
// cases replace it with each new document.
class PdfGraphics : public PdfTest {
protected:
    QString pdfPath() const { return path(QStringLiteral("out.pdf")); }
    std::string target() const { return pdfPath().toStdString(); }
};

// The keys of the dictionary that opens an object's text, in the order written.
QList<QByteArray> keysOf(const QByteArray &objectText)
{
    QList<QByteArray> keys;
    for (const QByteArray &line : objectText.split('\n')) {
        // Exactly one tab before the slash marks a key of the outer dictionary; nested ones are
        // indented further. In "\t/Length 3" the blank is at index 8, so 6 characters are taken
        // from index 2: "Length".
        if (line.startsWith("\t/"))
            keys.append(line.mid(2, line.indexOf(' ') - 2));
        // The outer dictionary closes at the start of a line, nested ones after a tab. Stopping
        // here also keeps stream bytes from being read as keys.
        if (line.startsWith(">>"))
            break;
    }
    return keys;
}

TEST_F(PdfGraphics, AnImageDictionaryFollowsItsDepthColourSpaceAndMask)
{
    const std::string grey = jpeg(QStringLiteral("grey.jpg"), QStringLiteral("ramp"), 8, 8).toStdString();
    const std::string colour = jpeg(QStringLiteral("colour.jpg"), QStringLiteral("RGB"), 12, 10).toStdString();
    // The keys that the images have in common, in the order written; the rest of each case follows
    // after ColorSpace.
    const QList<QByteArray> start{"Type",        "Subtype",   "Width", "Height", "BitsPerComponent",
                                  "Interpolate", "ColorSpace"};
    const struct {
        const char *what;
        const std::string &file;
        bool withSpace, withMask;
        QList<QByteArray> rest;
        QByteArray colourSpace;
    } cases[] = {
        {"grey alone", grey, false, false, {"S", "Decode", "Filter", "Length"}, "/DeviceGray"},
        {"colour alone", colour, false, false, {"Filter", "Length"}, "/DeviceRGB"},
        {"grey with a colour space", grey, true, false, {"S", "Decode", "Filter", "Length"}, "1 0 R"},
        {"colour with a mask", colour, true, true, {"SMask", "Filter", "Length"}, "1 0 R"},
        {"grey with a mask", grey, false, true, {"S", "Decode", "SMask", "Filter", "Length"}, "/DeviceGray"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> profile = SrgbProfile();
        {
            pdf::Document document(target(), 1.5);
            // The profile and the mask are added in each case, used or not, so the numbers stay
            // the same: profile 1 and 2, mask 3 with its length 4, image 5.
            const pdf::ObjectRef space = document.AddColorProfile(profile.data(), profile.size());
            const pdf::ImageRef mask = document.AddMaskImage(grey, false);
            ASSERT_EQ(mask.object, 3u);
            const pdf::ImageRef image =
                document.AddImage(c.file, false, c.withSpace ? space : 0, c.withMask ? mask.object : 0);
            ASSERT_EQ(image.object, 5u);
            EXPECT_EQ(image.width, c.file == grey ? 8 : 12);
            EXPECT_EQ(image.height, c.file == grey ? 8 : 10);
        }
        const QByteArray text = ObjectText(ReadFile(pdfPath()), 5);
        EXPECT_EQ(keysOf(text), start + c.rest) << text.left(400).toStdString();
        EXPECT_TRUE(text.contains("\t/ColorSpace " + c.colourSpace + "\r\n"));
        // The alpha entry and the inverted Decode come with a grey JPEG, whether it is added as a
        // mask or as a plain image. Decode [ 1 0 ] turns sample 0 into full value and 255 into
        // none.
        EXPECT_EQ(text.contains("\t/S /Alpha\r\n\t/Decode [ 1 0 ]\r\n"), c.file == grey);
        EXPECT_EQ(text.contains("\t/SMask 3 0 R\r\n"), c.withMask);
        expectQpdfClean(pdfPath());
    }
}

// The bytes of a JPEG file in memory go in unchanged, with their length given directly, as the
// file's would; bytes that are no embeddable JPEG take no number.
TEST_F(PdfGraphics, JpegBytesInMemoryGoInUnchanged)
{
    const QByteArray bytes = ReadFile(jpeg(QStringLiteral("colour.jpg"), QStringLiteral("RGB"), 12, 10));
    // Keeps the three bytes with which a JPEG starts, so a look at the signature alone would
    // accept it; the frame header with the size is missing.
    const QByteArray damaged = bytes.left(3) + QByteArray(40, 'x');
    {
        pdf::Document document(target(), 1.5);
        EXPECT_EQ(document.AddImage(damaged.constData(), size_t(damaged.size()), 0, 0).object, 0u);
        const pdf::ImageRef image = document.AddImage(bytes.constData(), size_t(bytes.size()), 0, 0);
        // Still the first number, although the damaged bytes were offered before.
        EXPECT_EQ(image.object, 1u);
        EXPECT_EQ(image.width, 12);
        EXPECT_EQ(image.height, 10);
    }
    const QByteArray file = ReadFile(pdfPath());
    const QByteArray text = ObjectText(file, 1);
    // The length of bytes in memory stands in the dictionary itself, while a JPEG copied from a
    // file gets a length object of its own.
    EXPECT_TRUE(text.contains("\t/Length " + QByteArray::number(bytes.size()) + "\r\n"))
        << text.left(400).toStdString();
    EXPECT_TRUE(text.contains("stream\r\n" + bytes + "\r\nendstream"));
    expectQpdfClean(pdfPath());
}

TEST_F(PdfGraphics, AnExternalImageNamesItsFileWithSlashesAndHasNoData)
{
    const QByteArray jpegBytes = ReadFile(jpeg(QStringLiteral("source.jpg"), QStringLiteral("RGB"), 8, 8));
    // Backslashes and parentheses are ordinary characters of Linux file names.
    const struct {
        const char *what;
        QString name;
        QByteArray written; // between the parentheses of the Filespec dictionary
        QString read;       // as qpdf reads the string back
    } cases[] = {
        {"plain", QStringLiteral("a.jpg"), "a.jpg", QStringLiteral("a.jpg")},
        {"single backslashes", QStringLiteral("x\\y\\a.jpg"), "x/y/a.jpg", QStringLiteral("x/y/a.jpg")},
        {"a pair of backslashes is one slash", QStringLiteral("x\\\\a.jpg"), "x/a.jpg", QStringLiteral("x/a.jpg")},
        {"three backslashes", QStringLiteral("x\\\\\\a.jpg"), "x//a.jpg", QStringLiteral("x//a.jpg")},
        {"a leading pair", QStringLiteral("\\\\server\\share.jpg"), "/server/share.jpg",
         QStringLiteral("/server/share.jpg")},
        {"parentheses", QStringLiteral("a (1).jpg"), "a \\(1\\).jpg", QStringLiteral("a (1).jpg")},
        {"an unbalanced parenthesis", QStringLiteral("a).jpg"), "a\\).jpg", QStringLiteral("a).jpg")},
    };
    const QString before = QDir::currentPath();
    // The name goes into the PDF as it was given, so the cases need short relative names, and
    // those are only found from within the test folder.
    ASSERT_TRUE(QDir::setCurrent(path(QString())));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile file(c.name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(jpegBytes);
        file.close();
        {
            pdf::Document document(target(), 1.5);
            const pdf::ImageRef image = document.AddImage(c.name.toStdString(), true, 0, 0);
            EXPECT_EQ(image.object, 1u);
            // The image took one number only: with no data its Length is a direct 0 and needs no
            // object.
            EXPECT_EQ(document.AllocateObject(), 2u);
            document.AddObject(pdf::Object::Integer(0));
        }
        const QByteArray text = ObjectText(ReadFile(pdfPath()), 1);
        // The file is named by F and its compression by FFilter, since Filter would describe the
        // stream's own data, which is empty. Parentheses are written with a backslash, balanced or
        // not.
        EXPECT_TRUE(text.endsWith("\t/FFilter /DCTDecode\r\n\t/F <<\r\n\t\t/Type /Filespec\r\n\t\t/F (" + c.written +
                                  ")\r\n\t>>\r\n\t/Length 0\r\n>>\r\nstream\r\nendstream\r\nendobj\r\n\r\n"))
            << text.toStdString();
        expectQpdfClean(pdfPath());
        const QJsonObject filespec = QpdfObjects(pdfPath())
                                         .value(QStringLiteral("obj:1 0 R"))
                                         .toObject()
                                         .value(QStringLiteral("stream"))
                                         .toObject()
                                         .value(QStringLiteral("dict"))
                                         .toObject()
                                         .value(QStringLiteral("/F"))
                                         .toObject();
        // qpdf undoes the escapes, so this compares the name a reader gets and not the bytes in
        // the file.
        EXPECT_EQ(filespec.value(QStringLiteral("/F")).toString(), QStringLiteral("u:") + c.read);
        QFile::remove(c.name);
    }
    // The working directory belongs to the whole process, so later tests would otherwise run in a
    // folder that is gone.
    QDir::setCurrent(before);
}

TEST_F(PdfGraphics, AFileThatIsNoEmbeddableJpegTakesNoNumber)
{
    QFile png(path(QStringLiteral("picture.png")));
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    png.write("\x89PNG\r\n\x1A\n");
    png.close();
    // The frame header of a 12-bit colour JPEG, as far as a header reader goes.
    QFile deep(path(QStringLiteral("twelve-bit.jpg")));
    ASSERT_TRUE(deep.open(QIODevice::WriteOnly));
    // The length is given because the data contains zero bytes; without it the array would end at
    // the first of them.
    deep.write(QByteArray("\xFF\xD8\xFF\xC1\x00\x11\x0C\x00\x08\x00\x08\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00", 21));
    deep.close();
    const struct {
        const char *what;
        QString file;
    } cases[] = {
        {"missing", path(QStringLiteral("missing.jpg"))},
        {"not a JPEG", png.fileName()},
        {"CMYK", jpeg(QStringLiteral("cmyk.jpg"), QStringLiteral("CMYK"), 8, 8)},
        {"12-bit samples", deep.fileName()},
    };
    pdf::Document document(target(), 1.5);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // An external image is only named in the PDF, but its file is still read for the size and
        // format, so both ways refuse the same files.
        for (const bool external : {false, true}) {
            const pdf::ImageRef image = document.AddImage(c.file.toStdString(), external, 0, 0);
            EXPECT_EQ(image.object, 0u);
            EXPECT_EQ(image.width, 0);
            EXPECT_EQ(image.height, 0);
        }
    }
    // Eight refused images have used up no number.
    EXPECT_EQ(document.AllocateObject(), 1u);
    // A refused image is not a write error, so the document stays usable and finishes well.
    EXPECT_TRUE(document.Finish());
    expectQpdfClean(pdfPath());
}

TEST_F(PdfGraphics, AColourProfileIsAnIccBasedArrayAndItsBytesUnchanged)
{
    // No real profile: the writer has to pass the bytes on without reading them. As 7 is odd, i *
    // 7 runs through all 256 byte values before it repeats, line ends and zeros included.
    QByteArray profile(3144, '\0');
    for (int i = 0; i < profile.size(); ++i)
        profile[i] = char(i * 7);
    {
        pdf::Document document(target(), 1.5);
        // The number returned is that of the array, which is what an image takes as its colour
        // space; the stream with the bytes is 2.
        EXPECT_EQ(document.AddColorProfile(profile.constData(), size_t(profile.size())), 1u);
        // The profile's length is written directly, so no third object is needed.
        EXPECT_EQ(document.AllocateObject(), 3u);
        document.AddObject(pdf::Object::Integer(0));
    }
    const QByteArray file = ReadFile(pdfPath());
    EXPECT_EQ(ObjectText(file, 1), QByteArray("1 0 obj\r\n[ /ICCBased 2 0 R ]\r\nendobj\r\n\r\n"));
    EXPECT_EQ(ObjectText(file, 2), "2 0 obj\r\n<<\r\n\t/N 3\r\n\t/Alternate /DeviceRGB\r\n\t/Length 3144\r\n>>\r\n"
                                   "stream\r\n" +
                                       profile + "\r\nendstream\r\nendobj\r\n\r\n");
    expectQpdfClean(pdfPath());
}

TEST_F(PdfGraphics, AFormKeepsItsLengthBeforeTheFilterAndWritesAMatrixOnlyWhenNotIdentity)
{
    const std::string image = jpeg(QStringLiteral("a.jpg"), QStringLiteral("RGB"), 8, 8).toStdString();
    {
        pdf::Document document(target(), 1.5);
        const pdf::ImageRef ref = document.AddImage(image, false, 0, 0);
        // A Box lists left, right, bottom, top, while BBox is written as left, bottom, right, top:
        // {0, 10, 0, 20} becomes [ 0.0 0.0 10.0 20.0 ].
        pdf::Form plain(10, 10, pdf::Box{0, 10, 0, 20});
        plain.DrawXObject(ref.object, 0, 0, 10, 20, 0);
        EXPECT_EQ(document.AddForm(plain), 3u);
        // The values are chosen for the rounding to one decimal: -1.25 is an exact tie and goes to
        // the even -1.2, 5.55 is stored slightly below its value and gives 5.5, and 0.04 gives
        // 0.0.
        pdf::Group group(10, 10, pdf::Box{-1.25, 1, 0, 1}, pdf::Matrix{2, 0, 0, 2, 0.04, 5.55});
        EXPECT_EQ(document.AddForm(group), 4u);
    }
    const QByteArray file = ReadFile(pdfPath());
    const QByteArray plain = ObjectText(file, 3);
    EXPECT_EQ(keysOf(plain),
              (QList<QByteArray>{"Type", "Subtype", "FormType", "BBox", "Resources", "Length", "Filter"}));
    EXPECT_TRUE(plain.contains("\t/Subtype /Form\r\n\t/FormType 1\r\n\t/BBox [ 0.0 0.0 10.0 20.0 ]\r\n"));
    EXPECT_TRUE(plain.contains("\t\t/XObject <<\r\n\t\t\t/Img1 1 0 R\r\n\t\t>>\r\n"));
    const QByteArray group = ObjectText(file, 4);
    // Matrix and Group come between BBox and Resources. The plain form above has neither, as its
    // matrix is the identity.
    EXPECT_EQ(keysOf(group), (QList<QByteArray>{"Type", "Subtype", "FormType", "BBox", "Matrix", "Group", "Resources",
                                                "Length", "Filter"}));
    EXPECT_TRUE(group.contains("\t/BBox [ -1.2 0.0 1.0 1.0 ]\r\n\t/Matrix [ 2.0 0.0 0.0 2.0 0.0 5.5 ]\r\n"
                               "\t/Group <<\r\n\t\t/Type /Group\r\n\t>>\r\n"))
        << group.toStdString();
    // Nothing was drawn in the group, so its stream is empty but keeps its Filter, as an empty
    // page's does.
    EXPECT_TRUE(group.contains("\t/Length 0\r\n\t/Filter /FlateDecode\r\n>>\r\nstream\r\nendstream"));
    expectQpdfClean(pdfPath());
}

TEST_F(PdfGraphics, ASoftMaskStateIsWrittenOnceAndSharedByThePagesThatNameIt)
{
    const std::string mask = jpeg(QStringLiteral("mask.jpg"), QStringLiteral("L"), 8, 8).toStdString();
    pdf::ObjectRef first = 0;
    {
        pdf::Document document(target(), 1.5);
        const pdf::ImageRef maskRef = document.AddMaskImage(mask, false);
        first = document.GetSoftMaskState(maskRef.object);
        EXPECT_EQ(first, 4u); // the form takes 3
        // The state is remembered per mask, so asking again gives the same number and writes no
        // second form or state.
        EXPECT_EQ(document.GetSoftMaskState(maskRef.object), first);
        pdf::Page page(10, 10);
        // The key is the number of the mask image, not of the state. When the page is written, the
        // state's number is put in its place, so GS1 points to 4.
        page.SoftMaskNames()[maskRef.object] = "GS1";
        // Font entries are written with the key itself, so F1 points to 1. That object is the mask
        // and no font, which is enough to check how the table is written.
        page.FontNames()[maskRef.object] = "F1";
        document.AddPage(page, 2);
        EXPECT_EQ(document.AllocateObject(), 9u); // tree 5, content 6, pages 7 and 8
    }
    const QByteArray file = ReadFile(pdfPath());
    // Asking twice and using the state on two pages still leaves one form and one state in the
    // file.
    EXPECT_EQ(file.count("/Subtype /Form"), 1);
    EXPECT_EQ(file.count("/Type /ExtGState"), 1);
    // The expected text borrows the stream bytes from the file itself, so only the part up to
    // "stream" is really compared. The 8 is the length of "stream" with its line end. Length 18
    // counts compressed bytes; the content itself has 10.
    EXPECT_EQ(
        ObjectText(file, 3),
        "3 0 obj\r\n<<\r\n\t/Type /XObject\r\n\t/Subtype /Form\r\n\t/FormType 1\r\n\t/BBox [ 0.0 0.0 1.0 1.0 ]\r\n"
        "\t/Group <<\r\n\t\t/Type /Group\r\n\t\t/S /Transparency\r\n\t\t/CS /DeviceRGB\r\n\t>>\r\n"
        "\t/Resources <<\r\n\t\t/ProcSet [ /PDF /Text /ImageB /ImageC /ImageI ]\r\n\t\t/XObject <<\r\n"
        "\t\t\t/Img1 1 0 R\r\n\t\t>>\r\n\t>>\r\n\t/Length 18\r\n\t/Filter /FlateDecode\r\n>>\r\nstream\r\n" +
            QByteArray(ObjectText(file, 3).mid(ObjectText(file, 3).indexOf("stream\r\n") + 8)));
    // The mask takes its values from the brightness of form 3. The black backdrop BC makes places
    // that the form leaves unpainted count as transparent.
    EXPECT_EQ(ObjectText(file, 4),
              QByteArray("4 0 obj\r\n<<\r\n\t/Type /ExtGState\r\n\t/SMask <<\r\n\t\t/Type /Mask\r\n"
                         "\t\t/S /Luminosity\r\n\t\t/G 3 0 R\r\n\t\t/BC [ 0.0 0.0 0.0 ]\r\n\t>>\r\n"
                         ">>\r\nendobj\r\n\r\n"));
    EXPECT_TRUE(ObjectText(file, 7).contains("\t\t/Font <<\r\n\t\t\t/F1 1 0 R\r\n\t\t>>\r\n"
                                             "\t\t/ExtGState <<\r\n\t\t\t/GS1 4 0 R\r\n\t\t>>\r\n"));
    expectQpdfClean(pdfPath());
    // The form's content is the mask drawn over the unit square.
    const ToolRun content = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--show-object=3"),
                                                             QStringLiteral("--filtered-stream-data"), pdfPath()});
    // The mask fills the unit square, which is also the form's BBox, so the draw needs no matrix
    // and no q and Q.
    EXPECT_EQ(content.out, QByteArray("/Img1 Do\r\n"));
}

TEST_F(PdfGraphics, NamesFollowTheDrawingOrderAndTheResourcesTheNumberOrder)
{
    const std::string image = jpeg(QStringLiteral("a.jpg"), QStringLiteral("RGB"), 8, 8).toStdString();
    {
        pdf::Document document(target(), 1.5);
        // Each image takes two numbers, one for itself and one for its length, so low is 1 and
        // high is 3. The tree is then 5, the content 6 and the page 7.
        const pdf::ImageRef low = document.AddImage(image, false, 0, 0);
        const pdf::ImageRef high = document.AddImage(image, false, 0, 0);
        pdf::Page page(100, 100);
        // The image with the higher number is drawn first and becomes Img1, so the order of names
        // and the order of numbers differ.
        page.DrawXObject(high.object, 0, 0, 50, 50, 0);
        page.DrawXObject(low.object, 50, 50, 50, 50, 0.25);
        page.DrawXObject(high.object, 50, 0, 50, 50, 0);
        document.AddPage(page, 1);
    }
    const QByteArray file = ReadFile(pdfPath());
    // The table runs by object number: 1 comes first although it is called Img2.
    EXPECT_TRUE(
        ObjectText(file, 7).contains("\t\t/XObject <<\r\n\t\t\t/Img2 1 0 R\r\n\t\t\t/Img1 3 0 R\r\n\t\t>>\r\n"));
    expectQpdfClean(pdfPath());
    const ToolRun content = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--show-object=6"),
                                                             QStringLiteral("--filtered-stream-data"), pdfPath()});
    // The third draw uses Img1 again. In the second, the scale and move are written before the
    // quarter turn, so the turn happens inside the unit square and is then scaled to 50 by 50 and
    // moved to 50, 50.
    EXPECT_EQ(content.out,
              QByteArray("q\r\n50 0 0 50 0 0 cm\r\n/Img1 Do\r\nQ\r\nq\r\n50 0 0 50 50 50 cm\r\n"
                         "0 1 -1 0 0 0 cm\r\n/Img2 Do\r\nQ\r\nq\r\n50 0 0 50 50 0 cm\r\n/Img1 Do\r\nQ\r\n"));
}

} // namespace
