// The document: numbering, the framing of objects and streams, pages and copies, the end of the
// file, and what Finish and Discard answer and leave behind.
#include "pdftesting.h"
#include "tests/platform/filesizelimit.h"

#include "print/pdf/content.h"
#include "print/pdf/document.h"
#include "print/pdf/streamobject.h"

#include <QDir>
#include <QJsonArray>
#include <QRegularExpression>
#include <clocale>
#include <csignal>
#include <locale>
#include <sys/resource.h>

using namespace pdftest;

namespace {

// Each test gets a fresh folder, so folderNames lists just what that test and its documents put
// there. Hidden files are included so that a leftover with a leading dot would show up as well.
class PdfDocuments : public PdfTest {
protected:
    QString pdfPath() const { return path(QStringLiteral("out.pdf")); }
    std::string target() const { return pdfPath().toStdString(); }
    // The names in the test folder, to see what a document left behind.
    QStringList folderNames() const { return QDir(path(QString())).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
};

TEST_F(PdfDocuments, NumbersAreDenseFromOneAndAnIntegerObjectIsFourLines)
{
    pdf::Document document(target(), 1.5);
    for (pdf::ObjectRef expected = 1; expected <= 9; ++expected)
        EXPECT_EQ(document.AllocateObject(), expected);
    // Numbers may be written in a different order than they were taken: 9 goes first, and 1 to 8
    // are not written by the test at all.
    EXPECT_EQ(document.WriteObject(9, pdf::Object::Integer(4182)), 9u);
    EXPECT_EQ(document.AddObject(pdf::Object::Boolean(true)), 10u);
    // 10 is the highest number taken so far, so 11 is one too high, and 0 is below the first. Both
    // calls throw, and Finish still succeeds afterwards.
    EXPECT_THROW(document.WriteObject(11, pdf::Object()), std::out_of_range);
    EXPECT_THROW(document.WriteObject(0, pdf::Object()), std::out_of_range);
    ASSERT_TRUE(document.Finish());
    const QByteArray file = ReadFile(pdfPath());
    // The header takes 19 bytes, so the first object written starts at offset 19, whatever its
    // number. Its four lines are 9 + 6 + 8 + 2 = 25 bytes with their line ends.
    EXPECT_EQ(file.mid(19, 25), QByteArray("9 0 obj\r\n4182\r\nendobj\r\n\r\n"));
    EXPECT_EQ(ObjectText(file, 10), QByteArray("10 0 obj\r\ntrue\r\nendobj\r\n\r\n"));
    expectQpdfClean(pdfPath());
}

TEST_F(PdfDocuments, StreamsGetTheirLengthDirectOrAsTheObjectRightAfterACopiedFile)
{
    const QString jpegFile = jpeg(QStringLiteral("a.jpg"), QStringLiteral("RGB"), 8, 8);
    const QByteArray jpegBytes = ReadFile(jpegFile);
    const char block[] = "ICC";
    pdf::Document document(target(), 1.5);
    const pdf::ObjectRef memory = document.AllocateObject();
    document.WriteStream(memory, pdf::Dictionary(), pdf::IndirectStreamObject(block, 3));
    const pdf::ObjectRef copied = document.AllocateObject();
    document.WriteStream(copied, pdf::Dictionary("XObject"), pdf::FileStreamObject(jpegFile.toStdString()));
    // The copied file is object 2 and its length object is 3, so the next number is 4. That number
    // is used up here, which is why the compressed stream below becomes object 5.
    EXPECT_EQ(document.AllocateObject(), copied + 2);

    pdf::Dictionary held;
    // A Length the caller has already put in is overwritten where it stands, so it stays ahead of
    // Extra. Filter was not there and is added at the end.
    held["Length"] = pdf::Object::Integer(-1);
    held["Extra"] = pdf::Object::Name("Kept");
    pdf::BufferStreamObject content(true);
    content.Append("0 0 m\r\n");
    const pdf::ObjectRef compressed = document.AllocateObject();
    document.WriteStream(compressed, held, content);
    ASSERT_TRUE(document.Finish());

    const QByteArray file = ReadFile(pdfPath());
    EXPECT_EQ(ObjectText(file, 1), QByteArray("1 0 obj\r\n<<\r\n\t/Length 3\r\n>>\r\nstream\r\nICC\r\n"
                                              "endstream\r\nendobj\r\n\r\n"));
    EXPECT_EQ(ObjectText(file, 2), "2 0 obj\r\n<<\r\n\t/Type /XObject\r\n\t/Length 3 0 R\r\n>>\r\nstream\r\n" +
                                       jpegBytes + "\r\nendstream\r\nendobj\r\n\r\n");
    // The length object follows directly after the stream it measures and holds the plain byte
    // count of the JPEG.
    EXPECT_TRUE(file.contains("endobj\r\n\r\n3 0 obj\r\n" + QByteArray::number(jpegBytes.size()) + "\r\nendobj"));
    const QByteArray heldText = ObjectText(file, 5);
    // DataLength is asked after the write, and it has to equal the Length in the file, which
    // counts the compressed bytes and not the text that was appended.
    EXPECT_TRUE(heldText.startsWith("5 0 obj\r\n<<\r\n\t/Length " +
                                    QByteArray::number(qlonglong(content.DataLength())) +
                                    "\r\n\t/Extra /Kept\r\n\t/Filter /FlateDecode\r\n>>\r\nstream\r\n"))
        << heldText.toStdString();
    expectQpdfClean(pdfPath());
}

TEST_F(PdfDocuments, CopiesArePagesOfTheirOwnSharingOneContentStream)
{
    const QString image = jpeg(QStringLiteral("a.jpg"), QStringLiteral("RGB"), 8, 8);
    {
        // The scope ends the document before qpdf reads the file.
        pdf::Document document(target(), 1.5);
        const pdf::ImageRef ref = document.AddImage(image.toStdString(), false, 0, 0);
        pdf::Page page(200, 100);
        page.DrawXObject(ref.object, 0, 0, 200, 100, 0);
        document.AddPage(page, 3);
        pdf::Page unused(10, 10);
        // Zero copies still write the content stream, which takes number 8, but add no page: the
        // tree's Count stays 3 and no page refers to the stream.
        document.AddPage(unused, 0);
        ASSERT_TRUE(document.Finish());
    }
    expectQpdfClean(pdfPath());
    const QJsonObject objects = QpdfObjects(pdfPath());
    // image 1 and its length 2, tree 3, content 4, pages 5 to 7, unused content 8, catalog 9
    const QJsonObject tree =
        objects.value(QStringLiteral("obj:3 0 R")).toObject().value(QStringLiteral("value")).toObject();
    EXPECT_EQ(tree.value(QStringLiteral("/Count")).toInt(), 3);
    // The kids are the page objects in page order. The tree's number is lower than theirs because
    // it is taken before the pages, which need it as their Parent.
    EXPECT_EQ(tree.value(QStringLiteral("/Kids")).toArray(),
              QJsonArray({QStringLiteral("5 0 R"), QStringLiteral("6 0 R"), QStringLiteral("7 0 R")}));
    for (const int page : {5, 6, 7}) {
        SCOPED_TRACE(page);
        const QJsonObject value =
            objects.value(QStringLiteral("obj:%1 0 R").arg(page)).toObject().value(QStringLiteral("value")).toObject();
        // One stream serves the three copies; only the page objects are repeated.
        EXPECT_EQ(value.value(QStringLiteral("/Contents")).toString(), QStringLiteral("4 0 R"));
        EXPECT_EQ(value.value(QStringLiteral("/Parent")).toString(), QStringLiteral("3 0 R"));
    }
    EXPECT_TRUE(objects.value(QStringLiteral("obj:8 0 R")).toObject().contains(QStringLiteral("stream")));
    const QByteArray info = RunTool(QStringLiteral("pdfinfo"), {pdfPath()}).out;
    EXPECT_TRUE(info.contains("Pages:           3")) << info.toStdString();
}

TEST_F(PdfDocuments, APageThatDrawsNothingHasAnEmptyCompressedStream)
{
    {
        // Finish is not called here: the document completes the file when it goes out of scope, so
        // the closing brace has to come before ReadFile.
        pdf::Document document(target(), 1.5);
        document.AddPage(pdf::Page(595.2756, 841.8898), 1);
    }
    const QByteArray file = ReadFile(pdfPath());
    // With no data, "endstream" follows "stream" directly. Streams with data have a line end
    // before "endstream" that Length does not count. The page tree holds number 1, so the content
    // is 2 and the page is 3.
    EXPECT_EQ(ObjectText(file, 2), QByteArray("2 0 obj\r\n<<\r\n\t/Length 0\r\n\t/Filter /FlateDecode\r\n>>\r\n"
                                              "stream\r\nendstream\r\nendobj\r\n\r\n"));
    // Boxes are written with one decimal, so 595.2756 becomes 595.3 and 841.8898 becomes 841.9,
    // while the matrices of a content keep six significant digits.
    EXPECT_TRUE(ObjectText(file, 3).contains("\t/MediaBox [ 0.0 0.0 595.3 841.9 ]\r\n"));
    expectQpdfClean(pdfPath());
    const QByteArray info = RunTool(QStringLiteral("pdfinfo"), {pdfPath()}).out;
    EXPECT_TRUE(info.contains("Page size:       595.3 x 841.9 pts")) << info.toStdString();
}

TEST_F(PdfDocuments, ADocumentWithoutPagesHasAnEmptyTreeAndACatalog)
{
    pdf::Document document(target(), 1.5);
    ASSERT_TRUE(document.Finish());
    const QByteArray file = ReadFile(pdfPath());
    // The second line is a comment with bytes above 127, by which other programs can tell that the
    // file is binary. The two lines and the empty one make 10 + 7 + 2 = 19 bytes, the offset of
    // object 1 in the table below.
    EXPECT_EQ(file.left(19), QByteArray("%PDF-1.5\r\n%\x7F\x80\x81\x82\r\n\r\n"));
    EXPECT_EQ(ObjectText(file, 1),
              QByteArray("1 0 obj\r\n<<\r\n\t/Type /Pages\r\n\t/Kids [ ]\r\n\t/Count 0\r\n>>\r\nendobj\r\n\r\n"));
    EXPECT_EQ(ObjectText(file, 2),
              QByteArray("2 0 obj\r\n<<\r\n\t/Type /Catalog\r\n\t/Pages 1 0 R\r\n>>\r\nendobj\r\n\r\n"));
    // The table counts the free entry 0 as well, so two objects give "0 3".
    EXPECT_TRUE(file.contains("\r\nxref\r\n0 3\r\n0000000000 65535 f\r\n0000000019 00000 n\r\n"));
    // No line end follows the end marker.
    EXPECT_TRUE(file.endsWith("%%EOF"));
    expectQpdfClean(pdfPath());
}

TEST_F(PdfDocuments, ANumberTakenButNeverWrittenBecomesANullObject)
{
    pdf::Document document(target(), 1.5);
    document.AllocateObject();
    document.AddObject(pdf::Object::Integer(1));
    ASSERT_TRUE(document.Finish());
    const QByteArray file = ReadFile(pdfPath());
    EXPECT_EQ(ObjectText(file, 1), QByteArray("1 0 obj\r\nnull\r\nendobj\r\n\r\n"));
    const int table = file.indexOf("xref\r\n");
    // Skips the "xref" line and the line with the range, then takes the free entry and objects 1
    // to 4: the null, the integer, the page tree and the catalog.
    const QList<QByteArray> entries = file.mid(table).split('\n').mid(2, 5);
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries[0], QByteArray("0000000000 65535 f\r"));
    for (int number = 1; number < 5; ++number) {
        SCOPED_TRACE(number);
        EXPECT_EQ(entries[number].size(), 19); // 20 bytes with the line feed
        EXPECT_TRUE(entries[number].endsWith(" 00000 n\r"));
        // The offset has to point at the first digit of the object's number. The search includes
        // the line feed before it, so that 1 cannot match inside 11, and the +1 steps over that
        // line feed.
        EXPECT_EQ(entries[number].left(10).toLongLong(),
                  file.indexOf("\n" + QByteArray::number(number) + " 0 obj") + 1);
    }
    expectQpdfClean(pdfPath());
}

TEST_F(PdfDocuments, NullValuesAndParenthesesInStringsReadBackAsWritten)
{
    {
        pdf::Document document(target(), 1.5);
        pdf::Dictionary values;
        values["Path"] = pdf::Object::String("C:\\a (1)\\b).jpg");
        // Naming a key is enough to create it, with a default value that is written as null. The
        // keys keep the order in which they were added, so After comes last.
        values["Missing"];
        values["After"] = pdf::Object::Integer(7);
        document.AddObject(values);
    }
    EXPECT_TRUE(ObjectText(ReadFile(pdfPath()), 1).contains("\t/Missing null\r\n\t/After 7\r\n"));
    expectQpdfClean(pdfPath());
    const QJsonObject value =
        QpdfObjects(pdfPath()).value(QStringLiteral("obj:1 0 R")).toObject().value(QStringLiteral("value")).toObject();
    // qpdf's JSON puts "u:" in front of text strings. The lone closing parenthesis and the
    // backslashes must be escaped in the file, or the string would end early or lose characters.
    EXPECT_EQ(value.value(QStringLiteral("/Path")).toString(), QStringLiteral("u:C:\\a (1)\\b).jpg"));
    // A null entry is the same as no entry to a reader; written as nothing, it would have taken
    // the next key as its value.
    EXPECT_TRUE(value.value(QStringLiteral("/Missing")).isUndefined());
    EXPECT_EQ(value.value(QStringLiteral("/After")).toInt(), 7);
}

TEST_F(PdfDocuments, AFailedCompressionLeavesThePageContentPlainWithoutFilter)
{
    {
        pdf::Document document(target(), 1.5);
        pdf::Page page(100, 100);
        page.Transform(0, 0, 50, 50, 0);
        // Declared after the document and therefore destroyed before it, so the failure covers
        // AddPage but not the finishing of the file in the document's destructor.
        const FailingCompression failing;
        document.AddPage(page, 1);
    }
    const QByteArray content = ObjectText(ReadFile(pdfPath()), 2);
    // "50 0 0 50 0 0 cm" is 16 characters and its line end 2, which gives Length 18. The empty
    // line comes from the line end before "endstream", which is not counted.
    EXPECT_EQ(content, QByteArray("2 0 obj\r\n<<\r\n\t/Length 18\r\n>>\r\nstream\r\n50 0 0 50 0 0 cm\r\n\r\n"
                                  "endstream\r\nendobj\r\n\r\n"));
    expectQpdfClean(pdfPath());
}

TEST_F(PdfDocuments, TheFileTakesItsNameOnlyWhenFinished)
{
    QFile old(pdfPath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    {
        pdf::Document document(target(), 1.5);
        document.AddPage(pdf::Page(10, 10), 1);
        EXPECT_EQ(ReadFile(pdfPath()), QByteArray("old"));
        // The old target and the working file, which lies in the same folder until the document
        // ends.
        EXPECT_EQ(folderNames().size(), 2);
        EXPECT_TRUE(document.Discard());
        // After Discard there is nothing left to finish. The destructor at the end of this scope
        // must not bring the file back either, as the checks below show.
        EXPECT_FALSE(document.Finish());
    }
    EXPECT_EQ(ReadFile(pdfPath()), QByteArray("old"));
    EXPECT_EQ(folderNames(), QStringList{QStringLiteral("out.pdf")});
    {
        // The second document is not discarded, so leaving the scope finishes it and replaces the
        // old content under the same name.
        pdf::Document document(target(), 1.5);
        document.AddPage(pdf::Page(10, 10), 2);
    }
    EXPECT_EQ(folderNames(), QStringList{QStringLiteral("out.pdf")});
    expectQpdfClean(pdfPath());
    const QByteArray info = RunTool(QStringLiteral("pdfinfo"), {pdfPath()}).out;
    EXPECT_TRUE(info.contains("Pages:           2")) << info.toStdString();
}

TEST_F(PdfDocuments, AFailedWriteMakesFinishAnswerFalseAndLeavesTheTargetAsItWas)
{
    const QString image = jpeg(QStringLiteral("a.jpg"), QStringLiteral("RGB"), 64, 64);
    QFile old(pdfPath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    bool finished = true;
    {
        // Declared before the document, so the limit still holds while the document is destroyed.
        // The JPEG and the old target are made earlier and are not affected by it.
        const FileSizeLimit limit(1000);
        pdf::Document document(target(), 1.5);
        const pdf::ImageRef ref = document.AddImage(image.toStdString(), false, 0, 0);
        // The image gets its number even though the file cannot be completed, so the number is no
        // proof of a good write; the answer of Finish is.
        EXPECT_EQ(ref.object, 1u);
        finished = document.Finish();
    }
    EXPECT_FALSE(finished);
    EXPECT_EQ(ReadFile(pdfPath()), QByteArray("old"));
    // No working file is left beside the target once the document is gone.
    EXPECT_EQ(folderNames(), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("out.pdf")}));
}

// Finishing under names chosen at the end: the first free one is taken and no file is replaced;
// when every name is taken the answer is false with EEXIST, and nothing is left beside.
TEST_F(PdfDocuments, FinishingAsNewTakesTheFirstFreeNameAndReplacesNone)
{
    QFile taken(path(QStringLiteral("a.pdf")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("mine");
    taken.close();
    const std::vector<std::string> names = {path(QStringLiteral("a.pdf")).toStdString(),
                                            path(QStringLiteral("b.pdf")).toStdString()};
    // With two names offered, a.pdf is taken and b.pdf is free, so finishing succeeds at the
    // second question. With one, the second question gets an empty name and finishing fails.
    for (const size_t offered : {size_t(2), size_t(1)}) {
        SCOPED_TRACE(offered);
        size_t next = 0;
        int asked = 0;
        pdf::Document document(target(), 1.5);
        document.AddPage(pdf::Page(10, 10), 1);
        const bool finished = document.FinishAsNew([&] {
            ++asked;
            // An empty name tells the document that there are no more to try.
            return next < offered ? names[next++] : std::string();
        });
        EXPECT_EQ(finished, offered == 2);
        EXPECT_EQ(asked, 2) << "no name is asked for after one is taken";
        EXPECT_EQ(document.Error(), offered == 2 ? 0 : EEXIST);
        EXPECT_EQ(ReadFile(path(QStringLiteral("a.pdf"))), QByteArray("mine"));
        // The document is still alive here, so FinishAsNew itself has to remove the working file,
        // on success and on failure. The path given to the constructor does not appear in the
        // folder either.
        EXPECT_EQ(folderNames(), offered == 2 ? (QStringList{QStringLiteral("a.pdf"), QStringLiteral("b.pdf")})
                                              : QStringList{QStringLiteral("a.pdf")});
        // The next round has to start with a.pdf alone, and the last part of the test needs b.pdf
        // to be free again.
        QFile::remove(path(QStringLiteral("b.pdf")));
    }
    pdf::Document document(target(), 1.5);
    document.AddPage(pdf::Page(10, 10), 1);
    ASSERT_TRUE(document.FinishAsNew([&] { return names[1]; }));
    expectQpdfClean(path(QStringLiteral("b.pdf")));
}

TEST_F(PdfDocuments, AFileThatCannotBeMadeWritesNothingAndFinishAnswersFalse)
{
    pdf::Document document(path(QStringLiteral("no folder/out.pdf")).toStdString(), 1.5);
    // The constructor does not throw when the folder is missing. Numbers are still given out and
    // pages accepted, and the failure comes out in Finish.
    EXPECT_EQ(document.AllocateObject(), 1u);
    document.AddPage(pdf::Page(10, 10), 1);
    EXPECT_FALSE(document.Finish());
    EXPECT_TRUE(folderNames().isEmpty());
}

// Everything but the random file identifier is the same from run to run, whatever the locale.
TEST_F(PdfDocuments, TwoRunsDifferOnlyInTheIdentifierEvenUnderAGermanLocale)
{
    const QString image = jpeg(QStringLiteral("a.jpg"), QStringLiteral("RGB"), 8, 8);
    const auto write = [&](const QString &name) {
        pdf::Document document(path(name).toStdString(), 1.5);
        const pdf::ImageRef ref = document.AddImage(image.toStdString(), false, 0, 0);
        pdf::Page page(595.2756, 841.8898);
        page.DrawXObject(ref.object, 12.5, 20.25, 300.125, 400.5, 0.1);
        document.AddPage(page, 2);
        // EXPECT and not ASSERT, because ASSERT_TRUE leaves with a plain return and this lambda
        // has to return the bytes.
        EXPECT_TRUE(document.Finish());
        return ReadFile(path(name));
    };
    // The identifier is 32 lower-case hex digits between angle brackets; each place where it
    // occurs is replaced.
    const QRegularExpression identifier(QStringLiteral("<[0-9a-f]{32}>"));
    const auto withoutIdentifier = [&](const QByteArray &file) {
        // Latin-1 maps each byte to one character, so differences in the JPEG or in compressed
        // bytes are not lost in the conversion.
        return QString::fromLatin1(file).replace(identifier, QStringLiteral("<ID>"));
    };
    const QByteArray first = write(QStringLiteral("first.pdf"));
    const QByteArray second = write(QStringLiteral("second.pdf"));
    EXPECT_NE(first, second);
    EXPECT_EQ(withoutIdentifier(first), withoutIdentifier(second));

    // Copied into a string, because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is not installed";
    // C functions and C++ streams take their decimal point from different settings, so both are
    // switched. A German comma would turn the placement 12.5 into 12,5, which is not a PDF number.
    const std::locale previous = std::locale::global(std::locale("de_DE.UTF-8"));
    const QByteArray german = write(QStringLiteral("german.pdf"));
    std::locale::global(previous);
    // Comes last because setting the global C++ locale can change the C locale too.
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(withoutIdentifier(german), withoutIdentifier(first));
    expectQpdfClean(path(QStringLiteral("german.pdf")));
}

} // namespace
