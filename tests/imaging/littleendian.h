#pragma once
// Values as the little-endian bytes of the stored forms and files the tests make by hand.
#include <QByteArray>
#include <QtEndian>

#include <cstdint>

inline QByteArray le16(uint16_t v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(v, b.data());
    return b;
}

inline QByteArray le32(uint32_t v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}
