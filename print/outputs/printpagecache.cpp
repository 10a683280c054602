/*
 * Keeps rendered pages as temporary files and finds them again by a text key, the settings prefix
 * followed by the render key's text. A list holds the entries in order of use and a hash maps each
 * key to its place in the list, so insert and erase change both together with the running total.
 * SetKeyPrefix comes before lookups and additions, since a page entered under one prefix is not
 * found under another.
 */
#include "print/outputs/printpagecache.h"

#include "foundation/files/savefile.h"
#include "foundation/files/systemutils.h"

#include <QSettings>

#include <algorithm>
#include <memory>

namespace {

const CString kCacheFilePrefix("~kq");
const QString kCapacitySetting = QStringLiteral("Print/PageCacheSize");

std::unique_ptr<CPrintPageCache> &theCache()
{
    static std::unique_ptr<CPrintPageCache> cache;
    return cache;
}

uint32_t field32(const RenderKey &key)
{
    // Bytes 78 56 34 12 give 0x12345678. Each byte is widened to unsigned before its shift, so a
    // last byte of 0x80 or more cannot reach the sign bit of an int.
    return uint32_t(key[0]) | uint32_t(key[1]) << 8 | uint32_t(key[2]) << 16 | uint32_t(key[3]) << 24;
}

uint16_t field16(const RenderKey &key, std::size_t at)
{
    return uint16_t(key[at] | key[at + 1] << 8);
}

} // namespace

bool GuidLess::operator()(const RenderKey &a, const RenderKey &b) const
{
    if (field32(a) != field32(b))
        return field32(a) < field32(b);
    for (std::size_t at : {std::size_t(4), std::size_t(6)})
        if (field16(a, at) != field16(b, at))
            return field16(a, at) < field16(b, at);
    return std::lexicographical_compare(a.begin() + 8, a.end(), b.begin() + 8, b.end());
}

CString RenderKeyText(const RenderKey &key)
{
    QString text = QStringLiteral("%1-%2-%3-")
                       .arg(field32(key), 8, 16, QChar('0'))
                       .arg(field16(key, 4), 4, 16, QChar('0'))
                       .arg(field16(key, 6), 4, 16, QChar('0'));
    for (std::size_t i = 8; i < key.size(); ++i) {
        if (i == 10)
            text += QChar('-');
        text += QStringLiteral("%1").arg(key[i], 2, 16, QChar('0'));
    }
    return CString(text.toUpper());
}

CPrintPageCache &CPrintPageCache::Get()
{
    std::unique_ptr<CPrintPageCache> &cache = theCache();
    if (!cache) {
        cache.reset(new CPrintPageCache);
        // A setting that is no number reads as 0, which makes Add refuse every page.
        cache->m_capacity = QSettings().value(kCapacitySetting, kDefaultCapacity).toInt();
        cache->trimTo(cache->m_capacity);
    }
    return *cache;
}

CPrintPageCache::~CPrintPageCache()
{
    while (!m_entries.empty())
        erase(m_entries.begin());
}

void CPrintPageCache::SetKeyPrefix(const RenderKey &digest)
{
    m_prefix = RenderKeyText(digest).qstring();
}

QString CPrintPageCache::keyOf(const RenderKey &key) const
{
    return m_prefix + RenderKeyText(key).qstring();
}

bool CPrintPageCache::Contains(const RenderKey &key) const
{
    return m_index.contains(keyOf(key));
}

CString CPrintPageCache::Lookup(const RenderKey &key)
{
    const auto found = m_index.find(keyOf(key));
    if (found == m_index.end())
        return CString();
    // Splicing relinks the node without moving it, so the iterator kept in the hash stays valid.
    m_entries.splice(m_entries.begin(), m_entries, found.value());
    return found.value()->path;
}

CString CPrintPageCache::Add(const RenderKey &key)
{
    if (m_capacity <= 0)
        return CString();
    CString path;
    if (!MakeTempFileName(CString(), kCacheFilePrefix, 0, path))
        return CString();
    insert({keyOf(key), path});
    return Contains(key) ? path : CString();
}

bool CPrintPageCache::Remove(const RenderKey &key)
{
    const auto found = m_index.find(keyOf(key));
    if (found == m_index.end())
        return false;
    erase(found.value());
    return true;
}

void CPrintPageCache::insert(Entry entry)
{
    const auto existing = m_index.find(entry.key);
    if (existing != m_index.end())
        erase(existing.value());
    if (entry.size > m_capacity) {
        savefile::RemoveQuietly(entry.path);
        return;
    }
    // Room is made first: at capacity 100 with 100 entries, one goes to leave 99 and the new one
    // brings back 100.
    trimTo(m_capacity - entry.size);
    m_total += entry.size;
    m_entries.push_front(std::move(entry));
    m_index[m_entries.front().key] = m_entries.begin();
}

void CPrintPageCache::erase(Entries::iterator entry)
{
    // The list node goes last, because the path, size and key used by the steps before it are read
    // from that node.
    savefile::RemoveQuietly(entry->path);
    m_total -= entry->size;
    m_index.remove(entry->key);
    m_entries.erase(entry);
}

void CPrintPageCache::trimTo(int total)
{
    while (m_total > total && !m_entries.empty())
        erase(std::prev(m_entries.end()));
}

void ReleasePrintPageCache()
{
    theCache().reset();
}
