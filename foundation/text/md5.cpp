#include "foundation/text/md5.h"

#include <QtEndian>

#include <cstring>

namespace {

constexpr size_t kBlockBytes = 64;
constexpr size_t kLengthBytes = 8;
// The longest tail (what follows the last full block) whose padding still fits in its block: the
// 0x80 byte and the bit length.
constexpr size_t kOneBlockBytes = kBlockBytes - kLengthBytes - 1;
constexpr uint8_t kPaddingStart = 0x80;
constexpr uint32_t kInitialState[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

} // namespace

MD5_CTX::MD5_CTX()
{
    MD5Init(this);
}

void MD5Init(MD5_CTX *context)
{
    md5_init(&context->nettle);
}

void MD5Update(MD5_CTX *context, const void *bytes, size_t length)
{
    md5_update(&context->nettle, length, static_cast<const uint8_t *>(bytes));
}

void MD5Final(MD5_CTX *context, uint8_t digest[16])
{
    md5_digest(&context->nettle, MD5_DIGEST_SIZE, digest);
}

void MD5Digest(uint8_t digest[16], const void *bytes, size_t length)
{
    // The whole message is at hand: its full blocks are compressed where they lie and its tail is
    // padded here, in one block or, when the bit length no longer fits, two, without a context's
    // buffering and bookkeeping.
    const auto *data = static_cast<const uint8_t *>(bytes);
    uint32_t state[4] = {kInitialState[0], kInitialState[1], kInitialState[2], kInitialState[3]};
    const size_t full = length - length % kBlockBytes;
    for (size_t at = 0; at < full; at += kBlockBytes)
        nettle_md5_compress(state, data + at);
    const size_t rest = length - full;
    uint8_t tail[2 * kBlockBytes] = {};
    if (rest > 0)
        std::memcpy(tail, data + full, rest);
    tail[rest] = kPaddingStart;
    const size_t tailBytes = rest <= kOneBlockBytes ? kBlockBytes : 2 * kBlockBytes;
    qToLittleEndian<uint64_t>(uint64_t(length) * 8, tail + tailBytes - kLengthBytes);
    for (size_t at = 0; at < tailBytes; at += kBlockBytes)
        nettle_md5_compress(state, tail + at);
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<uint32_t>(state[i], digest + 4 * i);
}
