/*
 * Leaves ordinary paths to the base class and places "SQL:" paths itself.
 */
#include "app/myrecentfilelist.h"

CMyRecentFileList::CMyRecentFileList() : ui::CRecentFileList("Recent File List", "File%d", 4, 30) {}

void CMyRecentFileList::Add(const CString &path)
{
    if (!path.qstring().startsWith(QLatin1String("SQL:"), Qt::CaseSensitive)) {
        ui::CRecentFileList::Add(path);
        return;
    }
    if (GetSize() == 0)
        return;
    // Fallback when nothing matches; an empty list would give -1, hence the return above.
    int found = GetSize() - 1;
    for (int i = 0; i < GetSize() - 1; ++i) {
        if ((*this)[i] == path) {
            found = i;
            break;
        }
    }
    MoveToTop(found, path);
}
