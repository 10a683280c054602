#include "foundation/text/textlinereader.h"
#include "python.h"

#include <QBuffer>
#include <QTextCodec>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> readLines(QByteArray bytes)
{
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    TextLineReader reader(device);
    std::vector<std::string> lines;
    CString line;
    while (reader.ReadLine(line))
        lines.push_back(line.toUtf8());
    return lines;
}

} // namespace

// Python's codecs write the same lines in every form the reader must tell apart by its first bytes.
TEST(TextLineReader, DecodesTheFormsPythonWrites)
{
    const std::vector<std::string> expected = {"Müller,Zoë", "€ 5,\"a\"\"b\"", "", "last"};
    for (const char *encoding : {"cp1252", "utf-8-sig", "utf-16-le-bom", "utf-16-be-bom", "utf-32"}) {
        const QString script = QStringLiteral("import sys\n"
                                              "enc = '%1'\n"
                                              "text = 'Müller,Zoë\\r\\n€ 5,\"a\"\"b\"\\n\\r\\nlast'\n"
                                              "if enc == 'utf-16-le-bom':\n"
                                              "    data = b'\\xff\\xfe' + text.encode('utf-16-le')\n"
                                              "elif enc == 'utf-16-be-bom':\n"
                                              "    data = b'\\xfe\\xff' + text.encode('utf-16-be')\n"
                                              "else:\n"
                                              "    data = text.encode(enc)\n"
                                              "sys.stdout.buffer.write(data)\n")
                                   .arg(QLatin1String(encoding));
        EXPECT_EQ(readLines(RunPython(script)), expected) << encoding;
    }
}

TEST(TextLineReader, EndsLinesAtLineFeedsOnly)
{
    struct Case {
        QByteArray bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"\n", {""}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\r\r\n", {"a\rb\r"}},         // a lone carriage return is text; one before the feed is not
        {"\xef\xbb\xbfx", {"x"}},           // the mark alone is passed over
        {"\x81\xe9", {"\xc2\x81\xc3\xa9"}}, // bytes of the code page without a character keep a code
    };
    for (const Case &c : cases)
        EXPECT_EQ(readLines(c.bytes), c.lines) << c.bytes.toStdString();
}

// A character whose bytes are split between two blocks of reading decodes whole.
TEST(TextLineReader, DecodesCharactersAcrossBlocks)
{
    QByteArray bytes("\xef\xbb\xbf");
    bytes += QByteArray(64 * 1024 - 4, 'x');
    bytes += "\xe2\x82\xac\nend"; // the euro sign straddles the first block's end
    const auto lines = readLines(bytes);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(lines[0].size() - 4), "x\xe2\x82\xac");
    EXPECT_EQ(lines[1], "end");
}

// A huge line keeps only its first characters and the reading goes on after it.
TEST(TextLineReader, CutsLinesAtTheLimit)
{
    QByteArray bytes(TextLineReader::kMaxLineLength * 3 + 17, 'y');
    bytes += "\nnext\n";
    const auto lines = readLines(bytes);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), size_t(TextLineReader::kMaxLineLength));
    EXPECT_EQ(lines[1], "next");
}

// A reader given a limit and a codec keeps that many characters, decodes by the codec, and says
// which lines lost characters.
TEST(TextLineReader, SaysWhichLinesWereCut)
{
    QByteArray bytes("Dietz\xc3\xbc\r\nabcdefgh\r\nabcdefghi\n");
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    TextLineReader reader(device, QTextCodec::codecForName("UTF-8"), 8);
    std::vector<std::pair<std::string, bool>> lines;
    for (CString line; reader.ReadLine(line);)
        lines.emplace_back(line.toUtf8(), reader.LineWasCut());
    EXPECT_EQ(lines, (std::vector<std::pair<std::string, bool>>{
                         {"Dietz\xc3\xbc", false}, {"abcdefgh", false}, {"abcdefgh", true}}));
}
