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

void MD5Digest(uint8_t digest[16], const void *bytes, size_t length)
{
    // One context per thread, started afresh for each digest: making and freeing a context costs
    // about as much as the digest of a short text.
    thread_local MD5_CTX context;
    MD5Init(&context);
    MD5Update(&context, bytes, length);
    MD5Final(&context, digest);
}
