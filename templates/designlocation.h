#pragma once
// Where a template's compound file is: a file, a database row, a Qt resource or bytes in memory.
// A location is a value: copies share the byte array and the resolver, a move leaves them empty.
// Database rows are read through a blob source the SQL layer registers on the location; the row
// is named by table and column identifiers the source knows and a key value it binds, never by
// SQL text.
#include "platform/text/cstring.h"

#include <QByteArray>

#include <memory>

class CDesignLocation;

// Reads a template stored in a database row. Implemented by the SQL layer.
class DesignBlobSource {
public:
    virtual ~DesignBlobSource() = default;
    // Fills `bytes` with the column of the row whose key is `key` (UTF-8, bound as a parameter).
    // `table` and `column` must name a table and a column the source knows from its own fixed list;
    // any other name reads no row. True when a row was found.
    virtual bool ReadBlob(const CString &table, const CString &column, const QByteArray &key, QByteArray &bytes) = 0;
};

// Turns a component file name into a further location of the same store (compound layouts).
class DesignLocationResolver {
public:
    virtual ~DesignLocationResolver() = default;
    virtual CDesignLocation Resolve(const CString &componentFile) const = 0;
};

class CDesignLocation {
public:
    enum Kind { KindNone = 0, KindFile = 1, KindDatabase = 2, KindResource = 3, KindBytes = 4 };

    CDesignLocation() = default;
    // A file location.
    explicit CDesignLocation(const CString &path);
    CDesignLocation(const CDesignLocation &) = default;
    CDesignLocation &operator=(const CDesignLocation &) = default;
    // The source keeps its texts as they were and is left with no byte array and no resolver.
    CDesignLocation(CDesignLocation &&other) noexcept;
    CDesignLocation &operator=(CDesignLocation &&other) noexcept;

    // A database row: `condition` is the row's key value.
    static CDesignLocation Database(DesignBlobSource *source, const CString &table, const CString &condition,
                                    const CString &column);
    // A Qt resource, found at ":/<type>/<name>".
    static CDesignLocation Resource(const CString &type, const CString &name);
    // A whole compound file held in memory (shared, not copied).
    static CDesignLocation Bytes(const QByteArray &bytes);

    // Whether both name the same place. Kind 1 compares the files themselves: the same device and
    // inode when both exist, else the absolute paths letter for letter. Kind 2 compares the source
    // and the three texts without case, kind 3 type and name with case, kind 4 the bytes.
    bool IsSame(const CDesignLocation &other) const;
    // The path (kind 1); "table:condition:column" (kind 2); "rc/<name>" (kind 3); empty otherwise.
    CString Describe() const;

    int kind = KindNone;
    CString path;
    DesignBlobSource *source = nullptr; // not owned
    CString table;
    CString condition;
    CString column;
    CString resourceType;
    CString resourceName;
    std::shared_ptr<DesignLocationResolver> resolver; // travels with copies; never compared
    QByteArray bytes;
};
