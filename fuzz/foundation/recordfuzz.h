#pragma once
// What the stored-record fuzz targets share: the input's first byte chooses a reader, which reads the
// rest record after record until the archive raises; and a record written and read back again.
#include "foundation/archive/archive.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

// Calls readOne(archive, first byte) over the bytes after the first until the archive raises; the
// fuzz entry point's answer.
template <class ReadOne> int readRecordsUntilTheEnd(const uint8_t *data, size_t size, ReadOne readOne)
{
    if (size == 0 || size > 0xFFFFFFFF)
        return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    try {
        for (;;)
            readOne(ar, data[0]);
    } catch (const Archive::Exception &) {
    }
    return 0;
}

// The value written with write and read back with read: neither may fail. A writer that takes the
// record as non-const writes a copy, so the value read first stays as it was.
template <class T, class Read, class Write> T rewrite(const T &value, Read read, Write write)
{
    ArchiveMemory out(4000);
    if constexpr (std::is_invocable_v<Write, Archive &, const T &>) {
        write(out, value);
    } else {
        T copy = value;
        write(out, copy);
    }
    out.Seek(0, STREAM_SEEK_SET);
    T back;
    read(out, back);
    return back;
}
