#pragma once
// Putting a finished file in place of another so that a crash at any moment leaves either the old
// file or the new one whole under the name: the new file is written beside the target, synced,
// renamed over it, and the folder synced. Every function answers 0 or the errno of its failure.
#include "platform/cstring.h"
#include "platform/hresult.h"

namespace gqvfiles {

// Flushes the file's data and size to the disk.
int SyncFile(const CString &path);
// Flushes the folder that holds `path`, making a rename or a new name in it durable.
int SyncFolderOf(const CString &path);
// Renames `from` over `to` (same file system) and syncs the folder.
int ReplaceFile(const CString &from, const CString &to);
// Gives `to` the permission bits of `from`.
int CopyPermissions(const CString &from, const CString &to);
// Copies the bytes of `from` into `to` (made or emptied), then syncs `to`. On failure `to` is removed.
int CopyFileSynced(const CString &from, const CString &to);
// A new empty "~kq" temporary file in the folder of `beside`; empty (errno set) when none can be made.
CString MakeTemporaryBeside(const CString &beside);
// Removes the file when it exists; errors are ignored (it is tidying up).
void RemoveQuietly(const CString &path);
// The HRESULT of a Win32-like error for errno.
HRESULT HResultFromErrno(int error);

} // namespace gqvfiles
