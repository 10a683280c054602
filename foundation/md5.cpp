#include "foundation/md5.h"

#include <QtEndian>

#include <cstring>

namespace {

constexpr size_t kBlockBytes = 64;
constexpr size_t kLengthBytes = 8;
// The longest message whose padding still fits in its one block: the 0x80 byte and the bit length.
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
    // Most digests are of a few dozen bytes: their one padded block is made here and compressed
    // once, without a context's buffering and bookkeeping.
    if (length <= kOneBlockBytes) {
        uint8_t block[kBlockBytes] = {};
        if (length > 0)
            std::memcpy(block, bytes, length);
        block[length] = kPaddingStart;
        qToLittleEndian<uint64_t>(uint64_t(length) * 8, block + kBlockBytes - kLengthBytes);
        uint32_t state[4] = {kInitialState[0], kInitialState[1], kInitialState[2], kInitialState[3]};
        nettle_md5_compress(state, block);
        for (int i = 0; i < 4; ++i)
            qToLittleEndian<uint32_t>(state[i], digest + 4 * i);
        return;
    }
    MD5_CTX context;
    MD5Update(&context, bytes, length);
    MD5Final(&context, digest);
}
