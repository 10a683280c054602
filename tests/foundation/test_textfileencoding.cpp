/*
 * Feeds byte strings through a read-only buffer to DetectTextCodec and compares the name of the
 * codec it returns, a null codec meaning that the bytes are no text. The table covers the accepted
 * forms and the near misses of each. A JPEG made by Python then stands for real binary data.
 */
#include "foundation/text/textfileencoding.h"
#include "python.h"

#include <QBuffer>
#include <QTextCodec>
#include <gtest/gtest.h>

namespace {

// The codec's name, "no text" for none; the device's position is checked to be kept.
std::string detect(QByteArray bytes, qint64 start = 0)
{
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    device.seek(start);
    QTextCodec *codec = DetectTextCodec(device);
    EXPECT_EQ(device.pos(), start);
    return codec ? codec->name().toLower().toStdString() : "no text";
}

// Takes the sizeof of a literal, which counts the closing NUL, hence the minus one: "a\0b" has
// size 4 and gives 3 bytes. Embedded NULs survive, where a plain char pointer would end at the
// first.
QByteArray bytes(const char *text, size_t size)
{
    return QByteArray(text, int(size) - 1);
}

} // namespace

TEST(TextFileEncoding, TellsTheFormFromTheBytes)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        const char *codec;
    };
#define BYTES(text) bytes(text, sizeof(text))
    // Without NUL bytes, anything that breaks a UTF-8 rule falls back to windows-1252. With NUL
    // bytes the text must be well-formed UTF-16, so 0xD83D followed by a plain b is refused.
    const Case cases[] = {
        {"empty", "", "utf-8"},
        {"ASCII", "a,b\r\n", "utf-8"},
        {"UTF-8", "Dietz\xc3\xbc,\xe2\x82\xac,\xf0\x9f\x98\x80", "utf-8"},
        {"Windows-1252", "Dietz\xfc,\x80", "windows-1252"},
        {"UTF-8 cut off in a character", "Dietz\xc3", "windows-1252"},
        {"an overlong UTF-8 form", "\xc0\xaf", "windows-1252"},
        {"a surrogate in UTF-8", "\xed\xa0\x80", "windows-1252"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "windows-1252"},
        {"UTF-8 with its mark", "\xef\xbb\xbf\xc3\xbc", "utf-8"},
        {"UTF-16LE", BYTES("D\0\xfc\0,\0"), "utf-16le"},
        {"UTF-16BE", BYTES("\0D\0\xfc\0,"), "utf-16be"},
        {"UTF-16LE with a surrogate pair", BYTES("a\0\x3d\xd8\x00\xde"), "utf-16le"},
        {"UTF-16LE with its mark", BYTES("\xff\xfe\x61\0"), "utf-16le"},
        {"UTF-16BE with its mark", BYTES("\xfe\xff\0a"), "utf-16be"},
        {"UTF-16LE with a lone surrogate", BYTES("a\0\x3d\xd8\x62\0"), "no text"},
        {"UTF-16 with a NUL character", BYTES("a\0\0\0"), "no text"},
        {"NUL bytes in an odd count", BYTES("a\0b"), "no text"},
        {"a stray NUL byte in UTF-8", BYTES("Dietz\xc3\xbc\0,Lee,Ann,Bob,Roe"), "no text"},
    };
#undef BYTES
    for (const Case &c : cases)
        EXPECT_EQ(detect(c.bytes), c.codec) << c.what;
    // From the current position: the bytes before it are not looked at.
    EXPECT_EQ(detect(QByteArray("\0\0a\0", 4), 2), "utf-16le");
}

TEST(TextFileEncoding, APictureIsNoText)
{
    const QByteArray jpeg =
        RunPython(QStringLiteral("import io, sys\nfrom PIL import Image\n"
                                 "out = io.BytesIO()\n"
                                 "Image.effect_noise((64, 48), 60).convert('RGB').save(out, 'JPEG')\n"
                                 "sys.stdout.buffer.write(out.getvalue())\n"));
    // Empty input counts as UTF-8, so a script that wrote nothing would otherwise look like a
    // wrong detection.
    ASSERT_GT(jpeg.size(), 100);
    EXPECT_EQ(detect(jpeg), "no text");
}
