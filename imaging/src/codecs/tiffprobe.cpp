/*
 * Reads page sizes, grey or colour and the first page's tags straight from the directory bytes of
 * a simple classic TIFF, and answers nullopt for a file outside that narrow set. probePlainTiff
 * checks the header and walks the directory chain, handing each offset to one DirectoryReader,
 * which collects the entries, checks them and then the strip or tile layout. File bytes past the
 * header come through Source, which serves them from the head or from one movable window. The
 * window and the count of bytes taken live in the caller's TiffProbeReads, so they outlast a
 * refusal. Source also adds up what libtiff might have read, and that sum is tested once the chain
 * has ended.
 */
#include "imaging/src/codecs/tiffprobe.h"

#include <QIODevice>
#include <QSize>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace imaging {

namespace {

// Tags, types and values of the directories read here.
enum : uint16_t {
    kImageWidth = 256,
    kImageLength = 257,
    kBitsPerSample = 258,
    kCompression = 259,
    kPhotometric = 262,
    kImageDescription = 270,
    kStripOffsets = 273,
    kOrientation = 274,
    kSamplesPerPixel = 277,
    kRowsPerStrip = 278,
    kStripByteCounts = 279,
    kMinSampleValue = 280,
    kMaxSampleValue = 281,
    kXResolution = 282,
    kYResolution = 283,
    kPlanarConfig = 284,
    kTransferFunction = 301,
    kColorMap = 320,
    kTileWidth = 322,
    kTileLength = 323,
    kTileOffsets = 324,
    kTileByteCounts = 325,
    kExtraSamples = 338,
    kSampleFormat = 339,
    kSMinSampleValue = 340,
    kSMaxSampleValue = 341,
    kDataType = 32996,
    kImageDepth = 32997,
    kTileDepth = 32998,
    kExifIfd = 34665,
};
// The types double as indexes into kTypeBytes, so a type has to be checked against 1 to
// kLastClassicType before its size is looked up.
enum : uint16_t { kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kLastClassicType = 12 };
// The bytes of one value of each type, 1 (BYTE) to 12 (DOUBLE).
constexpr uint8_t kTypeBytes[kLastClassicType + 1] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};

constexpr int kTiffHeaderBytes = 8;
constexpr int kEntryBytes = 12;
// Longer chains and larger directories are left to libtiff.
constexpr size_t kMaxPlainPages = 64;
constexpr uint32_t kMaxPlainEntries = 1024;
constexpr uint32_t kMaxPlainSamples = 16;
constexpr uint32_t kMaxPlainBits = 16;
// Together with the INT_MAX bound on width and length, this keeps the rounding-up sums for tiles
// in layout() within 32 bits.
constexpr uint32_t kMaxPlainTileSide = 1 << 16;
constexpr uint32_t kMaxRowsPerStripCounted = 1u << 31; // past it libtiff's strip count wraps to 0
// A RowsPerStrip of this value means that the whole picture is one strip; layout() lets it through
// although it is above the limit before it.
constexpr uint32_t kRowsPerStripWhole = 0xFFFFFFFF;
// libtiff reads a directory's count, entries and next offset apart, and a value at most twice (a
// per-sample value once as one value, then as an array).
constexpr int kDirectoryReads = 3;
constexpr int kValueReads = 2;

// A compression outside this list makes the directory not plain, even though no pixel data is
// decoded here.
bool plainCompression(uint32_t compression)
{
    constexpr uint32_t kNone = 1, kLzw = 5, kJpeg = 7, kDeflate = 8, kPackBits = 32773, kOldDeflate = 32946;
    return compression == kNone || compression == kLzw || compression == kJpeg || compression == kDeflate ||
           compression == kPackBits || compression == kOldDeflate;
}

// The device's bytes: the head, then a window at a time as libtiff's reads through tifffile.cpp take
// them. Also counts what libtiff's reads of the same bytes could take of the budget at most.
class Source {
public:
    // Keeps references to the device, head and reads, so all three must outlive the Source. The
    // head counts as taken from the start, while a window already in reads is left as it is.
    Source(QIODevice &device, const QByteArray &head, int64_t budget, TiffProbeReads &reads, bool bigEndian)
        : m_device(device), m_head(head), m_budget(budget), m_reads(reads), m_size(uint64_t(device.size())),
          m_bigEndian(bigEndian)
    {
        m_reads.taken = head.size();
    }

    uint64_t size() const { return m_size; }

    uint16_t u16(const uchar *p) const { return m_bigEndian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]); }
    uint32_t u32(const uchar *p) const
    {
        // Each byte is widened before the shift: an uchar would be promoted to int, and a top byte
        // of 0x80 or more shifted by 24 does not fit there.
        return m_bigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                           : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }

    // The bytes [at, at + count), valid until the next call; null past the file or the budget.
    const uchar *bytes(uint64_t at, uint64_t count)
    {
        // Compared by subtraction because at + count could wrap; once this has passed, the sums
        // below stay within the file size.
        if (at > m_size || count > m_size - at)
            return nullptr;
        // Bytes wholly inside the head cost no budget and leave the window where it is.
        if (at + count <= uint64_t(m_head.size()))
            return reinterpret_cast<const uchar *>(m_head.constData()) + at;
        const uint64_t windowEnd = m_reads.windowAt + uint64_t(m_reads.window.size());
        // A range that is only partly in the window is read anew from its own start. This replaces
        // the window's bytes and ends the life of pointers handed out from it.
        if (at < m_reads.windowAt || at + count > windowEnd) {
            const int64_t room = m_budget - m_reads.taken;
            if (int64_t(count) > room || !m_device.seek(qint64(at)))
                return nullptr;
            // Takes a full window even for a 2-byte request, so that neighbouring reads are free,
            // but no more than the budget has left: with 100 bytes of room, at most 100 are read.
            m_reads.window = m_device.read(std::min(std::max<int64_t>(int64_t(count), kTiffProbeWindowBytes), room));
            m_reads.windowAt = at;
            // Counts what the device really gave, so a short read near the end of the file is
            // charged at its true length, and is charged even when it then proves too short for
            // the request.
            m_reads.taken += m_reads.window.size();
            if (uint64_t(m_reads.window.size()) < count)
                return nullptr;
        }
        return reinterpret_cast<const uchar *>(m_reads.window.constData()) + (at - m_reads.windowAt);
    }

    // Notes that libtiff reads [at, at + count) this many times: a read not within the head takes a
    // window of the device (tifffile.cpp), each time at worst.
    void charge(uint64_t at, uint64_t count, int reads)
    {
        // A range that runs even one byte past the head is counted in full. A small value outside
        // it costs a whole window per read, a value larger than the window its own length.
        if (at + count > uint64_t(m_head.size()))
            m_libtiffTakes += uint64_t(reads) * std::max<uint64_t>(count, uint64_t(kTiffProbeWindowBytes));
    }
    bool withinLibtiffBudget() const { return m_libtiffTakes <= uint64_t(m_budget - m_head.size()); }

private:
    QIODevice &m_device;
    const QByteArray &m_head;
    const int64_t m_budget;
    TiffProbeReads &m_reads;
    const uint64_t m_size;
    const bool m_bigEndian;
    // An estimate kept apart from m_reads.taken, which counts the bytes really read here.
    uint64_t m_libtiffTakes = 0;
};

struct Entry {
    // Stays 0 for an absent entry, which is how perSample() and striles() refuse a missing tag
    // without looking at present.
    uint16_t type = 0;
    uint32_t count = 0;
    // Points into the copy of the table made in DirectoryReader::read(), so an Entry must not
    // outlive that call.
    const uchar *field = nullptr; // the value itself when it fits, else its offset
    bool present = false;
};

// One directory's entries of the tags read here, by tag.
class Entries {
public:
    Entry *find(uint16_t tag)
    {
        for (auto &[t, entry] : m_entries)
            if (t == tag)
                return &entry;
        return nullptr;
    }
    void add(uint16_t tag, const Entry &entry) { m_entries.push_back({tag, entry}); }
    // An absent tag gives a shared empty entry, so callers can test present or type directly. The
    // reference points into the vector and would dangle after a later add(); read() therefore adds
    // all entries before it looks any up.
    const Entry &operator[](uint16_t tag)
    {
        static const Entry kNone;
        const Entry *entry = find(tag);
        return entry ? *entry : kNone;
    }

private:
    std::vector<std::pair<uint16_t, Entry>> m_entries;
};

// Tags outside this list are not kept, but read() still checks their type, order and data range
// and charges their data to the libtiff estimate.
bool readTag(uint16_t tag)
{
    switch (tag) {
    case kImageWidth:
    case kImageLength:
    case kBitsPerSample:
    case kCompression:
    case kPhotometric:
    case kImageDescription:
    case kStripOffsets:
    case kOrientation:
    case kSamplesPerPixel:
    case kRowsPerStrip:
    case kStripByteCounts:
    case kXResolution:
    case kYResolution:
    case kPlanarConfig:
    case kTileWidth:
    case kTileLength:
    case kTileOffsets:
    case kTileByteCounts:
    case kExtraSamples:
    case kSampleFormat:
    case kExifIfd:
        return true;
    default:
        return false;
    }
}

// Tags libtiff checks, converts or reads further in ways not followed here: their directories go to it.
bool leftToLibtiff(uint16_t tag)
{
    switch (tag) {
    case kMinSampleValue:
    case kMaxSampleValue:
    case kTransferFunction:
    case kColorMap:
    case kSMinSampleValue:
    case kSMaxSampleValue:
    case kDataType:
    case kImageDepth:
    case kTileDepth:
        return true;
    default:
        return false;
    }
}

// What one plain directory says.
struct Directory {
    QSize size;
    uint16_t photometric = 0;
    PictureTags tags;
    // The file offset of the next directory; 0 ends the chain.
    uint32_t next = 0;
};

class DirectoryReader {
public:
    explicit DirectoryReader(Source &source) : m_source(source) {}

    // The directory at offset when plain; first: the first page, whose tags are read too.
    bool read(uint64_t offset, bool first, Directory &out);

private:
    // A SHORT (or, where long, a SHORT or LONG) single value.
    bool single(const Entry &entry, bool longToo, uint32_t &value) const
    {
        if (!entry.present || entry.count != 1 || !(entry.type == kShort || (longToo && entry.type == kLong)))
            return false;
        // A SHORT fills the first two bytes of the field in either byte order, so it cannot be
        // read as a LONG: a big-endian width of 640, stored as 02 80 00 00, would come out as
        // 41943040.
        value = entry.type == kShort ? m_source.u16(entry.field) : m_source.u32(entry.field);
        return true;
    }
    // The bytes of an entry's values (a pointer valid until the next read).
    const uchar *values(const Entry &entry) const
    {
        // Multiplied in 64 bits, as a count near 2^32 times 8 bytes overflows 32. Up to four bytes
        // sit in the field itself: two SHORTs do, three (6 bytes) are found through the offset.
        const uint64_t bytes = uint64_t(entry.count) * kTypeBytes[entry.type];
        return bytes <= 4 ? entry.field : m_source.bytes(m_source.u32(entry.field), bytes);
    }
    // A SHORT per-sample value given once or for every sample, all equal.
    bool perSample(const Entry &entry, uint32_t samples, uint32_t &value) const
    {
        // For three samples, both a single 8 and 8, 8, 8 give 8, while 5, 6, 5 is refused. The
        // count is at least 1 here because samples is never 0.
        if (entry.type != kShort || (entry.count != 1 && entry.count != samples))
            return false;
        const uchar *v = values(entry);
        if (!v)
            return false;
        value = m_source.u16(v);
        for (uint32_t i = 1; i < entry.count; ++i)
            if (m_source.u16(v + 2 * i) != value)
                return false;
        return true;
    }
    // An offsets or byte-counts array of count values; its first value.
    bool striles(const Entry &entry, uint32_t count, uint32_t &firstValue) const
    {
        // The count must match the layout exactly. Although one value is used, the whole array is
        // fetched, so an array that does not fit the remaining budget makes the directory not
        // plain.
        if (entry.count != count || (entry.type != kShort && entry.type != kLong))
            return false;
        const uchar *v = values(entry);
        if (!v)
            return false;
        firstValue = entry.type == kShort ? m_source.u16(v) : m_source.u32(v);
        return true;
    }
    bool layout(Entries &entries, uint32_t width, uint32_t length, uint32_t samples, uint32_t bits,
                uint32_t compression, bool separate) const;
    bool readTags(Entries &entries, PictureTags &tags) const;

    Source &m_source;
};

// Strips or tiles as libtiff counts them, with a strip or tile size it can hold.
bool DirectoryReader::layout(Entries &entries, uint32_t width, uint32_t length, uint32_t samples, uint32_t bits,
                             uint32_t compression, bool separate) const
{
    // Separate planes hold one sample each and have their own strips or tiles, so the count grows
    // by the number of samples while a row shrinks to one sample per pixel.
    const uint64_t planes = separate ? samples : 1;
    const uint64_t samplesPerRow = uint64_t(width) * (separate ? 1 : samples);
    // Either tile tag alone makes the page tiled; the checks below then demand both, and refuse
    // strip tags beside them.
    const bool tiled = entries[kTileWidth].present || entries[kTileLength].present;
    uint64_t count = 0, rows = 0, rowBytes = 0;
    const Entry *offsets = nullptr, *byteCounts = nullptr;
    if (tiled) {
        uint32_t tileWidth = 0, tileLength = 0;
        if (!single(entries[kTileWidth], true, tileWidth) || !single(entries[kTileLength], true, tileLength) ||
            tileWidth == 0 || tileLength == 0 || tileWidth > kMaxPlainTileSide || tileLength > kMaxPlainTileSide ||
            entries[kRowsPerStrip].present || entries[kStripOffsets].present || entries[kStripByteCounts].present)
            return false;
        // Partial tiles at the right and bottom edges count as whole ones: 1000 x 600 in 256 x 256
        // tiles is 4 x 3 = 12, or 36 with three separate planes.
        count = uint64_t((width + tileWidth - 1) / tileWidth) * ((length + tileLength - 1) / tileLength) * planes;
        rows = tileLength;
        rowBytes = (uint64_t(tileWidth) * (separate ? 1 : samples) * bits + 7) / 8;
        offsets = &entries[kTileOffsets];
        byteCounts = &entries[kTileByteCounts];
    } else {
        uint32_t rowsPerStrip = 0;
        // An absent RowsPerStrip is refused too, since single() fails on an entry that is not
        // present.
        if (!single(entries[kRowsPerStrip], true, rowsPerStrip) || rowsPerStrip == 0 ||
            (rowsPerStrip > kMaxRowsPerStripCounted && rowsPerStrip != kRowsPerStripWhole) ||
            entries[kTileOffsets].present || entries[kTileByteCounts].present)
            return false;
        // The last strip may be short: 100 rows at 40 per strip give (100 + 39) / 40 = 3 strips,
        // or 9 with three separate planes.
        count =
            (rowsPerStrip == kRowsPerStripWhole ? 1 : (uint64_t(length) + rowsPerStrip - 1) / rowsPerStrip) * planes;
        // RowsPerStrip may exceed the picture's length, so the strip size is worked out from the
        // rows that exist.
        rows = std::min(rowsPerStrip, length);
        rowBytes = (samplesPerRow * bits + 7) / 8;
        offsets = &entries[kStripOffsets];
        byteCounts = &entries[kStripByteCounts];
    }
    // The product needs 128 bits: rows can approach 2^31 and a row of 16 samples of 16 bits 2^36
    // bytes, about 2^67 together. The count must fit 32 bits because it is compared with an
    // entry's 32-bit count.
    if (count == 0 || count > UINT32_MAX || static_cast<unsigned __int128>(rows) * rowBytes > uint64_t(INT64_MAX))
        return false;
    uint32_t firstOffset = 0, firstByteCount = 0;
    if (!striles(*offsets, uint32_t(count), firstOffset) || !striles(*byteCounts, uint32_t(count), firstByteCount))
        return false;
    // A single strip that is uncompressed or says it holds nothing has its byte count worked out anew.
    constexpr uint32_t kNone = 1;
    // So a common small file, one uncompressed strip, is not plain, whereas the same picture in
    // two strips or in tiles is.
    return tiled || count > 1 || (compression != kNone && firstByteCount != 0);
}

bool DirectoryReader::readTags(Entries &entries, PictureTags &tags) const
{
    // The Exif directory is not followed here, so a first page that has one is refused rather than
    // answered without its contents.
    if (entries[kExifIfd].present)
        return false;
    if (const Entry &description = entries[kImageDescription]; description.present) {
        if (description.type != kAscii || description.count == 0)
            return false;
        const uchar *text = values(description);
        if (!text)
            return false;
        // The text ends at the first zero byte, or at the entry's count when there is none, so an
        // unterminated description is not read past its end.
        const auto end = std::find(text, text + description.count, uchar(0));
        tags.imageDescription = QString::fromLatin1(reinterpret_cast<const char *>(text), int(end - text));
    }
    // An absent tag leaves the default of PictureTags; a value outside 1 to 8 refuses the
    // directory instead of being replaced.
    if (entries[kOrientation].present) {
        constexpr uint32_t kTopLeft = 1, kLeftBottom = 8;
        uint32_t orientation = 0;
        if (!single(entries[kOrientation], false, orientation) || orientation < kTopLeft || orientation > kLeftBottom)
            return false;
        tags.orientation = int(orientation);
    }
    for (const uint16_t tag : {kXResolution, kYResolution}) {
        const Entry &entry = entries[tag];
        if (!entry.present)
            continue;
        if (entry.type != kRational || entry.count != 1)
            return false;
        const uchar *v = values(entry);
        if (!v)
            return false;
        // Both halves are taken before the next round, whose values() may move the window away
        // from v. 720000 / 10000 gives 72, and a denominator of 0 gives 0.
        const uint32_t numerator = m_source.u32(v), denominator = m_source.u32(v + 4);
        // libtiff keeps the quotient as a float.
        const double value = denominator == 0 ? 0.0 : double(float(double(numerator) / double(denominator)));
        (tag == kXResolution ? tags.xResolution : tags.yResolution) = value;
    }
    return true;
}

// Works in order: fetch and copy the table, check every entry, then the page's fields, the layout
// and, for the first page, the tags. On false, out may already hold some tags and must be dropped.
bool DirectoryReader::read(uint64_t offset, bool first, Directory &out)
{
    // A directory cannot start inside the 8-byte file header.
    if (offset < kTiffHeaderBytes)
        return false;
    // The count is read by itself because it decides the table's length. This usually brings in a
    // window that already holds the table too.
    const uchar *countBytes = m_source.bytes(offset, 2);
    if (!countBytes)
        return false;
    const uint32_t entryCount = m_source.u16(countBytes);
    // The 2-byte count, 12 bytes per entry and the 4-byte offset of the next directory: 15 entries
    // make 2 + 180 + 4 = 186 bytes.
    const uint64_t tableBytes = 2 + uint64_t(entryCount) * kEntryBytes + 4;
    if (entryCount == 0 || entryCount > kMaxPlainEntries)
        return false;
    m_source.charge(offset, tableBytes, kDirectoryReads);
    const uchar *table = m_source.bytes(offset, tableBytes);
    if (!table)
        return false;
    // Kept: reading the values below may move the window.
    const std::vector<uchar> copy(table, table + tableBytes);
    Entries entries;
    // Starts below 0 so that a first tag of 0 passes the order check.
    int previousTag = -1;
    for (uint32_t i = 0; i < entryCount; ++i) {
        const uchar *e = copy.data() + 2 + size_t(i) * kEntryBytes;
        const uint16_t tag = m_source.u16(e);
        Entry entry;
        entry.type = m_source.u16(e + 2);
        entry.count = m_source.u32(e + 4);
        entry.field = e + 8;
        entry.present = true;
        // Tags must rise strictly, which refuses duplicates as well as disorder, so Entries holds
        // a tag at most once. The type check must come before the kTypeBytes lookup below.
        if (int(tag) <= previousTag || entry.type == 0 || entry.type > kLastClassicType || leftToLibtiff(tag))
            return false;
        previousTag = tag;
        const uint64_t bytes = uint64_t(entry.count) * kTypeBytes[entry.type];
        // Only now is the field an offset. Its data must lie within the file for every tag, even
        // one not kept here, and is charged because libtiff may read it.
        if (bytes > 4) {
            const uint64_t at = m_source.u32(entry.field);
            if (at > m_source.size() || bytes > m_source.size() - at)
                return false;
            m_source.charge(at, bytes, kValueReads);
        }
        if (readTag(tag))
            entries.add(tag, entry);
    }
    // The values given here stand when the tag is absent: one sample, no compression, contiguous
    // planes. Width, length, photometric and bits have no such fallback and must be present.
    uint32_t width = 0, length = 0, photometric = 0, samples = 1, bits = 0, compression = 1, planar = 1;
    constexpr uint32_t kRgb = 2, kContig = 1, kSeparate = 2, kUnsignedSamples = 1, kJpeg = 7;
    constexpr uint32_t kLastExtraSample = 2; // unassociated alpha
    // Width and length end up in a QSize, which holds ints, hence the INT_MAX bound.
    if (!single(entries[kImageWidth], true, width) || !single(entries[kImageLength], true, length) || width == 0 ||
        length == 0 || width > uint32_t(INT_MAX) || length > uint32_t(INT_MAX) ||
        !single(entries[kPhotometric], false, photometric) || photometric > kRgb)
        return false;
    if (entries[kSamplesPerPixel].present &&
        (!single(entries[kSamplesPerPixel], false, samples) || samples == 0 || samples > kMaxPlainSamples))
        return false;
    // The last test lets only powers of two through, so 1, 2, 4, 8 and 16 remain: 8 & 7 is 0, but
    // 12 & 11 is 8 and is refused.
    if (!perSample(entries[kBitsPerSample], samples, bits) || bits == 0 || bits > kMaxPlainBits || (bits & (bits - 1)))
        return false;
    if (entries[kCompression].present && !single(entries[kCompression], false, compression))
        return false;
    if (entries[kPlanarConfig].present && !single(entries[kPlanarConfig], false, planar))
        return false;
    if (!plainCompression(compression) || (compression == kJpeg && bits != 8) ||
        (planar != kContig && planar != kSeparate) || (photometric == kRgb && (samples < 3 || bits < 8)))
        return false;
    // At most one extra sample is accepted, because single() refuses any other count.
    if (const Entry &extra = entries[kExtraSamples]; extra.present) {
        uint32_t kind = 0;
        if (!single(extra, false, kind) || kind > kLastExtraSample)
            return false;
    }
    if (const Entry &format = entries[kSampleFormat]; format.present) {
        uint32_t kind = 0;
        if (!perSample(format, samples, kind) || kind != kUnsignedSamples)
            return false;
    }
    // Comes after the checks above because layout() relies on samples, bits and width being in
    // range for its arithmetic.
    if (!layout(entries, width, length, samples, bits, compression, planar == kSeparate))
        return false;
    // Later pages contribute just their size, so their description and resolution are not fetched
    // and cost no budget.
    if (first && !readTags(entries, out.tags))
        return false;
    out.size = QSize(int(width), int(length));
    out.photometric = uint16_t(photometric);
    // Taken from the copy, as the window may have moved while values were read.
    out.next = m_source.u32(copy.data() + tableBytes - 4);
    return true;
}

} // namespace

// One directory that is not plain refuses the whole file, however many pages were read before it,
// so the list of sizes is never a partial one.
std::optional<PictureProbe> probePlainTiff(QIODevice &device, const QByteArray &head, int64_t budget,
                                           TiffProbeReads &reads)
{
    // Set before the first return, so that the count is right even when the header is refused.
    reads.taken = head.size();
    if (head.size() < kTiffHeaderBytes)
        return std::nullopt;
    // The version number 42 ('*') is part of the match, so BigTIFF, which has 43 there, is refused
    // along with files that are not TIFF.
    const bool little = std::memcmp(head.constData(), "II*\0", 4) == 0;
    if (!little && std::memcmp(head.constData(), "MM\0*", 4) != 0)
        return std::nullopt;
    Source source(device, head, budget, reads, !little);
    DirectoryReader reader(source);
    PictureProbe probe;
    std::vector<uint64_t> offsets;
    uint64_t offset = source.u32(reinterpret_cast<const uchar *>(head.constData()) + 4);
    while (offset != 0) {
        // An offset seen before means that the chain loops. Both this and a 65th directory refuse
        // the file rather than cut the list short.
        if (offsets.size() == kMaxPlainPages || std::find(offsets.begin(), offsets.end(), offset) != offsets.end())
            return std::nullopt;
        offsets.push_back(offset);
        Directory directory;
        if (!reader.read(offset, probe.images.empty(), directory))
            return std::nullopt;
        if (probe.images.empty()) {
            constexpr uint16_t kMinIsBlack = 1;
            // Tells grey from colour, not the stored depth: a 1-bit page gives 8 and a 16-bit RGB
            // page 24.
            probe.bits = directory.photometric <= kMinIsBlack ? 8 : 24;
            probe.tags = std::move(directory.tags);
        }
        // Added after the block above, since an empty list is what marks the first page.
        probe.images.push_back(directory.size);
        offset = directory.next;
    }
    // A first offset of 0 leaves the list empty. The budget test waits until here because the
    // charges are complete only after the last directory; past the budget, libtiff might have
    // stopped earlier and listed fewer pages.
    if (probe.images.empty() || !source.withinLibtiffBudget())
        return std::nullopt;
    return probe;
}

} // namespace imaging
