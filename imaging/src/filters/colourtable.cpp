/*
 * Turns a caller's SAFEARRAY of look-up bytes into three per-channel tables. The array's type and
 * shape are checked before its data is locked, the bytes are copied out and the lock is released,
 * and the tables are then composed from the copy alone.
 */
#include "imaging/src/filters/colourtable.h"

#include "imaging/src/core/failure.h"

#include <cstring>

namespace imaging {

namespace {

constexpr ULONG kRows = 256;
constexpr ULONG kColumns = 4; // master, red, green, blue

bool hasTableShape(SAFEARRAY *array)
{
    if (!array || SafeArrayGetDim(array) != 2 || SafeArrayGetElemsize(array) != 1)
        return false;
    // rgsabound lists the dimensions last first.
    return array->rgsabound[1].cElements == kRows && array->rgsabound[0].cElements == kColumns;
}

} // namespace

ChannelTables channelTables(const VARIANT &table, QByteArray &raw)
{
    if (table.vt != (VT_ARRAY | VT_UI1) || !hasTableShape(table.parray))
        fail(E_INVALIDARG, QStringLiteral("The colour table is not an array of 256 x 4 bytes."));
    void *data = nullptr;
    const HRESULT hr = SafeArrayAccessData(table.parray, &data);
    if (FAILED(hr))
        fail(hr, QStringLiteral("The colour table cannot be read."));
    raw = QByteArray(static_cast<const char *>(data), int(kRows * kColumns));
    SafeArrayUnaccessData(table.parray);

    const auto column = [&](ULONG c) { return reinterpret_cast<const uchar *>(raw.constData()) + c * kRows; };
    const uchar *master = column(0);
    ChannelTables tables;
    for (ULONG i = 0; i < kRows; ++i) {
        // The result of the channel's own column indexes the master column: if column 1 maps 10 to
        // 20 and master maps 20 to 35, red[10] is 35.
        tables.red[i] = master[column(1)[i]];
        tables.green[i] = master[column(2)[i]];
        tables.blue[i] = master[column(3)[i]];
    }
    return tables;
}

} // namespace imaging
