/*
 * Passes each archive operation on to a COM IStream and turns a failed HRESULT into an Exception
 * that carries it. The stream keeps the position, so nothing is buffered or tracked here.
 */
#include "foundation/archive/archive.h"

ArchiveStream::ArchiveStream(IStream *stream) : m_stream(stream)
{
    if (!stream)
        throw Exception(E_POINTER, __FILE__, __LINE__);
}

ULONG ArchiveStream::Read(void *buffer, ULONG count)
{
    ULONG read = 0;
    const HRESULT hr = m_stream->Read(buffer, count, &read);
    // A success code with fewer bytes than requested is no error; callers must compare the
    // returned count with what they asked for.
    if (FAILED(hr))
        throw Exception(hr, __FILE__, __LINE__);
    return read;
}

ULONG ArchiveStream::Write(const void *buffer, ULONG count)
{
    ULONG written = 0;
    const HRESULT hr = m_stream->Write(buffer, count, &written);
    if (FAILED(hr))
        throw Exception(hr, __FILE__, __LINE__);
    return written;
}

ULONG ArchiveStream::Seek(LONG offset, DWORD origin)
{
    LARGE_INTEGER move;
    // The signed offset is widened to 64 bits with its sign, so backward moves stay negative.
    move.QuadPart = offset;
    ULARGE_INTEGER position{};
    const HRESULT hr = m_stream->Seek(move, origin, &position);
    if (FAILED(hr))
        throw Exception(hr, __FILE__, __LINE__);
    return position.u.LowPart;
}

// Sizes are unsigned: a size of 2 GiB or more stays that size rather than turning into 2^64 less it.
ULONG ArchiveStream::SetSize(ULONG size)
{
    ULARGE_INTEGER newSize;
    newSize.QuadPart = size;
    const HRESULT hr = m_stream->SetSize(newSize);
    if (FAILED(hr))
        throw Exception(hr, __FILE__, __LINE__);
    return size;
}

QueueArchive::QueueArchive(IStream *stream, const CString &queueKey, DWORD objectType)
    : ArchiveStream(stream), queueKey(queueKey), objectType(objectType)
{
}
