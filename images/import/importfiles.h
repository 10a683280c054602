#pragma once
// The files a folder tree holds and their import order, for the import from disk's file list.
#include "platform/text/cstring.h"

#include <vector>

struct ImportFileEntry {
    CString name;   // the file name
    CString folder; // its folder with a trailing separator
};
using ImportFileEntries = std::vector<ImportFileEntry>;

// Appends every file below `folder`, depth first in the order the file system lists them: hidden
// ("." names) and special files too, of any extension. A folder reached again through a symbolic
// link (the same device and inode) is not walked again, so a link loop ends.
void CollectFolderFiles(const CString &folder, ImportFileEntries &list);

// The decimal number that starts at the name's first digit and runs to the next non-digit (stopping
// at the largest int); 0 when the name holds no digit.
int FileNameNumber(const CString &name);

// Sorts by folder without regard to case; within a folder, with order 0 by FileNameNumber and then
// by name without regard to case, with order 1 by name without regard to case (a shell sort: equal
// entries may change places).
void SortImportFiles(ImportFileEntries &list, int order);
