#include "filestore/streamwhole.h"

#include "filestore/gqvfailure.h"

#include <algorithm>

namespace gqv {

namespace {

// Memory grows with the bytes that arrive, a slice at a time, so that a damaged size never sizes
// an allocation ahead of the data.
constexpr ULONG kSlice = 1 << 20;

QByteArray readAll(IStream *stream, quint64 limit)
{
    STATSTG stat{};
    HRESULT hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr))
        RaiseStoreFailure(hr, __LINE__);
    const quint64 size = stat.cbSize.QuadPart;
    if (size > limit)
        RaiseInvalidFile();
    LARGE_INTEGER start{};
    hr = stream->Seek(start, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr))
        RaiseStoreFailure(hr, __LINE__);
    QByteArray bytes;
    while (quint64(bytes.size()) < size) {
        const int at = bytes.size();
        const ULONG want = ULONG(std::min<quint64>(kSlice, size - quint64(at)));
        bytes.resize(at + int(want));
        ULONG read = 0;
        hr = stream->Read(bytes.data() + at, want, &read);
        if (FAILED(hr))
            RaiseReadFailure(hr, __LINE__);
        // A stream whose sectors end before its stated size is damaged.
        if (read != want)
            RaiseInvalidFile();
    }
    return bytes;
}

} // namespace

WholeStream::WholeStream(IStream *stream, quint64 limit)
    : m_bytes(readAll(stream, limit)), m_archive(m_bytes.data(), ULONG(m_bytes.size()))
{
}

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
