#pragma once
// Loaded graphics by name (exact, case-sensitive), each with the last-write time of the file it was
// loaded from, dropping the least recently used when full. Every store's caches hold 16.
#include "model/graphics/graphicvalue.h"
#include "model/lrucache.h"
#include "platform/types.h"

class CGraphicsCache {
public:
    explicit CGraphicsCache(int capacity) : m_entries(capacity) {}

    bool Contains(const CString &name) const { return m_entries.Contains(name); }
    // The entry, which becomes the most recently used; the empty graphic when the name is absent.
    CGraphicFile Find(const CString &name);
    // The entry's file time without counting a use; zero when the name is absent.
    FILETIME GetFileTime(const CString &name) const;
    void Add(const CString &name, const CGraphicFile &file) { AddWithFileTime(name, file, FILETIME{}); }
    // Stores or replaces the entry, most recently used.
    void AddWithFileTime(const CString &name, const CGraphicFile &file, const FILETIME &fileTime);
    void Remove(const CString &name) { m_entries.Remove(name); }
    void Clear() { m_entries.Clear(); }
    int GetCount() const { return m_entries.GetCount(); }

private:
    struct Entry {
        CGraphicFile file;
        FILETIME fileTime{};
    };
    LruCache<CString, Entry> m_entries;
};
