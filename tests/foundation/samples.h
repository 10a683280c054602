#pragma once
// Byte strings the encoders are checked on: the short cases, every byte value, and pseudo-random
// bytes of every length up to 100 (a fixed seed, so failures repeat).
#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <random>

inline QList<QByteArray> SampleInputs()
{
    QList<QByteArray> inputs = {QByteArray(), "a", "ab", "abc", QByteArray("\xfb\xff\xbf", 3), QByteArray(10000, 'x')};
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    inputs << all;
    std::mt19937 random(20260613);
    for (int length = 0; length <= 100; ++length) {
        QByteArray bytes;
        for (int i = 0; i < length; ++i)
            bytes += char(random() & 0xFF);
        inputs << bytes;
    }
    return inputs;
}

inline QJsonArray ToHexArray(const QList<QByteArray> &inputs)
{
    QJsonArray array;
    for (const QByteArray &bytes : inputs)
        array.append(QString::fromLatin1(bytes.toHex()));
    return array;
}
