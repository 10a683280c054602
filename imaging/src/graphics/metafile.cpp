/*
 * Recognises a metafile from its bytes and walks its record chain without playing it.
 * parseMetafile chooses the EMF or the WMF branch by the first four bytes; each branch checks its
 * header, takes the natural size and steps from record to record. Only reaching the end-of-file
 * record gives a result; a chain that runs out of bytes first gives none. Reads through Bytes::get
 * are unchecked, so each needs a Bytes::has before it that covers its offset.
 */
#include "imaging/src/graphics/metafile.h"

#include <QtEndian>

#include <cstdlib>

namespace imaging {

namespace {

constexpr int kWmfHeaderBytes = 18;
constexpr quint16 kWmfHeaderWords = 9;
constexpr quint16 kWmfEof = 0x0000;
constexpr quint16 kWmfSetWindowExt = 0x020C;
constexpr quint32 kWmfRecordHeaderWords = 3;

constexpr quint32 kEmfHeader = 1;
constexpr quint32 kEmfEof = 14;
constexpr quint32 kEmfSignature = 0x464D4520; // " EMF"
constexpr int kEmfHeaderBytes = 88;
constexpr quint32 kEmfRecordHeaderBytes = 8;
constexpr qint64 kHundredthsMmPerInch = 2540;
constexpr qint64 kPixelsPerInch = 96;

// Little-endian reads at offsets the caller has checked against the size.
class Bytes {
public:
    // Keeps a bare pointer into the array, which must outlive this object unchanged.
    explicit Bytes(const QByteArray &bytes) : m_data(bytes.constData()), m_size(bytes.size()) {}
    qint64 size() const { return m_size; }
    // Compares n with the bytes left instead of forming at + n, which could overflow.
    bool has(qint64 at, qint64 n) const { return at >= 0 && n >= 0 && at <= m_size && n <= m_size - at; }
    template <class T> T get(qint64 at) const { return qFromLittleEndian<T>(m_data + at); }

private:
    const char *m_data;
    qint64 m_size;
};

// length x 96 / unitsPerInch, rounded half up; length is taken without its sign.
int pixels(qint64 length, qint64 unitsPerInch)
{
    // Doubling both sides keeps the half in whole numbers: 1000 units at 1440 per inch give
    // (192000 + 1440) / 2880 = 67, for 66.67.
    return int((std::llabs(length) * kPixelsPerInch * 2 + unitsPerInch) / (unitsPerInch * 2));
}

std::optional<Metafile> parseWmf(const Bytes &in, const QByteArray &bytes)
{
    Metafile out;
    out.format = MetafileFormat::Wmf;
    out.bytes = bytes;

    qint64 at = 0;
    const bool placeable = in.has(0, 4) && in.get<quint32>(0) == kPlaceableKey;
    if (placeable) {
        if (!in.has(0, kPlaceableHeaderBytes))
            return std::nullopt;
        const qint64 left = in.get<qint16>(6), top = in.get<qint16>(8);
        const qint64 right = in.get<qint16>(10), bottom = in.get<qint16>(12);
        const quint16 unitsPerInch = in.get<quint16>(14);
        if (unitsPerInch == 0)
            return std::nullopt;
        out.width = pixels(right - left, unitsPerInch);
        out.height = pixels(bottom - top, unitsPerInch);
        // The ordinary header follows the placeable one, so the walk starts at 22 instead of 0.
        at = kPlaceableHeaderBytes;
    }

    if (!in.has(at, kWmfHeaderBytes))
        return std::nullopt;
    const quint16 type = in.get<quint16>(at);
    const quint16 headerWords = in.get<quint16>(at + 2);
    const quint16 version = in.get<quint16>(at + 4);
    // Sizes count 16-bit words; widening before doubling keeps the product from wrapping at 32
    // bits.
    const qint64 declaredBytes = qint64(in.get<quint32>(at + 6)) * 2;
    const qint64 largestRecordBytes = qint64(in.get<quint32>(at + 12)) * 2;
    if ((type != 1 && type != 2) || headerWords != kWmfHeaderWords || (version != 0x0100 && version != 0x0300) ||
        declaredBytes > kMaxMetafileBytes || largestRecordBytes > kMaxMetafileBytes)
        return std::nullopt;
    at += kWmfHeaderBytes;

    bool haveExtent = false;
    for (;;) {
        if (!in.has(at, kWmfRecordHeaderWords * 2))
            return std::nullopt;
        const quint32 words = in.get<quint32>(at);
        const quint16 function = in.get<quint16>(at + 4);
        const qint64 recordBytes = qint64(words) * 2;
        // A record shorter than its own header would never move the walk on.
        if (words < kWmfRecordHeaderWords || !in.has(at, recordBytes))
            return std::nullopt;
        // Comes after the size check, so the end-of-file record too must hold its three words and
        // lie inside the bytes.
        if (function == kWmfEof)
            return out;
        // Later window extents are passed over, whatever their length.
        if (function == kWmfSetWindowExt && !haveExtent) {
            if (words < kWmfRecordHeaderWords + 2)
                return std::nullopt;
            haveExtent = true;
            // A placeable box has already given the size and takes precedence. The record holds
            // the height before the width.
            if (!placeable) {
                out.height = std::abs(int(in.get<qint16>(at + 6)));
                out.width = std::abs(int(in.get<qint16>(at + 8)));
            }
        }
        at += recordBytes;
    }
}

std::optional<Metafile> parseEmf(const Bytes &in, const QByteArray &bytes)
{
    // The length test comes first, so that the field reads after it stay inside the bytes. The
    // record count is limited to what the byte limit can hold at 8 bytes a record: 8388608.
    if (!in.has(0, kEmfHeaderBytes) || in.get<quint32>(4) < quint32(kEmfHeaderBytes) ||
        in.get<quint32>(40) != kEmfSignature || in.get<quint32>(48) > quint64(kMaxMetafileBytes) ||
        in.get<quint32>(52) > quint64(kMaxMetafileBytes / kEmfRecordHeaderBytes))
        return std::nullopt;

    Metafile out;
    out.format = MetafileFormat::Emf;
    out.bytes = bytes;
    // rclFrame: left, top, right, bottom in hundredths of a millimetre.
    out.width = pixels(qint64(in.get<qint32>(32)) - in.get<qint32>(24), kHundredthsMmPerInch);
    out.height = pixels(qint64(in.get<qint32>(36)) - in.get<qint32>(28), kHundredthsMmPerInch);

    // The header is the first record of the chain.
    for (qint64 at = 0;;) {
        if (!in.has(at, kEmfRecordHeaderBytes))
            return std::nullopt;
        const quint32 type = in.get<quint32>(at);
        const quint32 recordBytes = in.get<quint32>(at + 4);
        // A size of 0 would keep the walk on the same record for ever.
        if (recordBytes < kEmfRecordHeaderBytes || !in.has(at, recordBytes))
            return std::nullopt;
        if (type == kEmfEof)
            return out;
        at += recordBytes;
    }
}

} // namespace

std::optional<Metafile> parseMetafile(const QByteArray &bytes)
{
    if (bytes.size() > kMaxMetafileBytes)
        return std::nullopt;
    const Bytes in(bytes);
    // A plain WMF of type 1 is not mistaken for an EMF: its next word is the header length 9, so
    // the four bytes read 0x00090001. A failed EMF is not tried as a WMF.
    if (in.has(0, 4) && in.get<quint32>(0) == kEmfHeader)
        return parseEmf(in, bytes);
    return parseWmf(in, bytes);
}

} // namespace imaging
