#pragma once
// The rendition cache: premultiplied ARGB renditions of the leaves of designs as drawn on a device
// (after colour management), by a digest of everything that decides their pixels. One per process,
// least recently used first out once the byte budget is passed; any thread may use it.
#include <QByteArray>
#include <QImage>

#include <cstddef>
#include <list>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace imaging {

class RenditionCache {
public:
    static constexpr size_t kDefaultBudget = size_t(128) << 20;

    static RenditionCache &instance();

    // The rendition kept under key, or a null image; a hit becomes the most recently used.
    QImage find(const QByteArray &key);
    // Keeps the rendition under key; one larger than the whole budget is not kept.
    void insert(const QByteArray &key, const QImage &rendition);
    // A new budget in bytes; renditions beyond it go at once (0 empties the cache).
    void setBudget(size_t bytes);

private:
    RenditionCache() = default;
    void evictTo(size_t bytes);

    using Entry = std::pair<QByteArray, QImage>;
    std::mutex m_lock;
    std::list<Entry> m_entries; // most recently used first
    std::unordered_map<QByteArray, std::list<Entry>::iterator> m_byKey;
    size_t m_bytes = 0;
    size_t m_budget = kDefaultBudget;
};

} // namespace imaging
