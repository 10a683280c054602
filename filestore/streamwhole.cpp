#include "filestore/streamwhole.h"

#include "filestore/gqvfailure.h"

namespace gqv {

namespace {

QByteArray readAll(IStream *stream)
{
    STATSTG stat{};
    HRESULT hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr))
        RaiseStoreFailure(hr, __LINE__);
    QByteArray bytes(int(stat.cbSize.QuadPart), Qt::Uninitialized);
    LARGE_INTEGER start{};
    ULONG read = 0;
    hr = stream->Seek(start, STREAM_SEEK_SET, nullptr);
    if (SUCCEEDED(hr))
        hr = stream->Read(bytes.data(), ULONG(bytes.size()), &read);
    if (FAILED(hr))
        RaiseStoreFailure(hr, __LINE__);
    bytes.truncate(int(read));
    return bytes;
}

} // namespace

WholeStream::WholeStream(IStream *stream) : m_bytes(readAll(stream)), m_archive(m_bytes.data(), ULONG(m_bytes.size())) {}

void RewriteStream(IStream *stream, const std::function<void(Archive &)> &write)
{
    ArchiveMemory memory(1 << 16);
    write(memory);
    ArchiveStream ar(stream);
    ar.Seek(0, STREAM_SEEK_SET);
    ar.Write(memory.GetData(), memory.GetSize());
    ar.SetSize(memory.GetSize());
}

} // namespace gqv
