#pragma once
// Template files: the root storage of a template's compound file for each kind of location, the
// header stream "@Header", a new template file, and the lock-bytes object over a byte array through
// which templates held in memory are opened.
//
// "@Header", little-endian: the marker "@kqt@" (5 bytes), the schema word (high byte 1, low byte the
// string level 0x00 to 0x40), type code (int32), flags (uint32), identifier (GUID in memory layout),
// save counter (uint32), then Description, Key, Price code, Size code, Item tags and Default item in
// the archive string form. The writer writes all six strings under the lowest schema word that
// carries every non-empty one; the reader reads Price code from 0x0110 on, Size code from 0x0120,
// Item tags from 0x0130, Default item from 0x0140, and ignores what follows.
//
// Failures are CMyException with the HRESULT and a name ("E_FILE_INVALID", "hr", ...), source
// jzb/ostrel/designfile; a header cut short raises the archive's end-of-file error.
#include "foundation/files/bytestreams.h"
#include "platform/com/guid.h"
#include "templates/designlocation.h"
#include "templates/designtexts.h"

#include <QByteArray>

// The header of a template in memory, its texts first. Type code -1 means no header.
struct CDesignHeader : DesignTexts {
    static constexpr uint32_t FlagOrientationVersions = 0x1; // version 0 has horizontal and vertical variants
    static constexpr uint32_t FlagNotATemplate = 0x2;        // not to be opened as a template object
    static constexpr uint32_t FlagComponent = 0x10;          // a component, not normally displayed
    int32_t type = -1;
    uint32_t flags = 0;
    GUID identifier;
    uint32_t saveCounter = 0;
};

// A lock-bytes object that owns its byte array. Made with one reference for
// StgOpenStorageOnILockBytes; the storage keeps it alive as long as it lives.
class ByteArrayLockBytes : public CBytes_ILockBytes {
public:
    explicit ByteArrayLockBytes(const QByteArray &bytes = QByteArray()) : CBytes_ILockBytes(&m_bytes), m_bytes(bytes) {}

private:
    QByteArray m_bytes;
};

// The root storage of the location's compound file with one reference.
// File: writable opens read-write, exclusive and transacted (nothing reaches the file before the
// caller commits), falling back to a deny-write read when access is denied; not writable opens
// the deny-write read. Database rows, resources and bytes are read through a ByteArrayLockBytes,
// deny-write. A file that is not a compound file gives null, or with throwIfInvalid the
// E_FILE_INVALID exception. A missing file, row or resource raises STG_E_FILENOTFOUND; another
// failure raises its HRESULT ("hr"); a kind other than 1 to 4 raises E_UNEXPECTED.
ComPtr<IStorage> OpenDesignStorage(const CDesignLocation &location, bool writable, bool throwIfInvalid);

// The header in the storage's "@Header". A stream shorter than 7 bytes, a wrong marker or a schema
// whose high byte is not 1 is invalid: type code -1, or with throwIfInvalid E_FILE_INVALID. A
// storage without "@Header" raises that HRESULT ("hr") either way. A null storage raises the COM
// error E_POINTER.
CDesignHeader ReadDesignHeader(IStorage *storage, bool throwIfInvalid);

// Writes "@Header" (made when missing) and cuts the stream to what was written. Raises "hr" when the
// stream cannot be opened or made, E_POINTER (COM error) for a null storage.
void WriteDesignHeader(IStorage *storage, const CDesignHeader &header);
// The schema word the writer chooses for the header.
WORD DesignHeaderSchema(const CDesignHeader &header);

// A new compound file at the location's path (whatever its kind), replacing any file there,
// opened read-write and exclusive. Raises "hr" with the HRESULT of the creation.
ComPtr<IStorage> CreateDesignFile(const CDesignLocation &location);

// The bytes of a database location's row through its blob source; false when there is no row or no
// source.
bool ReadDesignBlob(const CDesignLocation &location, QByteArray &bytes);

// Commits a storage, raising "hr" with the HRESULT of a failed commit.
void CommitDesignStorage(IStorage *storage);
