// The JPEG frame header reader: files PIL writes, and hand-made marker sequences for the walk's
// rules and damage.
#include "pdftesting.h"

#include "print/pdf/jpegheader.h"

#include <sstream>

using namespace pdftest;

namespace {

// A frame header segment: marker, length, precision, height, width and a 3-byte spec per component.
std::string frame(uint8_t marker, int precision, int height, int width, int components)
{
    std::string bytes = {'\xFF', char(marker)};
    const int length = 8 + 3 * components;
    bytes += {char(length >> 8),   char(length & 0xFF), char(precision),    char(height >> 8),
              char(height & 0xFF), char(width >> 8),    char(width & 0xFF), char(components)};
    for (int c = 1; c <= components; ++c)
        bytes += {char(c), '\x11', '\0'};
    return bytes;
}

// A segment with `size` bytes of content.
std::string segment(uint8_t marker, size_t size)
{
    const size_t length = size + 2;
    return std::string{'\xFF', char(marker), char(length >> 8), char(length & 0xFF)} + std::string(size, 'x');
}

const std::string kStart = "\xFF\xD8";

std::optional<pdf::JpegHeader> read(const std::string &bytes)
{
    std::istringstream in(bytes);
    return pdf::ReadJpegHeader(in);
}

TEST(PdfJpegHeader, TheWalkFindsTheFirstFrameHeaderOrRefuses)
{
    const std::string rgb = frame(0xC0, 8, 3508, 2480, 3);
    const struct {
        const char *what;
        std::string bytes;
        bool found;
        int width, height, depth;
    } cases[] = {
        {"baseline", kStart + rgb, true, 2480, 3508, 24},
        {"extended sequential grey", kStart + frame(0xC1, 8, 16, 32, 1), true, 32, 16, 8},
        {"progressive", kStart + frame(0xC2, 8, 1, 1, 3), true, 1, 1, 24},
        {"twelve-bit samples", kStart + frame(0xC1, 12, 8, 8, 3), true, 8, 8, 36},
        {"CMYK", kStart + frame(0xC0, 8, 8, 8, 4), true, 8, 8, 32},
        {"largest size", kStart + frame(0xC0, 8, 65535, 65535, 3), true, 65535, 65535, 24},
        {"after application, table and comment segments",
         kStart + segment(0xE0, 14) + segment(0xE1, 60000) + segment(0xDB, 65) + segment(0xC4, 30) + segment(0xFE, 0) +
             rgb,
         true, 2480, 3508, 24},
        {"fill bytes before a marker", kStart + "\xFF\xFF\xFF" + rgb.substr(1), true, 2480, 3508, 24},
        {"a restart marker standing alone", kStart + "\xFF\xD0" + rgb, true, 2480, 3508, 24},
        {"empty", "", false, 0, 0, 0},
        {"no start of image", "\xFF\xD9" + rgb, false, 0, 0, 0},
        {"PNG signature", "\x89PNG\r\n\x1A\n", false, 0, 0, 0},
        {"start of image alone", kStart, false, 0, 0, 0},
        {"bytes between segments", kStart + "x" + rgb, false, 0, 0, 0},
        {"scan before any frame", kStart + segment(0xDA, 10) + rgb, false, 0, 0, 0},
        {"end of image before any frame", kStart + "\xFF\xD9" + rgb, false, 0, 0, 0},
        {"a second start of image", kStart + kStart + rgb, false, 0, 0, 0},
        {"marker byte 0", kStart + std::string("\xFF\0", 2) + rgb, false, 0, 0, 0},
        {"segment length below 2", kStart + std::string("\xFF\xE0\0\x01", 4) + rgb, false, 0, 0, 0},
        {"segment longer than the file", kStart + segment(0xE0, 100).substr(0, 50), false, 0, 0, 0},
        {"frame header cut short", kStart + rgb.substr(0, 8), false, 0, 0, 0},
        {"lossless frame", kStart + frame(0xC3, 8, 8, 8, 3), false, 0, 0, 0},
        {"arithmetic frame", kStart + frame(0xC9, 8, 8, 8, 3), false, 0, 0, 0},
        {"height left to a later marker", kStart + frame(0xC0, 8, 0, 8, 3), false, 0, 0, 0},
        {"no width", kStart + frame(0xC0, 8, 8, 0, 3), false, 0, 0, 0},
        {"no components", kStart + frame(0xC0, 8, 8, 8, 0), false, 0, 0, 0},
        {"length too short for its components",
         kStart + std::string("\xFF\xC0\x00\x0B\x08\x00\x08\x00\x08\x03", 10) + std::string(9, '\1'), false, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<pdf::JpegHeader> header = read(c.bytes);
        ASSERT_EQ(header.has_value(), c.found);
        if (!header)
            continue;
        EXPECT_EQ(header->width, c.width);
        EXPECT_EQ(header->height, c.height);
        EXPECT_EQ(header->Depth(), c.depth);
    }
}

using PdfJpegFiles = PdfTest;

TEST_F(PdfJpegFiles, FilesPilWritesGiveTheirSizeAndDepth)
{
    const struct {
        const char *mode;
        int depth;
    } cases[] = {{"RGB", 24}, {"L", 8}, {"CMYK", 32}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        const QString file = jpeg(QStringLiteral("%1.jpg").arg(c.mode), QString::fromLatin1(c.mode), 40, 24);
        const std::optional<pdf::JpegHeader> header = pdf::ReadJpegFile(file.toStdString());
        ASSERT_TRUE(header.has_value());
        EXPECT_EQ(header->width, 40);
        EXPECT_EQ(header->height, 24);
        EXPECT_EQ(header->Depth(), c.depth);
    }
    EXPECT_FALSE(pdf::ReadJpegFile(path(QStringLiteral("missing.jpg")).toStdString()).has_value());
}

} // namespace
