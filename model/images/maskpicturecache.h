#pragma once
// A small cache of loaded mask pictures, keyed by mask id (case-sensitive) and size code, that drops
// the least recently used entry when it is full. It holds one reference per picture.
#include "imaging/include/hvz/bitmap.h"
#include "model/lrucache.h"
#include "platform/text/cstring.h"
#include "platform/com/unknown.h"

#include <utility>

class CMaskPictureCache {
public:
    // Both job stores keep caches of 16 entries.
    explicit CMaskPictureCache(int capacity = 16) : m_entries(capacity) {}

    bool Contains(const CString &id, LONG sizeCode) const { return m_entries.Contains({id, sizeCode}); }
    // The entry's picture, which becomes the most recently used; null when there is no such entry.
    ComPtr<IBitmap> Get(const CString &id, LONG sizeCode)
    {
        const ComPtr<IBitmap> *picture = m_entries.Find({id, sizeCode});
        return picture ? *picture : nullptr;
    }
    // Stores the picture under (id, size code): an existing entry takes it (releasing the old one);
    // a new entry first drops the least recently used one when the cache is full.
    void Put(const CString &id, LONG sizeCode, IBitmap *picture) { m_entries.Put({id, sizeCode}, picture); }
    // The entry of the id with size code 0.
    bool ContainsId(const CString &id) const { return Contains(id, 0); }
    void RemoveId(const CString &id) { m_entries.Remove({id, 0}); }
    // Every entry of the id, whatever its size code.
    void RemoveAllOf(const CString &id)
    {
        m_entries.RemoveIf([&](const std::pair<CString, LONG> &key) { return key.first == id; });
    }
    void Clear() { m_entries.Clear(); }
    int GetCount() const { return m_entries.GetCount(); }

private:
    LruCache<std::pair<CString, LONG>, ComPtr<IBitmap>> m_entries;
};
