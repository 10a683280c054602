/*
 * Moves bytes between callers and one stream element, with a position kept per object while the
 * content and size stay in the shared Docfile. Methods that use the stream take the file's mutex
 * first and then ask live() or canWrite(), returning that check's failure. Read and Write carry
 * the position along, Seek computes a new one without touching the file, and CopyTo is built from
 * Read plus the destination's own IStream calls.
 */
#include "platform/storage/src/docstream.h"

#include "platform/storage/src/docstorage.h"

#include <algorithm>
#include <vector>

namespace cfb {

using Lock = std::lock_guard<std::recursive_mutex>;

DocStream::DocStream(std::shared_ptr<Docfile> file, uint32_t sid, DWORD mode) : Element(std::move(file), sid, mode) {}

HRESULT DocStream::Read(void *pv, ULONG cb, ULONG *pcbRead)
{
    Lock lock(m_file->mutex());
    if (pcbRead)
        *pcbRead = 0;
    if (!pv && cb)
        return STG_E_INVALIDPOINTER;
    HRESULT hr = live();
    if (FAILED(hr))
        return hr;
    // The position advances by the bytes delivered even when readStream fails, so it agrees with
    // the count reported to the caller.
    size_t got = 0;
    hr = m_file->readStream(m_sid, m_position, pv, cb, &got);
    m_position += got;
    if (pcbRead)
        *pcbRead = ULONG(got);
    return hr;
}

HRESULT DocStream::Write(const void *pv, ULONG cb, ULONG *pcbWritten)
{
    Lock lock(m_file->mutex());
    if (pcbWritten)
        *pcbWritten = 0;
    if (!pv && cb)
        return STG_E_INVALIDPOINTER;
    HRESULT hr = canWrite();
    if (FAILED(hr))
        return hr;
    // All or nothing for the caller: a failure reports 0 bytes written and leaves the position
    // where it was.
    hr = m_file->writeStream(m_sid, m_position, pv, cb);
    if (FAILED(hr))
        return hr;
    m_position += cb;
    if (pcbWritten)
        *pcbWritten = cb;
    return S_OK;
}

HRESULT DocStream::copyFrom(Docfile &from, uint32_t sid)
{
    Lock lock(m_file->mutex());
    HRESULT hr = canWrite();
    if (SUCCEEDED(hr))
        hr = m_file->copyStream(from, sid, m_sid);
    // The size is read after the copy has changed it; a failed copy leaves the position alone.
    if (SUCCEEDED(hr))
        m_position = m_file->entry(m_sid).size;
    return hr;
}

HRESULT DocStream::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER *plibNewPosition)
{
    Lock lock(m_file->mutex());
    const HRESULT hr = live();
    if (FAILED(hr))
        return hr;
    int64_t base;
    switch (dwOrigin) {
    case STREAM_SEEK_SET:
        base = 0;
        break;
    case STREAM_SEEK_CUR:
        base = int64_t(m_position);
        break;
    case STREAM_SEEK_END:
        base = int64_t(m_file->entry(m_sid).size);
        break;
    default:
        return STG_E_INVALIDFUNCTION;
    }
    const int64_t target = base + dlibMove.QuadPart;
    // A target past the end is accepted. With size 100, moving -30 from the end gives 70, while
    // -101 gives -1 and fails with the position unchanged.
    if (target < 0)
        return STG_E_INVALIDFUNCTION;
    m_position = uint64_t(target);
    if (plibNewPosition)
        plibNewPosition->QuadPart = m_position;
    return S_OK;
}

HRESULT DocStream::SetSize(ULARGE_INTEGER libNewSize)
{
    Lock lock(m_file->mutex());
    const HRESULT hr = canWrite();
    if (FAILED(hr))
        return hr;
    // The position is not adjusted, so after shrinking it can lie past the end.
    return m_file->setStreamSize(m_sid, libNewSize.QuadPart);
}

HRESULT DocStream::CopyTo(IStream *pstm, ULARGE_INTEGER cb, ULARGE_INTEGER *pcbRead, ULARGE_INTEGER *pcbWritten)
{
    if (!pstm)
        return STG_E_INVALIDPOINTER;
    // Held for the whole copy; Read locks it again below, which only a recursive mutex allows.
    Lock lock(m_file->mutex());
    // Where the destination stood, to take back what a failed copy appended to it.
    LARGE_INTEGER zero{};
    ULARGE_INTEGER destStart{}, destSize{};
    STATSTG destStat;
    const bool undoable =
        SUCCEEDED(pstm->Seek(zero, STREAM_SEEK_CUR, &destStart)) && SUCCEEDED(pstm->Stat(&destStat, STATFLAG_NONAME));
    destSize = destStat.cbSize;
    const uint64_t start = m_position;
    uint64_t written = 0;
    // At most 1 MiB, so a cb far beyond the stream's size costs no extra memory; the loop then
    // stops at the first empty read.
    std::vector<uint8_t> buffer(size_t(std::min<uint64_t>(cb.QuadPart, 1u << 20)));
    HRESULT hr = live();
    while (SUCCEEDED(hr) && written < cb.QuadPart) {
        const ULONG want = ULONG(std::min<uint64_t>(cb.QuadPart - written, buffer.size()));
        ULONG got = 0;
        hr = Read(buffer.data(), want, &got);
        if (FAILED(hr) || got == 0)
            break;
        ULONG put = 0;
        hr = pstm->Write(buffer.data(), got, &put);
        // Counted even when Write fails, because the undo below needs to know what reached the
        // destination.
        written += put;
    }
    if (FAILED(hr) && undoable) {
        // Bytes written over what the destination held stay (and are counted); what was appended goes.
        const uint64_t kept =
            destStart.QuadPart >= destSize.QuadPart ? 0 : std::min(written, destSize.QuadPart - destStart.QuadPart);
        // Destination size 100, position 80, failure after 50 bytes: 20 overwrote old data and are
        // kept, 30 were appended and are cut, and both positions end 20 past their start.
        if (written > kept && SUCCEEDED(pstm->SetSize(destSize))) {
            written = kept;
            LARGE_INTEGER at;
            at.QuadPart = int64_t(destStart.QuadPart + kept);
            (void)pstm->Seek(at, STREAM_SEEK_SET, nullptr); // a position inside the stream
        }
    }
    // Read may have advanced further than the destination accepted, so the position is set again
    // from the count.
    m_position = start + written;
    if (pcbRead)
        pcbRead->QuadPart = written;
    if (pcbWritten)
        pcbWritten->QuadPart = written;
    return hr;
}

HRESULT DocStream::Commit(DWORD)
{
    Lock lock(m_file->mutex());
    return live();
}

HRESULT DocStream::Revert()
{
    Lock lock(m_file->mutex());
    return live();
}

HRESULT DocStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return STG_E_INVALIDFUNCTION;
}

HRESULT DocStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return STG_E_INVALIDFUNCTION;
}

HRESULT DocStream::Stat(STATSTG *pstatstg, DWORD grfStatFlag)
{
    if (!pstatstg)
        return STG_E_INVALIDPOINTER;
    Lock lock(m_file->mutex());
    const HRESULT hr = live();
    if (FAILED(hr))
        return hr;
    *pstatstg = StatOf(*m_file, m_sid, grfStatFlag);
    // Reports the mode this object was opened with, replacing what StatOf put there.
    pstatstg->grfMode = m_mode;
    return S_OK;
}

HRESULT DocStream::Clone(IStream **)
{
    return STG_E_INVALIDFUNCTION;
}

} // namespace cfb
