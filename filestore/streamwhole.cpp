#include "filestore/streamwhole.h"

#include "filestore/gqvfailure.h"

#include <algorithm>
#include <cstring>

namespace gqv {

namespace {

constexpr ULONG kFirstBuffer = 1 << 16; // bytes; the memory archive grows beyond it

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

QByteArray readAll(IStream *stream, quint64 limit)
{
    STATSTG stat{};
    HRESULT hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr))
        RaiseStoreFailure(hr, __LINE__);
    const quint64 size = stat.cbSize.QuadPart;
    if (size > limit)
        RaiseInvalidFile();
    const auto readAt = [stream](quint64 at, char *into, ULONG want) {
        LARGE_INTEGER position{};
        position.QuadPart = LONGLONG(at);
        HRESULT hr = stream->Seek(position, STREAM_SEEK_SET, nullptr);
        if (FAILED(hr))
            RaiseStoreFailure(hr, __LINE__);
        ULONG read = 0;
        hr = stream->Read(into, want, &read);
        if (FAILED(hr))
            RaiseReadFailure(hr, __LINE__);
        // A stream whose sectors end before its stated size is damaged.
        if (read != want)
            RaiseInvalidFile();
    };
    // The last byte first: once the stream's sectors reach its stated size, the file holds that many
    // bytes, and the memory is sized once (growing it would copy the bytes read so far).
    char last = 0;
    if (size > 0)
        readAt(size - 1, &last, 1);
    QByteArray bytes(int(size), Qt::Uninitialized);
    if (size > 0)
        readAt(0, bytes.data(), ULONG(size));
    return bytes;
}

// Writes the memory's bytes as the whole stream. Only runs of blocks whose bytes differ from what the
// stream holds are written: a list rewritten after one record changed moves a few sectors of the
// file, not all of them.
void writeWhole(IStream *stream, ArchiveMemory &memory)
{
    const BYTE *bytes = memory.GetData();
    const ULONG size = memory.GetSize();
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

} // namespace

WholeStream::WholeStream(IStream *stream, quint64 limit)
    : m_bytes(readAll(stream, limit)), m_archive(m_bytes.data(), ULONG(m_bytes.size()))
{
}

void RewriteStream(IStream *stream, const std::function<void(Archive &)> &write)
{
    ArchiveMemory memory(kFirstBuffer);
    write(memory);
    writeWhole(stream, memory);
}

} // namespace gqv
