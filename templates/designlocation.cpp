/*
 * Holds where a template is kept: a file, a database row, a resource or bytes in memory. The
 * factory functions set the kind and only the fields that belong to it, and the rest of the code
 * reads the fields by that kind. Comparison and description therefore switch on the kind first,
 * and locations of different kinds are never the same.
 */
#include "templates/designlocation.h"

#include "foundation/text/pathtexts.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace {

bool sameText(const CString &a, const CString &b, Qt::CaseSensitivity cs)
{
    return a.qstring().compare(b.qstring(), cs) == 0;
}

// The same file: on a case-sensitive disk "A.tgt" and "a.tgt" are two files, so names alone
// cannot tell; device and inode can when both exist.
bool sameFile(const CString &a, const CString &b)
{
    const QString pa = NativePath(a), pb = NativePath(b);
    struct stat sa {
    }, sb{};
    // stat follows links, so a symbolic or hard link counts as the same file as its target.
    if (::stat(QFile::encodeName(pa).constData(), &sa) == 0 && ::stat(QFile::encodeName(pb).constData(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // Reached when at least one file cannot be examined, for example a save target not yet made.
    // The absolute paths are then compared with case, without resolving links.
    return QFileInfo(pa).absoluteFilePath() == QFileInfo(pb).absoluteFilePath();
}

} // namespace

CDesignLocation::CDesignLocation(const CString &path_) : kind(KindFile), path(path_) {}

CDesignLocation::CDesignLocation(CDesignLocation &&other) noexcept
    : kind(other.kind), path(other.path), source(other.source), table(other.table), condition(other.condition),
      column(other.column), resourceType(other.resourceType), resourceName(other.resourceName),
      resolver(std::move(other.resolver)), bytes(std::move(other.bytes))
{
    // A moved-from byte array has no promised content, so it is emptied explicitly.
    other.bytes = QByteArray();
}

CDesignLocation &CDesignLocation::operator=(CDesignLocation &&other) noexcept
{
    // Without this test, assigning a location to itself would clear its own resolver and bytes.
    if (this != &other) {
        kind = other.kind;
        path = other.path;
        source = other.source;
        table = other.table;
        condition = other.condition;
        column = other.column;
        resourceType = other.resourceType;
        resourceName = other.resourceName;
        resolver = std::move(other.resolver);
        bytes = std::move(other.bytes);
        other.resolver.reset();
        other.bytes = QByteArray();
    }
    return *this;
}

CDesignLocation CDesignLocation::Database(DesignBlobSource *source, const CString &table, const CString &condition,
                                          const CString &column)
{
    CDesignLocation location;
    location.kind = KindDatabase;
    location.source = source;
    location.table = table;
    location.condition = condition;
    location.column = column;
    return location;
}

CDesignLocation CDesignLocation::Resource(const CString &type, const CString &name)
{
    CDesignLocation location;
    location.kind = KindResource;
    location.resourceType = type;
    location.resourceName = name;
    return location;
}

CDesignLocation CDesignLocation::Bytes(const QByteArray &bytes)
{
    CDesignLocation location;
    location.kind = KindBytes;
    location.bytes = bytes;
    return location;
}

bool CDesignLocation::IsSame(const CDesignLocation &other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case KindFile:
        return sameFile(path, other.path);
    case KindDatabase:
        // Table, condition and column ignore case, so "Jobs" and "JOBS" match, but the source must
        // be the same one.
        return source == other.source && sameText(table, other.table, Qt::CaseInsensitive) &&
               sameText(condition, other.condition, Qt::CaseInsensitive) &&
               sameText(column, other.column, Qt::CaseInsensitive);
    case KindResource:
        // Resource type and name must match in case too.
        return sameText(resourceType, other.resourceType, Qt::CaseSensitive) &&
               sameText(resourceName, other.resourceName, Qt::CaseSensitive);
    case KindBytes:
        return bytes == other.bytes;
    default:
        // Other kinds have no fields to compare, so an equal kind is enough.
        return true;
    }
}

CString CDesignLocation::Describe() const
{
    // A row reads as table:condition:column, for example "Jobs:ID=5:Data". A resource shows its
    // name without its type, and bytes give an empty text.
    switch (kind) {
    case KindFile:
        return path;
    case KindDatabase:
        return CString(table.qstring() + u':' + condition.qstring() + u':' + column.qstring());
    case KindResource:
        return CString(QStringLiteral("rc/") + resourceName.qstring());
    default:
        return CString();
    }
}
