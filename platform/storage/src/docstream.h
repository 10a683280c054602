#pragma once
// IStream over one stream element of a compound file.
#include "platform/storage/src/docfile.h"

namespace cfb {

class DocStream : public ComObject<IStream>, public Element {
public:
    DocStream(std::shared_ptr<Docfile> file, uint32_t sid, DWORD mode);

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

    // Makes the stream hold what stream sid of `from` holds (the caller holds from's mutex), with
    // the position at its end, as writing it all would.
    [[nodiscard]] HRESULT copyFrom(Docfile &from, uint32_t sid);

private:
    uint64_t m_position = 0;
};

} // namespace cfb
