#include "filestore/streamwhole.h"

#include "filestore/gqvfailure.h"

#include <algorithm>
#include <cstring>

namespace gqv {

namespace {

// The unit in which a rewrite compares old and new bytes: the smallest sector of a compound file.
constexpr ULONG kCompareBlock = 512;

// Up to `limit` bytes from the stream's start; empty when they cannot be read (all is then written).
QByteArray readQuietly(IStream *stream, ULONG limit)
{
    QByteArray bytes(int(limit), Qt::Uninitialized);
    LARGE_INTEGER start{};
    ULONG read = 0;
    if (bytes.isEmpty() || FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)) ||
        FAILED(stream->Read(bytes.data(), ULONG(bytes.size()), &read)))
        return {};
    bytes.truncate(int(read));
    return bytes;
}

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
    const BYTE *bytes = memory.GetData();
    const ULONG size = memory.GetSize();
    // Only runs of blocks whose bytes differ from what the stream holds are written: a list rewritten
    // after one record changed moves a few sectors of the file, not all of them.
    const QByteArray old = readQuietly(stream, size);
    const auto same = [&](ULONG at) {
        const ULONG n = std::min(kCompareBlock, size - at);
        return at + n <= ULONG(old.size()) && std::memcmp(old.constData() + at, bytes + at, n) == 0;
    };
    ArchiveStream ar(stream);
    for (ULONG at = 0; at < size;) {
        if (same(at)) {
            at += std::min(kCompareBlock, size - at);
            continue;
        }
        ULONG end = at;
        do
            end += std::min(kCompareBlock, size - end);
        while (end < size && !same(end));
        ar.Seek(LONG(at), STREAM_SEEK_SET);
        ar.Write(bytes + at, end - at);
        at = end;
    }
    ar.SetSize(size);
}

} // namespace gqv
