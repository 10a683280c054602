/*
 * Walks a profile's header and tag table through a reader's Read, and parses the text tags.
 * iccReadProfile checks a table entry against the size stated in the header, then offers the tag
 * without data, and reads the data only if the receiver asks for it. The receiver can pass those
 * bytes to iccParseText, whose results point into them, so a text to be kept must be copied, for
 * instance with iccUnicodeToWide, before OnTag returns.
 */
#include "foundation/files/iccreader.h"

#include <QtEndian>

#include <cstring>

namespace hvz {

namespace {

constexpr uint32_t kHeaderSize = 128;
// Bounds the table at 5000 * 12 = 60000 bytes before a buffer is allocated, and keeps count * 12
// far from overflowing 32 bits.
constexpr uint32_t kMaxTags = 5000;
// Applies just to tags whose data is requested, so a larger tag that the receiver skips does not
// make the profile damaged.
constexpr uint32_t kMaxTagSize = 0x7FFFF;
constexpr int kNeedBuffer = 3;
constexpr int kEndOfData = -2;
constexpr int kSkipTag = 2;

uint32_t be32(const uint8_t *p)
{
    // Works at any address, which matters because the fields after the ASCII text of a "desc" tag
    // can start at odd offsets.
    return qFromBigEndian<quint32>(p);
}
uint16_t be16(const uint8_t *p)
{
    return qFromBigEndian<quint16>(p);
}

// Asks the reader for size bytes at offset, giving it the buffer when it wants one. The bytes stay
// valid until the buffer is used again.
int readBytes(iccReader &reader, uint32_t offset, uint32_t size, std::vector<uint8_t> &buffer, const uint8_t *&out)
{
    // Null invites the reader to point at its own memory, which saves a copy; the buffer is filled
    // only when the reader answers that it needs one.
    uint8_t *data = nullptr;
    int result = reader.Read(offset, &data, size);
    if (result == kNeedBuffer) {
        buffer.assign(size, 0);
        data = buffer.data();
        result = reader.Read(offset, &data, size);
    }
    out = data;
    return result;
}

// An ICC v4 'mluc' tag: a record count and size, then records of language, country, length in
// bytes and offset from the tag's start. The en-US record is taken, else the first.
int parseMultiLocalized(const uint8_t *data, uint32_t size, iccText &out)
{
    constexpr uint32_t kRecordsAt = 16;
    constexpr uint32_t kRecordSize = 12;
    constexpr uint16_t kEnglish = 0x656E;      // "en"
    constexpr uint16_t kUnitedStates = 0x5553; // "US"
    if (size < kRecordsAt)
        return iccDamaged;
    const uint64_t count = be32(data + 8);
    const uint64_t recordSize = be32(data + 12);
    if (count == 0)
        return 0;
    // Records are stepped by their stored size, which may exceed the 12 bytes used here. Two
    // 12-byte records need 16 + 2 * 12 = 40 bytes of tag.
    if (recordSize < kRecordSize || kRecordsAt + count * recordSize > size)
        return iccDamaged;
    const uint8_t *chosen = data + kRecordsAt;
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t *record = data + kRecordsAt + i * recordSize;
        if (be16(record) == kEnglish && be16(record + 2) == kUnitedStates) {
            chosen = record;
            break;
        }
    }
    const uint64_t length = be32(chosen + 4);
    const uint64_t offset = be32(chosen + 8);
    if (offset + length > size)
        return iccDamaged;
    // Halving drops an odd last byte. One closing zero unit is then taken off: a length of 6
    // holding "Hi" and a zero gives 3 units, then 2.
    uint32_t units = uint32_t(length / 2);
    const uint8_t *text = data + offset;
    if (units > 0 && text[2 * units - 2] == 0 && text[2 * units - 1] == 0)
        --units;
    out.unicode.push_back({be16(chosen), units, text});
    return 0;
}

} // namespace

int iccReadProfile(iccReader &reader, iccReadFn &receiver)
{
    // The table must outlive the tag reads, so tag data has its own buffer; sharing one would
    // overwrite the table in mid-walk.
    std::vector<uint8_t> headerBuffer, tableBuffer, tagBuffer;
    const uint8_t *header = nullptr;
    int result = readBytes(reader, 0, kHeaderSize, headerBuffer, header);
    // Data too short for a header means that this is no profile; an early end further on is passed
    // to the caller as it is.
    if (result != 0)
        return result == kEndOfData ? iccNotAProfile : result;
    if (std::memcmp(header + 36, "acsp", 4) != 0)
        return iccNotAProfile;
    // This is the size the header claims. A file cut shorter than that passes the entry checks and
    // shows up as an early end when the missing bytes are read.
    const uint64_t profileSize = be32(header);
    if ((result = receiver.OnHeader(header)) != 0)
        return result;

    const uint8_t *countBytes = nullptr;
    if ((result = readBytes(reader, kHeaderSize, 4, tableBuffer, countBytes)) != 0)
        return result;
    const uint32_t count = be32(countBytes);
    if (count > kMaxTags)
        return iccDamaged;
    if (count == 0)
        return 0;
    const uint8_t *table = nullptr;
    // Reusing the buffer that may have held the count is fine, as the count is already decoded.
    if ((result = readBytes(reader, kHeaderSize + 4, count * 12, tableBuffer, table)) != 0)
        return result;

    for (uint32_t i = 0; i < count; ++i) {
        // Each entry is 12 bytes: signature, offset, size. In a profile of 1000 bytes, offset 992
        // with size 8 just fits, while offset 996 with size 8 ends at 1004 and is damaged.
        const uint8_t *entry = table + 12 * i;
        const char *signature = reinterpret_cast<const char *>(entry);
        const uint32_t offset = be32(entry + 4);
        const uint32_t size = be32(entry + 8);
        // 64-bit sums: an offset and size near 2^32 must not wrap round into the profile.
        if (offset >= profileSize || uint64_t(offset) + size > profileSize || offset % 4 != 0 || size < 8)
            return iccDamaged;
        result = receiver.OnTag(signature, nullptr, size);
        if (result == kSkipTag)
            continue;
        if (result != 0)
            return result;
        if (size > kMaxTagSize)
            return iccDamaged;
        const uint8_t *data = nullptr;
        if ((result = readBytes(reader, offset, size, tagBuffer, data)) != 0)
            return result;
        result = receiver.OnTag(signature, data, size);
        if (result != 0 && result != kSkipTag)
            return result;
    }
    return 0;
}

int iccParseText(const uint8_t *data, uint32_t size, iccText &out)
{
    // Cleared first, so that a failed parse leaves no text from an earlier tag behind.
    out = iccText();
    if (size < 8)
        return iccDamaged;
    if (std::memcmp(data, "text", 4) == 0) {
        // The text follows 8 bytes of type signature and reserved space. A 12-byte tag holding
        // "abc" and a zero gives length 4, then 3 without the zero.
        uint32_t length = size - 8;
        if (length > 0 && data[size - 1] == 0)
            --length;
        out.ascii = reinterpret_cast<const char *>(data + 8);
        out.asciiLength = length;
        return 0;
    }
    if (std::memcmp(data, "mluc", 4) == 0)
        return parseMultiLocalized(data, size, out);
    if (std::memcmp(data, "desc", 4) != 0)
        return iccUnsupported;

    // ASCII count and text, Unicode language, count and units, ScriptCode code, count and bytes.
    // Every position is computed in 64 bits so that no count can wrap round into the tag.
    if (size < 23)
        return iccDamaged;
    // With all counts zero the fixed fields still take 12 + 8 + 3 = 23 bytes. For "sRGB" with its
    // zero asciiCount is 5, so the Unicode fields start at 17, the units at 25, and a tag without
    // Unicode text needs at least 28 bytes.
    const uint64_t asciiCount = be32(data + 8);
    const uint64_t unicodeAt = 12 + asciiCount;
    if (unicodeAt + 11 > size)
        return iccDamaged;
    // The count includes the closing zero, so that byte must be there; the asciiCount - 1 further
    // down relies on it.
    if (asciiCount != 0 && data[unicodeAt - 1] != 0)
        return iccDamaged;

    const uint32_t language = be32(data + unicodeAt);
    const uint64_t unicodeCount = be32(data + unicodeAt + 4);
    if (unicodeCount >= 0x80000000u)
        return iccDamaged;
    const uint64_t unitsAt = unicodeAt + 8;
    const uint64_t scriptAt = unitsAt + 2 * unicodeCount;
    // The units and the three ScriptCode bytes after them.
    if (scriptAt + 3 > size)
        return iccDamaged;
    // The last unit must be zero too, since it is left out of the length given to the caller.
    if (unicodeCount != 0 && (data[scriptAt - 2] != 0 || data[scriptAt - 1] != 0))
        return iccDamaged;

    const uint16_t scriptCode = be16(data + scriptAt);
    const uint32_t scriptCount = data[scriptAt + 2];
    const uint64_t scriptBytesAt = scriptAt + 3;
    if (scriptBytesAt + scriptCount > size)
        return iccDamaged;

    // The output is filled only now, after every range was checked, so a damaged tag yields no
    // partial result.
    if (asciiCount != 0) {
        out.ascii = reinterpret_cast<const char *>(data + 12);
        out.asciiLength = uint32_t(asciiCount - 1);
    }
    if (scriptCount != 0) {
        out.scriptCode = scriptCode;
        out.script = data + scriptBytesAt;
        // Unlike the other two texts, this one may lack its closing zero; the length is reduced
        // only when it is there.
        out.scriptLength = data[scriptBytesAt + scriptCount - 1] == 0 ? scriptCount - 1 : scriptCount;
    }
    if (unicodeCount != 0)
        out.unicode.push_back({uint16_t(language), uint32_t(unicodeCount - 1), data + unitsAt});
    return 0;
}

CString iccUnicodeToWide(const uint8_t *units, uint32_t count)
{
    // Has to come before the byte-order test, which reads the first two bytes.
    if (count == 0)
        return CString();
    std::u16string text;
    if (units[0] == 0xFF && units[1] == 0xFE) {
        text.reserve(count - 1);
        for (uint32_t i = 1; i < count; ++i)
            text.push_back(char16_t(qFromLittleEndian<quint16>(units + 2 * i)));
        return CString(text);
    }
    // The mark is skipped, not converted: the bytes FE FF 00 41 give "A", and so does 00 41
    // without a mark.
    const uint32_t first = units[0] == 0xFE && units[1] == 0xFF ? 1 : 0;
    text.reserve(count - first);
    for (uint32_t i = first; i < count; ++i)
        text.push_back(char16_t(be16(units + 2 * i)));
    return CString(text);
}

} // namespace hvz
