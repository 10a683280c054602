#pragma once
// The hash of the groups' id tables that are only looked up: Qt hashes a string with the
// processor's CRC32 instruction only under a non-zero seed.
#include <QHash>
#include <QString>

constexpr uint kGroupIdHashSeed = 1;

inline uint GroupIdHash(const QString &id)
{
    return qHash(id, kGroupIdHashSeed);
}
