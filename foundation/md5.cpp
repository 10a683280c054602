#include "foundation/md5.h"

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
    MD5_CTX context;
    MD5Update(&context, bytes, length);
    MD5Final(&context, digest);
}
