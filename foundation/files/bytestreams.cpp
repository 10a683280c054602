#include "foundation/files/bytestreams.h"

#include "foundation/text/md5.h"
#include "platform/com/comerror.h"

#include <climits>
#include <cstring>

namespace {

// Grows the array so that [offset, offset + count) fits and copies the bytes there. Throws on failure.
void writeBytes(QByteArray &bytes, ULONG offset, const void *pv, ULONG count)
{
    const qint64 end = qint64(offset) + count;
    if (end > INT_MAX)
        throw std::bad_alloc();
    if (end > bytes.size())
        bytes.resize(int(end));
    if (count)
        std::memcpy(bytes.data() + offset, pv, count); // data() makes the array unshared
}

// The number of bytes that can be read at the offset, at most count.
ULONG readableBytes(const QByteArray &bytes, ULONG offset, ULONG count)
{
    const ULONG size = ULONG(bytes.size());
    return offset >= size ? 0 : std::min(count, size - offset);
}

// Runs a method body of the adapters under the one guard of COM methods: a failed allocation
// answers E_OUTOFMEMORY.
template <class Interface, class Body> HRESULT guarded(Body &&body)
{
    return ComGuard(Interface::iid(), QStringLiteral("Tessalin.Bytes"), std::forward<Body>(body));
}

} // namespace

HRESULT CBytes_ILockBytes::ReadAt(ULARGE_INTEGER ulOffset, void *pv, ULONG cb, ULONG *pcbRead)
{
    const ULONG offset = ulOffset.u.LowPart;
    const ULONG n = readableBytes(*m_bytes, offset, cb);
    if (n)
        std::memcpy(pv, m_bytes->constData() + offset, n);
    if (pcbRead)
        *pcbRead = n;
    return S_OK;
}

HRESULT CBytes_ILockBytes::WriteAt(ULARGE_INTEGER ulOffset, const void *pv, ULONG cb, ULONG *pcbWritten)
{
    return guarded<ILockBytes>([&] {
        writeBytes(*m_bytes, ulOffset.u.LowPart, pv, cb);
        if (pcbWritten)
            *pcbWritten = cb;
        return S_OK;
    });
}

HRESULT CBytes_ILockBytes::Flush()
{
    return S_OK;
}

HRESULT CBytes_ILockBytes::SetSize(ULARGE_INTEGER cb)
{
    // An array cannot hold more than INT_MAX bytes: failing beats silently keeping another size.
    if (cb.u.LowPart > ULONG(INT_MAX))
        return E_OUTOFMEMORY;
    return guarded<ILockBytes>([&] {
        m_bytes->resize(int(cb.u.LowPart));
        return S_OK;
    });
}

HRESULT CBytes_ILockBytes::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return S_OK;
}

HRESULT CBytes_ILockBytes::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return S_OK;
}

HRESULT CBytes_ILockBytes::Stat(STATSTG *pstatstg, DWORD)
{
    *pstatstg = STATSTG();
    pstatstg->type = STGTY_LOCKBYTES;
    pstatstg->cbSize.QuadPart = ULONGLONG(m_bytes->size());
    return S_OK;
}

HRESULT CBytes_IStream::Read(void *pv, ULONG cb, ULONG *pcbRead)
{
    const ULONG n = readableBytes(*m_bytes, m_position, cb);
    if (n)
        std::memcpy(pv, m_bytes->constData() + m_position, n);
    m_position += n;
    if (pcbRead)
        *pcbRead = n;
    return S_OK;
}

HRESULT CBytes_IStream::Write(const void *pv, ULONG cb, ULONG *pcbWritten)
{
    return guarded<IStream>([&] {
        writeBytes(*m_bytes, m_position, pv, cb);
        m_position += cb;
        if (pcbWritten)
            *pcbWritten = cb;
        return S_OK;
    });
}

HRESULT CBytes_IStream::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER *plibNewPosition)
{
    // 32-bit arithmetic: a negative move wraps round to a position before the origin.
    const ULONG move = dlibMove.u.LowPart;
    ULONG position;
    switch (dwOrigin) {
    case STREAM_SEEK_SET:
        position = move;
        break;
    case STREAM_SEEK_CUR:
        position = m_position + move;
        break;
    case STREAM_SEEK_END:
        position = ULONG(m_bytes->size()) + move;
        break;
    default:
        return STG_E_INVALIDFUNCTION;
    }
    if (position > ULONG(m_bytes->size()))
        return STG_E_INVALIDPOINTER;
    m_position = position;
    if (plibNewPosition)
        plibNewPosition->QuadPart = position;
    return S_OK;
}

HRESULT CBytes_IStream::SetSize(ULARGE_INTEGER)
{
    return S_OK;
}

HRESULT CBytes_IStream::CopyTo(IStream *, ULARGE_INTEGER, ULARGE_INTEGER *, ULARGE_INTEGER *)
{
    return E_NOTIMPL;
}

HRESULT CBytes_IStream::Commit(DWORD)
{
    return E_NOTIMPL;
}

HRESULT CBytes_IStream::Revert()
{
    return E_NOTIMPL;
}

HRESULT CBytes_IStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return E_NOTIMPL;
}

HRESULT CBytes_IStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return E_NOTIMPL;
}

HRESULT CBytes_IStream::Stat(STATSTG *, DWORD)
{
    return E_NOTIMPL;
}

HRESULT CBytes_IStream::Clone(IStream **)
{
    return E_NOTIMPL;
}

void CMD5_IStream::GetDigest(uint8_t digest[16]) const
{
    MD5Digest(digest, bytes().constData(), size_t(bytes().size()));
}
