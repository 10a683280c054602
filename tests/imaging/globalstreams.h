#pragma once
// Streams over global memory for the stored-form tests: one holding given bytes, everything a stream
// holds whatever its position, and its position.
#include "platform/com/unknown.h"
#include "platform/com/globalmemory.h"

#include <QByteArray>
#include <gtest/gtest.h>

// A stream over a new global-memory block holding the bytes, positioned at 0.
inline ComPtr<IStream> streamOver(const QByteArray &bytes)
{
    ComPtr<IStream> stream;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()), S_OK);
    ULONG written = 0;
    EXPECT_EQ(stream->Write(bytes.constData(), ULONG(bytes.size()), &written), S_OK);
    EXPECT_EQ(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr), S_OK);
    return stream;
}

// Everything the stream holds, whatever its position.
inline QByteArray bytesOf(IStream *stream)
{
    HGLOBAL block = nullptr;
    EXPECT_EQ(GetHGlobalFromStream(stream, &block), S_OK);
    ULARGE_INTEGER end{};
    EXPECT_EQ(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_END, &end), S_OK);
    const QByteArray out(static_cast<const char *>(GlobalLock(block)), int(end.QuadPart));
    GlobalUnlock(block);
    return out;
}

inline ULONGLONG positionOf(IStream *stream)
{
    ULARGE_INTEGER at{};
    EXPECT_EQ(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &at), S_OK);
    return at.QuadPart;
}
