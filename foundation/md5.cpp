#include "foundation/md5.h"

#include <algorithm>
#include <climits>
#include <cstring>

void MD5Init(MD5_CTX *context)
{
    context->hash.reset();
}

void MD5Update(MD5_CTX *context, const void *bytes, size_t length)
{
    // QCryptographicHash takes int lengths: feed larger blocks in pieces.
    const auto *p = static_cast<const char *>(bytes);
    while (length > 0) {
        const size_t piece = std::min<size_t>(length, INT_MAX);
        context->hash.addData(p, int(piece));
        p += piece;
        length -= piece;
    }
}

void MD5Final(MD5_CTX *context, uint8_t digest[16])
{
    const QByteArray result = context->hash.result();
    std::memcpy(digest, result.constData(), 16);
}

namespace {

// The one-call digest runs here rather than through QCryptographicHash, whose heap state and result
// buffer cost more than the rounds for the few dozen bytes of an item identity.
constexpr uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
// The rotation of each step, by round and step within a group of four.
constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
constexpr size_t kBlockBytes = 64;
// The padding starts with this byte; the message's bit length takes the block's last 8 bytes.
constexpr uint8_t kPadStart = 0x80;
constexpr size_t kLengthBytes = 8;

uint32_t littleWord(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t rotateLeft(uint32_t x, int n)
{
    return x << n | x >> (32 - n);
}

// One round of 16 steps: word g = (first + stride i) mod 16, rotation by the round's four shifts.
// Unrolled, every index and shift is a constant.
template <int Round, class Mix>
void digestRound(uint32_t &a, uint32_t &b, uint32_t &c, uint32_t &d, const uint32_t m[16], int first, int stride,
                 Mix mix)
{
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) {
        const uint32_t rotated =
            rotateLeft(a + mix(b, c, d) + kSines[16 * Round + i] + m[(first + stride * i) % 16], kShifts[Round][i % 4]);
        a = d;
        d = c;
        c = b;
        b += rotated;
    }
}

void digestBlock(uint32_t state[4], const uint8_t *block)
{
    uint32_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = littleWord(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    digestRound<0>(a, b, c, d, m, 0, 1, [](uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); });
    digestRound<1>(a, b, c, d, m, 1, 5, [](uint32_t x, uint32_t y, uint32_t z) { return (z & x) | (~z & y); });
    digestRound<2>(a, b, c, d, m, 5, 3, [](uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; });
    digestRound<3>(a, b, c, d, m, 0, 7, [](uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); });
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

} // namespace

void MD5Digest(uint8_t digest[16], const void *bytes, size_t length)
{
    uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    const auto *p = static_cast<const uint8_t *>(bytes);
    size_t left = length;
    for (; left >= kBlockBytes; left -= kBlockBytes, p += kBlockBytes)
        digestBlock(state, p);
    // The rest, the padding and the bit length fill one block, or two when the rest leaves no room.
    uint8_t tail[2 * kBlockBytes] = {};
    if (left > 0)
        std::memcpy(tail, p, left);
    tail[left] = kPadStart;
    const size_t tailBytes = left + 1 + kLengthBytes <= kBlockBytes ? kBlockBytes : 2 * kBlockBytes;
    const uint64_t bits = uint64_t(length) * 8;
    for (size_t i = 0; i < kLengthBytes; ++i)
        tail[tailBytes - kLengthBytes + i] = uint8_t(bits >> (8 * i));
    for (size_t offset = 0; offset < tailBytes; offset += kBlockBytes)
        digestBlock(state, tail + offset);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = uint8_t(state[i] >> (8 * j));
}
