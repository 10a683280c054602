#pragma once
// Memory streams the stored-form fuzz targets load from and save into; any failure of the stream
// itself stops the run, since it is not what is being fuzzed.
#include "platform/com/comclasses.h"
#include "platform/com/globalmemory.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A memory stream holding the bytes, positioned at its start.
inline ComPtr<IStream> streamOver(const void *data, size_t size)
{
    ComPtr<IStream> stream;
    ULONG written = 0;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put())) ||
        (size && FAILED(stream->Write(data, ULONG(size), &written))) ||
        FAILED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr)))
        __builtin_trap();
    return stream;
}

// The bytes before the stream's position.
inline std::vector<uint8_t> written(IStream *stream)
{
    ULARGE_INTEGER end{};
    HGLOBAL block = nullptr;
    if (FAILED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &end)) || FAILED(GetHGlobalFromStream(stream, &block)))
        __builtin_trap();
    const auto *bytes = static_cast<const uint8_t *>(GlobalLock(block));
    std::vector<uint8_t> out(bytes, bytes + end.QuadPart);
    GlobalUnlock(block);
    return out;
}
