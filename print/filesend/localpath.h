#pragma once
// The local files of a send: what a path names, its deletion and its size. Paths are the program's
// texts ("\" and "/" both separate folders); symbolic links are never followed into.
#include "platform/text/cstring.h"

#include <cstdint>
#include <vector>

struct PathScanResult {
    enum Kind { Missing, File, Folder };
    Kind kind = Missing;
    std::vector<CString> entries; // a folder's entry names, sorted, without "." and ".."
};

// Whether the path names a file or a folder (anything else, and a path that cannot be read, is
// Missing) and a folder's entries.
PathScanResult PathScan(const CString &path);
// Deletes a file, or a folder with everything in it, depth first; failures are ignored.
void DeleteLocalPath(const CString &path);
// The size of a file, or the sum of the sizes of the files below a folder.
uint64_t GetLocalPathSize(const CString &path);
