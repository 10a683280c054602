/*
 * Checks the stored form of a picture: what Save writes to a stream, what Load takes back and what
 * it refuses. Most tests load a source picture, turn it into bytes with saved, feed those bytes or
 * a changed copy to another picture through load, and compare bytes, sizes or digests. The form is
 * a magic, a version and a run of tagged chunks closed by END, so a reader finds the end of a
 * record without an outer length. Tests that use the generated sources call makePictures before
 * their first LoadFile, while the fixtures hold records with fixed bytes that must keep reading
 * the same.
 */
#include "persistedtest.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <functional>

namespace {

using PersistedPicture = PictureTest;

// What sources give pictures and how they were loaded.
struct Source {
    const char *file; // null: the empty picture
    // Handed to LoadFile as it stands. With 8 the colour source becomes a grey picture, which the
    // independent reader's test relies on.
    LONG flags;
};
// The colour file appears twice so that one source is stored both as colour and as grey; the last
// entry stands for a picture that never loaded anything.
const Source kSources[] = {{"colour.png", 24}, {"colour.png", 8}, {"grey.png", 0}, {nullptr, 0}};

TEST_F(PersistedPicture, SaveLoadSaveIsByteIdentical)
{
    makePictures();
    for (const Source &s : kSources) {
        SCOPED_TRACE(s.file ? s.file : "empty");
        ComPtr<IBitmap> original = newBitmap();
        // The empty picture skips LoadFile, so a picture without pixels has to survive the same
        // round trip.
        if (s.file) {
            ASSERT_EQ(original->LoadFile(wide(path(s.file)).c_str(), s.flags), S_OK);
        }
        const QByteArray first = saved(original.get());
        // Saving twice must give the same bytes: Save may neither alter the picture nor write
        // anything that varies from call to call.
        EXPECT_EQ(saved(original.get()), first);

        ComPtr<IBitmap> copy = newBitmap();
        ASSERT_EQ(load(copy.get(), first), S_OK);
        EXPECT_EQ(sizeOf(copy.get()), sizeOf(original.get()));
        EXPECT_EQ(saved(copy.get()), first);
    }
}

TEST_F(PersistedPicture, EqualPixelsGiveEqualBytes)
{
    // The PNG carries a text chunk, the BMP none: only pixels and resolution count.
    makePictures();
    ComPtr<IBitmap> fromPng = newBitmap(), fromBmp = newBitmap();
    ASSERT_EQ(fromPng->LoadFile(wide(path("colour.png")).c_str(), 24), S_OK);
    ASSERT_EQ(fromBmp->LoadFile(wide(path("colour.bmp")).c_str(), 24), S_OK);
    EXPECT_EQ(saved(fromPng.get()), saved(fromBmp.get()));

    uint8_t a[16], b[16];
    // These streams take the record as Save writes it and give its MD5, so equality is checked
    // through the digest as well as on the collected bytes.
    auto md5a = MakeCom<CMD5_IStream>(), md5b = MakeCom<CMD5_IStream>();
    ASSERT_EQ(fromPng->Save(md5a.get(), FALSE), S_OK);
    ASSERT_EQ(fromBmp->Save(md5b.get(), FALSE), S_OK);
    md5a->GetDigest(a);
    md5b->GetDigest(b);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(a), 16), QByteArray(reinterpret_cast<char *>(b), 16));
}

TEST_F(PersistedPicture, ReadsExactlyItsOwnBytes)
{
    // Two pictures and a tail in one stream, with no lengths in between.
    makePictures();
    ComPtr<IBitmap> colour = newBitmap(), grey = newBitmap();
    ASSERT_EQ(colour->LoadFile(wide(path("colour.png")).c_str(), 24), S_OK);
    ASSERT_EQ(grey->LoadFile(wide(path("grey.png")).c_str(), 0), S_OK);
    QByteArray bytes;
    auto stream = MakeCom<CBytes_IStream>(&bytes);
    ASSERT_EQ(colour->Save(stream.get(), FALSE), S_OK);
    ASSERT_EQ(grey->Save(stream.get(), FALSE), S_OK);
    // The tail directly follows the second record. A Load that read ahead, even by one byte, would
    // leave less than "tail" for the final Read.
    ASSERT_EQ(stream->Write("tail", 4, nullptr), S_OK);

    LARGE_INTEGER zero{};
    ASSERT_EQ(stream->Seek(zero, STREAM_SEEK_SET, nullptr), S_OK);
    ComPtr<IBitmap> first = newBitmap(), second = newBitmap();
    ASSERT_EQ(first->Load(stream.get(), 0), S_OK);
    ASSERT_EQ(second->Load(stream.get(), 0), S_OK);
    char rest[8] = {};
    ULONG got = 0;
    // Asks for 8 bytes where 4 remain, so got tells whether exactly the tail was left: more would
    // mean Load stopped early, fewer that it read too far.
    ASSERT_EQ(stream->Read(rest, sizeof rest, &got), S_OK);
    EXPECT_EQ(QByteArray(rest, int(got)), QByteArray("tail"));
    EXPECT_EQ(saved(first.get()), saved(colour.get()));
    EXPECT_EQ(saved(second.get()), saved(grey.get()));
}

// A reader written from the format's description alone; PIL decodes the payload.
const char kIndependentReader[] = R"(
import io, struct, sys
from PIL import Image
data, source, grey = open(sys.argv[1], 'rb').read(), Image.open(sys.argv[2]), sys.argv[3] == '1'
assert data[:4] == b'HVZP' and struct.unpack_from('<H', data, 4) == (1,)
pos, tags, picture = 6, [], None
while True:
    tag, n = struct.unpack_from('<4sI', data, pos)
    payload = data[pos + 8:pos + 8 + n]
    assert len(payload) == n
    pos += 8 + n
    tags.append(tag)
    if tag == b'HEAD':
        w, h, flags, dpix, dpiy, kind, key = struct.unpack_from('<IIHIIBI', payload)
    elif tag == b'PIXL':
        assert payload[0] == 0
        picture = Image.open(io.BytesIO(payload[1:]))
        picture.load()
    elif tag == b'END ':
        assert n == 0
        break
assert tags == [b'HEAD', b'PIXL', b'END '], tags
assert data[pos:] == b'tail'
assert (w, h) == picture.size == source.size
assert flags == (1 if grey else 0) and kind == 0 and key == 0xFFFFFFFF
assert (dpix, dpiy) == (300000, 300000) or not source.info.get('dpi'), (dpix, dpiy)
expected = source.convert('L') if grey else source.convert('RGB')
if grey and source.mode == 'RGB':
    expected.putdata([(77 * r + 150 * g + 29 * b + 128) >> 8 for r, g, b in source.getdata()])
assert picture.mode == expected.mode and list(picture.getdata()) == list(expected.getdata())
print('ok')
)";

// Runs the Python reader on each source that has a file and expects "ok". For a colour source
// stored as grey the script works out the expected levels itself as (77r + 150g + 29b + 128) >> 8.
// The weights add up to 256, so white stays 255, and pure red gives 19763 >> 8 = 77.
TEST_F(PersistedPicture, IndependentReaderFindsThePixels)
{
    makePictures();
    for (const Source &s : kSources) {
        // The script opens the source file to compare pixels, so the empty picture can't take
        // part.
        if (!s.file)
            continue;
        SCOPED_TRACE(std::string(s.file) + " " + std::to_string(s.flags));
        ComPtr<IBitmap> bitmap = newBitmap();
        ASSERT_EQ(bitmap->LoadFile(wide(path(s.file)).c_str(), s.flags), S_OK);
        QFile out(path("picture.hvzp"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The script checks that exactly "tail" remains after END, which proves that the chunk
        // lengths add up to the whole record.
        out.write(saved(bitmap.get()) + "tail");
        out.close();
        // Tells the script which flag and pixel mode to expect: grey either because the load flag
        // asked for it or because the source is grey already.
        const bool grey = s.flags == 8 || QByteArray(s.file) == "grey.png";
        EXPECT_EQ(python(kIndependentReader, {out.fileName(), path(s.file), grey ? "1" : "0"}), "ok");
    }
}

TEST_F(PersistedPicture, GoldenFilesOfVersion1StillRead)
{
    for (const char *name : {"picture-v1-colour.hvzp", "picture-v1-grey.hvzp"}) {
        SCOPED_TRACE(name);
        const QByteArray golden = fixture(name);
        ComPtr<IBitmap> bitmap = newBitmap();
        ASSERT_EQ(load(bitmap.get(), golden), S_OK);
        EXPECT_EQ(sizeOf(bitmap.get()), QSize(3, 2));
        // Saving again must reproduce the fixture, so the writer is pinned too: a change in the
        // chunks or in the PNG encoding fails here even if the pixels are the same.
        EXPECT_EQ(saved(bitmap.get()), golden);
    }
    // The colour one holds six known pixels at 300 dpi.
    ComPtr<IBitmap> bitmap = newBitmap();
    ASSERT_EQ(load(bitmap.get(), fixture("picture-v1-colour.hvzp")), S_OK);
    // Goes through a TIFF file so that PIL, not the code under test, reports the pixels and the
    // resolution.
    ASSERT_EQ(bitmap->SaveFile(wide(path("golden.tif")).c_str(), BITMAP_FILE_TIFF, 24, 0), S_OK);
    EXPECT_EQ(python("import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                     "print(list(im.getdata()), tuple(round(d) for d in im.info['dpi']))",
                     {path("golden.tif")}),
              "[(255, 0, 0), (0, 255, 0), (0, 0, 255), (10, 20, 30), (128, 128, 128), (255, 255, 255)] (300, 300)");
}

// Each case edits a parsed copy of a good record and names the result Load must give. A newer
// version has its own code, STG_E_OLDDLL, while version 0 counts as invalid data. The offsets into
// HEAD are width 0, height 4, flags 8, the two resolutions 10 and 14, and transparency kind 18;
// writing 36 at offset 0 thus turns the width of 37 into 36.
TEST_F(PersistedPicture, DamagedRecordsAreRefused)
{
    makePictures();
    ComPtr<IBitmap> source = newBitmap();
    ASSERT_EQ(source->LoadFile(wide(path("colour.png")).c_str(), 24), S_OK);
    const QByteArray good = saved(source.get());
    const QByteArray unknownChunk = "XTRA";

    struct Case {
        const char *what;
        // Changes the record in place; bytes() then puts it together again for loading.
        std::function<void(Record &)> damage;
        HRESULT hr;
    } cases[] = {
        {"intact", [](Record &) {}, S_OK},
        {"unknown chunk",
         [&](Record &r) {
             // Index 1 lies between HEAD and PIXL, so the reader has to step over a chunk it
             // doesn't know and still find the pixels.
             r.chunks.insert(1, {unknownChunk, "12345"});
         },
         S_OK},
        {"other magic", [](Record &r) { r.magic = "HVZD"; }, HR_ERROR_INVALID_DATA},
        {"version 2", [](Record &r) { r.version = 2; }, STG_E_OLDDLL},
        {"version 0", [](Record &r) { r.version = 0; }, HR_ERROR_INVALID_DATA},
        {"no END", [](Record &r) { r.chunks.removeLast(); }, HR_ERROR_INVALID_DATA},
        {"END with a payload", [](Record &r) { r.payload("END ") = "x"; }, HR_ERROR_INVALID_DATA},
        {"no HEAD", [](Record &r) { r.chunks.removeFirst(); }, HR_ERROR_INVALID_DATA},
        {"PIXL before HEAD", [](Record &r) { r.chunks.swapItemsAt(0, 1); }, HR_ERROR_INVALID_DATA},
        {"two HEADs", [](Record &r) { r.chunks.insert(1, r.chunks[0]); }, HR_ERROR_INVALID_DATA},
        {"two PIXLs", [](Record &r) { r.chunks.insert(2, r.chunks[1]); }, HR_ERROR_INVALID_DATA},
        {"no PIXL", [](Record &r) { r.chunks.removeAt(1); }, HR_ERROR_INVALID_DATA},
        {"short HEAD", [](Record &r) { r.payload("HEAD").chop(1); }, HR_ERROR_INVALID_DATA},
        {"width differs from the PNG", [](Record &r) { r.payload("HEAD")[0] = 36; }, HR_ERROR_INVALID_DATA},
        {"grey flag on colour pixels", [](Record &r) { r.payload("HEAD")[8] = 1; }, HR_ERROR_INVALID_DATA},
        {"unknown flag", [](Record &r) { r.payload("HEAD")[8] = 4; }, HR_ERROR_INVALID_DATA},
        {"unknown transparency kind", [](Record &r) { r.payload("HEAD")[18] = 7; }, HR_ERROR_INVALID_DATA},
        {"zero dpi", [](Record &r) { r.payload("HEAD").replace(10, 4, le32(0)); }, HR_ERROR_INVALID_DATA},
        {"over the pixel limit", [](Record &r) { r.payload("HEAD").replace(0, 8, le32(100000) + le32(100000)); },
         HR_ERROR_INVALID_DATA},
        {"other encoding", [](Record &r) { r.payload("PIXL")[0] = 1; }, HR_ERROR_INVALID_DATA},
        {"damaged PNG", [](Record &r) { r.payload("PIXL").truncate(60); }, HR_ERROR_INVALID_DATA},
        {"not a PNG", [](Record &r) { r.payload("PIXL") = QByteArray(1, '\0') + "garbage"; }, HR_ERROR_INVALID_DATA},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Parsed afresh for each case, so that one case's damage doesn't carry over to the next.
        Record record = Record::parse(good);
        c.damage(record);
        ComPtr<IBitmap> bitmap = newBitmap();
        // Gives the picture known contents of 3 x 2 first, so that a refused load can be seen to
        // leave them in place.
        ASSERT_EQ(load(bitmap.get(), fixture("picture-v1-grey.hvzp")), S_OK);
        EXPECT_EQ(load(bitmap.get(), record.bytes()), c.hr) << c.what;
        // The size tells which picture is held: 37 x 23 after a successful load, still 3 x 2 after
        // a refused one.
        EXPECT_EQ(sizeOf(bitmap.get()), c.hr == S_OK ? QSize(37, 23) : QSize(3, 2)) << c.what;
    }

    // A length far beyond the stream's end is found short without taking that much memory.
    QByteArray huge = good.left(6) + "XTRA" + le32(0xFFFFFFF0u) + "abc";
    // The first 6 bytes keep the valid magic and version, so reading gets as far as the chunk,
    // which claims 4294967280 bytes where 3 follow.
    ComPtr<IBitmap> bitmap = newBitmap();
    EXPECT_EQ(load(bitmap.get(), huge), HR_ERROR_INVALID_DATA);
}

TEST_F(PersistedPicture, EveryTruncationIsRefused)
{
    const QByteArray golden = fixture("picture-v1-colour.hvzp");
    ComPtr<IBitmap> bitmap = newBitmap();
    // Starts at 0, the empty stream, and stops one byte short of the full record. The same picture
    // takes every attempt and must still be empty afterwards, then accept the whole record.
    for (int n = 0; n < golden.size(); ++n)
        ASSERT_EQ(load(bitmap.get(), golden.left(n)), HR_ERROR_INVALID_DATA) << n;
    EXPECT_EQ(sizeOf(bitmap.get()), QSize(0, 0));
    EXPECT_EQ(load(bitmap.get(), golden), S_OK);
}

TEST_F(PersistedPicture, NullStreamAndReservedArgument)
{
    ComPtr<IBitmap> bitmap = newBitmap();
    EXPECT_EQ(bitmap->Save(nullptr, FALSE), E_POINTER);
    EXPECT_EQ(bitmap->Load(nullptr, 0), E_POINTER);
    QByteArray bytes = fixture("picture-v1-grey.hvzp");
    auto stream = MakeCom<CBytes_IStream>(&bytes);
    // The stream holds a good record, so only the nonzero second argument can cause the refusal.
    EXPECT_EQ(bitmap->Load(stream.get(), 1), E_INVALIDARG);
}

} // namespace

// A loaded picture's identity is the MD5 of the record's bytes, however late it is first read: also
// with a chunk the reader skips, with one large enough that the record is hashed as it is read, and
// for a copy made before anyone asked.
TEST_F(PersistedPicture, LoadedIdentityIsTheRecordsDigest)
{
    makePictures();
    ComPtr<IBitmap> original = newBitmap();
    ASSERT_EQ(original->LoadFile(wide(path("colour.png")).c_str(), 24), S_OK);
    const QByteArray plain = saved(original.get());
    const auto withSkipped = [&plain](const QByteArray &payload) {
        Record extended = Record::parse(plain);
        // Inserts just before the last chunk, END, because anything placed after END would no
        // longer belong to the record.
        extended.chunks.insert(extended.chunks.size() - 1, {QByteArray("XTRA"), payload});
        return extended.bytes();
    };
    QByteArray large(5 << 20, Qt::Uninitialized); // past the bytes a record keeps unhashed
    // The i * 31 part alone repeats every 256 bytes; adding i >> 12 shifts the pattern from one
    // 4096-byte block to the next, so neighbouring blocks differ and a block hashed twice or left
    // out would change the digest.
    for (int i = 0; i < large.size(); ++i)
        large[i] = char(i * 31 + (i >> 12));
    for (const QByteArray &bytes : {plain, withSkipped("skipped bytes"), withSkipped(large)}) {
        imaging::Identity expected;
        // The expected identity covers the bytes as they were loaded, skipped chunk included, not
        // those the picture would write if saved again.
        const QByteArray md5 = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
        std::copy(md5.begin(), md5.end(), expected.begin());
        ComPtr<IBitmap> read = newBitmap();
        ASSERT_EQ(load(read.get(), bytes), S_OK);
        ComPtr<IBitmap> copy = newBitmap();
        // The copy is made before either identity is asked for, and is then asked first, so it
        // can't lean on a digest that the original had already handed out.
        ASSERT_EQ(copy->CopyFrom(read.get()), S_OK);
        EXPECT_EQ(identityOf(copy.get()), expected);
        EXPECT_EQ(identityOf(read.get()), expected);
    }
}
