#pragma once
// COM byte streams over a QByteArray: the image component and the compound-file functions read and
// write through these, while the program keeps the bytes in memory.
#include "platform/storage/storageinterfaces.h"

#include <QByteArray>

#include <cstdint>

// ILockBytes over a caller's byte array, which must outlive the object. Offsets and counts use their
// low 32 bits.
class CBytes_ILockBytes : public ComObject<ILockBytes> {
public:
    explicit CBytes_ILockBytes(QByteArray *bytes) : m_bytes(bytes) {}

    HRESULT ReadAt(ULARGE_INTEGER ulOffset, void *pv, ULONG cb, ULONG *pcbRead) override;
    HRESULT WriteAt(ULARGE_INTEGER ulOffset, const void *pv, ULONG cb, ULONG *pcbWritten) override;
    HRESULT Flush() override;
    HRESULT SetSize(ULARGE_INTEGER cb) override;
    HRESULT LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) override;
    HRESULT UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) override;
    HRESULT Stat(STATSTG *pstatstg, DWORD grfStatFlag) override;

private:
    QByteArray *m_bytes;
};

// IStream over a caller's byte array (shared with every other stream over it), or over an array of its
// own. Only reading, writing and seeking do anything; the rest answers E_NOTIMPL.
class CBytes_IStream : public ComObject<IStream> {
public:
    CBytes_IStream() : m_bytes(&m_ownBytes) {}
    explicit CBytes_IStream(QByteArray *bytes) : m_bytes(bytes) {}

    HRESULT Read(void *pv, ULONG cb, ULONG *pcbRead) override;
    HRESULT Write(const void *pv, ULONG cb, ULONG *pcbWritten) override;
    HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER *plibNewPosition) override;
    HRESULT SetSize(ULARGE_INTEGER libNewSize) override;
    HRESULT CopyTo(IStream *pstm, ULARGE_INTEGER cb, ULARGE_INTEGER *pcbRead, ULARGE_INTEGER *pcbWritten) override;
    HRESULT Commit(DWORD grfCommitFlags) override;
    HRESULT Revert() override;
    HRESULT LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) override;
    HRESULT UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) override;
    HRESULT Stat(STATSTG *pstatstg, DWORD grfStatFlag) override;
    HRESULT Clone(IStream **ppstm) override;

protected:
    const QByteArray &bytes() const { return *m_bytes; }

private:
    QByteArray m_ownBytes;
    QByteArray *m_bytes;
    ULONG m_position = 0;
};

// A stream over its own array whose purpose is the MD5 digest of everything written to it, so that
// stored content can be recognised by a key.
class CMD5_IStream : public CBytes_IStream {
public:
    void GetDigest(uint8_t digest[16]) const;
};
