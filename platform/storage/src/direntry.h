#pragma once
// One 128-byte directory entry of a compound file, and the order of names within a storage.
#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/types.h"

#include <QString>
#include <array>
#include <cstdint>

namespace cfb {

constexpr uint32_t kMaxRegSect = 0xFFFFFFFA;
constexpr uint32_t kDifSect = 0xFFFFFFFC;
constexpr uint32_t kFatSect = 0xFFFFFFFD;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSect = 0xFFFFFFFF;
constexpr uint32_t kNoStream = 0xFFFFFFFF;

constexpr uint32_t kEntrySize = 128;
constexpr uint32_t kMiniSectorSize = 64;
constexpr uint64_t kMiniStreamCutoff = 4096;

enum EntryType : uint8_t { Unused = 0, Storage = 1, Stream = 2, Root = 5 };
enum Color : uint8_t { Red = 0, Black = 1 };

struct DirEntry {
    // The fields a walk of the trees reads come first, so that they share a cache line.
    uint8_t type = Unused;
    uint8_t color = Black;
    uint32_t left = kNoStream;
    uint32_t right = kNoStream;
    uint32_t child = kNoStream;
    QString name;
    CLSID clsid;
    uint32_t stateBits = 0;
    FILETIME ctime;
    FILETIME mtime;
    uint32_t start = kEndOfChain;
    uint64_t size = 0;

    bool isStorage() const { return type == Storage || type == Root; }

    // Names decoded lately, by a hash of their length and end units: a name met again shares the
    // text held here instead of taking a block of its own, as the elements of like storages mostly
    // bear the same few names.
    struct RecentNames {
        static constexpr size_t kSlots = 64;
        std::array<QString, kSlots> names;
    };
    // Reads an entry and the prefix key of its name (NamePrefixKey); a v3 file's sizes keep only
    // their low 32 bits. False for a malformed name.
    bool decode(const uint8_t *p, bool version3, RecentNames &recent, uint64_t *prefixKey);
    void encode(uint8_t *p) const;
};

// The key names are looked up and ordered by within a storage: shorter names first, then the
// upper-case forms unit by unit.
QString NameKey(const QString &name);
struct NameKeyLess {
    bool operator()(const QString &a, const QString &b) const
    {
        if (a.size() != b.size())
            return a.size() < b.size();
        return a < b;
    }
};

// NameKeyLess of the two names' keys, without making them.
bool NameKeyBefore(const QString &a, const QString &b);

// A name's length (at most 31 units, as every name's) and the keys of its first eight units in one
// number, for ordering names without reading their text: when two such numbers differ and neither is
// marked inexact (a unit past ASCII among those eight), they order the names as NameKeyLess orders
// their keys. `units` holds at least eight units; those from `size` on are not the name's.
uint64_t NamePrefixKey(const char16_t *units, int size);
constexpr uint64_t kInexactPrefix = uint64_t(1) << 63;

// NameKeyBefore, told by the names' prefix keys where they suffice.
inline bool NameKeyBefore(const QString &a, uint64_t prefixA, const QString &b, uint64_t prefixB)
{
    if (prefixA != prefixB && ((prefixA | prefixB) & kInexactPrefix) == 0)
        return prefixA < prefixB;
    return NameKeyBefore(a, b);
}

// S_OK for a name an element may have: 1 to 31 UTF-16 units, none of '/', '\\', ':' and '!'.
[[nodiscard]] HRESULT CheckElementName(const char16_t *name);

// The current time as a FILETIME.
FILETIME FileTimeNow();

} // namespace cfb
