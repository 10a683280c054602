#pragma once
// zlib streams (RFC 1950) of byte buffers; gzip members (RFC 1952) are read as well.
#include <cstddef>
#include <cstdint>
#include <vector>

// The largest buffer ExpandBytes makes unless told otherwise.
constexpr size_t kExpandBytesLimit = size_t(256) << 20;

// The zlib stream of the bytes at the given level (-1 for zlib's default, 0 to 9), or an empty
// vector on failure. An empty source gives the short stream of no data.
std::vector<uint8_t> CompressBytes(const void *bytes, size_t length, int level);

// The framing of a compressed stream: zlib's header and Adler-32, or one gzip member's header and CRC.
enum class StreamWrapper { Zlib, Gzip };

// The bytes of a zlib stream (or of one gzip member), or an empty vector when the stream is corrupt,
// truncated or framed otherwise. Raises CMyException (E_OUTOFMEMORY) when the data would expand
// beyond `limit` bytes, so that a small stream cannot make the program allocate without bound.
std::vector<uint8_t> ExpandBytes(const void *bytes, size_t length, size_t limit = kExpandBytesLimit,
                                 StreamWrapper wrapper = StreamWrapper::Zlib);
