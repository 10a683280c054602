#pragma once
// A small cache of loaded mask pictures, keyed by mask id (case-sensitive) and size code, that drops
// the least recently used entry when it is full. It holds one reference per picture.
#include "imaging/include/hvz/bitmap.h"
#include "platform/cstring.h"
#include "platform/unknown.h"

#include <cstdint>
#include <map>
#include <utility>

class CMaskPictureCache {
public:
    // Both job stores keep caches of 16 entries.
    explicit CMaskPictureCache(int capacity = 16) : m_capacity(capacity) {}

    bool Contains(const CString &id, LONG sizeCode) const { return m_entries.count({id, sizeCode}) != 0; }
    // The entry's picture, which becomes the most recently used; null when there is no such entry.
    ComPtr<IBitmap> Get(const CString &id, LONG sizeCode);
    // Stores the picture under (id, size code): an existing entry takes it (releasing the old one);
    // a new entry first drops the least recently used one when the cache is full.
    void Put(const CString &id, LONG sizeCode, IBitmap *picture);
    // The entry of the id with size code 0.
    bool ContainsId(const CString &id) const { return Contains(id, 0); }
    void RemoveId(const CString &id) { m_entries.erase({id, 0}); }
    void Clear() { m_entries.clear(); }
    int GetCount() const { return int(m_entries.size()); }

private:
    using Key = std::pair<CString, LONG>;
    struct Entry {
        ComPtr<IBitmap> picture;
        uint64_t lastUse = 0;
    };

    void dropLeastRecentlyUsed();

    int m_capacity;
    // Counts uses: a later use always has a greater number, however close in time.
    uint64_t m_uses = 0;
    std::map<Key, Entry> m_entries;
};
