#pragma once
// One 128-byte directory entry of a compound file, and the order of names within a storage.
#include "platform/guid.h"
#include "platform/hresult.h"
#include "platform/types.h"

#include <QString>
#include <cstdint>
#include <string_view>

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

// An element's name, held in its entry: an open decodes every entry of the file, and a text block
// per name would be an allocation per element.
class EntryName {
public:
    static constexpr int kMaxUnits = 31; // what an entry stores, without the terminating null

    EntryName() = default;
    // The text's first kMaxUnits units.
    explicit EntryName(const QString &text) { assign(reinterpret_cast<const char16_t *>(text.utf16()), text.size()); }
    void assign(const char16_t *units, int count);

    std::u16string_view units() const { return {m_units, m_size}; }
    int size() const { return m_size; }
    QString toQString() const { return QString(reinterpret_cast<const QChar *>(m_units), m_size); }

private:
    char16_t m_units[kMaxUnits] = {};
    uint8_t m_size = 0;
};

struct DirEntry {
    EntryName name;
    uint8_t type = Unused;
    uint8_t color = Black;
    uint32_t left = kNoStream;
    uint32_t right = kNoStream;
    uint32_t child = kNoStream;
    CLSID clsid;
    uint32_t stateBits = 0;
    FILETIME ctime;
    FILETIME mtime;
    uint32_t start = kEndOfChain;
    uint64_t size = 0;

    bool isStorage() const { return type == Storage || type == Root; }
    // Reads an entry; a v3 file's sizes keep only their low 32 bits. False for a malformed name.
    bool decode(const uint8_t *p, bool version3);
    void encode(uint8_t *p) const;
};

// The key names are looked up and ordered by within a storage: shorter names first, then the
// upper-case forms unit by unit.
QString NameKey(const QString &name);
inline QString NameKey(const EntryName &name)
{
    return NameKey(name.toQString());
}
struct NameKeyLess {
    bool operator()(const QString &a, const QString &b) const
    {
        if (a.size() != b.size())
            return a.size() < b.size();
        return a < b;
    }
};

// NameKeyLess of the two names' keys, without making them.
bool NameKeyBefore(std::u16string_view a, std::u16string_view b);
inline std::u16string_view UnitsOf(const QString &text)
{
    return {reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size())};
}

// S_OK for a name an element may have: 1 to 31 UTF-16 units, none of '/', '\\', ':' and '!'.
[[nodiscard]] HRESULT CheckElementName(const char16_t *name);

// The current time as a FILETIME.
FILETIME FileTimeNow();

} // namespace cfb
