#include "platform/storage/src/direntry.h"

#include "platform/storage/src/littleendian.h"

#include <QDateTime>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace cfb {

namespace {

constexpr int kNameUnits = 32;  // the units an entry's name field holds, its terminating null included
constexpr int kPrefixUnits = 8; // the units NamePrefixKey takes

void GetGuid(const uint8_t *p, GUID &g)
{
    g.Data1 = Get32(p);
    g.Data2 = qFromLittleEndian<uint16_t>(p + 4);
    g.Data3 = qFromLittleEndian<uint16_t>(p + 6);
    std::memcpy(g.Data4, p + 8, 8);
}

void PutGuid(uint8_t *p, const GUID &g)
{
    Put32(p, g.Data1);
    qToLittleEndian<uint16_t>(g.Data2, p + 4);
    qToLittleEndian<uint16_t>(g.Data3, p + 6);
    std::memcpy(p + 8, g.Data4, 8);
}

} // namespace

bool DirEntry::decode(const uint8_t *p, bool version3, RecentNames &recent, uint64_t *prefixKey)
{
    *prefixKey = 0; // an empty name's
    type = p[66];
    if (type == Unused)
        return true;
    const uint16_t nameBytes = qFromLittleEndian<uint16_t>(p + 64);
    if (nameBytes > 2 * kNameUnits || nameBytes % 2 != 0)
        return false;
    int units = nameBytes / 2;
    if (units > 0)
        --units; // the terminating null
    // A name a recent entry bore is shared with it; any other is made at its size.
    char16_t units16[kNameUnits];
    qFromLittleEndian<uint16_t>(p, std::max(units, kPrefixUnits), units16);
    *prefixKey = NamePrefixKey(units16, units);
    const size_t hash = units == 0 ? 0 : size_t(units) * 131 + size_t(units16[0]) * 31 + units16[units - 1];
    QString &seen = recent.names[hash % RecentNames::kSlots];
    if (seen.size() == units && std::memcmp(seen.constData(), units16, sizeof(char16_t) * size_t(units)) == 0) {
        name = seen;
    } else {
        name = QString(reinterpret_cast<const QChar *>(units16), units);
        seen = name;
    }
    color = p[67];
    left = Get32(p + 68);
    right = Get32(p + 72);
    child = Get32(p + 76);
    GetGuid(p + 80, clsid);
    stateBits = Get32(p + 96);
    ctime = {Get32(p + 100), Get32(p + 104)};
    mtime = {Get32(p + 108), Get32(p + 112)};
    start = Get32(p + 116);
    size = qFromLittleEndian<uint64_t>(p + 120);
    if (version3)
        size &= 0xFFFFFFFFu;
    return true;
}

void DirEntry::encode(uint8_t *p) const
{
    std::memset(p, 0, kEntrySize);
    if (type == Unused) {
        Put32(p + 68, kNoStream);
        Put32(p + 72, kNoStream);
        Put32(p + 76, kNoStream);
        return;
    }
    const int units = std::min(int(name.size()), 31);
    for (int i = 0; i < units; ++i)
        qToLittleEndian<uint16_t>(name[i].unicode(), p + 2 * i);
    qToLittleEndian<uint16_t>(uint16_t((units + 1) * 2), p + 64);
    p[66] = type;
    p[67] = color;
    Put32(p + 68, left);
    Put32(p + 72, right);
    Put32(p + 76, child);
    PutGuid(p + 80, clsid);
    Put32(p + 96, stateBits);
    Put32(p + 100, ctime.dwLowDateTime);
    Put32(p + 104, ctime.dwHighDateTime);
    Put32(p + 108, mtime.dwLowDateTime);
    Put32(p + 112, mtime.dwHighDateTime);
    Put32(p + 116, start);
    qToLittleEndian<uint64_t>(size, p + 120);
}

namespace {

char16_t KeyUnit(QChar c)
{
    const char16_t unit = c.unicode();
    // ASCII, what element names mostly are, without the Unicode tables.
    if (unit < 0x80)
        return unit >= u'a' && unit <= u'z' ? char16_t(unit - u'a' + u'A') : unit;
    return c.toUpper().unicode();
}

} // namespace

QString NameKey(const QString &name)
{
    QString key = name;
    for (QChar &c : key)
        c = QChar(KeyUnit(c));
    return key;
}

bool NameKeyBefore(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    // Units that are the same have the same key: only where they differ is a key worked out.
    const QChar *const x = a.constData();
    const QChar *const y = b.constData();
    for (int i = 0; i < a.size(); ++i) {
        if (x[i] == y[i])
            continue;
        const char16_t ka = KeyUnit(x[i]), kb = KeyUnit(y[i]);
        if (ka != kb)
            return ka < kb;
    }
    return false;
}

uint64_t NamePrefixKey(const char16_t *units, int size)
{
    // Four units a word, each in a 16-bit lane (the first unit in the lowest): the lanes past the
    // name are cleared, lower-case ASCII letters upper-cased in every lane at once, and the low seven
    // bits of each lane packed below the length's five, so that numbers compare as the length, then
    // unit by unit. Lanes past ASCII, where the arithmetic spills, only mark the number inexact.
    constexpr int kLaneBits = 16, kUnitBits = 7, kLengthShift = kPrefixUnits * kUnitBits;
    constexpr uint64_t kLanes = 0x0001000100010001u; // 1 in each lane
    const auto word = [&](int first, int lanes) {
        const uint64_t all = uint64_t(units[first]) | uint64_t(units[first + 1]) << 16 |
                             uint64_t(units[first + 2]) << 32 | uint64_t(units[first + 3]) << 48;
        return lanes >= 4 ? all : all & ((uint64_t(1) << (kLaneBits * std::max(lanes, 0))) - 1);
    };
    const uint64_t head = word(0, size), tail = word(4, size - 4);
    const uint64_t key = uint64_t(size) << kLengthShift;
    if (((head | tail) & (0xFF80 * kLanes)) != 0)
        return key | kInexactPrefix;
    // Bit 7 of a lane is set where its unit is 'a' to 'z': at or past 'a' and not past 'z'.
    const auto packUpper = [](uint64_t u) {
        const uint64_t lower = (u + (0x80 - u'a') * kLanes) & ~(u + (0x80 - u'z' - 1) * kLanes) & (0x80 * kLanes);
        u -= lower >> 2;
        return (u & 0x7F) << (3 * kUnitBits) | (u >> kLaneBits & 0x7F) << (2 * kUnitBits) |
               (u >> (2 * kLaneBits) & 0x7F) << kUnitBits | (u >> (3 * kLaneBits) & 0x7F);
    };
    return key | packUpper(head) << (4 * kUnitBits) | packUpper(tail);
}

HRESULT CheckElementName(const char16_t *name)
{
    if (!name)
        return STG_E_INVALIDPOINTER;
    size_t n = 0;
    for (; name[n]; ++n) {
        if (n >= 31)
            return STG_E_INVALIDNAME;
        const char16_t c = name[n];
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!')
            return STG_E_INVALIDNAME;
    }
    return n == 0 ? STG_E_INVALIDNAME : S_OK;
}

FILETIME FileTimeNow()
{
    // 100-ns intervals between 1601-01-01 and 1970-01-01.
    constexpr uint64_t kEpochOffset = 116444736000000000ull;
    const uint64_t t = uint64_t(QDateTime::currentMSecsSinceEpoch()) * 10000 + kEpochOffset;
    return {DWORD(t), DWORD(t >> 32)};
}

} // namespace cfb
