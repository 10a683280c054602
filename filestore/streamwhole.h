#pragma once
// Reading and writing one stream of the job file whole. A record's stored form is read and written
// in small values; going through memory costs the compound file one read or write per stream
// instead of one per value. A rewrite starts at the stream's start and cuts it after what was
// written, so that an old, longer value never survives behind the new one.
#include "foundation/archive/archive.h"

#include <QByteArray>

#include <functional>

namespace gqv {

// The bytes of a whole stream, read through an archive in memory. A stated size above `limit` or
// beyond the sectors the stream has, or a damaged chain, raises "Cannot open file as it is
// invalid."; another failed read raises the store's "hr" failure.
class WholeStream {
public:
    // Past this a list would not fit an archive in memory (its positions are 32-bit).
    static constexpr quint64 kMaxSize = 0x7FFF0000;

    explicit WholeStream(IStream *stream, quint64 limit = kMaxSize);
    WholeStream(const WholeStream &) = delete;
    WholeStream &operator=(const WholeStream &) = delete;

    Archive &archive() { return m_archive; }

private:
    QByteArray m_bytes;
    ArchiveMemory m_archive;
};

// Writes the stream as `write(archive)` puts it: the bytes that differ from what the stream holds,
// in as few writes as there are runs of changed 512-byte blocks, then the new length.
void RewriteStream(IStream *stream, const std::function<void(Archive &)> &write);

} // namespace gqv
