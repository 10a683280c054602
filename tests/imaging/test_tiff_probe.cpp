// The TIFF probe's own reader of plain files against libtiff: over the TIFF fixtures and a table of
// built directories (both byte orders, strips, tiles, planes, pages, tags, and damage of every kind
// the reader leaves to libtiff), the probe answers exactly what libtiff's probe answers, and the
// reader answers the plain files itself.
#include "tifftest.h"

#include "imaging/src/codecs/picturelimits.h"
#include "imaging/src/codecs/tifffile.h"
#include "imaging/src/codecs/tiffprobe.h"

#include <QDir>
#include <QRandomGenerator>

#include <functional>
#include <set>

namespace {

using imaging::PictureProbe;
using Builder = TiffBuilder;

// 65536 bytes, the part of the file read up front and handed to the probes. Smaller files are
// contained in it whole.
constexpr int64_t kHeadBytes = 64 << 10;

// What three probes say of one file. The libtiff and probe members mean something only when the
// flag before them is true; plain is empty when the plain reader left the file to libtiff.
struct Answers {
    bool byLibtiff = false;
    PictureProbe libtiff;
    bool probed = false;
    PictureProbe probe;                // probeTiff's, plain or not
    std::optional<PictureProbe> plain; // the plain reader's, when it answered
    // Filled by probeTiff alone, so the reads of the other two probes are not in it.
    int64_t bytesRead = 0;
};

// Asks libtiff's probe, the plain reader and the combined probe about the same open file with the
// same head. A file that does not open is reported, and the probes still run.
Answers probeAllWays(const QString &path)
{
    Answers answers;
    QFile file(path);
    // Without QFile's buffer, so the probes' reads go to the file itself and not to data an
    // earlier probe left in memory.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    const QByteArray head = file.read(kHeadBytes);
    // Each direct call has a TiffProbeReads of its own, so nothing recorded for libtiff's probe
    // carries over to the plain reader.
    imaging::TiffProbeReads fresh;
    answers.byLibtiff = imaging::probeTiffWithLibtiff(file, head, imaging::kMaxProbeBytes, answers.libtiff, fresh);
    imaging::TiffProbeReads reads;
    answers.plain = imaging::probePlainTiff(file, head, imaging::kMaxProbeBytes, reads);
    answers.probed = imaging::probeTiff(file, head, imaging::kMaxProbeBytes, answers.probe, answers.bytesRead);
    return answers;
}

// Resolutions are compared for equality, without a tolerance, so both readers have to round a
// quotient in the same way. The text names the case, since many files pass through here.
void expectSame(const PictureProbe &a, const PictureProbe &b, const QString &what)
{
    EXPECT_EQ(a.format, b.format) << qPrintable(what);
    EXPECT_EQ(a.bits, b.bits) << qPrintable(what);
    EXPECT_EQ(a.images, b.images) << qPrintable(what);
    EXPECT_EQ(a.tags.imageDescription, b.tags.imageDescription) << qPrintable(what);
    EXPECT_EQ(a.tags.userComment, b.tags.userComment) << qPrintable(what);
    EXPECT_EQ(a.tags.orientation, b.tags.orientation) << qPrintable(what);
    EXPECT_EQ(a.tags.xResolution, b.tags.xResolution) << qPrintable(what);
    EXPECT_EQ(a.tags.yResolution, b.tags.yResolution) << qPrintable(what);
}

// The probe of the file answers as libtiff's; whether the plain reader answered.
bool expectLibtiffsAnswers(const QString &path, const QString &what)
{
    // Two comparisons against libtiff: first the combined probe, in both its verdict and its
    // fields, then the plain reader's own answer when there is one. The return value says only
    // whether the plain reader answered; the caller compares that with what it expects, so a
    // reader that gives up too often is noticed as well.
    const Answers answers = probeAllWays(path);
    EXPECT_EQ(answers.probed, answers.byLibtiff) << qPrintable(what);
    // Fields are compared only when both succeeded; a difference in the verdict has been reported
    // already.
    if (answers.probed && answers.byLibtiff)
        expectSame(answers.probe, answers.libtiff, what);
    if (answers.plain) {
        // A copy, because the format is set here before the comparison; so the plain reader's own
        // format value is not tested.
        PictureProbe plain = *answers.plain;
        plain.format = BITMAP_FILE_TIFF;
        // When libtiff's probe refuses what the plain reader read, the first image must break the
        // limits at 4 bytes a pixel, as the case of 100000 x 100000 pixels does. Any other refusal
        // fails. This needs a plain answer to hold at least one image.
        if (answers.byLibtiff)
            expectSame(plain, answers.libtiff, what + " (plain reader)");
        else // libtiff's probe refuses a plain file only for the limits
            EXPECT_FALSE(imaging::withinPictureLimitsPerPixel(plain.images[0].width(), plain.images[0].height(), 4))
                << qPrintable(what);
    }
    return answers.plain.has_value();
}

// Adds a form of the check that takes bytes. It hides the free function of the same name inside
// the tests, so calls with a path have to be written with a leading ::.
class TiffProbe : public TiffTest {
public:
    bool expectLibtiffsAnswers(const QByteArray &bytes, const QString &what)
    {
        // The qualified name reaches the free function in the unnamed namespace; without it the
        // name would be this method, which takes bytes and not a path.
        return ::expectLibtiffsAnswers(written("probed.tif", bytes), what);
    }
};

// Values of many bytes, for strip arrays and private tags.
std::vector<uint32_t> counting(uint32_t count, uint32_t from = 0)
{
    // Rising values from the start value on: counting(3, 10) gives 10, 11, 12. Used as strip
    // offsets they make strips that overlap, one byte apart.
    std::vector<uint32_t> values(count);
    for (uint32_t i = 0; i < count; ++i)
        values[i] = from + i;
    return values;
}

// One value for each byte, read as unsigned so that a byte above 127 does not turn into a huge
// number. No NUL is added: a caller that wants one counts it in the length, as in
// QByteArray("Auxiliary=42", 13) for 12 characters and the end.
std::vector<uint32_t> text(const QByteArray &bytes)
{
    return std::vector<uint32_t>(reinterpret_cast<const uchar *>(bytes.constData()),
                                 reinterpret_cast<const uchar *>(bytes.constData()) + bytes.size());
}

// An LZW page of width x height with samples of bits in one strip.
Builder::Directory lzwPage(Builder &builder, uint32_t width, uint32_t height, uint16_t samples = 1, uint16_t bits = 8)
{
    // The base most cases start from: one strip of 100 filler bytes with a matching byte count.
    // The filler is no real LZW picture, so these pages suit tests that read directories and not
    // tests that decode.
    const int block = builder.addBlock(QByteArray(100, '\x55'));
    Builder::Directory page = Builder::page(width, height, block, 100, samples, 5);
    // One value for each sample, so three samples of 8 bits give 8, 8, 8. The case with differing
    // bits overrides this afterwards.
    Builder::set(page, {258, Builder::Short, std::vector<uint32_t>(samples, bits)});
    return page;
}

// Goes through Builder::set entry by entry, in the order given. Cases that need a directory out of
// order or a tag twice do not use it and append to the entries themselves.
void change(Builder::Directory &page, std::initializer_list<Builder::Entry> entries)
{
    for (const Builder::Entry &e : entries)
        Builder::set(page, e);
}

void remove(Builder::Directory &page, uint16_t tag)
{
    // Drops every entry with the tag; if there is none, the page stays as it is.
    page.entries.erase(std::remove_if(page.entries.begin(), page.entries.end(),
                                      [tag](const Builder::Entry &e) { return e.tag == tag; }),
                       page.entries.end());
}

// A page of 40 x 20 RGB pixels in tiles of 16 x 16 (3 x 2 of them, or 18 in separate planes).
Builder::Directory tiledPage(Builder &builder, bool separate)
{
    Builder::Directory page = lzwPage(builder, 40, 20, 3);
    // A tiled page must not keep the offsets, rows and byte counts of its strips, or it would
    // describe its data twice.
    for (uint16_t tag : {273, 278, 279})
        remove(page, tag);
    // 40 pixels need three tiles of 16 across and 20 need two down, so 6 tiles, and 18 when each
    // of the three samples has its own plane.
    const uint32_t tiles = separate ? 18 : 6;
    // Room for 10 bytes a tile. The offsets below are all 0 within this block, so the tiles share
    // its first 10 bytes, which is enough when only the directory is read.
    const int block = builder.addBlock(QByteArray(int(tiles) * 10, '\x11'));
    change(page, {{322, Builder::Short, {16}},
                  {323, Builder::Short, {16}},
                  {324, Builder::Long, std::vector<uint32_t>(tiles, 0), block},
                  {325, Builder::Long, std::vector<uint32_t>(tiles, 10)}});
    // Value 2 marks separate planes; with the default the same page would need only 6 tiles.
    if (separate)
        change(page, {{284, Builder::Short, {2}}});
    return page;
}

// One built file and who has to answer it. The build function runs once for each byte order, each
// time with a new builder, so it must not keep anything between calls.
struct Case {
    const char *what;
    bool plain; // whether the plain reader answers it itself
    std::function<void(Builder &)> build;
    // Any value from 0 up cuts the finished file; -1 leaves it whole.
    int cutTo = -1; // the file cut to this many bytes
};

// Each case is checked for two things: the answer equals libtiff's, and the plain reader took part
// exactly when the table says so. A reader that answers a doubtful file fails here even if its
// answer happens to be right.
TEST_F(TiffProbe, BuiltDirectoriesGiveLibtiffsAnswers)
{
    // The cases marked true come first and must be answered by the plain reader. Those marked
    // false hold something it leaves to libtiff, mostly a single change to a page that would
    // otherwise be plain.
    const Case cases[] = {
        {"grey LZW strip", true, [](Builder &b) { b.addDirectory(lzwPage(b, 64, 48)); }},
        {"RGB LZW with its tags", true,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 64, 48, 3);
             // A rational is given as numerator and denominator, so the resolutions here are 300
             // and 1/3.
             change(page, {{270, Builder::Ascii, text(QByteArray("Auxiliary=42", 13))},
                           {274, Builder::Short, {6}},
                           {282, Builder::Rational, {300, 1}},
                           {283, Builder::Rational, {1, 3}},
                           {296, Builder::Short, {2}},
                           {305, Builder::Ascii, text(QByteArray("a writer", 9))}});
             b.addDirectory(page);
         }},
        {"16-bit RGB, one sample format", true,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 9, 7, 3, 16);
             change(page, {{339, Builder::Short, {1}}});
             b.addDirectory(page);
         }},
        {"RGBA with unassociated alpha", true,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 9, 7, 4);
             change(page, {{338, Builder::Short, {2}}, {339, Builder::Short, {1, 1, 1, 1}}});
             b.addDirectory(page);
         }},
        {"min-is-white bilevel in PackBits", true,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 33, 5, 1, 1);
             change(page, {{259, Builder::Short, {32773}}, {262, Builder::Short, {0}}});
             b.addDirectory(page);
         }},
        {"RGB in JPEG", true,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 16, 16, 3);
             change(page, {{259, Builder::Short, {7}}});
             b.addDirectory(page);
         }},
        {"Deflate in strips of one row", true,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 30, 40);
             // 40 rows at one row a strip make 40 strips. Their offsets run from 0 to 39 and each
             // holds 10 bytes, so the last ends at 49, well inside the 400 bytes of the block.
             const int block = b.addBlock(QByteArray(400, '\x22'));
             change(page, {{259, Builder::Short, {8}},
                           {273, Builder::Long, counting(40, 0), block},
                           {278, Builder::Short, {1}},
                           {279, Builder::Short, std::vector<uint32_t>(40, 10)}});
             b.addDirectory(page);
         }},
        {"rows per strip of the whole picture", true,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 30, 40);
             // The largest 32-bit value stands for no division into strips: the 40 rows are in one
             // strip, which the single offset matches.
             change(page, {{278, Builder::Long, {0xFFFFFFFF}}});
             b.addDirectory(page);
         }},
        {"separate planes in strips", true,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 30, 40, 3);
             const int block = b.addBlock(QByteArray(30, '\x33'));
             // One strip for each of three planes; offsets 0, 10 and 20 with 10 bytes each fill
             // the block of 30 exactly.
             change(page, {{273, Builder::Long, {0, 10, 20}, block},
                           {279, Builder::Long, {10, 10, 10}},
                           {284, Builder::Short, {2}}});
             b.addDirectory(page);
         }},
        {"tiles", true, [](Builder &b) { b.addDirectory(tiledPage(b, false)); }},
        {"tiles in separate planes", true, [](Builder &b) { b.addDirectory(tiledPage(b, true)); }},
        {"three pages", true,
         [](Builder &b) {
             b.addDirectory(lzwPage(b, 64, 48, 3));
             b.addDirectory(lzwPage(b, 32, 24));
             b.addDirectory(tiledPage(b, false));
         }},
        {"descriptions: without its NUL, with one inside", true,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 8, 8);
             // The text has no NUL at its end, so the reader has to take the length from the entry
             // and must not look for an end beyond it.
             change(page, {{270, Builder::Ascii, text("no end")}});
             b.addDirectory(page);
         }},
        {"a description cut at a NUL inside", true,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 8, 8);
             // Six bytes with a NUL after "ab" and another at the end; both readers have to agree
             // on where the description stops.
             change(page, {{270, Builder::Ascii, text(QByteArray("ab\0cd\0", 6))}});
             b.addDirectory(page);
         }},
        {"resolutions: a zero denominator, a quotient a float rounds", true,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 8, 8);
             // 72 / 0 has no quotient, and 4294967295 / 7 is about 613566756.43, where
             // neighbouring floats lie 64 apart. The plain reader has to match libtiff's value in
             // both.
             change(page, {{282, Builder::Rational, {72, 0}}, {283, Builder::Rational, {0xFFFFFFFF, 7}}});
             b.addDirectory(page);
         }},
        {"a private tag of many bytes", true,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 8, 8);
             // 300 longs are 1200 bytes, far more than an entry holds, so they lie elsewhere in
             // the file; an unknown tag like this does not stop the plain reader.
             change(page, {{65000, Builder::Long, counting(300)}});
             b.addDirectory(page);
         }},
        {"above the picture limits", true, [](Builder &b) { b.addDirectory(lzwPage(b, 100000, 100000)); }},

        {"no image length", false,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 8, 8);
             remove(page, 257);
             b.addDirectory(page);
         }},
        {"width 0", false,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 8, 8);
             change(page, {{256, Builder::Long, {0}}});
             b.addDirectory(page);
         }},
        {"no photometric", false,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 8, 8, 3);
             remove(page, 262);
             b.addDirectory(page);
         }},
        {"palette without a colour map", false,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 8, 8);
             change(page, {{262, Builder::Short, {3}}});
             b.addDirectory(page);
         }},
        {"a colour map", false,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 8, 8, 1, 2);
             // 2 bits give 4 colours, and 3 x 4 = 12 values make the map complete. The page is
             // still left to libtiff, so it is the palette and not damage that decides.
             change(page, {{262, Builder::Short, {3}}, {320, Builder::Short, counting(12)}});
             b.addDirectory(page);
         }},
        {"RGB of one sample", false,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 8, 8);
             change(page, {{262, Builder::Short, {2}}});
             b.addDirectory(page);
         }},
        {"one strip offset for two strips", false,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 8, 8);
             // 8 rows at 4 a strip need two strips, while offset and byte count still have one
             // value each.
             change(page, {{278, Builder::Long, {4}}});
             b.addDirectory(page);
         }},
        {"strip arrays cut off", false,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 30, 40);
             // Each array of 40 longs takes 160 bytes. The cut at 8 + 2 + 12 x 9 + 4 + 100 = 222
             // leaves 100 bytes after a header and a directory of nine entries, too few for even
             // one array.
             change(page, {{273, Builder::Long, counting(40)},
                           {278, Builder::Short, {1}},
                           {279, Builder::Long, std::vector<uint32_t>(40, 1)}});
             b.addDirectory(page);
         },
         8 + 2 + 12 * 9 + 4 + 100},
        {"orientation 9", false,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 8, 8);
             change(page, {{274, Builder::Short, {9}}});
             b.addDirectory(page);
         }},
        {"orientation as a long", false,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 8, 8);
             // The value 3 would be valid; the type is what sends the page to libtiff.
             change(page, {{274, Builder::Long, {3}}});
             b.addDirectory(page);
         }},
        {"description as bytes", false,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 8, 8);
             change(page, {{270, Builder::Byte, text("bytes")}});
             b.addDirectory(page);
         }},
        {"tags out of order", false,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 8, 8);
             // Appended directly so that tag 274 stands behind the higher ones.
             page.entries.push_back({274, Builder::Short, {6}});
             b.addDirectory(page);
         }},
        {"a tag twice", false,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 8, 8);
             page.entries.push_back(page.entries.back());
             b.addDirectory(page);
         }},
        {"a second page without strips", false,
         [](Builder &b) {
             // The first page is plain and the second is not, and that is enough: the plain reader
             // answers for a whole file or not at all.
             b.addDirectory(lzwPage(b, 8, 8));
             Builder::Directory page = lzwPage(b, 16, 16);
             remove(page, 273);
             b.addDirectory(page);
         }},
        {"a chain that loops", false,
         [](Builder &b) {
             b.addDirectory(lzwPage(b, 8, 8));
             Builder::Directory page = lzwPage(b, 16, 16);
             // The index of the first directory, so the chain goes round between the two pages.
             page.next = 0;
             b.addDirectory(page);
         }},
        {"a next directory past the end", false,
         [](Builder &b) {
             // A header of 8 bytes and two directories of 2 + 12 x 9 + 4 = 122 bytes make 252. The
             // cut at 232 takes the last 20 bytes off the second directory.
             b.addDirectory(lzwPage(b, 8, 8));
             b.addDirectory(lzwPage(b, 16, 16));
         },
         8 + 2 * (2 + 12 * 9 + 4) - 20},
        {"alpha of kind 3", false,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 8, 8, 2);
             change(page, {{338, Builder::Short, {3}}});
             b.addDirectory(page);
         }},
        {"float samples", false,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 8, 8);
             change(page, {{339, Builder::Short, {3}}});
             b.addDirectory(page);
         }},
        {"bits differing by sample", false,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 8, 8, 3);
             change(page, {{258, Builder::Short, {8, 8, 16}}});
             b.addDirectory(page);
         }},
        {"3 bits", false, [](Builder &b) { b.addDirectory(lzwPage(b, 8, 8, 1, 3)); }},
        {"rows per strip 0", false,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 8, 8);
             change(page, {{278, Builder::Long, {0}}});
             b.addDirectory(page);
         }},
        {"an unknown compression", false,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 8, 8);
             change(page, {{259, Builder::Short, {99}}});
             b.addDirectory(page);
         }},
        {"old-style JPEG", false,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 8, 8);
             change(page, {{259, Builder::Short, {6}}});
             b.addDirectory(page);
         }},
        {"an Exif directory", false,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 8, 8);
             const int block = b.addBlock(QByteArray("\x01\0\x86\x92\x07\0\x0D\0\0\0\0\0\0\0\0\0ASCII\0\0\0Hello", 31));
             change(page, {{34665, Builder::Long, {0}, block}});
             b.addDirectory(page);
         }},
        {"one uncompressed strip", false,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 8, 8);
             // One uncompressed strip is left out because libtiff can mend its byte count from the
             // file, and the plain reader would have to do the same to agree.
             change(page, {{259, Builder::Short, {1}}});
             b.addDirectory(page);
         }},
        {"one strip of 0 bytes", false,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 8, 8);
             change(page, {{279, Builder::Long, {0}}});
             b.addDirectory(page);
         }},
        {"a minimum sample value", false,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 8, 8);
             change(page, {{280, Builder::Short, {0}}});
             b.addDirectory(page);
         }},
        {"an entry of type 0", false,
         [](Builder &b) {
             Builder::Directory page = lzwPage(b, 8, 8);
             // Unlike the private tag of longs above, an entry of type 0 has no known value size,
             // so the reader cannot tell how long it is.
             change(page, {{65001, Builder::Type(0), {1}}});
             b.addDirectory(page);
         }},
    };
    for (const Case &c : cases) {
        // The same directory is written in both byte orders, and the expected answer is the same
        // for both.
        for (const bool bigEndian : {false, true}) {
            Builder builder;
            c.build(builder);
            QByteArray bytes = builder.bytes(bigEndian);
            // Cut after the bytes are written, so offsets and counts still describe the whole
            // file.
            if (c.cutTo >= 0)
                bytes.truncate(c.cutTo);
            const QString what = QString("%1, %2").arg(c.what, bigEndian ? "big-endian" : "little-endian");
            EXPECT_EQ(expectLibtiffsAnswers(bytes, what), c.plain) << qPrintable(what);
        }
    }
}

// Files the plain reader should answer are listed by name, and every other .tif in the folder is
// expected to go to libtiff. A new fixture that is plain has to be added to the list, or this test
// fails.
TEST_F(TiffProbe, FixturesGiveLibtiffsAnswers)
{
    makeTiffFixtures();
    // Compressed strips and tiles, contiguous or separate (LZW codes are not looked at); the rest
    // hold one uncompressed strip, YCbCr, CMYK, Lab or palette pages, no BitsPerSample, or a BigTIFF
    // header.
    const std::set<QString> plain = {"rgb-lzw.tif",   "rgb-zip.tif",      "rgb-packbits.tif",       "rgb-predictor.tif",
                                     "rgb-tiles.tif", "rgb-separate.tif", "rgb-tiles-separate.tif", "lzw-codes.tif",
                                     "pages.tif"};
    const QStringList names = QDir(path("")).entryList({"*.tif"}, QDir::Files, QDir::Name);
    // More files than the list has names, so at least one is left to libtiff, and a folder without
    // fixtures does not pass with an empty loop.
    ASSERT_GT(names.size(), int(plain.size()));
    for (const QString &name : names)
        EXPECT_EQ(::expectLibtiffsAnswers(path(name), name), plain.count(name) == 1) << qPrintable(name);
}

// A page the component writes (its directory behind the strips, past the first bytes read), in both
// byte orders through tiffcp: the plain reader reads the directory from further on.
TEST_F(TiffProbe, DirectoriesBehindTheirStripsGiveLibtiffsAnswers)
{
    // Random pixels do not compress well, which keeps the file large: 900 x 700 x 3 is 1,890,000
    // bytes before compression. The fixed seed gives the same picture on each run.
    QImage noise(900, 700, QImage::Format_RGB888);
    QRandomGenerator random(106);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width() * 3; ++x)
            noise.scanLine(y)[x] = uchar(random.bounded(256));
    imaging::Picture picture;
    picture.pixels = noise;
    const QString ours = written("ours.tif", imaging::encodeTiff(picture, false));
    // Well past the first 65536 bytes, so a directory written behind the strips is not in the head
    // and has to be read separately.
    ASSERT_GT(QFileInfo(ours).size(), 4 * kHeadBytes);
    EXPECT_TRUE(::expectLibtiffsAnswers(ours, "the component's file"));
    // tiffcp rewrites the file in big-endian order with LZW strips; it has to be installed, and
    // any exit code but 0 ends the test here.
    ASSERT_EQ(QProcess::execute("tiffcp", {"-B", "-c", "lzw", ours, path("big-endian.tif")}), 0);
    EXPECT_TRUE(::expectLibtiffsAnswers(path("big-endian.tif"), "tiffcp's big-endian copy"));
    const Answers answers = probeAllWays(ours);
    // The head and at most two windows more: the probe has to go to the directory without reading
    // through the strips before it. The file is probed again because the check above returns no
    // byte count.
    EXPECT_LE(answers.bytesRead, kHeadBytes + 2 * imaging::kTiffProbeWindowBytes);
}

} // namespace
