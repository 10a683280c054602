#pragma once
// Reading and writing one stream of the job file whole. A record's stored form is read and written
// in small values; going through memory costs the compound file one read or write per stream
// instead of one per value. A rewrite starts at the stream's start and cuts it after what was
// written, so that an old, longer value never survives behind the new one.
#include "foundation/archive.h"

#include <QByteArray>

#include <functional>

namespace gqv {

// The bytes of a whole stream, read through an archive in memory. A failed read raises the
// store's "hr" failure.
class WholeStream {
public:
    explicit WholeStream(IStream *stream);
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
// The same, but a stream that already holds exactly those bytes is left unwritten; answers whether
// it wrote.
bool RewriteStreamIfChanged(IStream *stream, const std::function<void(Archive &)> &write);

} // namespace gqv
