#include "foundation/files/compress.h"

#include "foundation/errors/myexception.h"

#include <QString>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <zlib.h>

std::vector<uint8_t> CompressBytes(const void *bytes, size_t length, int level)
{
    if (length > ULONG_MAX)
        return {};
    std::vector<uint8_t> out(compressBound(uLong(length)));
    uLongf outLength = uLongf(out.size());
    if (compress2(out.data(), &outLength, static_cast<const Bytef *>(bytes), uLong(length), level) != Z_OK)
        return {};
    out.resize(outLength);
    return out;
}

std::vector<uint8_t> ExpandBytes(const void *bytes, size_t length, size_t limit, StreamWrapper wrapper)
{
    if (length == 0)
        return {};
    // zlib's window bits: 15 for the largest window, plus 16 to read the gzip framing alone.
    constexpr int kWindowBits = 15;
    constexpr int kGzipOnly = 16;
    struct Inflater {
        explicit Inflater(int windowBits) : ok(inflateInit2(&stream, windowBits) == Z_OK) {}
        z_stream stream{};
        bool ok;
        ~Inflater()
        {
            if (ok)
                inflateEnd(&stream);
        }
    } inflater(wrapper == StreamWrapper::Gzip ? kWindowBits + kGzipOnly : kWindowBits);
    if (!inflater.ok)
        return {};
    z_stream &stream = inflater.stream;
    stream.next_in = const_cast<Bytef *>(static_cast<const Bytef *>(bytes));
    size_t inputLeft = length;

    // The buffer starts at 16 times the input and doubles, but never beyond one byte more than the
    // limit: filling that byte proves the data too large.
    const size_t cap = limit < SIZE_MAX ? limit + 1 : limit;
    std::vector<uint8_t> out(length > cap / 16 ? cap : length * 16);
    size_t produced = 0;
    int result = Z_OK;
    do {
        if (produced == out.size()) {
            if (produced > limit)
                break;
            out.resize(out.size() > cap / 2 ? cap : out.size() * 2);
        }
        if (stream.avail_in == 0) {
            stream.avail_in = uInt(std::min<size_t>(inputLeft, UINT_MAX));
            inputLeft -= stream.avail_in;
        }
        stream.next_out = out.data() + produced;
        stream.avail_out = uInt(std::min<size_t>(out.size() - produced, UINT_MAX));
        result = inflate(&stream, Z_NO_FLUSH);
        produced = size_t(stream.next_out - out.data());
        // Z_BUF_ERROR with room left in the output: the input ended before the stream did.
    } while (result == Z_OK || (result == Z_BUF_ERROR && stream.avail_out == 0));
    if (produced > limit)
        throw CMyException(E_OUTOFMEMORY,
                           QStringLiteral("The compressed data expands to more than %1 bytes.").arg(limit));
    if (result != Z_STREAM_END)
        return {};
    out.resize(produced);
    return out;
}
