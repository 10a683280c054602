// Packed DIBs: pictures taken over from DIBs that PIL wrote as BMP files, headers that lie about
// their sizes refused before anything is read, and GetDIB read back by PIL.
#include "picturetest.h"

#include "platform/graphics/dc.h"
#include "platform/com/globalmemory.h"

#include <QCryptographicHash>

#include <cstring>

using PackedDib = PictureTest;

namespace {

// Size of the header that a BMP file has in front of its packed DIB. Cutting these bytes off a
// file gives the DIB, and putting them before a DIB gives a file.
constexpr int kFileHeader = 14;

// BMP files of every kind SetHBitmap takes, with odd widths: PIL writes 1, 8 (grey and palette), 24
// and 32 bits; the 4-bit, 16-bit bit-field and top-down ones are packed here by hand. Beside each, the
// pixels PIL reads from it, as raw RGB.
const char kMakeBmps[] = R"(
import struct, sys
import numpy as np
from PIL import Image
folder = sys.argv[1]
rng = np.random.default_rng(86)
def rgb(w, h):
    return rng.integers(0, 256, (h, w, 3), dtype=np.uint8)
def save(name, image):
    image.save(folder + '/' + name + '.bmp')
def packed(name, w, h, bits, rows, palette=b'', masks=b'', compression=0):
    header = struct.pack('<IiiHHIIiiII', 40, w, h, 1, bits, compression, len(rows), 3780, 3780, len(palette) // 4, 0)
    offset = 14 + len(header) + len(masks) + len(palette)
    with open(folder + '/' + name + '.bmp', 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', offset + len(rows), 0, 0, offset) + header + masks + palette + rows)
def stride(w, bits):
    return (w * bits + 31) // 32 * 4

save('bits1', Image.fromarray(rng.integers(0, 2, (9, 13), dtype=np.uint8) * 255).convert('1'))
save('bits8grey', Image.fromarray(rng.integers(0, 256, (7, 11), dtype=np.uint8), 'L'))
save('bits8palette', Image.fromarray(rgb(15, 6)).quantize(200))
save('bits24', Image.fromarray(rgb(37, 23)))
save('bits32', Image.fromarray(np.dstack([rgb(5, 4), np.full((4, 5), 255, np.uint8)]), 'RGBA'))

# 4 bits: 16 colours, 13 x 5, bottom-up rows of two pixels a byte.
indices = rng.integers(0, 16, (5, 13))
palette = b''.join(struct.pack('<BBBB', (i * 37) % 256, (i * 91) % 256, (i * 53) % 256, 0) for i in range(16))
rows = b''
for y in reversed(range(5)):
    packed_row = bytes((indices[y, x] << 4) | (indices[y, x + 1] if x + 1 < 13 else 0) for x in range(0, 13, 2))
    rows += packed_row.ljust(stride(13, 4), b'\0')
packed('bits4', 13, 5, 4, rows, palette)

# 24 bits top-down (negative height), 7 x 5.
top = rgb(7, 5)
rows = b''.join(top[y, :, ::-1].tobytes().ljust(stride(7, 24), b'\0') for y in range(5))
packed('topdown', 7, -5, 24, rows)

# 16 bits with 5-6-5 bit fields, 9 x 3.
values = rng.integers(0, 65536, (3, 9), dtype=np.uint16)
rows = b''.join(values[y].astype('<u2').tobytes().ljust(stride(9, 16), b'\0') for y in reversed(range(3)))
packed('bits16', 9, 3, 16, rows, masks=struct.pack('<III', 0xF800, 0x07E0, 0x001F), compression=3)

for name in ['bits1', 'bits8grey', 'bits8palette', 'bits24', 'bits32', 'bits4', 'topdown', 'bits16']:
    with open(folder + '/' + name + '.rgb', 'wb') as f:
        f.write(Image.open(folder + '/' + name + '.bmp').convert('RGB').tobytes())
print('ok')
)";

// The packed DIB of a BMP file (its bytes after the file header) in a new global block.
HGLOBAL blockOf(const QByteArray &dib)
{
    // The new block belongs to the caller of blockOf. A successful SetHBitmap takes it over; after
    // a refusal the test has to free it. A moveable block is known by its handle, so it must be
    // locked to get an address to copy to.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(dib.size()));
    std::memcpy(GlobalLock(block), dib.constData(), size_t(dib.size()));
    GlobalUnlock(block);
    return block;
}

QByteArray pixelsOf(IBitmap *bitmap)
{
    // Reads the pixels inside the object, not through an interface. The copy below counts on three
    // bytes a pixel in RGB order, as PIL's raw output has them.
    const QImage &pixels = PictureTest::stateOf(bitmap).picture().pixels;
    QByteArray rgb;
    // Copied row by row because scan lines are padded to multiples of 4 bytes: 37 pixels are 111
    // bytes in a line of 112, and PIL's bytes have no padding.
    for (int y = 0; y < pixels.height(); ++y)
        rgb.append(reinterpret_cast<const char *>(pixels.constScanLine(y)), pixels.width() * 3);
    return rgb;
}

// A valid 24-bit 5 x 3 DIB: the header, then rows of 16 bytes.
QByteArray validDib()
{
    BITMAPINFOHEADER header;
    header.biSize = 40;
    header.biWidth = 5;
    header.biHeight = 3;
    header.biPlanes = 1;
    header.biBitCount = 24;
    QByteArray dib(reinterpret_cast<const char *>(&header), sizeof header);
    // Five pixels take 15 bytes, padded to 16, so the DIB is 40 + 48 = 88 bytes with nothing to
    // spare. One row more, one column more (rows of 20 bytes) or one byte less no longer fits,
    // which the refusal cases rely on.
    dib.append(QByteArray(16 * 3, '\x40'));
    return dib;
}

// Overwrites one header field in place. T sets how many bytes are written, so it must match the
// field, and offset + sizeof(T) must lie within the array. Offsets used here are 0 for the header
// size, 4 width, 8 height, 14 bits per pixel, 16 compression, 24 and 28 resolution, and 32 the
// number of colours.
template <class T> void put(QByteArray &dib, int offset, T value)
{
    std::memcpy(dib.data() + offset, &value, sizeof value);
}

} // namespace

TEST_F(PackedDib, DibsOfPilsBmpFilesGiveThePixelsPilReads)
{
    // Writes each BMP file together with an .rgb file of the pixels PIL reads from it, so it has
    // to run before the loop.
    python(kMakeBmps, {path("")});
    for (const char *name : {"bits1", "bits4", "bits8grey", "bits8palette", "bits16", "bits24", "bits32", "topdown"}) {
        SCOPED_TRACE(name);
        const QByteArray file = fileBytes(path(QString(name) + ".bmp"));
        ComPtr<IBitmap> bitmap = newBitmap();
        HGLOBAL block = blockOf(file.mid(kFileHeader));
        ASSERT_EQ(bitmap->SetHBitmap(block), S_OK); // the block is the picture's now
        EXPECT_EQ(pixelsOf(bitmap.get()), fileBytes(path(QString(name) + ".rgb")));
    }
}

TEST_F(PackedDib, TheSameDibGivesTheSameIdentityAndTheResolutionOfItsHeader)
{
    QByteArray dib = validDib();
    // The header holds pixels per metre: 11811 * 0.0254 is 299.9994 dpi.
    put<LONG>(dib, 24, 11811); // 300 dpi
    put<LONG>(dib, 28, 11811);
    ComPtr<IBitmap> first = newBitmap(), second = newBitmap();
    // Each picture gets a block of its own, because SetHBitmap takes the block over. Equal
    // identities therefore have to come from the bytes, not from the handle.
    ASSERT_EQ(first->SetHBitmap(blockOf(dib)), S_OK);
    ASSERT_EQ(second->SetHBitmap(blockOf(dib)), S_OK);
    EXPECT_EQ(identityOf(first.get()), identityOf(second.get()));
    // In thousandths of a dpi the header's value is 299,999.4, so rounding to the nearest
    // thousandth would give 299,999. The expected 300,000 needs the value brought to the whole
    // dpi.
    EXPECT_EQ(stateOf(first.get()).picture().dpiX1000, 300'000u);
    EXPECT_EQ(widthOf(first.get()), 5);
    EXPECT_EQ(heightOf(first.get()), 3);
}

// A page-sized DIB is hashed aside while the picture goes on; its identity is still the MD5 of its
// bytes, whether it is read at once, through a copy made before, or after a change.
TEST_F(PackedDib, ALargeDibsIdentityIsTheDigestOfItsBytes)
{
    // Rows of 1500 * 3 = 4500 bytes are already a multiple of 4, so the rows built below need no
    // padding.
    constexpr int kWidth = 1500, kHeight = 1100; // about 4.7 MB of rows
    // Keeps only the 40-byte header, whose width and height are then replaced.
    QByteArray dib = validDib().left(sizeof(BITMAPINFOHEADER));
    put<LONG>(dib, 4, kWidth);
    put<LONG>(dib, 8, kHeight);
    QByteArray rows(kWidth * 3 * kHeight, Qt::Uninitialized);
    for (int i = 0; i < rows.size(); ++i)
        rows[i] = char((i * 131) >> 3);
    dib += rows;
    // The digest covers the header as well as the rows, that is, the whole block handed to
    // SetHBitmap.
    const QByteArray md5 = QCryptographicHash::hash(dib, QCryptographicHash::Md5);
    const imaging::Identity expected = [&] {
        imaging::Identity id;
        std::memcpy(id.data(), md5.constData(), id.size());
        return id;
    }();

    // Four pictures of the same DIB reach their identity by different ways: read is asked at once,
    // copied is asked after its source has changed, changed is flipped before anyone asks, and
    // flipped is flipped after its source's identity was read.
    ComPtr<IBitmap> read = newBitmap(), copied = newBitmap(), changed = newBitmap(), flipped = newBitmap();
    ASSERT_EQ(read->SetHBitmap(blockOf(dib)), S_OK);
    EXPECT_EQ(identityOf(read.get()), expected);
    ASSERT_EQ(changed->SetHBitmap(blockOf(dib)), S_OK);
    // The copy is made before the source's identity has been read, and the source is flipped next.
    // The copy must still answer with the digest of the original bytes.
    ASSERT_EQ(copied->CopyFrom(changed.get()), S_OK);
    ComPtr<IBitmapTransform> transform;
    ASSERT_EQ(changed.query(transform), S_OK);
    ASSERT_EQ(transform->FlipX(), S_OK);
    EXPECT_EQ(identityOf(copied.get()), expected);
    ASSERT_EQ(flipped->CopyFrom(read.get()), S_OK);
    ASSERT_EQ(flipped.query(transform), S_OK);
    ASSERT_EQ(transform->FlipX(), S_OK);
    // The identity after a flip must not depend on whether the digest was read before it; the
    // pixels are compared as well, so that equal identities stand for equal pictures.
    EXPECT_EQ(identityOf(changed.get()), identityOf(flipped.get()));
    EXPECT_NE(identityOf(changed.get()), expected);
    EXPECT_EQ(pixelsOf(changed.get()), pixelsOf(flipped.get()));
}

TEST_F(PackedDib, HeadersThatLieAreRefusedAndTheBlockStaysTheCallers)
{
    // Each spoil function damages a fresh valid DIB, so one case cannot affect the next.
    struct Case {
        const char *name;
        void (*spoil)(QByteArray &);
    } cases[] = {
        {"header below 40 bytes", [](QByteArray &d) { put<DWORD>(d, 0, 39); }},
        {"the core header", [](QByteArray &d) { put<DWORD>(d, 0, 12); }},
        {"header past the block", [](QByteArray &d) { put<DWORD>(d, 0, 200); }},
        {"header of 2 GiB", [](QByteArray &d) { put<DWORD>(d, 0, 0x80000000); }},
        {"2 bits", [](QByteArray &d) { put<WORD>(d, 14, 2); }},
        {"0 bits", [](QByteArray &d) { put<WORD>(d, 14, 0); }},
        {"run-length compression",
         [](QByteArray &d) {
             // Run-length compression 1 goes with 8 bits per pixel, so both fields are set and the
             // pair is consistent.
             put<WORD>(d, 14, 8);
             put<DWORD>(d, 16, 1);
         }},
        {"alpha bit fields",
         [](QByteArray &d) {
             put<WORD>(d, 14, 32);
             put<DWORD>(d, 16, 6);
         }},
        {"JPEG compression", [](QByteArray &d) { put<DWORD>(d, 16, 4); }},
        {"bit fields without room for the masks",
         [](QByteArray &d) {
             // The three masks need 12 bytes after the 40-byte header, but cutting the block to 48
             // leaves only 8.
             put<WORD>(d, 14, 16);
             put<DWORD>(d, 16, 3);
             d.truncate(48);
         }},
        {"width 0", [](QByteArray &d) { put<LONG>(d, 4, 0); }},
        {"negative width", [](QByteArray &d) { put<LONG>(d, 4, -5); }},
        {"height 0", [](QByteArray &d) { put<LONG>(d, 8, 0); }},
        {"more rows than the block", [](QByteArray &d) { put<LONG>(d, 8, 4); }},
        {"more rows top-down", [](QByteArray &d) { put<LONG>(d, 8, -4); }},
        {"wider than the rows", [](QByteArray &d) { put<LONG>(d, 4, 6); }},
        {"rows cut by a byte", [](QByteArray &d) { d.chop(1); }},
        {"a palette past the block", [](QByteArray &d) { put<WORD>(d, 14, 8); }},
        {"more colours than 8 bits index",
         [](QByteArray &d) {
             // The 1200 bytes appended give the block room for all 300 colours and the rows, so
             // the refusal has to come from the count being above 256 and not from the block's
             // size.
             put<WORD>(d, 14, 8);
             put<DWORD>(d, 32, 300);
             d.append(QByteArray(300 * 4, '\0'));
         }},
        {"a colour table of 4 G entries", [](QByteArray &d) { put<DWORD>(d, 32, 0xFFFFFFFF); }},
        {"above the pixel limit",
         [](QByteArray &d) {
             // These are 10,000,000,000 pixels, more than 32 bits can count. At 1 bit a pixel the
             // rows are only 12,500 bytes each, 1.25 GB in all, which a signed 32-bit size still
             // holds.
             put<LONG>(d, 4, 100000);
             put<LONG>(d, 8, -100000);
             put<WORD>(d, 14, 1);
         }},
        {"most negative height", [](QByteArray &d) { put<LONG>(d, 8, std::numeric_limits<LONG>::min()); }},
        {"a header shorter than its size field", [](QByteArray &d) { d.truncate(3); }},
    };
    // Its size differs from the 5 x 3 of the DIBs, so a header taken over in part would show in
    // the width. The identity, read before the loop, shows a change of content.
    ComPtr<IBitmap> bitmap = created(2, 2);
    const imaging::Identity before = identityOf(bitmap.get());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray dib = validDib();
        c.spoil(dib);
        HGLOBAL block = blockOf(dib);
        EXPECT_EQ(bitmap->SetHBitmap(block), HR_ERROR_INVALID_DATA);
        // Asking for the size also shows that the handle is still valid, so freeing it on the next
        // line is the test's duty.
        EXPECT_EQ(GlobalSize(block), SIZE_T(dib.size())); // still the caller's, unchanged
        GlobalFree(block);
        EXPECT_EQ(widthOf(bitmap.get()), 2);
        EXPECT_EQ(identityOf(bitmap.get()), before);
    }
    // A null handle is a pointer error, distinct from the invalid data reported for a damaged
    // header.
    EXPECT_EQ(bitmap->SetHBitmap(nullptr), E_POINTER);
    // The unspoilt block is taken.
    EXPECT_EQ(bitmap->SetHBitmap(blockOf(validDib())), S_OK);
}

TEST_F(PackedDib, GetDibIsABottomUp24BitDibThatPilReads)
{
    makeNoise(37, 23);
    ComPtr<IBitmap> bitmap = loaded("noise.png");
    ComPtr<IBitmapResolution> resolution;
    ASSERT_EQ(bitmap.query(resolution), S_OK);
    // The two resolutions differ so that swapped axes would be noticed.
    ASSERT_EQ(resolution->SetResolution(300, 150), S_OK);
    HGLOBAL block = nullptr;
    ASSERT_EQ(bitmap->GetDIB(&block), S_OK);
    const SIZE_T size = GlobalSize(block);
    // The array takes its own copy of the bytes, so the block, which GetDIB gave to the caller,
    // can be unlocked and freed straight away.
    QByteArray dib(static_cast<const char *>(GlobalLock(block)), int(size));
    GlobalUnlock(block);
    GlobalFree(block);

    BITMAPINFOHEADER header;
    std::memcpy(&header, dib.constData(), sizeof header);
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biBitCount, 24);
    EXPECT_EQ(header.biHeight, 23); // bottom-up
    // A row of 37 * 3 = 111 bytes is padded to 112, so the block must be exactly 40 + 112 * 23 =
    // 2616 bytes.
    EXPECT_EQ(size, SIZE_T(40 + (37 * 3 + 3) / 4 * 4 * 23));

    // A BMP file made of it by adding the file header.
    QByteArray file("BM");
    // After the two letters come the file size, four reserved zero bytes and the offset of the
    // pixels, 14 + 40 = 54. The values are written as they lie in memory, which gives BMP's byte
    // order on a little-endian machine.
    const quint32 fields[] = {quint32(kFileHeader + dib.size()), 0, quint32(kFileHeader + 40)};
    file.append(reinterpret_cast<const char *>(fields), sizeof fields);
    file.append(dib);
    QFile out(path("dib.bmp"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();
    // The script rounds the resolution because the header holds whole pixels per metre: 300 dpi is
    // stored as 11811, which reads back as 299.9994.
    EXPECT_EQ(python(R"(
import sys
from PIL import Image
dib, png = Image.open(sys.argv[1]), Image.open(sys.argv[2]).convert('RGB')
assert dib.tobytes() == png.tobytes(), 'pixels'
print(tuple(round(d) for d in dib.info['dpi']))
)",
                     {path("dib.bmp"), path("noise.png")}),
              "(300, 150)");

    // An empty picture has nothing to give, so the call fails and the caller gets no block to
    // free.
    HGLOBAL none = nullptr;
    EXPECT_EQ(newBitmap()->GetDIB(&none), E_UNEXPECTED);
    EXPECT_EQ(none, nullptr);
}
