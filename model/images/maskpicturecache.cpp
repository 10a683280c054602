/*
 * Caches bitmaps by id and size code, evicting the least recently used when full. Get and Put
 * stamp the entry they touch from the rising counter m_uses, and dropLeastRecentlyUsed erases the
 * one with the lowest stamp.
 */
#include "model/images/maskpicturecache.h"

ComPtr<IBitmap> CMaskPictureCache::Get(const CString &id, LONG sizeCode)
{
    const auto it = m_entries.find({id, sizeCode});
    if (it == m_entries.end())
        return nullptr;
    it->second.lastUse = ++m_uses;
    return it->second.picture;
}

void CMaskPictureCache::Put(const CString &id, LONG sizeCode, IBitmap *picture)
{
    const Key key{id, sizeCode};
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        // Only a new key can evict; an existing one has its picture replaced in place.
        if (int(m_entries.size()) >= m_capacity)
            dropLeastRecentlyUsed();
        it = m_entries.emplace(key, Entry()).first;
    }
    it->second.picture = picture;
    it->second.lastUse = ++m_uses;
}

void CMaskPictureCache::dropLeastRecentlyUsed()
{
    auto oldest = m_entries.begin();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->second.lastUse < oldest->second.lastUse)
            oldest = it;
    if (oldest != m_entries.end())
        m_entries.erase(oldest);
}
