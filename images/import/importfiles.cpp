/*
 * Gathers the files below a folder by a recursive walk and puts them in import order. The set of
 * visited folders belongs to one CollectFolderFiles call, so a second call over the same tree
 * appends its files again.
 */
#include "images/import/importfiles.h"

#include "foundation/shellsort.h"
#include "foundation/text/pathtexts.h"

#include <QDir>
#include <QFileInfo>

#include <climits>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace {

using FolderIdentity = std::pair<dev_t, ino_t>;

void collect(const CString &folder, ImportFileEntries &list, std::set<FolderIdentity> &visited)
{
    const CString base = AddTrailingBackslash(folder);
    const QString native = NativePath(base);
    struct stat info {};
    // stat follows links, so a link and its target give the same identity. It is recorded before
    // the walk goes deeper, which stops a link back to a parent. A folder that stat cannot reach
    // adds nothing.
    if (::stat(QFile::encodeName(native).constData(), &info) != 0 || !visited.insert({info.st_dev, info.st_ino}).second)
        return;
    const QFileInfoList entries = QDir(native).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir())
            collect(base + CString(entry.fileName()), list, visited);
        else
            list.push_back({CString(entry.fileName()), base});
    }
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

void CollectFolderFiles(const CString &folder, ImportFileEntries &list)
{
    std::set<FolderIdentity> visited;
    collect(folder, list, visited);
}

int FileNameNumber(const CString &name)
{
    int i = 0;
    const int length = name.GetLength();
    while (i < length && !isDigit(name[i]))
        ++i;
    long long number = 0;
    for (; i < length && isDigit(name[i]); ++i) {
        number = number * 10 + (name[i] - u'0');
        // "IMG_12a3" gives 12. Leaving as soon as INT_MAX is passed also keeps a long run of
        // digits from overflowing number.
        if (number > INT_MAX)
            return INT_MAX;
    }
    return int(number);
}

void SortImportFiles(ImportFileEntries &list, int order)
{
    ShellSort(list, [order](const ImportFileEntry &a, const ImportFileEntry &b) {
        if (const int folders = a.folder.CompareNoCase(b.folder))
            return folders;
        // With order 0, "b2.jpg" comes before "a10.jpg"; any other order goes straight to the
        // names, which puts "a10.jpg" first.
        if (order == 0) {
            const int na = FileNameNumber(a.name);
            const int nb = FileNameNumber(b.name);
            if (na != nb)
                return na < nb ? -1 : 1;
        }
        return a.name.CompareNoCase(b.name);
    });
}
