// Untrusted TIFF files: declared sizes, strip counts and byte counts that the file or the limits
// cannot back are refused before pixel memory is taken; directory chains that loop or never end
// stop the page search; a truncated file never gives a part picture; libtiff's messages stay with
// the open that caused them and are never printed.
#include "tifftest.h"
#include "residentsize.h"

#include "imaging/src/codecs/tifffile.h"

#include <unistd.h>

#include <QTemporaryFile>

#include <thread>

namespace {

using TiffLimits = TiffTest;
using Builder = TiffBuilder;

// A file of one page of width x height grey pixels whose one strip holds stripBytes bytes, with
// the tags changed as given.
QByteArray onePage(uint32_t width, uint32_t height, const QByteArray &strip,
                   std::initializer_list<Builder::Entry> changes = {})
{
    // The block is added first because the directory refers to it by the index addBlock returns.
    // The strip's real size becomes its byte count, so a page without changes describes its own
    // data. The changes come after these values and replace them, which is how a caller makes a
    // file that contradicts itself.
    Builder builder;
    const int block = builder.addBlock(strip);
    Builder::Directory page = Builder::page(width, height, block, uint32_t(strip.size()));
    for (const Builder::Entry &e : changes)
        Builder::set(page, e);
    builder.addDirectory(page);
    return builder.bytes();
}

TEST_F(TiffLimits, BombsAreRefusedBeforeTheirMemoryIsTaken)
{
    // 64 bytes are exactly one 8 x 8 page of 8-bit grey, so in the 8 x 8 cases the changed tag is
    // the only thing wrong. For 20000 x 20000 the same bytes stand against 400,000,000 pixels.
    const QByteArray small(64, '\0');
    struct Case {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"65535 x 65535 in a small file", onePage(65535, 65535, small)},
        {"20000 x 20000 within the limits, 64 bytes of data", onePage(20000, 20000, small)},
        {"20000 x 20000 in LZW, 64 bytes of data", onePage(20000, 20000, small, {{259, Builder::Short, {5}}})},
        {"strip beyond the end of the file", onePage(8, 8, small, {{273, Builder::Long, {1 << 30}}})},
        // libtiff mends the byte counts of one uncompressed strip from the file; compressed ones stay.
        {"strip byte count beyond the end",
         onePage(8, 8, small, {{259, Builder::Short, {5}}, {279, Builder::Long, {0xFFFFFFF0}}})},
        {"zero strip byte count", onePage(8, 8, small, {{259, Builder::Short, {5}}, {279, Builder::Long, {0}}})},
        {"one strip for 10000 strips of rows", onePage(100, 10000, QByteArray(100, 0), {{278, Builder::Long, {1}}})},
        {"tiles of 2^20 x 2^20", onePage(64, 64, small,
                                         {{322, Builder::Long, {1 << 20}},
                                          {323, Builder::Long, {1 << 20}},
                                          {324, Builder::Long, {0}, 0},
                                          {325, Builder::Long, {64}}})},
        {"32-bit samples", onePage(4, 4, small, {{258, Builder::Short, {32}}})},
        {"floating-point samples", onePage(4, 4, small, {{339, Builder::Short, {3}}})},
        {"4-bit palette without a colour map",
         onePage(8, 8, small, {{258, Builder::Short, {4}}, {262, Builder::Short, {3}}})},
        {"unread compression", onePage(8, 8, small, {{259, Builder::Short, {34712}}})},
        {"no photometric interpretation",
         [&] {
             Builder b;
             Builder::Directory d = Builder::page(8, 8, b.addBlock(small), 64);
             // Removes the entry by position, the fifth that page() writes. If page() changes its
             // order or gets a new tag before this one, the index has to follow, or the case tests
             // the lack of another tag.
             d.entries.erase(d.entries.begin() + 4);
             b.addDirectory(d);
             return b.bytes();
         }()},
    };
    // Read after the table is built, so the memory of the files themselves does not count against
    // the refused pictures.
    const long before = maxResidentKiB();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IBitmap> bitmap = newBitmap();
        // Each case goes three ways: as a file, as a stream and straight to the decoder. The first
        // two differ in their result code, and the last also has to leave a text in page.error.
        EXPECT_EQ(bitmap->LoadFile(wide(written("bomb.tif", c.bytes)).c_str(), 0), S_FALSE);
        EXPECT_EQ(loadFromStream(bitmap.get(), c.bytes), HR_ERROR_INVALID_DATA);
        imaging::Picture picture;
        imaging::TiffPage page;
        EXPECT_FALSE(imaging::decodeTiff(c.bytes, imaging::ColourMode::AsStored, picture, &page));
        EXPECT_FALSE(page.error.isEmpty());
    }
    // The bound is 102400 KiB. One 20000 x 20000 picture at a byte a pixel would take 390625 KiB,
    // so a single case that allocates and fills its pixels before the refusal breaks it.
    EXPECT_LT(maxResidentKiB() - before, 100 * 1024) << "KiB taken by refused pictures";

    // The builder's pages themselves load: the table's faults are what is refused.
    ComPtr<IBitmap> bitmap = newBitmap();
    // The same helper without changes, as a control: if its plain page did not load, the refusals
    // above would prove nothing.
    EXPECT_EQ(loadFromStream(bitmap.get(), onePage(8, 8, small)), S_OK);
}

TEST_F(TiffLimits, TheLimitsHoldForTiff)
{
    makeTiffFixtures();
    // The fixtures used here are 13 x 7, so 91 pixels.
    constexpr int64_t kPixels = 13 * 7;
    struct Case {
        int64_t pixels;
        int64_t bytes;
        // The pixel limit is inclusive: 91 pixels load under a limit of 91 and are refused under
        // 90. In the third case the pixel limit fits and the byte limit refuses, as 91 pixels of
        // three bytes need 273 bytes, not 100.
        HRESULT hr;
    } cases[] = {
        {kPixels, int64_t(1) << 20, S_OK},
        {kPixels - 1, int64_t(1) << 20, S_FALSE},
        {kPixels, 100, S_FALSE},
    };
    // Strips, tiles in separate planes, JPEG, alpha and YCbCr, so that a limit missing from one
    // way of decoding shows up.
    for (const char *file : {"rgb-lzw.tif", "rgb-tiles-separate.tif", "rgb-jpeg.tif", "rgba.tif", "ycbcr.tif"}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(file) + " within " + std::to_string(c.pixels) + " px, " + std::to_string(c.bytes) +
                         " bytes");
            // The limits hold for one round of the loop; the bitmap is declared after them and so
            // is gone before they end.
            PictureLimitsScope limits(c.pixels, c.bytes);
            ComPtr<IBitmap> bitmap = newBitmap();
            EXPECT_EQ(bitmap->LoadFile(wide(path(file)).c_str(), 0), c.hr);
        }
    }
}

TEST_F(TiffLimits, DirectoryChainsThatLoopOrNeverEndStopTheSearch)
{
    const QByteArray strip(64, '\x40');
    // Builds count pages of 8 x 8, except the last, which has the size given as last. With loopTo
    // at 0 or more the last page points back to the page of that index; -1 leaves the chain to end
    // there. The pages share one block, which works because 8 x 8, 4 x 16 and 16 x 4 all need the
    // same 64 bytes.
    auto chain = [&](int count, int loopTo, CSize last) {
        Builder b;
        const int block = b.addBlock(strip);
        for (int i = 0; i < count; ++i) {
            Builder::Directory d = i + 1 == count ? Builder::page(uint32_t(last.cx), uint32_t(last.cy), block, 64)
                                                  : Builder::page(8, 8, block, 64);
            if (i + 1 == count && loopTo >= 0)
                d.next = loopTo;
            b.addDirectory(d);
        }
        return b.bytes();
    };
    // In the last two cases the wanted page exists at the very end, so only the length of the
    // search decides. They place its limit somewhere from 100 to below 5000 pages. In the looping
    // cases the search has to end by itself when no page fits, yet still find a page that lies
    // before the loop closes.
    struct Case {
        const char *what;
        QByteArray bytes;
        CSize wanted;
        HRESULT hr;
    } cases[] = {
        {"a page that points to itself", chain(1, 0, CSize(8, 8)), CSize(4, 16), S_FALSE},
        {"the third page points back to the first", chain(3, 0, CSize(4, 16)), CSize(16, 4), S_FALSE},
        {"the third page of a loop is found", chain(3, 0, CSize(4, 16)), CSize(4, 16), S_OK},
        {"page 5000 is beyond the search", chain(5000, -1, CSize(4, 16)), CSize(4, 16), S_FALSE},
        {"page 100 is found", chain(100, -1, CSize(4, 16)), CSize(4, 16), S_OK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string file = wide(written("chain.tif", c.bytes));
        ComPtr<IBitmap> bitmap = newBitmap();
        EXPECT_EQ(bitmap->LoadFileImage(file.c_str(), c.wanted, 0), c.hr);
        EXPECT_EQ(bitmap->LoadFile(file.c_str(), 0), S_OK); // the first page is always there
        // The first page is 8 wide in every case; in the chain of one page it is also the last and
        // is given as 8 x 8.
        EXPECT_EQ(widthOf(bitmap.get()), 8);
    }
}

TEST_F(TiffLimits, TruncatedFilesNeverGiveAPartPicture)
{
    makeTiffFixtures();
    for (const char *file : {"rgb-lzw.tif", "rgb-zip.tif", "rgb-packbits.tif", "rgb-tiles.tif", "rgb-separate.tif",
                             "rgb-jpeg.tif", "rgb-big.tif", "grey16.tif", "ycbcr.tif"}) {
        const QByteArray bytes = fileBytes(path(file));
        const QByteArray whole = files()[file].toObject()["rgb"].toString().toLatin1();
        // Cuts at every length from an empty file to one byte short, so a cut falls inside the
        // header, the directory, the tag arrays and the compressed data.
        for (int size = 0; size < bytes.size(); ++size) {
            SCOPED_TRACE(std::string(file) + " cut to " + std::to_string(size));
            ComPtr<IBitmap> bitmap = newBitmap();
            const HRESULT hr = loadFromStream(bitmap.get(), bytes.left(size));
            // Success is allowed, but only with all pixels of the whole file; a picture with rows
            // missing or filled in fails the comparison.
            if (hr == S_OK)
                EXPECT_EQ(rgbBytes(bitmap.get()).toHex(), whole); // only a part the page did not need is cut
            else
                EXPECT_EQ(hr, HR_ERROR_INVALID_DATA);
        }
    }
}

// A page whose LZW strip holds bytes that are no LZW codes.
QByteArray garbageLzw(const QByteArray &bytes)
{
    // The strip is the first 100 bytes of the given file, its header among them, declared as LZW
    // data for 64 x 64 pixels.
    return onePage(64, 64, bytes.left(100), {{259, Builder::Short, {5}}});
}

TEST_F(TiffLimits, EachOpenKeepsItsOwnMessagesAndPrintsNone)
{
    makeTiffFixtures();
    const QByteArray good = fileBytes(path("rgb-lzw.tif"));
    const QByteArray other = fileBytes(path("rgb-tiles-separate.tif"));
    const QByteArray damagedLzw = garbageLzw(good);
    const QByteArray outside =
        onePage(8, 8, QByteArray(64, 0), {{259, Builder::Short, {5}}, {273, Builder::Long, {1 << 30}}});
    // Readable inputs at 0 and 2, refused ones at 1 and 3; the checks and the threads below rely
    // on this order.
    const QByteArray inputs[4] = {good, damagedLzw, other, outside};

    // Each input alone: its result and its text; stderr stays empty while libtiff complains.
    bool read[4];
    QString texts[4];
    QTemporaryFile capture;
    ASSERT_TRUE(capture.open());
    // Text still buffered goes out before descriptor 2 changes its target, and the second flush
    // does the same before it is put back, so each side keeps its own output.
    fflush(stderr);
    // The duplicate keeps the real stderr open while descriptor 2 points to the file; without it
    // there would be nothing to restore.
    const int savedStderr = dup(2);
    dup2(capture.handle(), 2);
    for (int i = 0; i < 4; ++i) {
        imaging::Picture picture;
        imaging::TiffPage page;
        read[i] = imaging::decodeTiff(inputs[i], imaging::ColourMode::AsStored, picture, &page);
        texts[i] = page.error;
    }
    fflush(stderr);
    dup2(savedStderr, 2);
    close(savedStderr);
    EXPECT_EQ(capture.readAll(), QByteArray());
    EXPECT_TRUE(read[0] && read[2]);
    EXPECT_FALSE(read[1] || read[3]);
    // The two refusals need different texts, or the threads below could swap messages without
    // being noticed.
    EXPECT_NE(texts[1], texts[3]);
    EXPECT_FALSE(texts[1].isEmpty());

    // Four threads at once, each its own result and text, by the decoder and through the picture.
    std::atomic<int> mismatches{0};
    // Threads count mismatches in an atomic instead of using test macros. Inputs, results and
    // texts are only read while they run, and the join comes before any of them goes out of scope.
    // The index is captured by value because the loop changes it while threads are starting.
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            for (int round = 0; round < 25; ++round) {
                imaging::Picture picture;
                imaging::TiffPage page;
                if (imaging::decodeTiff(inputs[i], imaging::ColourMode::AsStored, picture, &page) != read[i] ||
                    page.error != texts[i])
                    ++mismatches;
                // Through the picture only success or refusal is compared with the run alone; the
                // text is compared for the decoder.
                ComPtr<IBitmap> bitmap = newBitmap();
                if ((loadFromStream(bitmap.get(), inputs[i]) == S_OK) != read[i])
                    ++mismatches;
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(mismatches, 0);
}

} // namespace
