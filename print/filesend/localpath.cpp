/*
 * Examines, measures and deletes what a local path names. Each function goes through statPath
 * first, and PathScan lists just one folder level. Deletion and sizing recurse over its entries,
 * rebuilding each child path with CombinePath.
 */
#include "print/filesend/localpath.h"

#include "foundation/text/pathtexts.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool statPath(const CString &path, struct stat &st)
{
    // lstat describes a link itself, not its target, so a link to a folder is unlinked rather than
    // emptied, and counts 0 bytes.
    return ::lstat(QFile::encodeName(NativePath(path)).constData(), &st) == 0;
}

} // namespace

PathScanResult PathScan(const CString &path)
{
    PathScanResult result;
    struct stat st {};
    if (!statPath(path, st))
        return result;
    if (S_ISREG(st.st_mode)) {
        result.kind = PathScanResult::File;
        return result;
    }
    if (!S_ISDIR(st.st_mode))
        return result;
    result.kind = PathScanResult::Folder;
    const QDir folder(NativePath(path));
    // Hidden and System bring in dot files, broken links and special files; an entry left out here
    // would stay behind and make the folder's rmdir fail.
    for (const QString &name :
         folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        result.entries.emplace_back(name);
    return result;
}

void DeleteLocalPath(const CString &path)
{
    struct stat st {};
    if (!statPath(path, st))
        return;
    const QByteArray native = QFile::encodeName(NativePath(path));
    if (!S_ISDIR(st.st_mode)) {
        ::unlink(native.constData());
        return;
    }
    for (const CString &entry : PathScan(path).entries)
        DeleteLocalPath(CombinePath(path, entry));
    ::rmdir(native.constData());
}

uint64_t GetLocalPathSize(const CString &path)
{
    const PathScanResult scan = PathScan(path);
    if (scan.kind == PathScanResult::File) {
        struct stat st {};
        return statPath(path, st) ? uint64_t(st.st_size) : 0;
    }
    uint64_t total = 0;
    for (const CString &entry : scan.entries)
        total += GetLocalPathSize(CombinePath(path, entry));
    return total;
}
