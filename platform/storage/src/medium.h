#pragma once
// The bytes a compound file lives in: a file on disk (with share-mode locks) or a caller's ILockBytes.
#include "platform/storage/storageinterfaces.h"

#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Bytes a copy through memory moves at a time.
constexpr size_t kCopyChunk = size_t(1) << 20;

// Copies n bytes through one buffer a chunk at a time: read(at, buffer, len) then
// write(at, buffer, len), `at` counted from the first byte. Stops at the first failure.
template <class Read, class Write> HRESULT CopyThroughMemory(uint64_t n, Read read, Write write)
{
    std::vector<uint8_t> buffer(size_t(std::min<uint64_t>(n, kCopyChunk)));
    for (uint64_t at = 0; at < n;) {
        const size_t len = size_t(std::min<uint64_t>(n - at, buffer.size()));
        HRESULT hr = read(at, buffer.data(), len);
        if (SUCCEEDED(hr))
            hr = write(at, buffer.data(), len);
        if (FAILED(hr))
            return hr;
        at += len;
    }
    return S_OK;
}

class Medium {
public:
    virtual ~Medium() = default;
    // Reads exactly n bytes. A range that runs past the end gives STG_E_DOCFILECORRUPT: those bytes
    // were never written or were lost (a copy cut short), and reading them as zeros would pass off
    // made-up data as the file's.
    [[nodiscard]] virtual HRESULT read(uint64_t offset, void *buffer, size_t n) = 0;
    [[nodiscard]] virtual HRESULT write(uint64_t offset, const void *buffer, size_t n) = 0;
    // Writes n bytes read from `source` at `from` here at `to`, as read and write would one after
    // the other. Through memory here; files let the kernel copy between them.
    [[nodiscard]] virtual HRESULT copyFrom(Medium &source, uint64_t from, uint64_t to, size_t n);
    [[nodiscard]] virtual HRESULT size(uint64_t *size) = 0;
    [[nodiscard]] virtual HRESULT setSize(uint64_t size) = 0;
    // Grows the medium to at least size bytes with the space allocated, so that writes below size
    // do not fail for want of space (STG_E_MEDIUMFULL when it cannot; the size is then as it was).
    [[nodiscard]] virtual HRESULT grow(uint64_t size) = 0;
    // Whether growing to `size` for room to spare leaves room to spare: within the file size limit
    // and taking no more than a small part of the free space. Writes that fit must not fail for a
    // reserve nobody asked for.
    virtual bool roomy(uint64_t /*size*/) { return true; }
    // Makes every write so far durable.
    [[nodiscard]] virtual HRESULT sync() = 0;
    // The name Stat reports for the root storage.
    virtual QString name() const { return {}; }
};

// Opens or creates a file for a compound file with the access and share bits of grfMode. Creating
// (create == true) makes the file when it is missing; with truncate it also empties an existing one,
// after the share locks are held. Lock conflicts give STG_E_LOCKVIOLATION.
[[nodiscard]] HRESULT OpenFileMedium(const QString &path, DWORD grfMode, bool create, bool truncate,
                                     std::unique_ptr<Medium> &out);

// A medium over a caller's lock-bytes object (held by reference).
std::unique_ptr<Medium> MakeLockBytesMedium(ILockBytes *bytes);
