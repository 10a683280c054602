#include "filestore/streamwhole.h"

#include "filestore/gqvfailure.h"

#include <algorithm>

namespace gqv {

namespace {

constexpr ULONG kFirstBuffer = 1 << 16; // bytes; the memory archive grows beyond it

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

void writeWhole(IStream *stream, ArchiveMemory &memory)
{
    ArchiveStream ar(stream);
    ar.Seek(0, STREAM_SEEK_SET);
    ar.Write(memory.GetData(), memory.GetSize());
    ar.SetSize(memory.GetSize());
}

} // namespace

WholeStream::WholeStream(IStream *stream) : m_bytes(readAll(stream)), m_archive(m_bytes.data(), ULONG(m_bytes.size())) {}

void RewriteStream(IStream *stream, const std::function<void(Archive &)> &write)
{
    ArchiveMemory memory(kFirstBuffer);
    write(memory);
    writeWhole(stream, memory);
}

bool RewriteStreamIfChanged(IStream *stream, const std::function<void(Archive &)> &write)
{
    ArchiveMemory memory(kFirstBuffer);
    write(memory);
    STATSTG stat{};
    if (SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize.QuadPart == memory.GetSize()) {
        const QByteArray held = readAll(stream);
        if (held.size() == int(memory.GetSize()) &&
            std::equal(held.begin(), held.end(), reinterpret_cast<const char *>(memory.GetData())))
            return false;
    }
    writeWhole(stream, memory);
    return true;
}

} // namespace gqv
