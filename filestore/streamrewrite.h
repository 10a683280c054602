#pragma once
// Writing one stream of the job file whole: from its start, cut after what was written, so that an
// old, longer value never survives behind the new one. Used by every topic's writer.
#include "foundation/archive.h"

namespace gqv {

template <class Write> void RewriteStream(IStream *stream, Write write)
{
    ArchiveStream ar(stream);
    ar.Seek(0, STREAM_SEEK_SET);
    write(ar);
    ar.SetSize(ar.Seek(0, STREAM_SEEK_CUR));
}

} // namespace gqv
