/*
 * Spares a second rendering by copying a file already written, looking in this object's map first
 * and in the shared page cache second. Remember fills both after a rendering, and Reuse drops an
 * entry whose copy failed.
 */
#include "print/outputs/writtenfiles.h"

#include "foundation/files/savefile.h"
#include "render/pages/page.h"

bool CWrittenFiles::Reuse(const RenderKey &key, const CString &path)
{
    const auto written = m_written.find(key);
    if (written != m_written.end()) {
        if (savefile::CopyFileSynced(written->second, path) == 0)
            return true;
        // The page cache is not tried after this. Erasing matters because emplace in Remember
        // keeps an existing entry, so the stale path would otherwise stay.
        m_written.erase(written);
        return false;
    }
    CPrintPageCache &cache = CPrintPageCache::Get();
    if (!cache.Contains(key))
        return false;
    if (savefile::CopyFileSynced(cache.Lookup(key), path) == 0)
        return true;
    cache.Remove(key);
    return false;
}

void CWrittenFiles::Remember(CPage &page, const RenderKey &key, const CString &path)
{
    m_written.emplace(key, path);
    CPrintPageCache &cache = CPrintPageCache::Get();
    if (!page.IsCacheable() || cache.Contains(key))
        return;
    const CString file = cache.Add(key);
    // The key is already entered at this point, so a failed copy has to take it out again.
    if (!file.IsEmpty() && savefile::CopyFileSynced(path, file) != 0)
        cache.Remove(key);
}
