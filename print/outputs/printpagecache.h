#pragma once
// CPrintPageCache: the process-wide cache of rendered page files. Each entry is a temporary file
// ("~kq" in the system's temporary folder) holding one page as a print output wrote it, keyed by the
// output's settings digest (the prefix) and the page's render key; the least recently used entries
// go (with their files) when the capacity, read once from "Print/PageCacheSize", is reached. It
// lives from its first use until ReleasePrintPageCache at the application's exit. Main thread only.
#include "platform/text/cstring.h"
#include "render/pages/page.h"

#include <QHash>

#include <list>

// The render key of a page region: 16 bytes in the layout of a GUID, all zero for none.
using RenderKey = PageDigest;

// Orders render keys as GUIDs: the first 32-bit field, then the two 16-bit fields, then the eight
// bytes, all unsigned (the fields little-endian, as a GUID lies in memory).
struct GuidLess {
    bool operator()(const RenderKey &a, const RenderKey &b) const;
};

// The key as GUID text: upper-case hexadecimal "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", no braces.
CString RenderKeyText(const RenderKey &key);
inline bool IsNullRenderKey(const RenderKey &key)
{
    return key == RenderKey{};
}

class CPrintPageCache {
public:
    // The cache, made on first use with the capacity of "Print/PageCacheSize" (default 100).
    static CPrintPageCache &Get();
    // Deletes every file it holds.
    ~CPrintPageCache();
    CPrintPageCache(const CPrintPageCache &) = delete;
    CPrintPageCache &operator=(const CPrintPageCache &) = delete;

    // The prefix becomes the key text of the digest of the outputs' settings.
    void SetKeyPrefix(const RenderKey &digest);
    bool Contains(const RenderKey &key) const;
    // The entry's file, which becomes the most recently used; empty when absent.
    CString Lookup(const RenderKey &key);
    // A new empty temporary file entered under the key, which the caller fills; empty (nothing
    // entered) when the capacity is 0 or no file can be made.
    CString Add(const RenderKey &key);
    // Removes the entry and deletes its file; false when absent.
    bool Remove(const RenderKey &key);
    int GetCapacity() const { return m_capacity; }
    int GetCount() const { return int(m_entries.size()); }

private:
    struct Entry {
        QString key;
        CString path;
        int size = 1; // every entry is one file
    };
    using Entries = std::list<Entry>; // most recently used first

    static constexpr int kDefaultCapacity = 100;

    CPrintPageCache() = default;

    QString keyOf(const RenderKey &key) const;
    void insert(Entry entry);
    void erase(Entries::iterator entry);
    // Removes least recently used entries until the total is at most `total`.
    void trimTo(int total);

    QString m_prefix;
    Entries m_entries;
    QHash<QString, Entries::iterator> m_index;
    int m_capacity = kDefaultCapacity;
    int m_total = 0;
};

// Deletes the cache and all its files; the next Get makes a new one. The application's exit step
// calls it.
void ReleasePrintPageCache();
