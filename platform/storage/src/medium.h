#pragma once
// The bytes a compound file lives in: a file on disk (with share-mode locks) or a caller's ILockBytes.
#include "platform/storageinterfaces.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

class Medium {
public:
    virtual ~Medium() = default;
    // Reads up to n bytes; bytes beyond the end read as zeros.
    virtual HRESULT read(uint64_t offset, void *buffer, size_t n) = 0;
    virtual HRESULT write(uint64_t offset, const void *buffer, size_t n) = 0;
    virtual HRESULT size(uint64_t *size) = 0;
    virtual HRESULT setSize(uint64_t size) = 0;
    // Makes every write so far durable.
    virtual HRESULT sync() = 0;
    // The name Stat reports for the root storage.
    virtual QString name() const { return {}; }
};

// Opens or creates a file for a compound file with the access and share bits of grfMode. Creating
// (create == true) makes the file when it is missing; with truncate it also empties an existing one,
// after the share locks are held. Lock conflicts give STG_E_LOCKVIOLATION.
HRESULT OpenFileMedium(const QString &path, DWORD grfMode, bool create, bool truncate,
                       std::unique_ptr<Medium> &out);

// A medium over a caller's lock-bytes object (held by reference).
std::unique_ptr<Medium> MakeLockBytesMedium(ILockBytes *bytes);
