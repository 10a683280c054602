/*
 * A recency list holds the key and image pairs, and a hash index holds iterators into it. A
 * running byte total and the budget sit beside them, and one mutex guards all four. A hit or an
 * insert puts its entry at the front, and eviction takes from the back.
 */
#include "imaging/src/designs/renditioncache.h"

#include "imaging/include/hvz/imaging.h"

namespace imaging {

namespace {

size_t bytesOf(const QImage &image)
{
    return size_t(image.sizeInBytes());
}

} // namespace

RenditionCache &RenditionCache::instance()
{
    static RenditionCache cache;
    return cache;
}

QImage RenditionCache::find(const QByteArray &key)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_byKey.find(key);
    if (found == m_byKey.end())
        return QImage();
    // splice() relinks the node without copying it, so the iterator kept in m_byKey stays valid.
    m_entries.splice(m_entries.begin(), m_entries, found->second);
    return found->second->second;
}

void RenditionCache::insert(const QByteArray &key, const QImage &rendition)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    const size_t size = bytesOf(rendition);
    if (size > m_budget)
        return;
    const auto found = m_byKey.find(key);
    if (found != m_byKey.end()) {
        m_bytes -= bytesOf(found->second->second);
        m_entries.erase(found->second);
        m_byKey.erase(found);
    }
    // Room is made first: with a budget of 100 and a size of 30, entries go until at most 70 bytes
    // remain. The size check above keeps the subtraction from wrapping.
    evictTo(m_budget - size);
    m_entries.emplace_front(key, rendition);
    m_byKey.emplace(key, m_entries.begin());
    m_bytes += size;
}

void RenditionCache::setBudget(size_t bytes)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    m_budget = bytes;
    evictTo(bytes);
}

// The caller holds m_lock. The index entry goes first, because its key is read from the list node.
void RenditionCache::evictTo(size_t bytes)
{
    while (m_bytes > bytes && !m_entries.empty()) {
        m_bytes -= bytesOf(m_entries.back().second);
        m_byKey.erase(m_entries.back().first);
        m_entries.pop_back();
    }
}

} // namespace imaging

void SetRenditionCacheBudget(size_t bytes)
{
    imaging::RenditionCache::instance().setBudget(bytes);
}
