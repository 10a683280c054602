/*
 * Stores a look-up table as bytes and restores it. Loading takes four bytes first: the magic leads
 * to a field-by-field parse that stops at the first bad value, and anything else is gathered whole
 * as a foreign payload. Saving makes the same choice, and the size calculation must change
 * together with the layout that saving writes.
 */
#include "imaging/src/filters/hvzl.h"

#include "imaging/src/core/chunks.h"
#include "imaging/src/core/failure.h"

#include <algorithm>

namespace imaging {

namespace {

const char kHvzlMagic[] = "HVZL";
constexpr quint16 kHvzlVersion = 1;
constexpr quint8 kMonotoneCubic = 1;
constexpr int kTableBytes = 4 * 256;
const QString kHvzlWhat = QStringLiteral("look-up table");
// The stream is read to its end in slices of this size, so memory follows the bytes that exist.
constexpr ULONG kSlice = 64 * 1024;

// Reads up to `count` bytes; fewer only where the stream ends.
QByteArray readUpTo(IStream *stream, ULONG count)
{
    QByteArray bytes(int(count), Qt::Uninitialized);
    ULONG read = 0;
    const HRESULT hr = stream->Read(bytes.data(), count, &read);
    if (FAILED(hr))
        fail(hr, QStringLiteral("The stored %1 could not be read from the stream.").arg(kHvzlWhat));
    // The buffer starts uninitialized, so the part that the stream did not fill must be cut off
    // before anyone sees it.
    bytes.truncate(int(read));
    return bytes;
}

// Takes the bytes already consumed by the magic test, so that the payload stays whole. A slice
// shorter than asked for marks the end; a rest of exactly 64 KiB therefore costs one more, empty
// read.
QByteArray readToEnd(IStream *stream, QByteArray bytes)
{
    for (;;) {
        const QByteArray slice = readUpTo(stream, kSlice);
        bytes += slice;
        if (slice.size() < int(kSlice))
            return bytes;
    }
}

LutData readRecord(IStream *stream)
{
    StreamReader in(stream, kHvzlWhat);
    ByteReader header(in.read(3), kHvzlWhat);
    const quint16 version = header.get<quint16>();
    // Tested before the kind, so that a record of a later version is reported as such and not as
    // damaged.
    if (version > kHvzlVersion)
        fail(STG_E_OLDDLL,
             QStringLiteral("The stored %1 was written by a newer version of the program.").arg(kHvzlWhat));
    const quint8 kind = header.get<quint8>();
    if (version == 0 || (kind != LUT_KIND_INPUT && kind != LUT_KIND_OUTPUT))
        in.damaged();

    LutData lut;
    lut.kind = kind;
    for (LutCurve &curve : lut.curves) {
        ByteReader head(in.read(2), kHvzlWhat);
        const quint8 interpolation = head.get<quint8>();
        const quint8 count = head.get<quint8>();
        if (interpolation != kMonotoneCubic || count < LUT_MIN_POINTS || count > LUT_MAX_POINTS)
            in.damaged();
        ByteReader points(in.read(2u * count), kHvzlWhat);
        curve.resize(count);
        for (LutPoint &p : curve) {
            p.x = points.get<quint8>();
            p.y = points.get<quint8>();
        }
        // The count is already bounded here; this refuses bad x values, such as 0, 200, 100, 255,
        // which curveColumn could not handle.
        if (!isValidCurve(curve.data(), curve.size()))
            in.damaged();
    }
    // The columns are taken as stored and are not recomputed from the curves.
    const QByteArray table = in.read(kTableBytes);
    for (size_t c = 0; c < lut.table.size(); ++c)
        std::copy_n(table.constData() + c * 256, 256, lut.table[c].begin());
    return lut;
}

} // namespace

LutData::LutData() : curves{identityCurve(), identityCurve(), identityCurve(), identityCurve()}
{
    for (LutColumn &column : table) {
        for (size_t i = 0; i < column.size(); ++i)
            column[i] = uint8_t(i);
    }
}

quint64 savedLutSize(const LutData &lut)
{
    if (lut.foreign)
        return quint64(lut.foreign->size());
    // Magic, version, kind and columns; each curve then adds 2 bytes and 2 per point. The identity
    // table takes 7 + 1024 + 4 * 6 = 1055 bytes.
    quint64 size = 4 + 2 + 1 + kTableBytes;
    for (const LutCurve &curve : lut.curves)
        size += 2 + 2 * curve.size();
    return size;
}

void saveLut(IStream *stream, const LutData &lut)
{
    // The payload goes first because curves and table hold just the identity beside it.
    if (lut.foreign) {
        writeToStream(stream, *lut.foreign, kHvzlWhat);
        return;
    }
    ByteWriter record;
    record.putBytes(QByteArray(kHvzlMagic, 4));
    record.put<quint16>(kHvzlVersion);
    record.put<quint8>(lut.kind);
    for (const LutCurve &curve : lut.curves) {
        record.put<quint8>(kMonotoneCubic);
        record.put<quint8>(quint8(curve.size()));
        for (const LutPoint &p : curve) {
            record.put<quint8>(p.x);
            record.put<quint8>(p.y);
        }
    }
    for (const LutColumn &column : lut.table)
        record.putBytes(QByteArray(reinterpret_cast<const char *>(column.data()), int(column.size())));
    writeToStream(stream, record.bytes(), kHvzlWhat);
}

LutData loadLut(IStream *stream)
{
    // A stream of fewer than four bytes gives a shorter array, which cannot equal the magic. It is
    // kept as a foreign payload, even when empty.
    const QByteArray magic = readUpTo(stream, 4);
    if (magic == QByteArray(kHvzlMagic, 4))
        return readRecord(stream);
    LutData lut;
    lut.foreign = readToEnd(stream, magic);
    return lut;
}

} // namespace imaging
