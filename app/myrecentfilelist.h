#pragma once
// CMyRecentFileList: the program's recent-job list ("Recent File List", "File%d", 4 entries, 30
// characters shown). Job files follow the framework's rule; a database job ("SQL:" prefix, with
// case) is matched exactly, never turned into a file path.
#include "platform/ui/window/recentfilelist.h"

class CMyRecentFileList : public ui::CRecentFileList {
public:
    CMyRecentFileList();

    // A "SQL:" path: the first entry equal to it among all but the last, else the last entry, is
    // removed (those above move down one place) and the path becomes the first entry.
    void Add(const CString &path) override;
};
