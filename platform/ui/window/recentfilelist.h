#pragma once
// The framework's recent-file list: a few paths, most recent first, kept in a profile section as
// numbered entries ("File1" ...), shown in a menu with their names cut to a width. Paths compare
// as files do on Linux: the same file (canonical path, with case) is one entry.
#include "platform/text/cstring.h"
#include "platform/types.h"

#include <vector>

namespace ui {

// The framework's recent-file command ids: entry i is command kFirstRecentFileCommand + i.
constexpr UINT ID_FILE_MRU_FILE1 = 57616;
constexpr UINT ID_FILE_MRU_FILE4 = 57619;

class CRecentFileList {
public:
    // `entryFormat` takes the entry's number from 1 ("File%d").
    CRecentFileList(const CString &section, const CString &entryFormat, int size, int maxDisplayLength);
    virtual ~CRecentFileList() = default;

    // The standard rule: the path made absolute; an entry naming the same file moves to the top,
    // else the path is inserted at the top and the last entry drops out.
    virtual void Add(const CString &path);
    void Remove(int index);
    int GetSize() const { return int(m_entries.size()); }
    // Empty for an unused place.
    const CString &operator[](int index) const { return m_entries[size_t(index)]; }
    // The menu text of entry `index`: "&1 name", a long name cut in the middle to the display length.
    CString GetDisplayName(int index) const;

    // Profile: reads every entry (a missing entry is empty) / writes them (empty ones are removed).
    void ReadList();
    void WriteList() const;

protected:
    // Moves entries 0..index-1 one place down and puts `path` at the top (entry `index` is lost).
    void MoveToTop(int index, const CString &path);
    std::vector<CString> &Entries() { return m_entries; }

private:
    CString entryName(int index) const;

    CString m_section;
    CString m_entryFormat;
    int m_maxDisplay;
    std::vector<CString> m_entries;
};

} // namespace ui
