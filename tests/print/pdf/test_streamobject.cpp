// Stream objects: what each kind answers and writes, the buffer's compression made once per
// length, and the buffer written plainly when compression fails.
#include "pdftesting.h"

#include "print/pdf/outputstream.h"
#include "print/pdf/streamobject.h"

#include <zlib.h>

using namespace pdftest;

namespace {

// Checks each kind of stream object from two sides: what it says about itself, and the bytes that
// reach a real file. The fixture's helper drives WriteData into a fresh file and hands the bytes
// back, so the tests compare file contents with DataLength and IsCompressed. The compressed buffer
// is inflated with zlib to get its text back, then tested again after growing and while
// compression is made to fail.
class PdfStreamObjects : public PdfTest {
protected:
    // The bytes `data` writes into a new file.
    QByteArray writtenBy(const pdf::StreamObject &data, bool *failed = nullptr)
    {
        // One name serves every call, so a test that writes twice must keep the returned bytes,
        // not the file.
        const QString file = path(QStringLiteral("out.bin"));
        // Creates the file, or empties what an earlier call in the same test left, and closes it
        // at the end of the statement, before the stream opens it.
        QFile(file).open(QIODevice::WriteOnly);
        pdf::OutputStream out;
        EXPECT_TRUE(out.Open(file.toStdString()));
        data.WriteData(out);
        // Taken before Close and compared below with the size on disk, so a count that drifts from
        // the bytes written fails here.
        const uint64_t counted = out.Offset();
        const bool closed = out.Close();
        if (failed)
            *failed = !closed;
        const QByteArray bytes = ReadFile(file);
        EXPECT_EQ(counted, uint64_t(bytes.size()));
        return bytes;
    }
};

std::string inflated(const QByteArray &stream)
{
    // The text may be at most 65536 bytes; a longer one makes uncompress fail the check. `size`
    // goes in as the room available and comes back as the length found, to which the string is
    // then cut.
    std::string text(1 << 16, '\0');
    uLongf size = uLongf(text.size());
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef *>(text.data()), &size,
                         reinterpret_cast<const Bytef *>(stream.constData()), uLong(stream.size())),
              Z_OK);
    text.resize(size);
    return text;
}

TEST_F(PdfStreamObjects, EachKindAnswersAndWritesItsData)
{
    const char block[] = "profile bytes";
    const QString file = path(QStringLiteral("data.bin"));
    QFile source(file);
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    // One and a half copy blocks, so that the copy has to join a full block and a short one.
    source.write(QByteArray(3 * int(pdf::OutputStream::kCopyBlock) / 2, 'j'));
    source.close();
    pdf::BufferStreamObject plain(false);
    plain.Append("0 0 m\r\n");

    // `data` is a reference: the objects made inside the braces live as long as the array does. A
    // file answers -1 for its length although it has bytes to write, while the empty kinds answer
    // 0.
    const struct {
        const char *what;
        const pdf::StreamObject &data;
        bool compressed;
        int64_t length;
        QByteArray bytes;
    } cases[] = {
        {"base", pdf::StreamObject(), false, -1, {}},
        {"empty", pdf::EmptyStreamObject(), false, 0, {}},
        {"memory block", pdf::IndirectStreamObject(block, 7), false, 7, "profile"},
        {"empty memory block", pdf::IndirectStreamObject(block, 0), false, 0, {}},
        {"file, copied in blocks", pdf::FileStreamObject(file.toStdString()), false, -1, ReadFile(file)},
        {"uncompressed buffer", plain, false, 7, "0 0 m\r\n"},
        {"empty compressed buffer", pdf::BufferStreamObject(true), true, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.data.IsCompressed(), c.compressed);
        EXPECT_EQ(c.data.DataLength(), c.length);
        EXPECT_EQ(writtenBy(c.data), c.bytes);
    }
}

TEST_F(PdfStreamObjects, ACompressedBufferIsAZlibStreamMadeAgainOnlyWhenItGrows)
{
    pdf::BufferStreamObject buffer(true);
    buffer.Append("q\r\n1 0 0 1 0 0 cm\r\n/Img1 Do\r\nQ\r\n");
    ASSERT_TRUE(buffer.IsCompressed());
    const int64_t length = buffer.DataLength();
    const QByteArray first = writtenBy(buffer);
    EXPECT_EQ(first.size(), length);
    EXPECT_EQ(inflated(first), buffer.Text());

    // Grows the buffer after its compressed form has been asked for and written; reusing that form
    // would lose the /Img2 line from the second output.
    buffer.Append("/Img2 Do\r\n");
    const QByteArray second = writtenBy(buffer);
    EXPECT_EQ(second.size(), buffer.DataLength());
    EXPECT_EQ(inflated(second), "q\r\n1 0 0 1 0 0 cm\r\n/Img1 Do\r\nQ\r\n/Img2 Do\r\n");
}

TEST_F(PdfStreamObjects, AFileThatCannotBeReadOrIsEmptyCopiesNothingAndFailsTheOutput)
{
    const QString empty = path(QStringLiteral("empty.jpg"));
    QFile(empty).open(QIODevice::WriteOnly);
    // Both cases write no bytes, so only the result of Close tells them from an empty stream.
    for (const QString &file : {path(QStringLiteral("missing.jpg")), empty}) {
        SCOPED_TRACE(file.toStdString());
        bool failed = false;
        EXPECT_TRUE(writtenBy(pdf::FileStreamObject(file.toStdString()), &failed).isEmpty());
        EXPECT_TRUE(failed);
    }
}

TEST_F(PdfStreamObjects, AFailedCompressionWritesTheTextPlain)
{
    pdf::BufferStreamObject buffer(true);
    buffer.Append("/Img1 Do\r\n");
    // Stays in force to the end of the test, so the question, the length and the writing all meet
    // the failure. The length must then be that of the plain text, 10 bytes with its line end.
    const FailingCompression failing;
    const bool compressed = buffer.IsCompressed();
    const int64_t length = buffer.DataLength();
    const QByteArray bytes = writtenBy(buffer);
    EXPECT_FALSE(compressed);
    EXPECT_EQ(length, 10);
    EXPECT_EQ(bytes, "/Img1 Do\r\n");
}

} // namespace
