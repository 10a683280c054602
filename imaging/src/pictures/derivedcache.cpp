/*
 * Keeps computed planes and encoded bytes in one process-wide store. A caller builds a key with
 * derivedKey, asks a find function, and on a miss computes the result and stores it under that
 * key. Entries sit in a list ordered by use, and a hash index holds iterators into it; list, index
 * and byte total change together under one mutex.
 */
#include "imaging/src/pictures/derivedcache.h"

#include <QtEndian>

#include <atomic>
#include <list>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <variant>

namespace imaging {

namespace {

constexpr size_t kLimitBytes = size_t(256) << 20;

struct QByteArrayHash {
    size_t operator()(const QByteArray &key) const { return qHash(key); }
};

class DerivedCache {
public:
    using Value = std::variant<QImage, QByteArray>;

    Value find(const QByteArray &key)
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        const auto found = m_index.find(key);
        if (found == m_index.end())
            return {};
        // Splicing relinks the node without copying it, so the iterator held in the index stays
        // valid.
        m_order.splice(m_order.begin(), m_order, found->second); // most recently used first
        ++m_hits;
        return found->second->value;
    }

    void store(const QByteArray &key, Value value, size_t bytes)
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        // A key already present keeps its first value, and a result larger than the whole limit is
        // turned away rather than flushing everything else.
        if (!m_enabled || bytes > kLimitBytes || m_index.count(key))
            return;
        m_order.push_front({key, std::move(value), bytes});
        m_index.emplace(key, m_order.begin());
        m_bytes += bytes;
        // The new entry is at the front and fits the limit alone, so the loop ends before reaching
        // it: one 200 MiB entry plus a new one of 100 MiB drops the older and leaves 100.
        while (m_bytes > kLimitBytes) {
            const Entry &last = m_order.back();
            m_bytes -= last.bytes;
            // The index entry goes first, because last refers into the node that pop_back
            // destroys.
            m_index.erase(last.key);
            m_order.pop_back();
        }
    }

    void setEnabled(bool enabled)
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_enabled = enabled;
        m_order.clear();
        m_index.clear();
        m_bytes = 0;
    }

    int64_t hits() const { return m_hits.load(); }

private:
    struct Entry {
        QByteArray key;
        Value value;
        size_t bytes;
    };
    std::mutex m_mutex;
    std::list<Entry> m_order;
    std::unordered_map<QByteArray, std::list<Entry>::iterator, QByteArrayHash> m_index;
    size_t m_bytes = 0;
    bool m_enabled = true;
    std::atomic<int64_t> m_hits{0};
};

DerivedCache &cache()
{
    static DerivedCache instance;
    return instance;
}

} // namespace

QByteArray derivedKey(const Identity &identity, const char *what, std::initializer_list<int64_t> inputs)
{
    QByteArray key(reinterpret_cast<const char *>(identity.data()), int(identity.size()));
    key += what;
    // The zero byte ends the name, so its characters cannot run into the fixed eight bytes of each
    // input.
    key += '\0';
    for (const int64_t input : inputs) {
        const qint64 little = qToLittleEndian(qint64(input));
        key.append(reinterpret_cast<const char *>(&little), sizeof little);
    }
    return key;
}

QImage findDerivedPlane(const QByteArray &key)
{
    const DerivedCache::Value value = cache().find(key);
    return std::holds_alternative<QImage>(value) ? std::get<QImage>(value) : QImage();
}

QByteArray findDerivedBytes(const QByteArray &key)
{
    const DerivedCache::Value value = cache().find(key);
    return std::holds_alternative<QByteArray>(value) ? std::get<QByteArray>(value) : QByteArray();
}

void storeDerivedPlane(const QByteArray &key, const QImage &plane)
{
    if (!plane.isNull())
        cache().store(key, plane, size_t(plane.sizeInBytes()));
}

void storeDerivedBytes(const QByteArray &key, const QByteArray &bytes)
{
    if (!bytes.isEmpty())
        cache().store(key, bytes, size_t(bytes.size()));
}

void setDerivedCacheEnabled(bool enabled)
{
    cache().setEnabled(enabled);
}

int64_t derivedCacheHits()
{
    return cache().hits();
}

} // namespace imaging
