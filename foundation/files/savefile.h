#pragma once
// Putting a finished file in place of another so that a crash at any moment leaves either the old
// file or the new one whole under the name: the new file is written beside the target under a
// temporary name tied to it, synced, renamed over the target, and the folder synced (the steps of
// QSaveFile, for writers that need a path rather than a device: the compound file, libraries that
// write PDF or ZIP). Every function that can fail answers 0 or the errno of its failure, which
// RaiseFileError turns into the program's exception.
#include "platform/text/cstring.h"
#include "platform/com/hresult.h"

#include <QByteArray>

#include <cstddef>

namespace savefile {

class SaveFile {
public:
    // The temporary name is "<prefix><target's file name>.XXXXXX.TMP" in the target's folder, so a
    // leftover names its job; nothing is made before Create.
    explicit SaveFile(const CString &target, const CString &prefix = CString("~kq"));
    SaveFile(const SaveFile &) = delete;
    SaveFile &operator=(const SaveFile &) = delete;
    // Removes the temporary file unless it was committed.
    ~SaveFile();

    // Makes the temporary file, empty and exclusively (mode 0600), and marks it as being written
    // until Commit or the end of this object, so that RemoveLeftovers of another process spares it.
    int Create();
    // The temporary file's path; empty before a successful Create.
    const CString &Path() const { return m_path; }
    // Appends the bytes to the temporary file; its Commit then syncs them.
    int Write(const char *bytes, size_t size);
    // Syncs the temporary file, gives it the target's permission bits (a new file's, after the
    // umask, when there is no target), renames it over the target and syncs the folder. On failure
    // the target is as it was and the temporary file stays until the end of this object.
    int Commit();
    // Commit under `path`, a name in the target's folder chosen only now, and only when no file has
    // that name: EEXIST then, and the temporary file stays for another name. The target names the
    // temporary file (and its leftovers) only.
    int CommitAsNew(const CString &path);

    // Removes the temporary files of `target` named exactly as this prefix makes them, that are
    // older than this process and that no writer marks: what writers killed before Commit left.
    static void RemoveLeftovers(const CString &target, const CString &prefix = CString("~kq"));

private:
    int commit(const CString &path, bool replace);

    CString m_target;
    CString m_prefix;
    CString m_path;
    int m_fd = -1;
    bool m_committed = false;
};

// A folder filled beside its target and put in the target's place whole. The staging folder is
// "<prefix><target's file name>.XXXXXX" in the target's folder, marked as SaveFile marks its file.
// Commit swaps it with an existing target in one step and then removes the old folder with everything
// in it, or renames it into place when there is no target: a crash at any moment leaves the old
// folder or the new one whole under the name, and a staging folder that the next RemoveLeftovers
// takes away.
class SaveFolder {
public:
    explicit SaveFolder(const CString &target, const CString &prefix = CString("~kq"));
    SaveFolder(const SaveFolder &) = delete;
    SaveFolder &operator=(const SaveFolder &) = delete;
    // Removes the staging folder with everything in it unless it was committed.
    ~SaveFolder();

    // Makes the staging folder, empty and exclusively (mode 0700 until Commit).
    int Create();
    // The staging folder's path; empty before a successful Create.
    const CString &Path() const { return m_path; }
    // Syncs the staging folder, gives it the mode a new folder gets, swaps it with the target (or
    // renames it there), syncs the parent folder and removes the old target. On failure the target is
    // as it was.
    int Commit();

    // Removes the staging folders of `target` named as this prefix makes them, older than this
    // process and marked by no writer, with everything in them.
    static void RemoveLeftovers(const CString &target, const CString &prefix = CString("~kq"));

private:
    CString m_target;
    CString m_prefix;
    CString m_path;
    int m_fd = -1;
    bool m_committed = false;
};

// Replaces `target` with `bytes` as SaveFile does, first removing what killed writes of the target
// left beside it. On failure the target is as it was and nothing is left beside it.
int WriteFileWhole(const CString &target, const QByteArray &bytes);
// Replaces `target` with a copy of the file `source` in the same way.
int CopyFileWhole(const CString &source, const CString &target);

// Removes `path` when it is a regular file older than this process that no writer marks.
void RemoveIfLeftover(const CString &path);
// Flushes the file's data and size to the disk.
int SyncFile(const CString &path);
// Flushes the folder that holds `path`, making a rename or a new name in it durable.
int SyncFolderOf(const CString &path);
// Renames `from` over `to` (same file system) and syncs the folder.
int ReplaceFile(const CString &from, const CString &to);
// Renames `from` to `to` (same file system) only when nothing has the name `to` (EEXIST), and syncs
// the folder.
int RenameToNew(const CString &from, const CString &to);
// Copies the bytes of `from` into `to` (made or emptied), then syncs `to`. On failure `to` is removed.
int CopyFileSynced(const CString &from, const CString &to);
// Gives `path` the mode a plain create would give it (0666 less the umask).
int GiveNewFileMode(const CString &path);
// Removes the file when it exists; errors are ignored (it is tidying up).
void RemoveQuietly(const CString &path);
// The HRESULT of a Win32-like error for errno.
HRESULT HResultFromErrno(int error);
// The system's text for errno: that of its HRESULT where it has one of its own (a full disk is "There
// is not enough space on the disk."), else the C library's.
CString ErrnoText(int error);
// Raises CMyException with the HRESULT of errno and its ErrnoText.
[[noreturn]] void RaiseFileError(int error);

} // namespace savefile
