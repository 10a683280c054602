#pragma once
// Folders, temporary files, the computer's and the user's names, and the folder browser.
// Paths may be written with "\" or "/"; the disk sees "/" (see NativePath).
#include "platform/text/cstring.h"

#include <QDirIterator>
#include <memory>

class QWidget;

// The folder of the program file; empty when its name cannot be read.
CString GetModuleDirectory();
// Replaces the path by its absolute, normalised form; false (path unchanged) when it has none.
bool GetFullPath(CString &path);
// Creates every missing folder level of the path. True when every level exists at the end; a
// share path that names only a server ("\\server") gives false.
bool CreateDirectoryPath(const CString &path);
// A temporary file name in the folder, or in the system's temporary folder when the folder is
// empty: the first three characters of the prefix, a unique part and ".TMP". With unique number 0
// the unique part is chosen and the file is created, empty, exclusively, so no other process can
// have or take that name. A non-zero number gives its hexadecimal form and creates nothing.
// False with the name emptied when no file can be made (errno says why). The system's temporary
// folder is TemporaryFolder().
bool MakeTempFileName(const CString &folder, const CString &prefix, unsigned unique, CString &name);
// The system's temporary folder: $TMPDIR when it names a folder, else /tmp; empty when neither is
// there (never the root folder).
QString TemporaryFolder();
// The same with unique number 0 and a suffix of our choice (".tif"): the file is created, empty and
// exclusively, already under its final name, so no other process can take the name between the
// choice and the use.
bool MakeTempFileWithSuffix(const CString &folder, const CString &prefix, const CString &suffix, CString &name);

CString GetComputerName(); // empty on failure
CString GetUserName();     // the signed-in user; empty on failure

// The folder browser, titled with the title and opened at the initial folder. True with the path
// set when the user chose a folder; false when cancelled.
bool BrowseForFolder(QWidget *owner, CString &path, const CString &initialFolder, const CString &title);
// The same browser; the chosen folder, or the initial folder when nothing was chosen.
CString BrowseForFolder(QWidget *owner, const CString &initialFolder, const CString &title);
inline CString BrowseForFolderPath(QWidget *owner, const CString &initialFolder, const CString &title)
{
    return BrowseForFolder(owner, initialFolder, title);
}

// Lists the files that match a wildcard pattern such as "C:\photos\*.jpg" (matched without regard
// to case, "*.*" matching every name), passing over folders, hidden and special files.
class FileFinder {
public:
    explicit FileFinder(const CString &pattern);
    ~FileFinder();
    // The bare name of the first match, or of the next; empty when there is no more.
    CString FindFirst();
    CString FindNext();

private:
    CString m_pattern;
    std::unique_ptr<QDirIterator> m_search; // none until the first search
};
