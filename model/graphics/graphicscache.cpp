/*
 * Looks loaded graphics up by name and hands them out as copies, with default values for absent
 * names.
 */
#include "model/graphics/graphicscache.h"

CGraphicFile CGraphicsCache::Find(const CString &name)
{
    const Entry *entry = m_entries.Find(name);
    return entry ? entry->file : CGraphicFile();
}

FILETIME CGraphicsCache::GetFileTime(const CString &name) const
{
    // Peek leaves the order of use alone, unlike Find.
    const Entry *entry = m_entries.Peek(name);
    return entry ? entry->fileTime : FILETIME{};
}

void CGraphicsCache::AddWithFileTime(const CString &name, const CGraphicFile &file, const FILETIME &fileTime)
{
    m_entries.Put(name, Entry{file, fileTime});
}
