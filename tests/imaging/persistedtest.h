#pragma once
// Shared helpers of the persisted-picture tests: saving and loading through memory streams, and a
// record taken apart into its chunks so that tests can damage it.
#include "picturetest.h"
#include "littleendian.h"

#include "foundation/files/bytestreams.h"

#include <QList>
#include <QPair>
#include <QSize>
#include <QtEndian>

#include <stdexcept>

inline QByteArray saved(IBitmap *bitmap)
{
    QByteArray bytes;
    auto stream = MakeCom<CBytes_IStream>(&bytes);
    EXPECT_EQ(bitmap->Save(stream.get(), TRUE), S_OK);
    return bytes;
}

inline HRESULT load(IBitmap *bitmap, QByteArray bytes)
{
    auto stream = MakeCom<CBytes_IStream>(&bytes);
    return bitmap->Load(stream.get(), 0);
}

inline QSize sizeOf(IBitmap *bitmap)
{
    LONG w = -1, h = -1;
    EXPECT_EQ(bitmap->GetWidth(&w), S_OK);
    EXPECT_EQ(bitmap->GetHeight(&h), S_OK);
    return QSize(w, h);
}

// A record taken apart into its chunks and put together again, for damaging it.
struct Record {
    QByteArray magic = "HVZP";
    quint16 version = 1;
    QList<QPair<QByteArray, QByteArray>> chunks; // tag, payload

    static Record parse(const QByteArray &bytes)
    {
        Record r;
        int at = 6;
        while (at < bytes.size()) {
            const quint32 n = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
            r.chunks.append({bytes.mid(at, 4), bytes.mid(at + 8, int(n))});
            at += 8 + int(n);
        }
        return r;
    }
    QByteArray bytes() const
    {
        QByteArray out = magic;
        out.append(char(version & 0xFF)).append(char(version >> 8));
        for (const auto &[tag, payload] : chunks)
            out += tag + le32(quint32(payload.size())) + payload;
        return out;
    }
    QByteArray &payload(const char *tag)
    {
        for (auto &chunk : chunks)
            if (chunk.first == tag)
                return chunk.second;
        throw std::logic_error(tag);
    }
};
