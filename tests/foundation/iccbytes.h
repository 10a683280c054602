#pragma once
// Small profiles for the ICC reader's refusals: a header with or without 'acsp' and a tag table of
// chosen entries, in a file of a chosen size.
#include <QByteArray>
#include <QtEndian>

#include <cstdint>

namespace icctest {

// A profile of `size` bytes whose tag table has `count` entries, the first ones given in `table`.
inline QByteArray damaged(uint32_t count, const QByteArray &table, int size = 256, bool signature = true)
{
    QByteArray bytes(size, '\0');
    qToBigEndian<quint32>(uint32_t(size), bytes.data());
    if (signature)
        bytes.replace(36, 4, "acsp");
    qToBigEndian<quint32>(count, bytes.data() + 128);
    bytes.replace(132, table.size(), table);
    return bytes;
}

// One tag table entry: signature, offset and size.
inline QByteArray entry(const char *signature, uint32_t offset, uint32_t size)
{
    QByteArray e(signature, 4);
    e += QByteArray(8, '\0');
    qToBigEndian<quint32>(offset, e.data() + 4);
    qToBigEndian<quint32>(size, e.data() + 8);
    return e;
}

} // namespace icctest
